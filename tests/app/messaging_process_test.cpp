// The message protocol against Zephyrquill.exe as a whole process: started
// from a program folder on test drive T: with an index over T:\Data, found
// through the registry value "Path", talked to the way the bands and the
// context menu do (and through zqsend.exe).
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace zq::test {
namespace {

using Strings = std::vector<std::string>;

// A stand-in desk band receiver window in this process.
std::vector<uintptr_t> gReceiverGot;
// Set before a tray click, because ReceiverProc reads it while the program is waiting for the
// answer.
std::string gBandState;

// The program's sends come from another process and are delivered only while this thread handles
// its messages, so a test must pump after a click. The answer is sent from inside the program's
// own question.
LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        gReceiverGot.push_back(cds->dwData);
        if (cds->dwData == CD_CMD_State) SendCopyData(FindMainWindow(), hwnd, CD_CMD_State, gBandState);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Adds the keywords the tests start from and two helpers for the file channel to the program
// fixture. List waits for a reply, while Command can only watch the request file disappear.
class MessagingProcess : public ProgramFixture {
protected:
    // The two items hold the same word in different case, so a list over both shows whose spelling
    // was used.
    void AddKeywords(TCore& core) override {
        core.AddAttribute(platform::ToUtf16(Path("Data\\Docs\\report.txt")), "Work");
        core.AddAttribute(platform::ToUtf16(Path("Data\\Docs\\report.txt")), "My Photos");
        core.AddAttribute(platform::ToUtf16(Path("Data\\Other\\report.doc")), "work");
    }
    // Sends a list request and reads its reply. The marker "<not sent>" keeps a failed send apart
    // from an item without keywords, and replied tells an empty answer from no answer.
    Strings List(const std::string& paths, bool* replied = nullptr) {
        // SendRequest fills in the start value and WaitForReply takes it over, so the wait belongs
        // to this request.
        uint32_t start = 0;
        if (!SendRequest(CD_CMD_GetAttributesList, paths, nullptr, kPatient, nullptr, &start)) return {"<not sent>"};
        return WaitForReply(start, kPatient, nullptr, replied);
    }
    // A failed assertion leaves only this helper; the calling test runs on and has to notice by
    // its own checks.
    void Command(uint32_t code, const std::string& payload) {
        ASSERT_TRUE(SendRequest(code, payload, nullptr, kPatient, nullptr));
        // Served once the file is gone.
        ASSERT_TRUE(PumpUntil([&] { return !Exists(Exchange("in.txt")); }));
    }
};

TEST_F(MessagingProcess, ADeskBandQueryOpensTheWindowAboveTheBand) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    // The program starts hidden, so the visible window further down is the work of the query.
    EXPECT_FALSE(IsWindowVisible(wnd));
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "report|300|900|*.*", nullptr, kPatient, nullptr));
    EXPECT_TRUE(IsWindowVisible(wnd));
    RECT r{};
    GetWindowRect(wnd, &r);
    // 300 - 12 = 288. The check below uses the bottom edge, so it holds whatever height the window
    // has.
    EXPECT_EQ(r.left, 288);
    EXPECT_EQ(r.bottom, 900);  // its bottom edge at the band's top
    EXPECT_EQ(ListCount(wnd), 3);
    EXPECT_TRUE(Answers(wnd));
    std::string log = Log();
    size_t copy = log.find("KW_WMCopyData");
    ASSERT_NE(copy, std::string::npos);
    // The search starts at the place where the message was logged, so an earlier KW_Query couldn't
    // satisfy it.
    EXPECT_NE(log.find("KW_Query", copy), std::string::npos);
    End(wnd);
}

