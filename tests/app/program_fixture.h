// Zephyrquill.exe as a whole process over an index of its own: a program
// folder T:\\zq\\ on a test drive with the built program copied into it, the
// user's data folder T:\\zqdata\\ (moved there for this process and the
// programs it starts) with an index over T:\\Data (four files), and the
// registry value "Path" that the shell extensions and zqsend use to find it. Tests start it, talk to it,
// and end it the way the end of a Windows session does.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core.h"
#include "messaging/channels.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "tests/app/program_process.h"
#include "tests/support/test_drive.h"
#include "tests/support/installed_path_win32.h"
#include "tests/support/test_util.h"

namespace zq::test {

using namespace zq::messaging;

// Context-menu waits stretched for Wine: bounds, never measured times.
inline const Waits kPatient{kWaitMs, 5000, 30000, 50};

struct Found {
    DWORD pid;
    const char* cls;
    HWND wnd;
};
inline BOOL CALLBACK FindOfProcess(HWND wnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid == f->pid && std::string(cls) == f->cls && (std::string(cls) != "#32770" || IsWindowVisible(wnd))) {
        f->wnd = wnd;
        return FALSE;
    }
    return TRUE;
}
// A top-level window of class `cls` that belongs to process `pid`.
inline HWND WindowOf(DWORD pid, const char* cls) {
    Found f{pid, cls, nullptr};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    return f.wnd;
}

inline BOOL CALLBACK MatchText(HWND child, LPARAM lp) {
    auto* want = reinterpret_cast<std::pair<std::string, bool>*>(lp);
    char text[512] = {};
    GetWindowTextA(child, text, sizeof text);
    if (want->first == text) want->second = true;
    return !want->second;
}
// Whether a child window of `box` (a message box's text) shows `text`.
inline bool HasText(HWND box, const std::string& text) {
    std::pair<std::string, bool> want{text, false};
    EnumChildWindows(box, MatchText, reinterpret_cast<LPARAM>(&want));
    return want.second;
}

// The number of items in the results list (-1: no list).
inline LRESULT ListCount(HWND main) {
    HWND list = FindWindowExA(main, nullptr, "ListBox", nullptr);
    return list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : -1;
}

class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture() {
        folder = drive.MakeFolder("zq");
        data = drive.MakeFolder("zqdata");
        dataScope.emplace(data);
        exe = folder + "Zephyrquill.exe";
        copied = CopyFileA(BuiltProgram().c_str(), exe.c_str(), FALSE) != 0;
        for (const char* f : {"Data\\Docs\\report.txt", "Data\\Docs\\Work\\plan.txt", "Data\\Other\\report.doc",
                              "Data\\Other\\report2.txt"}) {
            drive.MakeFile(f, 10);
        }
        SetPath(folder.substr(0, folder.size() - 1));
    }
    ~ProgramFixture() override {
        // A program that the channels started (not through `program`) ends here too.
        if (pid_) {
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid_)) {
                if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 99);
                CloseHandle(h);
            }
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zephyrquill");
    }

    void SetUp() override {
        ASSERT_TRUE(copied) << "cannot copy " << BuiltProgram();
        WriteFile(Data("options.ini"), "[Common]\r\nIndexed=1\r\nStartup=0\r\n");
        RecordingHost host;
        TCore core(Data("db.dat"), host);
        std::vector<std::string> area{Path("Data\\")};
        core.SetIndexingArea(false, &area);
        core.IndexAllDrives();
        AddKeywords(core);
        ASSERT_TRUE(core.SaveDB());
    }

    // Keywords of the test's index, before it is saved.
    virtual void AddKeywords(TCore&) {}

    static void SetPath(const std::string& value) { ASSERT_TRUE(SetInstalledProgramPath(value)); }

    // In the program folder, in the data folder, in this session's exchange
    // folder.
    std::string File(const std::string& name) const { return folder + name; }
    std::string Data(const std::string& name) const { return data + name; }
    std::string Exchange(const std::string& name) const { return DataFolderScope::Places().exchange + name; }
    std::string Path(const std::string& relative) const { return drive.Root() + relative; }

    // Starts the program with /debug and waits until its loop runs.
    HWND Start() {
        program.emplace(exe, "/debug");
        return WaitForWindow();
    }
    HWND WaitForWindow() {
        for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
            HWND wnd = FindWindowA("TKelm", "Zephyrquill");
            DWORD_PTR ignored = 0;
            if (wnd && SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(wnd, &pid);
                HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
                if (h) {
                    WaitForInputIdle(h, kWaitMs);
                    CloseHandle(h);
                }
                pid_ = pid;
                return wnd;
            }
            Sleep(50);
        }
        return nullptr;
    }
    bool Answers(HWND wnd) {
        DWORD_PTR ignored = 0;
        return SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored) != 0;
    }
    // Ends the program the way the end of a Windows session does.
    void End(HWND wnd) {
        HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid_);
        PostMessageA(wnd, WM_QUERYENDSESSION, 0, 0);
        if (h) {
            EXPECT_EQ(WaitForSingleObject(h, kWaitMs), WAIT_OBJECT_0) << "the program did not end";
            CloseHandle(h);
        }
    }
    std::string Log() const { return ReadFile(Data("debug.log")); }
    void ClickTrayIcon() {
        HWND tray = WindowOf(pid_, "ZqTrayWindow");
        ASSERT_NE(tray, nullptr);
        PostMessageA(tray, WM_APP + 0x51, 0, WM_LBUTTONUP);
    }

    TestDrive drive{DriveKind::Fixed};
    std::string folder, data, exe;
    std::optional<DataFolderScope> dataScope;
    StandInShell shell;
    bool copied = false;
    std::optional<Process> program;
    DWORD pid_ = 0;
};


}  // namespace zq::test
