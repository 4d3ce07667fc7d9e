#include "app/debug_log.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/wide.h"

namespace zq::app {

void DebugLogFile::Log(std::string_view key) const {
    if (path_.empty()) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u\t", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    // The line is written as it comes: UTF-8.
    std::string line = stamp;
    line.append(key);
    line.append("\r\n");
    // Opened per line so that a crash loses nothing already logged.
    HANDLE file = CreateFileW(platform::Widen(path_).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace zq::app