TEST_F(MessagingProcess, TheFirstQueryOpensBesideTheBandNotWhereTheLastSessionLeftTheWindow) {
    // Written before the start so that the program reads it. The saved place 40,50 is well away
    // from the expected left edge of 288, so a window put back there would show.
    WriteFile(Data("options.ini"), "[Common]\r\nIndexed=1\r\nStartup=0\r\n[Placement]\r\nX=40\r\nY=50\r\n");
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "report|300|700|*.*", nullptr, kPatient, nullptr));
    // Placed beside the band; and still there once the program has run
    // whatever the first activation left to its messages.
    RECT r{};
    // Waits for both edges together, as the rectangle may be read while the window is still being
    // moved.
    EXPECT_TRUE(PumpUntil([&] { return GetWindowRect(wnd, &r) && r.left == 288 && r.bottom == 700; }))
        << r.left << "," << r.bottom;
    // WaitForInputIdle needs both of these rights on the process handle.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid_);
    ASSERT_NE(process, nullptr);
    WaitForInputIdle(process, kWaitMs);
    CloseHandle(process);
    ASSERT_TRUE(Answers(wnd));
    // Reads the position again once the program is idle: a late return to the saved place would
    // slip past the first check.
    GetWindowRect(wnd, &r);
    EXPECT_EQ(r.left, 288);
    EXPECT_EQ(r.bottom, 700);
    End(wnd);
}

TEST_F(MessagingProcess, WithoutAnIndexAQueryIsAnsweredAndTheFirstRunComesAfterIt) {
    // Indexed=0 makes this a first run, with windows of its own that could hold up a sender.
    WriteFile(Data("options.ini"), "[Common]\r\nIndexed=0\r\nStartup=0\r\n");
    // The way a band starts the program: send as soon as its window is there.
    program.emplace(exe, "/debug");
    HWND wnd = nullptr;
    // Looks every 10 ms for up to about 5 seconds and stops at the first sight of the window, so
    // the query arrives as early as possible in the start.
    for (int i = 0; i < 500 && !(wnd = FindWindowA("TKelm", "Zephyrquill")); ++i) Sleep(10);
    ASSERT_NE(wnd, nullptr);
    // The program wasn't started through Start here, so the process id used to look for its
    // windows is filled in by hand.
    GetWindowThreadProcessId(wnd, &pid_);
    std::string payload = "report|300|700|*.*";
    COPYDATASTRUCT cds{CD_CMD_DeskBandQuery, static_cast<DWORD>(payload.size() + 1), payload.data()};
    DWORD_PTR result = 0;
    const DWORD start = GetTickCount();
    // A return of 0 would mean that the send failed or ran out of its 10 seconds.
    EXPECT_NE(SendMessageTimeoutA(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &result), 0);
    // Stricter than the send's own limit, so an answer that comes but comes late fails too. The
    // unsigned subtraction stays right when the tick counter wraps round.
    EXPECT_LT(GetTickCount() - start, 5000u) << "the sender waited for the first-run windows";
    // The first run goes on once the sender has its answer.
    EXPECT_TRUE(PumpUntil([&] {
        HWND first = WindowOf(pid_, "TFormDeskbar");
        return first && IsWindowVisible(first);
    }));
    End(wnd);
}

TEST_F(MessagingProcess, AnExplorerQuerySearchesBelowItsFolderAndOpensBelowTheToolbar) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    // The closing backslash stays and becomes the closing slash of the folder as Explorer's bar
    // would send it.
    std::string folderUrl = Path("Data\\Docs\\");
    for (char& c : folderUrl) {
        if (c == '\\') c = '/';
    }
    // The folder is the fourth field and the mask comes after it; a desk band query has its mask
    // in the fourth place.
    ASSERT_TRUE(SendToMainWindow(CD_CMD_ExplorerQuery, "report|100|50|" + folderUrl + "|*.*", nullptr, kPatient,
                                 nullptr));
    RECT r{};
    GetWindowRect(wnd, &r);
    // 100 - 12 = 88 for the left edge and 50 + 28 = 78 for the top, measured from the point the
    // query names.
    EXPECT_EQ(r.left, 88);
    EXPECT_EQ(r.top, 78);
    // The same word finds three items over the whole index, so the lower count shows that the
    // folder limits the search.
    EXPECT_EQ(ListCount(wnd), 1);  // T:\Data\Docs\report.txt alone
    End(wnd);
}

