#include "shellext/bands/history.h"

#include "shellext/common/ansi_text.h"

#include <windows.h>

namespace zq::shellext {

namespace {

std::wstring FromUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        out.push_back(static_cast<wchar_t>(lo | (hi << 8)));
    }
    return out;
}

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

// Writes under a temporary name and renames over the old file, so that a
// crash leaves either the old or the new history, never half of one.
bool ReplaceFile(const std::wstring& path, const std::string& bytes) {
    const std::wstring temp = path + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

std::string ReadAll(const std::wstring& path, bool& found) {
    found = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    found = true;
    std::string bytes;
    char buf[16384];
    DWORD got = 0;
    // A history is small; a huge file is read only as far as a sane bound.
    while (bytes.size() < (16u << 20) && ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0) {
        bytes.append(buf, got);
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace

std::vector<std::wstring> DecodeHistory(std::string_view bytes, HistoryEncoding encoding) {
    if (encoding == HistoryEncoding::Ansi) return SplitLines(FromCodePage(CP_ACP, bytes));
    if (bytes.starts_with("\xFF\xFE")) return SplitLines(FromUtf16(bytes.substr(2), false));
    if (bytes.starts_with("\xFE\xFF")) return SplitLines(FromUtf16(bytes.substr(2), true));
    if (bytes.starts_with("\xEF\xBB\xBF")) return SplitLines(FromCodePage(CP_UTF8, bytes.substr(3)));
    return SplitLines(FromCodePage(CP_ACP, bytes));
}

std::string EncodeHistory(const std::vector<std::wstring>& lines, HistoryEncoding encoding) {
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    if (encoding == HistoryEncoding::Ansi) return ToAnsi(text);
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

HistoryFile::HistoryFile(std::wstring name, HistoryEncoding encoding, std::wstring windowsFolder,
                         std::wstring userFolder)
    : place_(std::move(name), std::move(windowsFolder), std::move(userFolder)), encoding_(encoding) {}

std::vector<std::wstring> HistoryFile::Load() const {
    bool found = false;
    std::string bytes = ReadAll(place_.ReadPath(), found);
    return found ? DecodeHistory(bytes, encoding_) : std::vector<std::wstring>{};
}

bool HistoryFile::Save(const std::vector<std::wstring>& lines) const {
    const std::string bytes = EncodeHistory(lines, encoding_);
    return place_.Write([&](const std::wstring& path) { return ReplaceFile(path, bytes); });
}

}  // namespace zq::shellext
