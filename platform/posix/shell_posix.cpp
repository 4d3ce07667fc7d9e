// POSIX side of platform/shell.h: the C library's collation and UTF-8; no
// shell links, recent documents or icons.
#include <cstring>

#include "platform/shell.h"

namespace zq::platform {

int LocaleCompare(const std::string& a, const std::string& b) {
    int r = std::strcoll(a.c_str(), b.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

size_t CharLength(std::string_view text) {
    if (text.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(text[0]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (len > text.size()) return 1;
    for (size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;  // stray byte
    }
    return len;
}

std::string ResolveShortcut(const std::string&) { return {}; }

std::string RecentDocumentsFolder() { return {}; }

IconHandle LoadFileIcon(const std::string&, bool) { return nullptr; }

void FreeFileIcon(IconHandle) {}

}  // namespace zq::platform
