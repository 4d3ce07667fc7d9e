// The Win32 channels against a stand-in main window and program folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "messaging/channels.h"
#include "platform/data_places.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "tests/support/installed_path_win32.h"
#include "tests/support/test_util.h"

namespace zq::messaging {
namespace {

struct Received {
    uintptr_t code;
    DWORD cbData;
    std::string text;
};
std::vector<Received> gReceived;
// Set once the sending thread runs its messages: it is then waiting.
std::atomic<bool> gPumped{false};
constexpr UINT kPumpProbe = WM_APP + 7;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kPumpProbe) {
        gPumped = true;
        return 0;
    }
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        gReceived.push_back({cds->dwData, cds->cbData, static_cast<const char*>(cds->lpData)});
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A hidden top-level window of the main program's class, and the registry
// value that names a scratch program folder.
class ChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = StandInProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kMainWindowClass;
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, kMainWindowClass, kMainWindowCaption, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        gReceived.clear();
        folder_ = dir_.Path().substr(0, dir_.Path().size() - 1);  // no trailing backslash
        SetPath(folder_);
        // This user's data, and with it the exchange folder, in the scratch
        // folder too.
        SetEnvironmentVariableA(platform::kDataFolderVariable, dir_.File("data").c_str());
        platform::MakeFolders(ExchangeFolder());
    }
    void TearDown() override {
        DestroyWindow(window_);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zephyrquill");
        SetEnvironmentVariableA(platform::kDataFolderVariable, nullptr);
    }
    static void SetPath(const std::string& value) { ASSERT_TRUE(test::SetInstalledProgramPath(value)); }
    // The request and reply files of this session.
    static std::string File(const char* name) { return ExchangeFolder() + name; }

    test::ScratchDir dir_;
    std::string folder_;
    HWND window_ = nullptr;
    Waits fast_{3000, 500, 300, 20};
};

TEST_F(ChannelsTest, ProgramFolderComesFromTheRegistryAndMustExist) {
    EXPECT_EQ(ProgramFolder(), folder_);
    SetPath(folder_ + "\\missing");
    EXPECT_EQ(ProgramFolder(), "");
    SetPath("");
    EXPECT_EQ(ProgramFolder(), "");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zephyrquill");
    EXPECT_EQ(ProgramFolder(), "");
    // A folder named outside the ANSI code page comes back as UTF-8.
    const std::string cyrillic = folder_ + "\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0";
    ASSERT_TRUE(CreateDirectoryW(platform::Widen(cyrillic).c_str(), nullptr));
    SetPath(cyrillic);
    EXPECT_EQ(ProgramFolder(), cyrillic);
}

TEST_F(ChannelsTest, CopyDataCarriesTheCodeAndAZeroTerminatedCopy) {
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "report|10|20|*.*", nullptr, fast_, nullptr));
    ASSERT_TRUE(SendToMainWindow(CD_CMD_AddAttribute, "", nullptr, fast_, nullptr));
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].code, 100u);
    EXPECT_EQ(gReceived[0].text, "report|10|20|*.*");
    EXPECT_EQ(gReceived[0].cbData, 17u);
    EXPECT_EQ(gReceived[1].cbData, 1u);  // the empty payload: one zero byte
    EXPECT_EQ(gReceived[1].text, "");
}

TEST_F(ChannelsTest, ANewRequestLeavesThePendingOneTimeToBeTaken) {
    // The program takes the first request a moment after it was written (as
    // its timer does, later when it is busy): the second must not drop it.
    ASSERT_TRUE(SendRequest(CD_CMD_AddAttribute, "Travel|C:\\a.txt", nullptr, fast_, nullptr));
    FileMessage first;
    std::atomic<bool> sending{false};
    gPumped = false;
    std::thread program([&] {
        // Takes the request only once the second sender runs its messages
        // with the first still there: it is then waiting for it to go.
        ASSERT_TRUE(test::WaitUntil([&] { return sending.load(); }));
        PostMessageA(window_, kPumpProbe, 0, 0);
        test::WaitUntil([&] { return gPumped.load(); }, std::chrono::seconds(2));
        TakeMessageFile(File("in.txt"), first);
    });
    Trace started = [&](std::string_view key) {
        if (key.starts_with("CM_SendToKelm:C:")) sending = true;
    };
    ASSERT_TRUE(SendRequest(CD_CMD_GetAttributesList, "C:\\a.txt", nullptr, fast_, started));
    program.join();
    EXPECT_EQ(first.code, 1u);
    EXPECT_EQ(first.payload, "Travel|C:\\a.txt");
    EXPECT_EQ(test::ReadFile(File("in.txt")), "0\r\nC:\\a.txt\r\n");
}

