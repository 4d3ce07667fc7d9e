// Helpers of the drag-out tests: the bytes of a global memory block and the
// CF_HDROP layout written out by hand.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test {

// The whole content of a global memory block ("" for none).
inline std::string BlockBytes(HGLOBAL block) {
    if (!block) return {};
    size_t size = GlobalSize(block);
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes) return {};
    std::string copy(bytes, size);
    GlobalUnlock(block);
    return copy;
}

// A 32-bit little-endian field.
inline std::string Le32(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
            static_cast<char>((v >> 24) & 0xff)};
}

// The CF_HDROP block the layout asks for, field by field.
inline std::string HDropBytes(int32_t x, int32_t y, bool nonClient, const std::vector<std::string>& paths) {
    std::string bytes = Le32(20) + Le32(x) + Le32(y) + Le32(nonClient ? -1 : 0) + Le32(0);
    for (const std::string& path : paths) bytes += path + '\0';
    return bytes + '\0';
}

}  // namespace zq::test
