// The main program's message handling in-process, against a host of our own:
// a real engine over a small tree, a real main window for the desk band's
// nested exchange, and a scratch program folder for the request files.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "app/message_handling.h"
#include "engine/core.h"
#include "messaging/channels.h"
#include "tests/support/test_util.h"
#include "ui/monitors.h"
#include "ui/test_doubles.h"

namespace zq::test {
namespace {

using app::MessageHandling;
using Strings = std::vector<std::string>;

// Holds copies of one Go call's arguments, so a test can check them after the call has returned.
struct GoCall {
    std::string query;
    Strings masks;
    std::string folder;
};

// Stands in for the program around the handler. Show, Move and Go share one event list so that
// their order can be checked, while the desk bar form and the search box are only counted.
class FakeHost : public app::MessageHost {
public:
    TCore* Engine() override { return core; }
    // Records the call before the box is raised, so a test finds the Go entry even when the box
    // itself is held back until later.
    void Go(const std::string& query, const Strings& masks, const std::string& searchFolder) override {
        events.push_back("Go");
        goes.push_back({query, masks, searchFolder});
        // As the program's refusals do.
        if (!informOnGo.empty()) ui::CurrentDialogs().Inform(informOnGo);
    }
    // Hands out a reference, so the handler's change to the filters lands directly in the field
    // the tests read.
    Strings& LastFilters() override { return lastFilters; }
    void ShowMainWindow() override { events.push_back("Show"); }
    // The rectangle ignores earlier moves and starts at 500,500 each time. With the default size
    // it is {500, 500, 871, 880}, so the handler can take 371 by 380 from it.
    RECT MainWindowRect() override { return {500, 500, 500 + width, 500 + height}; }
    void MoveMainWindow(int left, int top) override {
        events.push_back("Move");
        moved = {left, top};
    }
    void ShowDeskbarForm() override { ++deskbarShown; }
    // The view may point at text that lives only for the call, so the key is stored as a string of
    // its own.
    void DebugLog(std::string_view key) override { keys.emplace_back(key); }
    HWND MainWindow() override { return window; }
    std::string ExchangeFolder() override { return folder; }
    bool DeskBandsAvailable() override { return deskBands; }
    void ShowSearchBox() override { ++searchBoxShown; }

