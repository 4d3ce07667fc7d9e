#include "shellext/common/settings_place.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>

namespace zq::shellext {

namespace {

std::wstring DefaultWindowsFolder() {
    wchar_t dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring();
}

std::wstring DefaultUserFolder() {
    wchar_t dir[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, dir))) return {};
    return std::wstring(dir) + L"\\Zephyrquill";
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

std::wstring SettingsPlace::ReadPath() const { return FileExists(UserPath()) ? UserPath() : WindowsPath(); }

bool SettingsPlace::Exists() const { return FileExists(UserPath()) || FileExists(WindowsPath()); }

bool SettingsPlace::Write(const std::function<bool(const std::wstring& path)>& write) const {
    // Once the file moved to the user's folder it stays there: that copy is
    // the one read first.
    if (!FileExists(UserPath()) && write(WindowsPath())) return true;
    CreateDirectoryW(userFolder_.c_str(), nullptr);
    return write(UserPath());
}

}  // namespace zq::shellext
