// POSIX side of platform/shell.h: the C library's collation and UTF-8; no
// shell links, recent documents or icons.
#include <cstring>

#include "platform/shell.h"

namespace zq::platform {

int LocaleCompare(const std::string& a, const std::string& b) {
    int r = std::strcoll(a.c_str(), b.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string ResolveShortcut(const std::string&) { return {}; }

std::string RecentDocumentsFolder() { return {}; }

IconHandle LoadFileIcon(const std::string&, bool) { return nullptr; }

void FreeFileIcon(IconHandle) {}

}  // namespace zq::platform
