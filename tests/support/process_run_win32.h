// Another program of this build run to its end, with what it printed: for
// checks that must not trust the process under test (a file it saved, read
// back by a process of its own).
#pragma once

#include <windows.h>

#include <string>

namespace zq::test {

struct ProcessRun {
    DWORD exitCode = 255;  // 255 also when it could not be started or did not end
    std::string out;       // standard output and error together
};

// How the calling thread waits for the program to end.
enum class WhileRunning {
    Block,           // just waits
    RunMessages,     // runs its window messages meanwhile: the program may
                     // send to this thread's windows, and is answered
};

// Runs `exe` with `args` (UTF-8, passed on as the wide command line), at
// most a minute. What it prints goes to `outFile` (default: beside `exe`).
ProcessRun RunProgram(const std::string& exe, const std::string& args, std::string outFile = {},
                      WhileRunning wait = WhileRunning::Block);

// A program of the build reached through Wine's \\?\unix\ form of its host path.
std::string HostProgramPath(const std::string& unixPath);

}  // namespace zq::test
