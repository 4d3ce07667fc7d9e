// UTF-8 inside, UTF-16 at every Windows call: the two conversions that every
// Windows-only file uses when it hands a name to the system or takes one back.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zq::platform {

// wchar_t is UTF-16 on Windows, so the code units carry over one for one.
inline std::wstring Widen(std::string_view utf8) {
    const std::u16string wide = ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

inline std::string Narrow(std::wstring_view wide) {
    return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace zq::platform
