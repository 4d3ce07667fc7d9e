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

// A wide out-parameter of a Win32 call, narrowed. `call(buffer, size)` returns
// the count written; a count that does not fit under `size` (the buffer was
// short: some calls return the size needed, some the size given) grows the
// buffer and asks again.
template <class Call>
std::string WideOut(Call call, unsigned size = 260) {
    std::wstring buffer;
    for (;;) {
        buffer.assign(size, L'\0');
        const unsigned n = static_cast<unsigned>(call(buffer.data(), size));
        if (n < size) {
            buffer.resize(n);
            return Narrow(buffer);
        }
        size = n + 1 > size * 2 ? n + 1 : size * 2;
    }
}

}  // namespace zq::platform
