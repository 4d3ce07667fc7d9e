// Helpers of the drag-out tests: the bytes of a global memory block and the
// CF_HDROP layout written out by hand.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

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

// `utf8` in UTF-16LE bytes, as wide clipboard blocks hold it.
inline std::string WideBytes(std::string_view utf8) {
    const std::u16string wide = platform::ToUtf16(utf8);
    std::string bytes;
    for (char16_t unit : wide) {
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A 32-bit little-endian field.
inline std::string Le32(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
            static_cast<char>((v >> 24) & 0xff)};
}

// The CF_HDROP block the layout asks for, field by field: wide paths.
inline std::string HDropBytes(int32_t x, int32_t y, bool nonClient, const std::vector<std::string>& paths) {
    std::string bytes = Le32(20) + Le32(x) + Le32(y) + Le32(nonClient ? -1 : 0) + Le32(1);
    for (const std::string& path : paths) bytes += WideBytes(path) + std::string(2, '\0');
    return bytes + std::string(2, '\0');
}

// The paths of a CF_HDROP block in UTF-8, read as a drop target reads them.
inline std::vector<std::string> QueryDropPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        paths.push_back(platform::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()),
                                                                 path.size())));
    }
    return paths;
}

}  // namespace zq::test