TEST_F(MessagingProcess, KeywordsOverTheFileChannelForOneAndTwoPaths) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    const std::string a = Path("Data\\Docs\\report.txt"), b = Path("Data\\Other\\report.doc");
    EXPECT_EQ(List(a), (Strings{"Work", "My Photos"}));
    EXPECT_EQ(List(a + "|" + b), Strings{"Work"});  // the first path's spelling

    Command(CD_CMD_AddAttribute, "Travel|" + a + "|" + b);
    // With the paths swapped, the lower-case spelling of the second item comes out, and Travel,
    // added to both, follows it.
    EXPECT_EQ(List(b + "|" + a), (Strings{"work", "Travel"}));
    // The first field is the old keyword, the second the new one, and the paths follow.
    Command(CD_CMD_ModifyAttribute, "Travel|Trip plans|" + a + "|" + b);
    EXPECT_EQ(List(a), (Strings{"Work", "My Photos", "Trip plans"}));
    Command(CD_CMD_DeleteAttribute, "Trip plans|" + a + "|" + b);
    Command(CD_CMD_DeleteAttribute, "My Photos|" + a);
    // Both deletions have been served by now, and each item is back to the one keyword it shared
    // with the other, in its own spelling.
    EXPECT_EQ(List(a), Strings{"Work"});
    EXPECT_EQ(List(b), Strings{"work"});

    bool replied = false;
    // An unknown path gives the same empty list as a request nobody answered, so the flag checked
    // next is what proves the reply.
    EXPECT_EQ(List(Path("Data\\missing.txt"), &replied), Strings{});
    EXPECT_TRUE(replied);
    End(wnd);
}

// What a context menu adds is in the index the next start loads, and a
// query finds the item by it, in any script and either case.
TEST_F(MessagingProcess, AKeywordAddedThroughTheProtocolIsFoundAfterARestart) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    const std::string plan = Path("Data\\Docs\\Work\\plan.txt");
    Command(CD_CMD_AddAttribute, "Отпуск|" + plan);
    EXPECT_EQ(List(plan), Strings{"Отпуск"});
    // The program has to close before the second start, so that the keyword is read back from the
    // saved index and not from memory.
    End(wnd);

    wnd = Start();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(List(plan), Strings{"Отпуск"});
    // The word occurs in the keyword but not in the name plan.txt, and its case differs, so the
    // single hit has to come through the keyword.
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "отпуск|300|700|*.*", nullptr, kPatient, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return ListCount(wnd) == 1; })) << ListCount(wnd);
    End(wnd);
}

TEST_F(MessagingProcess, ASecondRequestWrittenBeforeTheFirstWasReadReplacesIt) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    const std::string a = Path("Data\\Docs\\report.txt");
    // The program's user-interface thread held still, so that it reads neither yet.
    DWORD tid = GetWindowThreadProcessId(wnd, nullptr);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, tid);
    ASSERT_NE(thread, nullptr);
    // SuspendThread returns -1 on failure and the earlier suspend count otherwise, so 0 is a
    // success here.
    ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
    // The results are kept and checked only after the thread runs again. An assertion that
    // returned from here would leave the program suspended. Writing a file needs no answer, unlike
    // a window message, which would wait on the stopped thread.
    bool first = SendRequest(CD_CMD_AddAttribute, "First|" + a, nullptr, kPatient, nullptr);
    bool second = SendRequest(CD_CMD_AddAttribute, "Second|" + a, nullptr, kPatient, nullptr);
    ResumeThread(thread);
    CloseHandle(thread);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(PumpUntil([&] { return !Exists(Exchange("in.txt")); }));
    // Both requests use the one file in.txt, so the second overwrote the first and "First" was
    // never added.
    EXPECT_EQ(List(a), (Strings{"Work", "My Photos", "Second"}));
    End(wnd);
}

