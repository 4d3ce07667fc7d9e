#include "shellext/common/debug_log.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace zq::shellext {

void DebugLog(std::string_view key) {
    // Read each time: cheap next to what is logged, and nothing to set up
    // while the library loads.
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"ZQ_SHELLEXT_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string line(key);
    line += "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace zq::shellext
