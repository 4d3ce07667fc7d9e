// Where a shell extension keeps a small file of its own (a query history,
// the favourite keywords): the Windows folder, as older versions did. Where
// that cannot be written (a standard user on any current Windows), the file
// lives in the user's own folder, %APPDATA%\Zephyrquill, and that copy is
// read first from then on.
#pragma once

#include <functional>
#include <string>

namespace zq::shellext {

class SettingsPlace {
public:
    // `name`: "WisketDesktopBand.history"; the folders default to the
    // Windows folder and %APPDATA%\Zephyrquill.
    explicit SettingsPlace(std::wstring name, std::wstring windowsFolder = {}, std::wstring userFolder = {});

    std::wstring WindowsPath() const { return windowsFolder_ + L"\\" + name_; }
    std::wstring UserPath() const { return userFolder_ + L"\\" + name_; }

    // The copy that is read: the user's when there is one.
    std::wstring ReadPath() const;
    bool Exists() const;
    // Runs `write` on the Windows copy unless the user's copy exists or the
    // write fails, then on the user's copy (its folder made when missing).
    // False when neither could be written.
    bool Write(const std::function<bool(const std::wstring& path)>& write) const;

private:
    std::wstring name_;
    std::wstring windowsFolder_;
    std::wstring userFolder_;
};

bool FileExists(const std::wstring& path);

}  // namespace zq::shellext
