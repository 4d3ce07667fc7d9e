#include "shellext/common/ansi_text.h"

#include "messaging/protocol.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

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

}  // namespace

std::wstring SettingsText(std::string_view bytes, bool* current) {
    if (current) {
        *current = bytes.starts_with(kUtf8Mark) && messaging::IsValidUtf8(bytes.substr(kUtf8Mark.size()));
    }
    // Bytes after the mark that are no UTF-8 were put there by hand: they
    // are read as ANSI text too.
    if (bytes.starts_with(kUtf8Mark)) return platform::Widen(messaging::ReceivedText(bytes.substr(kUtf8Mark.size())));
    if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
    return platform::Widen(platform::AnsiToUtf8(bytes));
}

}  // namespace zq::shellext
