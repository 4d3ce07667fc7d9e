// The query history of a search box: one query a line, CR LF after each,
// newest first. The tool band writes UTF-16 little-endian with its mark and
// reads any marked encoding; the desk band reads and writes ANSI text.
// The file's folder follows SettingsPlace.
#pragma once

#include "shellext/common/settings_place.h"

#include <string>
#include <string_view>
#include <vector>

namespace zq::shellext {

enum class HistoryEncoding { Ansi, Utf16 };

// The most queries a history keeps.
inline constexpr size_t kHistoryLimit = 100;

std::vector<std::wstring> DecodeHistory(std::string_view bytes, HistoryEncoding encoding);
std::string EncodeHistory(const std::vector<std::wstring>& lines, HistoryEncoding encoding);

class HistoryFile {
public:
    // `name`: "WisketDesktopBand.history"; the folders default to the
    // Windows folder and %APPDATA%\Zephyrquill.
    HistoryFile(std::wstring name, HistoryEncoding encoding, std::wstring windowsFolder = {},
                std::wstring userFolder = {});

    // The lines of the file that is read first; empty when there is none.
    std::vector<std::wstring> Load() const;
    // Replaces the file with `lines` (the caller keeps them within the
    // limit); false when neither folder could be written.
    bool Save(const std::vector<std::wstring>& lines) const;

    std::wstring WindowsPath() const { return place_.WindowsPath(); }
    std::wstring UserPath() const { return place_.UserPath(); }

private:
    SettingsPlace place_;
    HistoryEncoding encoding_;
};

}  // namespace zq::shellext