    TCore* core = nullptr;
    std::string informOnGo;
    bool deskBands = true;
    int searchBoxShown = 0;
    HWND window = nullptr;
    std::string folder;
    int width = 371;
    int height = 380;
    // Starts non-empty so that a dropped query, which leaves "old" in place, can be told from a
    // query without masks, which empties the list.
    Strings lastFilters{"old"};
    Strings events;
    Strings keys;
    std::vector<GoCall> goes;
    // Lies far outside the positions the tests expect, so a move that didn't happen can't pass for
    // a right one.
    POINT moved{-99999, -99999};
    int deskbarShown = 0;
};

// The windows of the desk band exchange, both on this thread: what the
// receiver got, and what it answers to CD_CMD_State.
MessageHandling* gHandling = nullptr;
std::vector<uintptr_t> gReceiverGot;
std::string gBandState;

// Passes the record on while the sender is still waiting; the data lp points to is valid only
// until this returns. With no handler set, the message falls through to the default procedure.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA && gHandling) return gHandling->WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lp));
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Notes the code first and then answers a state question with a nested send to the window named in
// wp. The state therefore reaches the handler while its own send is still open, and 103 is listed
// before the 101 or 102 that follows.
LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        gReceiverGot.push_back(cds->dwData);
        if (cds->dwData == messaging::CD_CMD_State) {
            messaging::SendCopyData(reinterpret_cast<HWND>(wp), hwnd, messaging::CD_CMD_State, gBandState);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// A second registration of the same class name fails, and that result is ignored, so a class keeps
// the procedure it was first registered with. Use one procedure per class name. The window is
// created without WS_VISIBLE and stays hidden.
HWND MakeWindow(const char* cls, const char* caption, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(0, cls, caption, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

class MessageHandlingTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the scratch folder and the engine host
    // exist before the engine that takes them. The body then builds the tree by hand, without
    // reading a real drive Q:.
    MessageHandlingTest() : core(dir.File("db.dat"), engineHost) {
        // Q:\ with a.txt, b.txt, c.txt and the folder Docs\.
        NodeId drive = core.Tree.NewNode("Q:", {0, 0, 0, -1, kKindFixedDrive});
        // The upward link and the parent's child list are set separately, so every node added here
        // needs both steps.
        core.Tree.Node(drive).Parent = TCore::Root;
        core.Tree.AppendChild(TCore::Root, drive);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            NodeId file = core.Tree.NewNode(name, {0, 0, 0, 3, kKindFile});
            core.Tree.Node(file).Parent = drive;
            core.Tree.AppendChild(drive, file);
        }
        NodeId docs = core.Tree.NewNode("Docs", {0, 0, 0, -1, kKindFolder});
        core.Tree.Node(docs).Parent = drive;
        core.Tree.AppendChild(drive, docs);
        host.core = &core;
        host.folder = dir.Path();
        // The window has to exist before a test sends to it. The handler is published to MainProc
        // only after it has been constructed.
        host.window = MakeWindow("ZqTestMain", "", MainProc);
        handling = std::make_unique<MessageHandling>(host);
        gHandling = handling.get();
        gReceiverGot.clear();
    }
    // The window procedure is cut off from the handler before the window goes, because the handler
    // object itself is destroyed only after this body has run.
    ~MessageHandlingTest() override {
        gHandling = nullptr;
        DestroyWindow(host.window);
    }

    // Asks the engine directly rather than through a message, so a test of a command doesn't
    // depend on the list command working too.
    Strings Keywords(const std::string& path) {
        Strings list;
        core.GetAttributesList(platform::ToUtf16(path), list);
        return list;
    }
    // Replaces whatever the item held, then adds the keywords in the given order. Spellings that
    // differ only in case both stay, which the list test relies on. The assertion leaves this
    // helper alone, not the calling test.
    void SetKeywords(const std::string& path, const Strings& keywords) {
        NodeId node = core.FindNode(path);
        ASSERT_NE(node, kNoNode) << path;
        core.Tree.ClearKeywords(node);
        for (const std::string& k : keywords) core.AddAttribute(platform::ToUtf16(path), k);
    }
    // Serves a request file written the way the context menu writes it.
    void Request(uint32_t code, const std::string& payload) {
        ASSERT_TRUE(messaging::WriteMessageFile(dir.File("in.txt"), {code, payload}, {}));
        // Calls the tick by hand, so the request has been dealt with when this returns and no test
        // has to wait for a real timer.
        handling->InTimerTimer();
        EXPECT_FALSE(Exists(dir.File("in.txt")));
    }
    // The reply file's text, taken away as the context menu does.
    std::string Reply() {
        std::string text = ReadFile(dir.File("out.txt"));
        // Without the removal, a later check could read this reply again and take it for a new
        // one.
        DeleteFileA(dir.File("out.txt").c_str());
        return text;
    }

    ScratchDir dir;
    RecordingHost engineHost;
    TCore core;
    FakeHost host;
    // Boxes raised through ui::CurrentDialogs() are read back from its Calls() list, so no test
    // waits for a click.
    ui::ScriptedDialogs dialogs;
    // Declared last and so destroyed first, while the host it was built on still exists.
    std::unique_ptr<MessageHandling> handling;
};

// ---------------------------------------------------------------------------
// Queries

TEST_F(MessageHandlingTest, TheWindowOpensBesideTheBandThatSentTheQueryInsideThatMonitorsWorkArea) {
    // Two monitors side by side: 1024 x 768 with a 40-pixel taskbar at its
    // bottom, and at its right a 1280 x 1024 one with its taskbar on top.
    const std::vector<ui::MonitorArea> two{
        {{0, 0, 1024, 768}, {0, 0, 1024, 728}},
        {{1024, 0, 2304, 1024}, {1024, 30, 2304, 1024}},
    };
    // The function given here captures the local list by reference, so it must be taken out again
    // before the test returns.
    ui::SetMonitorsForTesting([&] { return two; });
    struct Case {
        const char* what;
        uint32_t code;
        std::string payload;
        int width, height;
        int left, top;
    };
    // Each case starts at x - 12. Code 99 puts the top at y + 28, and code 100 at y minus the
    // height; the result is then pushed into the work area. For 900 the left would be 888, and 888
    // + 371 passes 1024, so it becomes 1024 - 371 = 653. For 99 with y 600, the top 628 would end
    // at 1008, so it becomes 728 - 380 = 348.
    const Case cases[] = {
        {"below the Explorer toolbar", 99, "q1|100|50|C:/|*.*", 371, 380, 88, 78},
        {"right edge meets the work area's", 99, "q1|900|50|C:/|*.*", 371, 380, 653, 78},
        {"above the taskbar box", 100, "q1|100|700|*.*", 371, 380, 88, 320},
        {"the left edge kept on the monitor", 100, "q1|5|700|*.*", 371, 380, 0, 320},
        {"the top kept below the work area's", 100, "q1|100|10|*.*", 371, 380, 88, 0},
        {"bottom kept above the taskbar", 99, "q1|100|600|C:/|*.*", 371, 380, 88, 348},
        // The box on the second monitor: the window opens there, inside its work area.
        {"second monitor", 100, "q1|1500|900|*.*", 371, 380, 1488, 520},
        {"second monitor, at its left edge", 100, "q1|1030|300|*.*", 371, 380, 1024, 30},
        {"second monitor, at its right edge", 99, "q1|2200|100|C:/|*.*", 300, 100, 2004, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size must be set before the message, because the handler learns it from
        // MainWindowRect while placing the window.
        host.width = c.width;
        host.height = c.height;
        EXPECT_EQ(handling->WMCopyData(c.code, c.payload), 1);
        EXPECT_EQ(host.moved.x, c.left) << c.payload;
        EXPECT_EQ(host.moved.y, c.top) << c.payload;
    }
    // The loop uses EXPECT and not ASSERT, so a failed case still gets here and the captured list
    // isn't left in use after its end.
    ui::SetMonitorsForTesting(nullptr);
}

TEST_F(MessageHandlingTest, AQueryShowsPlacesStoresItsMasksAndRunsGo) {
    EXPECT_EQ(handling->WMCopyData(99, "plan|5|6|C:/Docs/Work/|*.doc||*.txt"), 1);
    // The window is shown and placed before the search runs, so whatever Go brings up appears with
    // the window already beside the band.
    EXPECT_EQ(host.events, (Strings{"Show", "Move", "Go"}));
    EXPECT_EQ(host.keys, (Strings{"KW_WMCopyData", "KW_Query"}));
    ASSERT_EQ(host.goes.size(), 1u);
    EXPECT_EQ(host.goes[0].query, "plan");
    // The folder arrives with forward slashes, as in a URL, and reaches Go with backslashes, its
    // closing separator kept.
    EXPECT_EQ(host.goes[0].folder, "C:\\Docs\\Work\\");
    // Two bars in a row give an empty mask in the middle. It is kept, so three masks come out of
    // "*.doc||*.txt".
    EXPECT_EQ(host.goes[0].masks, (Strings{"*.doc", "", "*.txt"}));
    EXPECT_EQ(host.lastFilters, host.goes[0].masks);

    // The desk band's query has no folder; with no masks LastFilters empties.
    EXPECT_EQ(handling->WMCopyData(100, "annual report|1|2"), 1);
    ASSERT_EQ(host.goes.size(), 2u);
    EXPECT_EQ(host.goes[1].query, "annual report");
    EXPECT_EQ(host.goes[1].folder, "");
    EXPECT_TRUE(host.lastFilters.empty());
}

TEST_F(MessageHandlingTest, AQueryWithBadFieldsIsDroppedBeforeTheWindowShows) {
    struct Case {
        uint32_t code;
        std::string payload;
    };
    // The cases cover too few fields, coordinates that are empty, not plain digits or too large
    // for 32 bits, and code 99 without its folder, though three fields are enough for code 100.
    // The explicit length 7 takes in the literal's closing zero byte, so the last field holds one
    // too.
    const Case cases[] = {
        {100, ""},          {100, "q"},          {100, "q|1"},       {100, "q|x|2|*.*"},
        {100, "q|1|2y"},    {100, "q||2"},       {99, "q|1|2"},      {99, "q|1|y|C:/"},
        {100, "q|1e3|2"},   {100, std::string("\x01\xff|\x80|\x7f", 7)},
        {100, "q|99999999999|2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handling->WMCopyData(c.code, c.payload), 1);
    }
    // An empty event list shows that neither Show, Move nor Go ran, although each message was
    // still answered with 1.
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.lastFilters, Strings{"old"});
}

// ---------------------------------------------------------------------------
// The window channel's keyword commands and results

TEST_F(MessageHandlingTest, EveryCodeGetsItsResult) {
    host.core = nullptr;  // nothing to do for the keyword codes
    gBandState = "0";
    // Code 103 needs a receiver here; without one it would bring the "not activated" box.
    HWND receiver = MakeWindow("TForm2", "DeskBandReceiver", ReceiverProc);
    // The keyword codes 0 to 3 and the queries 99 and 100 answer 1. The desk band codes and
    // unknown ones answer 0, up to the largest value dwData can hold.
    const std::pair<uintptr_t, LRESULT> cases[] = {{0, 1},   {1, 1},   {2, 1},   {3, 1},  {99, 1}, {100, 1},
                                                   {101, 0}, {102, 0}, {103, 0}, {4, 0},  {98, 0}, {~uintptr_t{0}, 0}};
    for (auto [code, result] : cases) EXPECT_EQ(handling->WMCopyData(code, "x|1|2|C:/"), result) << code;
    DestroyWindow(receiver);
}

TEST_F(MessageHandlingTest, WindowChannelKeywordCommandsActOnOneItem) {
    // On this channel the path comes first and everything after its bar is one keyword, so
    // "red|blue" is stored whole. The next call shows that the path is matched without regard to
    // case.
    handling->WMCopyData(1, "Q:\\a.txt|red|blue");
    handling->WMCopyData(1, "q:\\A.TXT|Work");
    EXPECT_EQ(Keywords("Q:\\a.txt"), (Strings{"red|blue", "Work"}));
    // The old keyword ends at the next bar and the rest is the new one: "Work" is replaced by
    // "Job|Later", in the same place in the list.
    handling->WMCopyData(3, "Q:\\a.txt|Work|Job|Later");
    EXPECT_EQ(Keywords("Q:\\a.txt"), (Strings{"red|blue", "Job|Later"}));
    handling->WMCopyData(2, "Q:\\a.txt|red|blue");
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"Job|Later"});

    handling->WMCopyData(0, "Q:\\a.txt");
    // The keyword is quoted because it contains the bar that separates keywords in a reply. The
    // unknown path below still gets a reply, with an empty list line.
    EXPECT_EQ(Reply(), "0\r\n\"Job|Later\"\r\n");
    EXPECT_EQ(host.keys.back(), "KW_AttributesSent");
    handling->WMCopyData(0, "Q:\\missing.txt");
    EXPECT_EQ(Reply(), "0\r\n\r\n");
}

TEST_F(MessageHandlingTest, NoCommandStoresAKeywordWithALineBreak) {
    handling->WMCopyData(1, "Q:\\a.txt|two\r\nlines");
    handling->WMCopyData(1, "Q:\\a.txt|Work");
    // The change is refused as a whole: the old keyword isn't removed before the new one has been
    // found unfit.
    handling->WMCopyData(3, "Q:\\a.txt|Work|new\nline");
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"Work"});
}

