// Zephyrquill.exe as a whole process: copied into a program folder on a test
// drive, started, found by its window, and ended as Windows ends a session.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "app/settings/options.h"
#include "engine/core.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "tests/app/app_fixture.h"
#include "tests/app/program_process.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"

namespace zq::test {
namespace {

// Starts the built program as a real process and checks what it leaves behind: its window, its
// files, its log and its autorun value in the registry. The fixture copies the program to a test
// drive and redirects its data folder. A test then writes the options and index it needs, starts
// the program, waits for its window, checks, and ends the session. One test needs no process and
// reads the manifest straight from the built file.
const std::string kRunKeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class ProgramProcess : public ::testing::Test {
protected:
    // The data folder is redirected through an environment variable, which a child process
    // inherits when it is created, so the scope must be in place before a test starts the program.
    ProgramProcess() {
        folder = drive.MakeFolder("zq");
        data = drive.MakeFolder("zqdata");
        dataScope.emplace(data);
        exe = folder + "Zephyrquill.exe";
        // The result is only kept here because a fatal gtest assertion cannot be used in a
        // constructor; SetUp turns it into a failure before the test body runs.
        copied = CopyFileA(BuiltProgram().c_str(), exe.c_str(), FALSE) != 0;
        win32::CreateRegistryKey(HKEY_CURRENT_USER, platform::Widen(kRunKeyPath).c_str(), KEY_ALL_ACCESS);
        // The registry is not redirected as the data folder is, so a value left by an earlier run
        // would still be here and could pass for one written by this test.
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKeyPath.c_str(), "Zephyrquill");
    }
    ~ProgramProcess() override { RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKeyPath.c_str(), "Zephyrquill"); }

    void SetUp() override { ASSERT_TRUE(copied) << "cannot copy " << BuiltProgram(); }

    // In the program folder, and in the user's data folder.
    std::string File(const std::string& name) const { return folder + name; }
    std::string Data(const std::string& name) const { return data + name; }

    // The main window of `p`, once its start-up has reached a message loop
    // and waits for input (a sent message alone may be answered while the
    // start-up still waits on the shell).
    HWND WaitForWindow(const Process& p) {
        // Also stops when the process has ended or never started, so a failed start gives nullptr
        // without the full wait. Only the sleeps are counted: 60000 / 50 gives at most 1200
        // rounds, and the two waits inside come on top of that.
        for (DWORD waited = 0; waited < kWaitMs && p.Running(); waited += 50) {
            HWND wnd = FindWindowA("TKelm", "Zephyrquill");
            DWORD pid = 0;
            if (wnd) GetWindowThreadProcessId(wnd, &pid);
            // Class and title are the same for every instance, so the process id decides whether
            // this window belongs to `p`.
            if (wnd && pid == p.Id()) {
                DWORD_PTR ignored = 0;
                // Answered only once start-up is over and the loop runs.
                if (SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored) &&
                    WaitForInputIdle(p.Handle(), kWaitMs) == 0) {
                    return wnd;
                }
            }
            Sleep(50);
        }
        return nullptr;
    }

    // Ends the program the way the end of a Windows session does.
    void EndSession(HWND wnd, const Process& p) {
        // Posted, not sent, so the test does not block inside the program's handler and the
        // bounded Wait below decides. Any exit code is accepted.
        PostMessageA(wnd, WM_QUERYENDSESSION, 0, 0);
        EXPECT_TRUE(p.Wait().has_value()) << "the program did not end";
    }

    // Saves a core that has indexed nothing, which gives a db.dat without entries. Call it before
    // starting the program.
    void WriteSmallIndex() {
        RecordingHost host;
        TCore core(Data("db.dat"), host);
        ASSERT_TRUE(core.SaveDB());
    }

    // Declared first and so destroyed last: the data folder variable is restored before the drive
    // goes. A Process local to a test body ends earlier still, before any fixture member is
    // destroyed.
    TestDrive drive{DriveKind::Fixed};
    std::string folder, data, exe;
    std::optional<DataFolderScope> dataScope;
    bool copied = false;
};

