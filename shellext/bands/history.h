// The query history of a search box: one query a line, CR LF after each,
// newest first. Written as the UTF-8 mark EF BB BF, then the lines in UTF-8.
// Read in any marked encoding (older tool bands wrote FF FE and UTF-16
// little-endian); without a mark, as older desk bands wrote it, in the ANSI
// code page. The file's folder follows SettingsPlace.
#pragma once

#include "shellext/common/settings_place.h"

#include <string>
#include <string_view>
#include <vector>

namespace zq::shellext {

// The most queries a history keeps.
inline constexpr size_t kHistoryLimit = 100;

// `current`: whether the bytes are in the form EncodeHistory writes.
std::vector<std::wstring> DecodeHistory(std::string_view bytes, bool* current = nullptr);
std::string EncodeHistory(const std::vector<std::wstring>& lines);

class HistoryFile {
public:
    // `name`: "WisketDesktopBand.history"; the folders default to the
    // Windows folder and %APPDATA%\Zephyrquill.
    explicit HistoryFile(std::wstring name, std::wstring windowsFolder = {}, std::wstring userFolder = {});

    // The lines of the file that is read first; empty when there is none.
    // An older version's file is saved at once in the current form.
    std::vector<std::wstring> Load() const;
    // Replaces the file with `lines` (the caller keeps them within the
    // limit); false when neither folder could be written.
    bool Save(const std::vector<std::wstring>& lines) const;

    std::wstring WindowsPath() const { return place_.WindowsPath(); }
    std::wstring UserPath() const { return place_.UserPath(); }

private:
    SettingsPlace place_;
};

}  // namespace zq::shellext