TEST_F(MessageHandlingTest, ForeignCopyDataRecordsAreReadSafely) {
    EXPECT_EQ(handling->WMCopyData(nullptr), 0);
    // A size of zero with a null pointer counts as empty text. The code is a known one, so the
    // answer is still 1, with nothing to act on.
    COPYDATASTRUCT none{1, 0, nullptr};
    EXPECT_EQ(handling->WMCopyData(&none), 1);
    // No zero byte: the text ends where the sender said it ends.
    char unterminated[] = {'Q', ':', '\\', 'a', '.', 't', 'x', 't', '|', 'W', 'X'};
    // The array has 11 bytes and the record claims 10, so the text stops after W. Reading one byte
    // more would store "WX".
    COPYDATASTRUCT open{1, 10, unterminated};
    handling->WMCopyData(&open);
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"W"});
    // Far beyond any real payload: ignored whole.
    std::string huge = "Q:\\a.txt|" + std::string(MessageHandling::kMaxPayload, 'k');
    // The path and its bar add 9 characters to kMaxPayload, which puts the text over the limit. It
    // is dropped rather than cut short, yet still answered with 1.
    EXPECT_EQ(handling->WMCopyData(1, huge), 1);
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"W"});
}

// ---------------------------------------------------------------------------
// The file channel

