#include "shellext/common/debug_log.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "platform/win32/file_append.h"

namespace zq::shellext {

void DebugLog(std::string_view key) {
    // Read each time: cheap next to what is logged, and nothing to set up
    // while the library loads.
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"ZQ_SHELLEXT_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    std::string line(key);
    line += "\r\n";
    win32::AppendToFile(path, line);
}

}  // namespace zq::shellext
