#include "shellext/common/settings_place.h"

#include <windows.h>

#include <utility>

#include "platform/data_places.h"
#include "platform/platform.h"

namespace zq::shellext {

namespace {

std::wstring Wide(const std::string& text) {
    std::u16string wide = platform::ToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::wstring DefaultWindowsFolder() {
    wchar_t dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring();
}

std::wstring DefaultUserFolder() {
    std::wstring folder = Wide(platform::UserDataPlaces().roaming);
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

}  // namespace

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

SettingsPlace::SettingsPlace(std::wstring name, std::wstring windowsFolder, std::wstring userFolder)
    : name_(std::move(name)),
      windowsFolder_(windowsFolder.empty() ? DefaultWindowsFolder() : std::move(windowsFolder)),
      userFolder_(userFolder.empty() ? DefaultUserFolder() : std::move(userFolder)) {}

std::wstring SettingsPlace::ReadPath() const {
    if (FileExists(UserPath()) || !FileExists(WindowsPath())) return UserPath();
    // An older version's copy: taken over into the user's folder the first
    // time it is read, and read from there ever after.
    if (MakeUserFolder() && CopyFileW(WindowsPath().c_str(), UserPath().c_str(), TRUE)) return UserPath();
    return WindowsPath();
}

bool SettingsPlace::MakeUserFolder() const {
    if (userFolder_.empty()) return false;  // no profile: nowhere of the user's to write
    return platform::MakeFolders(platform::FromUtf16(std::u16string(userFolder_.begin(), userFolder_.end())));
}

bool SettingsPlace::Exists() const { return FileExists(UserPath()) || FileExists(WindowsPath()); }

bool SettingsPlace::Write(const std::function<bool(const std::wstring& path)>& write) const {
    return MakeUserFolder() && write(UserPath());
}

}  // namespace zq::shellext
