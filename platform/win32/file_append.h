// Line logs that survive a crash: each write opens, appends and closes, so
// that nothing already written is lost and other processes may append too.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/win32/handles.h"

namespace zq::win32 {

// Appends `bytes` to the file at `path`, made when missing. False when the
// file cannot be opened or not all of it was written.
inline bool AppendToFile(const wchar_t* path, std::string_view bytes) {
    UniqueFileHandle file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace zq::win32