TEST_F(MessageHandlingTest, FileChannelCommandsActOnEveryPath) {
    // The file channel turns the order round: keyword first, then as many paths as wanted. The
    // change command takes the old keyword, the new one and then the paths.
    Request(1, "Work|Q:\\a.txt|Q:\\b.txt");
    Request(1, "My Photos|Q:\\a.txt");
    EXPECT_EQ(Keywords("Q:\\a.txt"), (Strings{"Work", "My Photos"}));
    EXPECT_EQ(Keywords("Q:\\b.txt"), Strings{"Work"});
    Request(3, "Work|Job|Q:\\a.txt|Q:\\b.txt");
    EXPECT_EQ(Keywords("Q:\\a.txt"), (Strings{"Job", "My Photos"}));
    EXPECT_EQ(Keywords("Q:\\b.txt"), Strings{"Job"});
    Request(2, "Job|Q:\\a.txt|Q:\\b.txt");
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"My Photos"});
    EXPECT_EQ(Keywords("Q:\\b.txt"), Strings{});

    // Too few fields: nothing changes.
    Request(3, "My Photos|Q:\\a.txt");
    // One field alone could only be the keyword, so there is no path to act on. The change request
    // above likewise had just two of the three fields it needs.
    Request(1, "Q:\\a.txt");
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"My Photos"});
}

