#include "shellext/common/ansi_text.h"

namespace zq::shellext {

std::wstring FromCodePage(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const DWORD strict = codePage == CP_ACP ? 0 : MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(codePage, strict, bytes.data(), size, nullptr, 0);
    // Bytes that are not text of that code page are read as ANSI text.
    if (n <= 0) return codePage == CP_ACP ? std::wstring() : FromCodePage(CP_ACP, bytes);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), n);
    return out;
}

std::string ToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace zq::shellext
