/*
 * Decides where a settings file is read and written, and does the file work safely against partial
 * writes. Reading prefers the user's copy and otherwise tries to copy the Windows folder's file
 * over; writing goes to the user's folder alone. The older file is left where it is, so once a
 * user copy exists, it hides the older one.
 */
#include "shellext/common/settings_place.h"

#include <windows.h>

#include <utility>

#include "platform/data_places.h"
#include "platform/platform.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::shellext {

namespace {

std::wstring DefaultWindowsFolder() {
    wchar_t dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    // When the buffer is too small the call returns the size needed, so a count of MAX_PATH or
    // more means that there is no usable text.
    return n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring();
}

std::wstring DefaultUserFolder() {
    std::wstring folder = platform::Widen(platform::UserDataPlaces().roaming);
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

}  // namespace

// A folder of that name does not count as the file.
bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReplaceSettingsFile(const std::wstring& path, const std::string& bytes) {
    // The temporary file lies beside the target, on the same volume, so the last step is a rename
    // and the old contents stay until the new ones are complete.
    const std::wstring temp = path + L".tmp";
    win32::UniqueFileHandle file(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    // Flush and close come before `&& ok`, so that they run even after a failed write.
    ok = FlushFileBuffers(file.Get()) && ok;
    // The handle was opened without sharing, so it must be closed before the move. Release gives
    // up ownership, which prevents a second close.
    ok = CloseHandle(file.Release()) && ok;
    if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

// `found` tells a file that could not be opened (false) from an empty one (true with no bytes). A
// read error midway returns what was read so far.
std::string ReadSettingsFile(const std::wstring& path, bool& found) {
    found = false;
    win32::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    found = true;
    std::string bytes;
    // The bound of 16 MiB is tested before each read, so the result can pass it by less than one
    // buffer.
    char buf[16384];
    DWORD got = 0;
    // Settings are small; a huge file is read only as far as a sane bound.
    while (bytes.size() < (16u << 20) && ReadFile(file.Get(), buf, sizeof buf, &got, nullptr) && got > 0) {
        bytes.append(buf, got);
    }
    return bytes;
}

// An empty folder argument selects the default.
SettingsPlace::SettingsPlace(std::wstring name, std::wstring windowsFolder, std::wstring userFolder)
    : name_(std::move(name)),
      windowsFolder_(windowsFolder.empty() ? DefaultWindowsFolder() : std::move(windowsFolder)),
      userFolder_(userFolder.empty() ? DefaultUserFolder() : std::move(userFolder)) {}

std::wstring SettingsPlace::ReadPath() const {
    // With no file in either place the user's path is returned, so the caller simply finds nothing
    // there.
    if (FileExists(UserPath()) || !FileExists(WindowsPath())) return UserPath();
    // An older version's copy: taken over into the user's folder the first
    // time it is read, and read from there ever after.
    if (MakeUserFolder() && CopyFileW(WindowsPath().c_str(), UserPath().c_str(), TRUE)) return UserPath();
    // The copy failed, so the older file is read in place; the next call tries again.
    return WindowsPath();
}

bool SettingsPlace::MakeUserFolder() const {
    if (userFolder_.empty()) return false;  // no profile: nowhere of the user's to write
    return platform::MakeFolders(platform::Narrow(userFolder_));
}

bool SettingsPlace::Exists() const { return FileExists(UserPath()) || FileExists(WindowsPath()); }

// `write` is called only once the user's folder exists, and its own result is passed on.
bool SettingsPlace::Write(const std::function<bool(const std::wstring& path)>& write) const {
    return MakeUserFolder() && write(UserPath());
}

}  // namespace zq::shellext
