#include "app/debug_log.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/file_append.h"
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
    win32::AppendToFile(platform::Widen(path_).c_str(), line);
}

}  // namespace zq::app