TEST_F(MessageHandlingTest, AListRequestRepliesWithTheKeywordsEveryPathHolds) {
    SetKeywords("Q:\\a.txt", {"Home", "Work", "My Photos", "work"});
    SetKeywords("Q:\\b.txt", {"WORK", "Travel"});
    SetKeywords("Q:\\c.txt", {"my photos", "Work"});
    struct Case {
        std::string paths;
        std::string reply;
    };
    // The first path's list is filtered by the others without regard to case. With a.txt and
    // b.txt, Home and My Photos drop out, while Work and work both match WORK. A keyword with a
    // space is quoted in the reply.
    const Case cases[] = {
        {"Q:\\a.txt", "Home|Work|\"My Photos\"|work"},
        {"Q:\\a.txt|Q:\\b.txt", "Work|work"},  // the first path's spelling, held twice stays twice
        {"Q:\\a.txt|Q:\\c.txt", "Work|\"My Photos\"|work"},
        {"Q:\\a.txt|Q:\\b.txt|Q:\\c.txt", "Work|work"},
        {"Q:\\b.txt|Q:\\missing.txt", ""},
        {"Q:\\a.txt||", ""},  // an empty path names no item: nothing in common
        {"", ""},
    };
    for (const Case& c : cases) {
        Request(0, c.paths);
        EXPECT_EQ(Reply(), "0\r\n" + c.reply + "\r\n") << c.paths;
    }
}