TEST_F(ChannelsTest, ARequestNeverTakenIsReplacedAfterTheBound) {
    std::vector<std::string> trace;
    Trace record = [&](std::string_view key) { trace.emplace_back(key); };
    ASSERT_TRUE(SendRequest(CD_CMD_AddAttribute, "Old|C:\\a.txt", nullptr, fast_, record));
    ASSERT_TRUE(SendRequest(CD_CMD_GetAttributesList, "C:\\a.txt|C:\\b.txt", nullptr, fast_, record));
    EXPECT_EQ(test::ReadFile(File("in.txt")), "0\r\nC:\\a.txt|C:\\b.txt\r\n");
    EXPECT_EQ(trace.back(), "CM_GetAttributesList_Requested");
    EXPECT_EQ(trace.front(), "CM_SendToKelm:Old|C:\\a.txt");

    FileMessage m;
    EXPECT_EQ(TakeMessageFile(File("in.txt"), m), TakeResult::Taken);
    EXPECT_EQ(m.code, 0u);
    EXPECT_EQ(m.payload, "C:\\a.txt|C:\\b.txt");
    EXPECT_FALSE(test::Exists(File("in.txt")));
    EXPECT_EQ(TakeMessageFile(File("in.txt"), m), TakeResult::Missing);
}

TEST_F(ChannelsTest, ABadRequestFileIsRemovedAndNeverReadAgain) {
    test::WriteFile(File("in.txt"), "garbage\r\nx\r\n");
    FileMessage m;
    EXPECT_EQ(TakeMessageFile(File("in.txt"), m), TakeResult::Malformed);
    EXPECT_FALSE(test::Exists(File("in.txt")));
}

TEST_F(ChannelsTest, AFileItsWriterStillHoldsIsLeftForLater) {
    test::WriteFile(File("out.txt"), "0\r\nWork\r\n");
    HANDLE held = CreateFileA(File("out.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FileMessage m;
    EXPECT_EQ(TakeMessageFile(File("out.txt"), m), TakeResult::Busy);
    // The reply wait gives up after its bound with an empty list and leaves the file.
    EXPECT_TRUE(WaitForReply(TickCount(), fast_, nullptr).empty());
    CloseHandle(held);
    EXPECT_TRUE(test::Exists(File("out.txt")));
}

TEST_F(ChannelsTest, TheReplyIsDecodedAndRemoved) {
    ASSERT_TRUE(WriteMessageFile(File("out.txt"), {0, "\"My Photos\"|Work"}, fast_));
    EXPECT_EQ(WaitForReply(TickCount(), fast_, nullptr), (std::vector<std::string>{"My Photos", "Work"}));
    EXPECT_FALSE(test::Exists(File("out.txt")));

    // UTF-8 as it is; an older program's ANSI reply converted.
    const std::string holiday = "\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA";
    struct Case {
        std::string file;
        std::vector<std::string> keywords;
    };
    const Case cases[] = {
        {"0\r\n" + holiday + "|\xF0\x9F\x8E\x89\r\n", {holiday, "\xF0\x9F\x8E\x89"}},
        {"0\r\nCaf\xE9|Work\r\n", {"Caf\xC3\xA9", "Work"}},
    };
    for (const Case& c : cases) {
        test::WriteFile(File("out.txt"), c.file);
        EXPECT_EQ(WaitForReply(TickCount(), fast_, nullptr), c.keywords) << c.file;
    }

    // A reply with another code is consumed but not taken; the wait runs out.
    ASSERT_TRUE(WriteMessageFile(File("out.txt"), {7, "Work"}, fast_));
    EXPECT_TRUE(WaitForReply(TickCount(), fast_, nullptr).empty());
}

TEST_F(ChannelsTest, TraceKeysFollowTheStepsTheyName) {
    std::vector<std::string> trace;
    Trace record = [&](std::string_view key) { trace.emplace_back(key); };
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "q|1|2|*.*", nullptr, fast_, record));
    EXPECT_EQ(trace, std::vector<std::string>{"DB_SendToKelm:q|1|2|*.*"});

    // No look into a reply file that is not there; a reply read is told
    // apart from a time-out.
    trace.clear();
    bool replied = true;
    EXPECT_TRUE(WaitForReply(TickCount(), fast_, record, &replied).empty());
    EXPECT_FALSE(replied);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "CM_InFile_About_To_FileRead"), 0);
    ASSERT_TRUE(WriteMessageFile(File("out.txt"), {0, ""}, fast_));
    trace.clear();
    EXPECT_TRUE(WaitForReply(TickCount(), fast_, record, &replied).empty());
    EXPECT_TRUE(replied);
    EXPECT_EQ(trace, (std::vector<std::string>{"CM_InFile_About_To_FileRead", "CM_InFile_FileRead",
                                               "CM_InFile_FileDeleted", "CM_InFile",
                                               "CM_GetAttributesList_AttributesReceived:"}));
}

