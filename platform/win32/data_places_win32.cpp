/*
 * Finds the folders for the user's data and creates folders on demand. A non-empty environment
 * variable takes precedence over the two known AppData folders, and the session number goes along
 * in both cases. Failed lookups become empty strings, which are passed on as they are.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/data_places.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace zq::platform {
namespace {

std::string Variable(const char* name) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(Widen(name).c_str(), value, static_cast<DWORD>(std::size(value)));
    // A value that does not fit makes the call return the size it needs, which is at least the
    // buffer's, so it counts as unset rather than being cut.
    return n > 0 && n < std::size(value) ? Narrow(value) : std::string();
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = Narrow(path);
    // Freed on failure too, as the shell call requires; null is allowed.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

DataPlaces UserDataPlaces() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
    const std::string moved = Variable(kDataFolderVariable);
    if (!moved.empty()) return ComposeDataPlaces(moved, {}, {}, session);
    return ComposeDataPlaces({}, KnownFolder(FOLDERID_LocalAppData), KnownFolder(FOLDERID_RoamingAppData), session);
}

bool MakeFolders(const std::string& folder) {
    std::u16string wide = ToUtf16(folder);
    while (!wide.empty() && (wide.back() == u'\\' || wide.back() == u'/')) wide.pop_back();
    if (wide.empty()) return false;
    const auto* path = reinterpret_cast<const wchar_t*>(wide.c_str());
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The parent first; a drive root ("C:") always exists.
    size_t cut = wide.find_last_of(u"\\/");
    // For "C:\a\b" the cut is at 4, so "C:\a" is made first; there the cut is at 2, right after
    // the colon, and the recursion ends.
    if (cut != std::u16string::npos && cut > 0 && wide[cut - 1] != u':') {
        if (!MakeFolders(FromUtf16(wide.substr(0, cut)))) return false;
    }
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace zq::platform