// The program draws itself for each monitor's dpi: its manifest says so to
// Windows 10 1703 and later (per-monitor v2, per-monitor before it) and to
// older systems (dpiAware).
TEST(ProgramManifest, DeclaresPerMonitorDpiAwareness) {
    // Mapped as data, so none of the program's code runs.
    HMODULE program = LoadLibraryExA(BuiltProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    std::string manifest;
    if (HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {  // RT_MANIFEST
        if (HGLOBAL loaded = LoadResource(program, found)) {
            // Copied with its explicit size, because the resource has no promised terminating zero
            // and its memory goes with FreeLibrary.
            manifest.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(program, found));
        }
    }
    FreeLibrary(program);
    ASSERT_FALSE(manifest.empty());
    // Matched as exact text, so even a change of spacing or attribute order in the manifest fails
    // here.
    for (const char* wanted : {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>",
                               "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"}) {
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
    }
}

TEST_F(ProgramProcess, FirstStartShowsTheWindowAndWritesOptionsAtOnce) {
    platform::DateTime before = platform::Now();
    Process p(exe, "");
    ASSERT_TRUE(p.Started());
    HWND wnd = WaitForWindow(p);
    ASSERT_NE(wnd, nullptr);
    platform::DateTime after = platform::Now();
    EXPECT_TRUE(IsWindowVisible(wnd));

    // Read while the program still runs, which shows that the options were written at start-up and
    // not on exit.
    std::string text = ReadFile(Data("options.ini"));
    std::vector<std::string> keys = IniKeysInOrder(text);
    // Fatal, because index 16 below needs at least 17 keys.
    ASSERT_GE(keys.size(), 17u);
    EXPECT_EQ(keys.at(0), "Common/RunMinimized");
    EXPECT_EQ(keys.at(8), "Common/LastReindex");
    EXPECT_EQ(keys.at(16), "Troubleshooting/DisableContextMenu");
    EXPECT_EQ(IniValue(text, "FirstTimeShow"), "1");
    double last = app::ReadOptions(Data("options.ini"), app::UserDecimalSeparator()).LastReindex;
    // The file keeps 15 digits: about a tenth of a millisecond at today's dates.
    EXPECT_GE(last, before - 1e-8);
    EXPECT_LE(last, after + 1e-8);
    // Autorun is on by default: the Run value names this program, quoted.
    EXPECT_EQ(GetText(kRunKeyPath, "Zephyrquill"), "\"" + exe + "\"");

    EndSession(wnd, p);
    EXPECT_TRUE(Exists(Data("db.dat")));  // CloseWisket saved the (empty) index
    EXPECT_TRUE(Exists(Data("files.history")));
    // The program folder holds the program alone.
    for (const char* name : {"db.dat", "options.ini", "files.history", "Session1"}) EXPECT_FALSE(Exists(File(name))) << name;
}

// Only Indexed=1 together with a db.dat loads the index. Indexed=2 also starts hidden but loads
// nothing, and the other two cases show the window.
TEST_F(ProgramProcess, IndexedAndDbDatDecideTheStart) {
    struct Case {
        const char* indexed;
        bool dbDat;
        bool shown;
        bool loaded;
    } cases[] = {
        {"0", true, true, false}, {"1", false, true, false}, {"2", true, false, false}, {"1", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Indexed=") + c.indexed + (c.dbDat ? " with db.dat" : " without db.dat"));
        // Each run saves an index when it ends, so without this the db.dat from the first case
        // would still exist in the second, which needs it absent.
        for (const char* f : {"db.dat", "db.debug", "debug.log", "options.ini"}) DeleteFileA(Data(f).c_str());
        WriteFile(Data("options.ini"), std::string("[Common]\r\nIndexed=") + c.indexed + "\r\n");
        if (c.dbDat) WriteSmallIndex();

        Process p(exe, "/debug");
        HWND wnd = WaitForWindow(p);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(IsWindowVisible(wnd) != FALSE, c.shown);
        EndSession(wnd, p);
        std::string log = ReadFile(Data("debug.log"));
        EXPECT_EQ(log.find("LoadDB_End") != std::string::npos, c.loaded);
        EXPECT_LT(log.find("WMQueryEndSession"), log.find("Kelm_CloseWisket"));
        EXPECT_NE(log.find("SaveDB_End"), std::string::npos);
    }
}

TEST_F(ProgramProcess, ASecondStartRestoresTheFirstAndTouchesNothing) {
    WriteFile(Data("options.ini"), "[Common]\r\nIndexed=1\r\n");
    WriteSmallIndex();
    Process first(exe, "");
    HWND wnd = WaitForWindow(first);
    ASSERT_NE(wnd, nullptr);
    // Hidden at first, so a visible window later on can be put down to the second start.
    EXPECT_FALSE(IsWindowVisible(wnd));
    const std::string options = ReadFile(Data("options.ini"));
    WIN32_FILE_ATTRIBUTE_DATA before{};
    GetFileAttributesExA(Data("options.ini").c_str(), GetFileExInfoStandard, &before);

    Process second(exe, "/debug");
    ASSERT_TRUE(second.Started());
    // A timeout gives nullopt, which differs from 0 and fails too.
    EXPECT_EQ(second.Wait(), std::optional<DWORD>(0));
    bool shown = false;
    // The window may appear only after the second process has ended, so it is polled for.
    for (DWORD waited = 0; waited < kWaitMs && !shown; waited += 50) {
        shown = IsWindowVisible(wnd);
        if (!shown) Sleep(50);
    }
    EXPECT_TRUE(shown) << "the first instance's window was not restored";
    EXPECT_TRUE(first.Running());
    // Only the second start was given /debug, so a log here would be its doing.
    EXPECT_FALSE(Exists(Data("debug.log")));
    EXPECT_EQ(ReadFile(Data("options.ini")), options);
    WIN32_FILE_ATTRIBUTE_DATA after{};
    GetFileAttributesExA(Data("options.ini").c_str(), GetFileExInfoStandard, &after);
    // Equal text is not enough: a rewrite with the same bytes would still change the write time.
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);

    EndSession(wnd, first);
}

// With Startup=1 a missing value is written and one naming another program is kept; with Startup=0
// even that other value is removed.
TEST_F(ProgramProcess, AutorunValueIsRewrittenWhenMissingAndOtherwiseLeftAlone) {
    WriteFile(Data("options.ini"), "[Common]\r\nIndexed=1\r\n");
    WriteSmallIndex();
    struct Case {
        const char* startup;
        std::optional<std::string> before;
        std::optional<std::string> after;
    } cases[] = {
        {"1", std::nullopt, "\"" + exe + "\""},
        {"1", std::string("C:\\Other\\zq.exe"), std::string("C:\\Other\\zq.exe")},
        {"0", std::string("C:\\Other\\zq.exe"), std::nullopt},
    };
    for (const Case& c : cases) {
        // Makes each case independent of what the run before it left in the registry.
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKeyPath.c_str(), "Zephyrquill");
        if (c.before) SetText(kRunKeyPath, "Zephyrquill", *c.before);
        // Replaces this one key and keeps the rest of options.ini, including Indexed.
        WritePrivateProfileStringA("Common", "Startup", c.startup, Data("options.ini").c_str());
        Process p(exe, "");
        HWND wnd = WaitForWindow(p);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(GetText(kRunKeyPath, "Zephyrquill"), c.after) << "Startup=" << c.startup;
        EndSession(wnd, p);
    }
}

}  // namespace
}  // namespace zq::test