TEST_F(ChannelsTest, AnOversizedMessageFileIsRemovedUnread) {
    test::WriteFile(File("in.txt"), "1\r\nWork|C:\\" + std::string(2 << 20, 'a') + "\r\n");
    FileMessage m;
    EXPECT_EQ(TakeMessageFile(File("in.txt"), m), TakeResult::Malformed);
    EXPECT_FALSE(test::Exists(File("in.txt")));
}

TEST_F(ChannelsTest, WithoutAProgramFolderNothingIsSent) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zephyrquill");
    EXPECT_FALSE(SendRequest(CD_CMD_GetAttributesList, "C:\\a.txt", nullptr, fast_, nullptr));
    EXPECT_TRUE(WaitForReply(TickCount(), fast_, nullptr).empty());
    // The bands need no folder while the main window exists.
    EXPECT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "q|1|2", nullptr, fast_, nullptr));
    DestroyWindow(window_);
    window_ = nullptr;
    EXPECT_FALSE(SendToMainWindow(CD_CMD_DeskBandQuery, "q|1|2", nullptr, fast_, nullptr));
}

extern "C" BOOL WINAPI SetShellWindow(HWND);

// Code raised above the shell (an elevated program's file dialog) talks to a
// running program but never starts one. Wine runs every process elevated, so
// the test plays a shell of the same rights to show the other side.
TEST_F(ChannelsTest, ARaisedProcessNeverStartsTheProgramButTalksToARunningOne) {
    std::vector<std::string> keys;
    Trace trace = [&](std::string_view key) { keys.emplace_back(key); };
    const std::string notStarted = "CM_SendToKelm: Elevated - not started";
    auto told = [&] { return std::find(keys.begin(), keys.end(), notStarted) != keys.end(); };
    ASSERT_EQ(GetShellWindow(), nullptr);
    const bool raised = RaisedAboveTheShell();
    EXPECT_TRUE(SendRequest(CD_CMD_AddAttribute, "Work|C:\\a.txt", nullptr, fast_, trace)) << "a running program";
    EXPECT_FALSE(told());

    DestroyWindow(window_);
    window_ = nullptr;
    EXPECT_FALSE(SendRequest(CD_CMD_AddAttribute, "Work|C:\\a.txt", nullptr, fast_, trace));
    EXPECT_EQ(told(), raised) << "no shell window: raised exactly when elevated";

    HWND shell = CreateWindowExA(0, "STATIC", "shell", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetShellWindow(shell));
    EXPECT_FALSE(RaisedAboveTheShell()) << "a shell with this process's rights";
    DestroyWindow(shell);
}

}  // namespace
}  // namespace zq::messaging
