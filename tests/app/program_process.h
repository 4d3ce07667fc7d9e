// Zephyrquill.exe as a whole process in tests: the built program, started
// with CreateProcess and ended by the test when it outlives it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "messaging/channels.h"
#include "platform/data_places.h"

namespace zq::test {

constexpr DWORD kWaitMs = 60000;  // a generous bound for Wine, never a measured time

// A file of the build tree as Wine sees it without a Z: drive.
inline std::string WinePath(std::string unix) {
    for (char& c : unix) {
        if (c == '/') c = '\\';
    }
    return "\\\\?\\unix" + unix;
}
inline std::string BuiltProgram() { return WinePath(ZQ_PROGRAM_DIR_UNIX) + "\\Zephyrquill.exe"; }

// Lets this thread's windows answer while waiting for `done`, at most
// `boundMs`.
template <typename Pred>
bool PumpUntil(Pred done, DWORD boundMs = kWaitMs) {
    for (DWORD waited = 0; waited < boundMs; waited += 20) {
        messaging::ProcessPendingMessages();
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// Moves this process's data places, and those of every program it starts,
// into `folder` (ending with a backslash) for the life of the object: a
// simulated user of its own.
class DataFolderScope {
public:
    explicit DataFolderScope(const std::string& folder) {
        char old[MAX_PATH * 2] = {};
        DWORD n = GetEnvironmentVariableA(platform::kDataFolderVariable, old, sizeof old);
        if (n > 0 && n < sizeof old) previous_ = old;
        Set(folder);
    }
    ~DataFolderScope() { SetEnvironmentVariableA(platform::kDataFolderVariable, previous_ ? previous_->c_str() : nullptr); }
    DataFolderScope(const DataFolderScope&) = delete;
    DataFolderScope& operator=(const DataFolderScope&) = delete;
    void Set(const std::string& folder) { SetEnvironmentVariableA(platform::kDataFolderVariable, folder.c_str()); }
    // This process's places as the scope makes them.
    static platform::DataPlaces Places() { return platform::UserDataPlaces(); }

private:
    std::optional<std::string> previous_;
};

// A stand-in for the user's shell window, owned by this process: the test
// plays the shell, with the same rights as the code it drives (Wine runs
// every process elevated and shows no shell window of its own).
extern "C" BOOL WINAPI SetShellWindow(HWND);
class StandInShell {
public:
    StandInShell()
        : window_(CreateWindowExA(0, "STATIC", "stand-in shell", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                  nullptr)) {
        if (window_ && !GetShellWindow()) SetShellWindow(window_);
    }
    ~StandInShell() {
        if (window_) DestroyWindow(window_);
    }
    StandInShell(const StandInShell&) = delete;
    StandInShell& operator=(const StandInShell&) = delete;

private:
    HWND window_;
};

class Process {
public:
    Process(const std::string& exe, const std::string& args) {
        std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~Process() {
        if (!started_) return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Started() const { return started_; }
    bool Running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or nullopt when it did not end in time.
    std::optional<DWORD> Wait() const {
        if (WaitForSingleObject(pi_.hProcess, kWaitMs) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    DWORD Id() const { return pi_.dwProcessId; }
    HANDLE Handle() const { return pi_.hProcess; }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

}  // namespace zq::test