TEST_F(MessagingProcess, ACodeZeroRequestStartsTheProgramHiddenAndStillGetsItsReply) {
    // If a program were already running, the list request below would prove nothing about starting
    // one.
    ASSERT_EQ(FindMainWindow(), nullptr);
    bool replied = false;
    EXPECT_EQ(List(Path("Data\\Docs\\report.txt"), &replied), (Strings{"Work", "My Photos"}));
    EXPECT_TRUE(replied);
    // The request started the program, so its window has to be found here before it can be checked
    // and closed.
    HWND wnd = WaitForWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(wnd));
    End(wnd);
}

TEST_F(MessagingProcess, AWindowChannelAddTakesTheRestAsOneKeyword) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    const std::string b = Path("Data\\Other\\report2.txt");
    // On the window channel the path leads and the rest is taken whole; in a request file the same
    // bar would separate two fields.
    EXPECT_EQ(SendCopyData(wnd, nullptr, CD_CMD_AddAttribute, b + "|red|blue"), 1);
    // One entry, not two: the bar inside the keyword also survives the way back through the reply
    // file.
    EXPECT_EQ(List(b), Strings{"red|blue"});
    End(wnd);
}

TEST_F(MessagingProcess, TheTrayIconTurnsTheDeskBandOver) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ReceiverProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kReceiverWindowClass;
    RegisterClassA(&wc);
    // The program looks for the band by this class and caption. The window is found although it
    // isn't shown.
    HWND receiver = CreateWindowExA(0, kReceiverWindowClass, kReceiverWindowCaption, WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(receiver, nullptr);
    // A band that says it is showing is told to hide. One that says "0" or nothing is told to
    // show.
    const std::pair<std::string, uintptr_t> cases[] = {{"1", CD_CMD_DeskBandHide},
                                                       {"0", CD_CMD_DeskBandShow},
                                                       {"", CD_CMD_DeskBandShow}};
    for (const auto& [state, answer] : cases) {
        // Cleared before each click; otherwise two codes from the last round would end the wait at
        // once.
        gReceiverGot.clear();
        gBandState = state;
        ClickTrayIcon();
        // The question and the command arrive as separate messages from the other process, so the
        // test waits for both before it compares their order.
        EXPECT_TRUE(PumpUntil([&] { return gReceiverGot.size() >= 2; })) << "state '" << state << "'";
        EXPECT_EQ(gReceiverGot, (std::vector<uintptr_t>{CD_CMD_State, answer})) << "state '" << state << "'";
    }
    // Later tests expect no receiver on the desktop.
    DestroyWindow(receiver);
    EXPECT_NE(Log().find("KW_WMCopyData_CD_CMD_State_1"), std::string::npos);
    End(wnd);
}

TEST_F(MessagingProcess, WithoutAReceiverTheProgramAsksForTheDeskbar) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    ClickTrayIcon();
    HWND box = nullptr;
    // "#32770" is the class Windows gives its dialogs, message boxes included. The assignment
    // inside the condition keeps the handle for the steps below.
    ASSERT_TRUE(PumpUntil([&] { return (box = WindowOf(pid_, "#32770")) != nullptr; }));
    EXPECT_TRUE(HasText(box, "Deskbar is not activated. Please activate Zephyrquill Deskbar now."));
    // Posted as the OK button would report a click, so this test doesn't wait while the program
    // closes the box.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // The desk bar form follows the box, so it is looked for only after OK.
    EXPECT_TRUE(PumpUntil([&] {
        HWND deskbar = WindowOf(pid_, "TFormDeskbar");
        return deskbar && IsWindowVisible(deskbar);
    }));
    EXPECT_TRUE(Answers(wnd));
    End(wnd);
}

