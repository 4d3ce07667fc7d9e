// Where a shell extension keeps a small file of its own (a query history,
// the favourite keywords): the user's roaming folder, %APPDATA%\Zephyrquill
// (or the folder that moves all of the user's data). Older versions kept the
// file in the Windows folder: read once, when the user has no copy yet, it is
// copied into the user's folder; it is never written.
#pragma once

#include <functional>
#include <string>

namespace zq::shellext {

class SettingsPlace {
public:
    // `name`: "WisketDesktopBand.history"; the folders default to the
    // Windows folder and the user's roaming data folder.
    explicit SettingsPlace(std::wstring name, std::wstring windowsFolder = {}, std::wstring userFolder = {});

    std::wstring WindowsPath() const { return windowsFolder_ + L"\\" + name_; }
    std::wstring UserPath() const { return userFolder_ + L"\\" + name_; }

    // The copy that is read: the user's (taken over from the Windows folder
    // when only an older version's copy is there).
    std::wstring ReadPath() const;
    bool Exists() const;
    // Runs `write` on the user's copy, its folder made when missing. False
    // when it could not be written.
    bool Write(const std::function<bool(const std::wstring& path)>& write) const;

private:
    bool MakeUserFolder() const;

    std::wstring name_;
    std::wstring windowsFolder_;
    std::wstring userFolder_;
};

bool FileExists(const std::wstring& path);

// The whole of a small settings file (up to a sane bound); `found` false when
// it could not be opened.
std::string ReadSettingsFile(const std::wstring& path, bool& found);
// Writes under a temporary name and renames over the old file, so that a
// crash leaves either the old or the new file, never half of one.
bool ReplaceSettingsFile(const std::wstring& path, const std::string& bytes);

}  // namespace zq::shellext
