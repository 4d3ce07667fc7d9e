#include "tests/support/process_run_win32.h"

#include "platform/win32/wide.h"
#include "tests/support/test_util.h"

namespace zq::test {

// The output goes to a file, not a pipe: a helper process Wine starts on the
// side may inherit a pipe's write end and keep it open, so its end would
// never be seen.
namespace {

// True once `process` ended within `ms`; this thread's messages run
// meanwhile, sent ones (answered) and posted ones alike.
bool WaitRunningMessages(HANDLE process, DWORD ms) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now),
                                                     QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) return true;
        if (woke != WAIT_OBJECT_0 + 1) return false;
    }
}

}  // namespace

ProcessRun RunProgram(const std::string& exe, const std::string& args, std::string outFile, WhileRunning wait) {
    ProcessRun run;
    if (outFile.empty()) outFile = exe + ".out";
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE out = CreateFileW(platform::Widen(outFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return run;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring command = platform::Widen("\"" + exe + "\" " + args);
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                       &pi)) {
        const bool ended = wait == WhileRunning::RunMessages ? WaitRunningMessages(pi.hProcess, 60000)
                                                             : WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
        if (ended) GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(out);
    run.out = ReadFile(outFile);
    return run;
}

std::string HostProgramPath(const std::string& unixPath) {
    std::string path = "\\\\?\\unix";
    for (char c : unixPath) path += c == '/' ? '\\' : c;
    return path;
}

}  // namespace zq::test