// A band sends with SendMessage on the taskbar's own thread: a refusal the
// query brings must not keep it waiting until someone clicks OK.
TEST_F(MessagingProcess, AOneCharacterQueryIsAnsweredAtOnceAndItsMessageComesAfter) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    // Used twice, before any box is up and while one is open. The payload is one character short
    // of the two a query needs.
    auto send = [&] {
        std::string payload = "r|300|700|*.*";
        COPYDATASTRUCT cds{CD_CMD_DeskBandQuery, static_cast<DWORD>(payload.size() + 1), payload.data()};
        DWORD_PTR result = 0;
        const DWORD start = GetTickCount();
        const LRESULT sent =
            SendMessageTimeoutA(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 20000, &result);
        EXPECT_NE(sent, 0);
        // The query counts as handled even though the search is refused, so the sender sees 1.
        EXPECT_EQ(result, 1u);
        // The limit is half the send's own 20 seconds, so an answer that only came after a long
        // wait fails here instead of passing.
        EXPECT_LT(GetTickCount() - start, 10000u) << "the sender waited for the message box";
    };
    send();
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = WindowOf(pid_, "#32770")) != nullptr; }));
    EXPECT_TRUE(HasText(box, "Please enter a file name of at least 2 characters!"));
    // While the message is up, the next query is answered at once as well.
    send();
    // Each query brought its message; each goes with OK.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Takes whichever box is up; the second query's box may come only after the first one has
        // gone.
        ASSERT_TRUE(PumpUntil([&] { return (box = WindowOf(pid_, "#32770")) != nullptr; }));
        EXPECT_TRUE(HasText(box, "Please enter a file name of at least 2 characters!"));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Waits until this box is gone, or the next round could find it again and count it twice.
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
    }
    EXPECT_TRUE(Answers(wnd));
    End(wnd);
}

TEST_F(MessagingProcess, NoMalformedMessageOrRequestHurtsTheProgram) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    const std::string a = Path("Data\\Docs\\report.txt");
    std::string binary;
    // Zero is left out because it would end the text early. The other 255 bytes include the bar,
    // the quote and both line-break characters, so the text also falls apart into fields.
    for (int c = 1; c < 256; ++c) binary.push_back(static_cast<char>(c));
    // 3 << 20 is 3,145,728 characters.
    const std::string huge(3 << 20, 'x');
    // Well-formed queries here have two characters or more: a shorter one is
    // refused with a message box that waits for the user.
    const std::pair<uintptr_t, std::string> messages[] = {
        {0, ""},           {1, ""},          {2, "|"},          {3, "||"},          {99, ""},
        {100, ""},         {100, "q"},       {100, "q|x|y"},    {99, "q|1|2"},      {100, "qq|1|2" + binary},
        {99, binary},      {0, binary},      {1, binary},       {3, binary},        {100, huge},
        {1, a + "|" + huge}, {7, "x"},       {~uintptr_t{0}, binary},
        {100, "q|1|99999999999|*.*"},        {99, "report|-5000|-5000|" + binary + "|" + binary},
    };
    for (const auto& [code, payload] : messages) {
        COPYDATASTRUCT cds{code, static_cast<DWORD>(payload.size() + 1), const_cast<char*>(payload.c_str())};
        DWORD_PTR result = 0;
        // Only the fact of an answer in time is checked. The result itself differs from code to
        // code.
        EXPECT_TRUE(SendMessageTimeoutA(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, kWaitMs,
                                        &result))
            << code;
    }
    // Records no well-behaved sender makes: no data, and no zero byte.
    COPYDATASTRUCT none{1, 0, nullptr};
    char open[4] = {'a', '|', 'b', 'c'};
    // The size covers exactly the four bytes of the array, with no zero behind them, so a read up
    // to a terminator would run past its end.
    COPYDATASTRUCT unterminated{1, 4, open};
    for (COPYDATASTRUCT* cds : {&none, &unterminated}) {
        DWORD_PTR result = 0;
        EXPECT_TRUE(
            SendMessageTimeoutA(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(cds), SMTO_NORMAL, kWaitMs, &result));
    }
    // The texts range from no first line at all to codes without usable fields. 4294967296 is one
    // more than 32 bits can hold and would turn into code 0 if it were simply cut down.
    const std::string files[] = {"",          "x",           "\r\n\r\n",          "0",        "0\r\n" + binary,
                                 "1\r\n|||",  "3\r\na|b",    "2\r\n" + binary,    "-1\r\nx",  "4294967296\r\nx",
                                 "1\r\n" + huge, std::string("\0\0\0", 3)};
    for (const std::string& text : files) {
        // The wait that follows lets each file be taken before the next is written, as a new one
        // would replace it unread.
        WriteFile(Exchange("in.txt"), text);
        EXPECT_TRUE(PumpUntil([&] { return !Exists(Exchange("in.txt")); })) << "a request file stayed";
    }
    EXPECT_TRUE(program->Running());
    EXPECT_TRUE(Answers(wnd));
    // The index and its keywords are still there (past the replies that the
    // code-0 messages above left behind, as a context menu's start removes them).
    DeleteFileA(Exchange("out.txt").c_str());
    // The items and their two keywords are as they were at the start, so the oversized keyword
    // sent for this very path wasn't stored.
    EXPECT_EQ(List(a), (Strings{"Work", "My Photos"}));
    End(wnd);
}

