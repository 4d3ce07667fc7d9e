#include "shellext/bands/history.h"

#include "platform/win32/wide.h"
#include "shellext/common/ansi_text.h"

#include <windows.h>

namespace zq::shellext {

namespace {

// Lines end at CR LF, a lone LF or a lone CR; a last line without an ending
// counts, an ending at the very end adds no empty line.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

std::vector<std::wstring> DecodeHistory(std::string_view bytes, bool* current) {
    return SplitLines(SettingsText(bytes, current));
}

std::string EncodeHistory(const std::vector<std::wstring>& lines) {
    std::string bytes(kUtf8Mark);
    for (const std::wstring& line : lines) bytes += platform::Narrow(line) + "\r\n";
    return bytes;
}

HistoryFile::HistoryFile(std::wstring name, std::wstring windowsFolder, std::wstring userFolder)
    : place_(std::move(name), std::move(windowsFolder), std::move(userFolder)) {}

std::vector<std::wstring> HistoryFile::Load() const {
    bool found = false;
    std::string bytes = ReadSettingsFile(place_.ReadPath(), found);
    if (!found) return {};
    bool current = false;
    std::vector<std::wstring> lines = DecodeHistory(bytes, &current);
    // An older version's history is converted once; a failure leaves it
    // as it was, to be read the same way next time.
    if (!current) Save(lines);
    return lines;
}

bool HistoryFile::Save(const std::vector<std::wstring>& lines) const {
    const std::string bytes = EncodeHistory(lines);
    return place_.Write([&](const std::wstring& path) { return ReplaceSettingsFile(path, bytes); });
}

}  // namespace zq::shellext
