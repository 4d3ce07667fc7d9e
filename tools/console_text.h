// The command-line tools' arguments and printed text, UTF-8 on every
// system: on Windows the arguments come from the wide command line, and a
// console is written through its wide call (a pipe or a file gets the UTF-8
// bytes).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include "platform/win32/wide.h"
#endif

namespace zq::tools {

inline std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    // The narrow arguments are in the ANSI code page: a name outside it
    // would arrive as "?".
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) args.push_back(platform::Narrow(wide[i]));
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

inline void Write(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = platform::Widen(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace zq::tools