TEST_F(MessagingProcess, ZqsendSpeaksBothChannels) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    const std::string zqsend = folder + "zqsend.exe";
    ASSERT_TRUE(CopyFileA(WinePath(ZQ_ZQSEND_UNIX).c_str(), zqsend.c_str(), FALSE)) << ZQ_ZQSEND_UNIX;
    // Runs the tool with its output and error text going to one file, and returns its exit code.
    // The file is read only after the tool has been waited for.
    auto run = [&](const std::string& args, std::string* out) -> DWORD {
        // TRUE makes the file handle inheritable. Without it the child couldn't write to the
        // handle named in the start-up record.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        const std::string outFile = folder + "zqsend.out";
        HANDLE h = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = h;
        si.hStdError = h;
        PROCESS_INFORMATION pi{};
        // CreateProcess takes a command line it may write to, so it is built as a string of its
        // own and passed by data().
        std::string cmd = "\"" + zqsend + "\" " + args;
        // Matches neither 0 nor 2, the codes expected below, so a tool that didn't start fails the
        // check.
        DWORD code = 999;
        if (CreateProcessA(zqsend.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
            WaitForSingleObject(pi.hProcess, kWaitMs);
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        // Closed before the file is read, because a handle still open for writing can make a
        // reader's open fail.
        CloseHandle(h);
        if (out) *out = ReadFile(outFile);
        return code;
    };
    const std::string a = Path("Data\\Docs\\report.txt"), b = Path("Data\\Other\\report.doc");
    // The two paths come first and the last argument is the keyword, one argument in spite of its
    // space.
    EXPECT_EQ(run("keywords add \"" + a + "\" \"" + b + "\" \"Big trip\"", nullptr), 0u);
    std::string out;
    EXPECT_EQ(run("keywords list \"" + a + "\" \"" + b + "\"", &out), 0u);
    // Only what both items hold is listed, one per line and without the quotes of the reply file.
    EXPECT_EQ(out, "Work\r\nBig trip\r\n");
    EXPECT_EQ(run("query report --at 300,900", nullptr), 0u);
    EXPECT_TRUE(IsWindowVisible(wnd));
    RECT r{};
    GetWindowRect(wnd, &r);
    EXPECT_EQ(r.left, 288);
    EXPECT_EQ(r.bottom, 900);
    // A query without a search word is refused by the tool itself with exit code 2.
    EXPECT_EQ(run("query", nullptr), 2u);
    End(wnd);
}

// Two users of one machine, simulated by two data folders beside one program
// folder: each runs the program, and each request goes to the program of
// the user who sent it, through that user's own exchange folder.
TEST_F(MessagingProcess, TwoUsersEachTalkToTheirOwnProgram) {
    const std::string other = drive.MakeFolder("otherdata");
    {
        // Builds the second user's index with the engine directly. The block ends the engine
        // before the program opens the same file.
        RecordingHost host;
        TCore core(other + "db.dat", host);
        std::vector<std::string> area{Path("Data\\")};
        core.SetIndexingArea(false, &area);
        // Indexing comes first, since a keyword can only be added to an item the index already
        // holds.
        core.IndexAllDrives();
        core.AddAttribute(platform::ToUtf16(Path("Data\\Docs\\report.txt")), "Home");
        ASSERT_TRUE(core.SaveDB());
        WriteFile(other + "options.ini", "[Common]\r\nIndexed=1\r\nStartup=0\r\n");
    }
    const std::string report = Path("Data\\Docs\\report.txt");
    HWND first = Start();
    ASSERT_NE(first, nullptr);
    // Switches the data folder for what follows: the program started next and the requests sent
    // from here both use the second user's.
    dataScope->Set(other);
    Process second(exe, "/debug");
    HWND secondWindow = nullptr;
    // Looked up by process id, because both programs have a main window of the same class.
    ASSERT_TRUE(PumpUntil([&] { return (secondWindow = WindowOf(second.Id(), "TKelm")) != nullptr; }))
        << "the second user's program did not start beside the first";
    // Remembered while the second user is current, to be compared after the switch back.
    const std::string otherExchange = Exchange("");

    EXPECT_EQ(List(report), (Strings{"Home"}));
    Command(CD_CMD_AddAttribute, "Trip|" + report);
    EXPECT_EQ(List(report), (Strings{"Home", "Trip"}));

    // Back to the first user; the first program has been running all along, so its list shows
    // whether the additions above reached it.
    dataScope->Set(data);
    EXPECT_NE(Exchange(""), otherExchange);
    EXPECT_EQ(List(report), (Strings{"Work", "My Photos"})) << "a request reached the other user's program";

    // Each saved only its own keywords.
    End(first);
    // The second program is not the fixture's own, so it is told here that the session is ending,
    // and the wait below gives it time to save.
    PostMessageA(secondWindow, WM_QUERYENDSESSION, 0, 0);
    EXPECT_TRUE(second.Wait().has_value());
    RecordingHost host;
    // Fresh engines read both saved files, so the comparison is about what is on disk and not what
    // the programs had in memory.
    TCore mine(Data("db.dat"), host), theirs(other + "db.dat", host);
    ASSERT_TRUE(mine.LoadDB());
    ASSERT_TRUE(theirs.LoadDB());
    Strings mineKeywords, theirKeywords;
    mine.GetAttributesList(platform::ToUtf16(report), mineKeywords);
    theirs.GetAttributesList(platform::ToUtf16(report), theirKeywords);
    EXPECT_EQ(mineKeywords, (Strings{"Work", "My Photos"}));
    EXPECT_EQ(theirKeywords, (Strings{"Home", "Trip"}));
    for (const std::string& userFolder : {data, other}) {
        EXPECT_FALSE(Exists(userFolder + "in.txt")) << userFolder;
    }
    // With two users sharing the program folder, a file written there would be common to both, so
    // each name is checked to be missing.
    for (const char* name : {"in.txt", "out.txt", "db.dat", "options.ini", "debug.log"}) {
        EXPECT_FALSE(Exists(File(name))) << "written into the program folder: " << name;
    }
}

}  // namespace
}  // namespace zq::test