TEST_F(MessageHandlingTest, RequestFilesThatAreNotCarriedOut) {
    // Line 1 not a number: removed unread, never looked at again.
    WriteFile(dir.File("in.txt"), "add\r\nWork|Q:\\a.txt\r\n");
    handling->InTimerTimer();
    EXPECT_FALSE(Exists(dir.File("in.txt")));
    // A code of no command: removed, nothing done.
    Request(7, "Work|Q:\\a.txt");
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{});
    EXPECT_FALSE(Exists(dir.File("out.txt")));
    // Still held by its writer: left for a later tick.
    WriteFile(dir.File("in.txt"), "1\r\nWork|Q:\\a.txt\r\n");
    HANDLE held = CreateFileA(dir.File("in.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    handling->InTimerTimer();
    // The open handle shares reading but not deleting, so the request couldn't be removed after
    // being carried out and would be run again on a later tick.
    EXPECT_TRUE(Exists(dir.File("in.txt")));
    CloseHandle(held);
    handling->InTimerTimer();
    EXPECT_EQ(Keywords("Q:\\a.txt"), Strings{"Work"});
    Strings inFile;
    for (const std::string& k : host.keys) {
        if (k == "KW_InFile") inFile.push_back(k);
    }
    EXPECT_EQ(inFile.size(), 3u);  // the bad file, code 7, the held file once read
}

TEST_F(MessageHandlingTest, CommonKeywords) {
    struct Case {
        std::vector<Strings> lists;
        Strings common;
    };
    // No lists give no keywords, and one empty list empties the result. In the third case the
    // order and spelling come from the first list: b and A, not a and B.
    const Case cases[] = {
        {{}, {}},
        {{{"b", "a"}}, {"b", "a"}},
        {{{"b", "A", "c"}, {"a", "B"}}, {"b", "A"}},
        {{{"x", "x", "y"}, {"X"}}, {"x", "x"}},
        {{{"x"}, {}}, {}},
        {{{"x", "y"}, {"y", "x"}, {"y"}}, {"y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageHandling::CommonKeywords(c.lists), c.common);
}

// ---------------------------------------------------------------------------
// The desk band

TEST_F(MessageHandlingTest, TheTrayClickAsksTheBandAndTurnsItOver) {
    HWND receiver = MakeWindow("TForm2", "DeskBandReceiver", ReceiverProc);
    ASSERT_NE(receiver, nullptr);
    // A band that reports "1" gets 102, while "0" and an empty state both get 101.
    const std::pair<std::string, uintptr_t> cases[] = {{"1", 102}, {"0", 101}, {"", 101}};
    for (const auto& [state, answer] : cases) {
        gReceiverGot.clear();
        gBandState = state;
        // Both windows belong to this thread, so the question, the nested answer and the closing
        // command are all finished when this call returns.
        handling->TrayIconClick();
        EXPECT_EQ(gReceiverGot, (std::vector<uintptr_t>{103, answer})) << "state '" << state << "'";
        EXPECT_EQ(host.keys.back(), "KW_WMCopyData_CD_CMD_State_" + state);
    }
    // Where the shell hosts no desk bands, a band that answers still does.
    host.deskBands = false;
    gReceiverGot.clear();
    handling->TrayIconClick();
    EXPECT_EQ(gReceiverGot.size(), 2u);
    EXPECT_EQ(host.searchBoxShown, 0);
    // A receiver left behind would be found by later tests that count on there being none.
    DestroyWindow(receiver);
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(MessageHandlingTest, WithoutDeskBandsTheTrayClickOpensTheOwnSearchBox) {
    host.deskBands = false;
    handling->TrayIconClick();
    EXPECT_EQ(host.searchBoxShown, 1);
    EXPECT_TRUE(dialogs.Calls().empty());  // no "not activated" dead end
    EXPECT_EQ(host.deskbarShown, 0);
}

// A sender waits for the copy-data answer: a box the request brings comes
// up only once the answer is given, and the request's work is done at once.
TEST_F(MessageHandlingTest, BoxesACopyDataMessageBringsComeAfterItsAnswer) {
    struct Case {
        const char* what;
        uint32_t code;
        std::string payload;
        std::string informOnGo;
        LRESULT result;
        const char* box;
    };
    const Case cases[] = {
        {"one-character query", 100, "a|100|740|*.*", "Please enter a file name of at least 2 characters!", 1,
         "Please enter a file name of at least 2 characters!"},
        {"state without a receiver", 103, "1", "", 0, app::kDeskbarNotActivated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Clear();
        host.goes.clear();
        host.informOnGo = c.informOnGo;
        COPYDATASTRUCT cds{};
        cds.dwData = c.code;
        // The size includes the closing zero byte, which c_str() supplies right after the text.
        cds.cbData = static_cast<DWORD>(c.payload.size() + 1);
        cds.lpData = const_cast<char*>(c.payload.c_str());
        // Goes through the window procedure and so reaches the overload that takes the record.
        // That is the path on which boxes are held back.
        EXPECT_EQ(SendMessageA(host.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), c.result);
        EXPECT_TRUE(dialogs.Calls().empty());
        // Go has already run by now, so only the box was put off, not the search.
        EXPECT_EQ(host.goes.size(), c.code == 100 ? 1u : 0u);
        // The held-back box comes with the message loop, within a bound.
        for (int waited = 0; dialogs.Calls().empty() && waited < 5000; waited += 10) {
            // The held-back box needs messages to be processed. Steps of 10 ms up to 5000 end the
            // wait after at most 500 rounds if it doesn't come.
            messaging::ProcessPendingMessages();
            Sleep(10);
        }
        ASSERT_EQ(dialogs.Calls().size(), 1u);
        EXPECT_EQ(dialogs.Calls()[0].kind, ui::ScriptedDialogs::Kind::Inform);
        EXPECT_EQ(dialogs.Calls()[0].text, c.box);
        EXPECT_EQ(handling->DeferredCount(), 0u);
    }
    // The same request from within the program itself is not held back.
    dialogs.Clear();
    host.informOnGo = "now";
    // Calls the overload with code and text directly, with no sender waiting, so the box is there
    // as soon as the call returns.
    handling->WMCopyData(100, "a|100|740|*.*");
    EXPECT_EQ(dialogs.Calls().size(), 1u);
}

TEST_F(MessageHandlingTest, WithoutAReceiverTheUserIsToldToActivateTheDeskbar) {
    // A receiver with the wrong caption is no receiver.
    HWND other = MakeWindow("TForm2", "Something else", ReceiverProc);
    handling->TrayIconClick();
    handling->WMCopyData(103, "1");
    // One box comes from the tray click and one from the state message, and each also opens the
    // desk bar form.
    ASSERT_EQ(dialogs.Calls().size(), 2u);
    EXPECT_EQ(dialogs.Calls()[0].kind, ui::ScriptedDialogs::Kind::Inform);
    EXPECT_EQ(dialogs.Calls()[0].text, "Deskbar is not activated. Please activate Zephyrquill Deskbar now.");
    EXPECT_EQ(host.deskbarShown, 2);
    EXPECT_TRUE(gReceiverGot.empty());
    DestroyWindow(other);
}

}  // namespace
}  // namespace zq::test
