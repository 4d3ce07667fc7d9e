// The two bands in a test host that plays the shell, with a stand-in main
// window recording what they send: typing and Enter, the refusals, the
// histories, the filters, the band's sizes and the desk band's receiver.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "messaging/protocol.h"
#include "platform/data_places.h"
#include "platform/win32/wide.h"
#include "shellext/common/guids.h"
#include "tests/shellext/band_host.h"
#include "tests/shellext/band_test_util.h"
#include "tests/shellext/registration.h"
#include "tests/support/dpi_run.h"
#include "ui/dpi.h"

namespace zq::test {
namespace {

using messaging::SplitFields;

struct Band {
    const char* name;
    CLSID clsid;
    const char* history;
    bool tool;
};
const Band kDesk{"desk band", shellext::kDeskBandClsid, "WisketDesktopBand.history", false};
const Band kTool{"tool band", shellext::kToolBandClsid, "WisketExplorerToolBar.history", true};

class BandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registered = new RegisteredBands; }
    static void TearDownTestSuite() {
        delete registered;
        registered = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(registered->Ok()) << "regsvr32 failed";
        RemoveHistories();
        SetEnvironmentVariableA("ZQ_SHELLEXT_LOG", log.c_str());
        DeleteFileA(log.c_str());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override {
        host.reset();
        RemoveHistories();
        SetEnvironmentVariableA("ZQ_SHELLEXT_LOG", nullptr);
        CoUninitialize();
    }

    BandHost& Open(const Band& band, bool show = true, std::wstring url = L"file:///T:/") {
        host = std::make_unique<BandHost>(band.clsid, POINT{200, 500}, show, std::move(url));
        EXPECT_TRUE(host->Ready()) << std::hex << host->CreateResult();
        return *host;
    }
    // Focus into the box (clearing the initial text), type, press Enter.
    void Query(const std::wstring& text) {
        host->Activate();
        host->Type(text);
        host->PressEnter();
    }
    bool WaitForMessages(size_t count) {
        return PumpUntil([&] { return kelm.messages.size() >= count; });
    }
    // The band's box after its thread handled everything posted so far.
    std::wstring BoxText() {
        host->Flush();
        std::wstring text;
        host->Run([&] {
            wchar_t buf[512] = {};
            GetWindowTextW(host->BandCombo(), buf, 512);
            text = buf;
        });
        return text;
    }
    LRESULT BoxCount() {
        host->Flush();
        LRESULT count = 0;
        host->Run([&] { count = SendMessageW(host->BandCombo(), CB_GETCOUNT, 0, 0); });
        return count;
    }
    std::wstring BoxItem(int index) {
        host->Flush();
        std::wstring item;
        host->Run([&] {
            wchar_t buf[512] = {};
            SendMessageW(host->BandCombo(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buf));
            item = buf;
        });
        return item;
    }
    std::string Log() const { return ReadFile(log); }
    // The band's rebar band after the band window was resized.
    REBARBANDINFOW RebarBandAfterResize(int width, int height) {
        host->Run([&] {
            SetWindowPos(host->BandWindow(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        });
        REBARBANDINFOW rb{};
        host->Run([&] {
            HWND rebar = GetParent(host->BandWindow());
            rb.cbSize = sizeof rb;
            rb.fMask = RBBIM_IDEALSIZE | RBBIM_CHILDSIZE;
            SendMessageW(rebar, RB_GETBANDINFOW, 0, reinterpret_cast<LPARAM>(&rb));
        });
        return rb;
    }

    static RegisteredBands* registered;
    StandInMainWindow kelm;
    std::unique_ptr<BandHost> host;
    ScratchDir scratch;
    std::string log = scratch.File("bands.log");
};
RegisteredBands* BandTest::registered = nullptr;

// A history as both bands write it: the UTF-8 mark, then UTF-8 lines.
std::string Saved(const std::wstring& text) { return "\xEF\xBB\xBF" + platform::Narrow(text); }

TEST_F(BandTest, EnterSendsTheQueryThePositionAndTheMasksAndKeepsTheHistory) {
    for (const Band& band : {kDesk, kTool}) {
        SCOPED_TRACE(band.name);
        kelm.messages.clear();
        Open(band, true, L"file:///T:/Data/My%20Docs");
        Query(L"report");
        ASSERT_TRUE(WaitForMessages(1));
        POINT corner = BandCorner(*host);
        const std::string at = std::to_string(corner.x) + "|" + std::to_string(corner.y);
        if (band.tool) {
            EXPECT_EQ(kelm.messages[0].code, messaging::CD_CMD_ExplorerQuery);
            // The folder with its escapes decoded; the program turns the slashes round.
            EXPECT_EQ(kelm.messages[0].payload, "report|" + at + "|T:/Data/My Docs|*.*");
        } else {
            EXPECT_EQ(kelm.messages[0].code, messaging::CD_CMD_DeskBandQuery);
            EXPECT_EQ(kelm.messages[0].payload, "report|" + at + "|*.*");
        }
        EXPECT_EQ(ReadFile(UserHistory(band.history)), Saved(L"report\r\n"));
        EXPECT_FALSE(Exists(WindowsHistory(band.history))) << "the Windows folder is never written";
        EXPECT_NE(Log().find("DB_SendToKelm:" + kelm.messages[0].payload), std::string::npos);
        EXPECT_EQ(BoxText(), L"report");
        host.reset();
    }
}

// [SearchBox] AsYouType=1 in the user's options: each change of the text
// sends what Enter would (a single character or a bar only not); the
// history takes the query on Enter alone. Without it, only Enter sends.
TEST_F(BandTest, AsYouTypeSendsEachChangeAndEnterStillKeepsTheHistory) {
    const std::string options = platform::UserDataPlaces().local + "options.ini";
    ASSERT_TRUE(platform::MakeFolders(platform::UserDataPlaces().local));
    struct Case {
        const Band& band;
        const char* setting;
        std::vector<std::string> typedSends;  // the queries sent before Enter
    };
    const Case cases[] = {
        {kDesk, "1", {"re", "rep"}},
        {kTool, "1", {"re", "rep"}},
        {kDesk, "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band.name) + " AsYouType=" + c.setting);
        WriteFile(options, std::string("[SearchBox]\r\nAsYouType=") + c.setting + "\r\n");
        RemoveHistories();
        kelm.messages.clear();
        Open(c.band);
        host->Activate();
        host->Type(L"rep");
        // Every key handled; what the band sent meanwhile was taken here.
        std::atomic<bool> flushed{false};
        std::thread flush([&] {
            host->Flush();
            flushed = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return flushed.load(); }));
        flush.join();
        std::vector<std::string> sent;
        for (const auto& m : kelm.messages) sent.push_back(std::string(SplitFields(m.payload).at(0)));
        EXPECT_EQ(sent, c.typedSends);
        EXPECT_FALSE(Exists(UserHistory(c.band.history))) << "typing keeps no history";
        const uint32_t code = c.band.tool ? messaging::CD_CMD_ExplorerQuery : messaging::CD_CMD_DeskBandQuery;
        for (const auto& m : kelm.messages) EXPECT_EQ(m.code, code);

        host->PressEnter();
        ASSERT_TRUE(WaitForMessages(c.typedSends.size() + 1));
        EXPECT_EQ(std::string(SplitFields(kelm.messages.back().payload).at(0)), "rep");
        EXPECT_EQ(ReadFile(UserHistory(c.band.history)), Saved(L"rep\r\n"));
        host.reset();
    }
    DeleteFileA(options.c_str());
}

TEST_F(BandTest, BarsAndSingleCharactersAreRefusedWithAWarning) {
    struct Case {
        const wchar_t* query;
        const char* message;
    };
    const Case cases[] = {
        {L"a", "Please enter a query of at least 2 characters!"},
        {L"|", "Please do not use symbol \"|\" in your query!"},
        {L"two|words", "Please do not use symbol \"|\" in your query!"},
    };
    for (const Band& band : {kDesk, kTool}) {
        Open(band);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(band.name) + " " + c.message);
            host->Run([&] { SetWindowTextW(host->BandCombo(), L""); });
            Query(c.query);
            HWND box = WaitForThreadWindow(ThreadOf(host->BandWindow()), "#32770");
            ASSERT_NE(box, nullptr);
            char title[64] = {};
            GetWindowTextA(box, title, sizeof title);
            EXPECT_STREQ(title, "Warning");
            EXPECT_TRUE(ChildShowsText(box, c.message));
            // Modal to the band (the system makes its top-level window the owner).
            EXPECT_EQ(GetWindow(box, GW_OWNER), GetAncestor(host->BandWindow(), GA_ROOT));
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
        }
        EXPECT_TRUE(kelm.messages.empty());
        EXPECT_FALSE(Exists(UserHistory(band.history)));
        EXPECT_FALSE(Exists(WindowsHistory(band.history)));
        host.reset();
    }
}

TEST_F(BandTest, AnEmptyBoxSendsFromTheDeskBandOnly) {
    Open(kTool);
    Query(L"");
    EXPECT_EQ(BoxText(), L"");  // the initial text went at the focus
    EXPECT_TRUE(kelm.messages.empty());
    EXPECT_FALSE(Exists(UserHistory(kTool.history)));
    host.reset();

    Open(kDesk);
    Query(L"");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(SplitFields(kelm.messages[0].payload).size(), 4u);
    EXPECT_EQ(kelm.messages[0].payload.substr(0, 1), "|");  // an empty query field
    EXPECT_EQ(ReadFile(UserHistory(kDesk.history)), Saved(L"\r\n"));
}

// Names in any script go out exactly as typed: in the payload as UTF-8, in
// the history after the UTF-8 mark; the tool band's folder is the
// Explorer URL's percent escapes read as UTF-8 bytes.
TEST_F(BandTest, AnyScriptIsSentAndKeptExactly) {
    const std::wstring url = L"file:///T:/%D0%9E%D1%82%D1%87%D1%91%D1%82/%E6%8A%A5%E5%91%8A%20%F0%9F%8E%89";
    const std::string folder = "T:/\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82/\xE6\x8A\xA5\xE5\x91\x8A \xF0\x9F\x8E\x89";
    const std::wstring queries[] = {L"\u041E\u0442\u0447\u0451\u0442", L"\u62A5\u544A", L"emoji \U0001F389",
                                    L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"};
    for (const Band& band : {kDesk, kTool}) {
        SCOPED_TRACE(band.name);
        RemoveHistories();
        kelm.messages.clear();
        Open(band, true, url);
        std::wstring history;
        size_t sent = 0;
        for (const std::wstring& query : queries) {
            // Put in whole: typing goes through the form's keyboard routing,
            // which is not what this checks.
            host->Activate();
            host->Run([&] { SetWindowTextW(host->BandCombo(), query.c_str()); });
            host->PressEnter();
            ASSERT_TRUE(WaitForMessages(++sent));
            const std::vector<std::string> fields = SplitFields(kelm.messages.back().payload);
            ASSERT_EQ(fields.size(), band.tool ? 5u : 4u);
            EXPECT_EQ(fields[0], platform::Narrow(query));
            if (band.tool) {
                EXPECT_EQ(fields[3], folder);
            }
            EXPECT_EQ(BoxText(), query);
            history = query + L"\r\n" + history;
        }
        EXPECT_EQ(ReadFile(UserHistory(band.history)), Saved(history));
        host.reset();
        Open(band);
        EXPECT_EQ(BoxItem(0), queries[3]);
        EXPECT_EQ(BoxItem(3), queries[0]);
        host.reset();
    }
}

TEST_F(BandTest, TheHistoryReplacesAQueryWhateverItsCaseAndKeepsAHundred) {
    WriteFile(UserHistory(kDesk.history), "Report\r\nother\r\n");
    Open(kDesk);
    EXPECT_EQ(BoxCount(), 2);
    Query(L"REPORT");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(ReadFile(UserHistory(kDesk.history)), Saved(L"REPORT\r\nother\r\n"));
    host.reset();

    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "q" + std::to_string(i) + "\r\n";
    WriteFile(UserHistory(kDesk.history), hundred);
    Open(kDesk);
    EXPECT_EQ(BoxCount(), 100);
    Query(L"fresh");
    ASSERT_TRUE(WaitForMessages(2));
    std::string expected = "fresh\r\n" + hundred.substr(0, hundred.find("q100\r\n"));
    EXPECT_EQ(ReadFile(UserHistory(kDesk.history)), "\xEF\xBB\xBF" + expected);
    EXPECT_EQ(BoxCount(), 100);
    EXPECT_EQ(BoxItem(0), L"fresh");
    EXPECT_EQ(BoxItem(99), L"q99");
}

std::string BigEndian(std::string littleEndian) {
    for (size_t i = 0; i + 1 < littleEndian.size(); i += 2) std::swap(littleEndian[i], littleEndian[i + 1]);
    return littleEndian;
}

// Older versions wrote the desk band's history in the ANSI code page with no
// mark and the tool band's in UTF-16 after its mark: each is read as it was
// written and saved at once in the UTF-8 form, before anything is typed.
TEST_F(BandTest, EveryOlderHistoryIsReadAndSavedInTheNewForm) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::wstring cafe = L"caf\u00e9 menu";
    const Case cases[] = {
        {"ANSI, as older desk bands wrote it", "caf\xE9 menu\r\nold\r\n"},
        {"UTF-16 little-endian", "\xFF\xFE" + Utf16Bytes(cafe + L"\r\nold\r\n")},
        {"UTF-16 big-endian", "\xFE\xFF" + BigEndian(Utf16Bytes(cafe + L"\r\nold\r\n"))},
        {"UTF-8", "\xEF\xBB\xBF" "caf\xC3\xA9 menu\r\nold\r\n"},
        {"bytes after the UTF-8 mark that are no UTF-8", "\xEF\xBB\xBF" "caf\xE9 menu\r\nold\r\n"},
    };
    for (const Band& band : {kDesk, kTool}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(band.name) + ": " + c.name);
            WriteFile(UserHistory(band.history), c.bytes);
            Open(band);
            ASSERT_EQ(BoxCount(), 2);
            EXPECT_EQ(BoxItem(0), cafe);
            EXPECT_EQ(BoxItem(1), L"old");
            EXPECT_EQ(ReadFile(UserHistory(band.history)), Saved(cafe + L"\r\nold\r\n"));
            Query(L"new one");
            ASSERT_TRUE(PumpUntil([&] { return !kelm.messages.empty(); }));
            kelm.messages.clear();
            EXPECT_EQ(ReadFile(UserHistory(band.history)), Saved(L"new one\r\n" + cafe + L"\r\nold\r\n"));
            host.reset();
        }
    }
}

TEST_F(BandTest, AnOlderVersionsHistoryInTheWindowsFolderIsTakenOverNeverWritten) {
    WriteFile(WindowsHistory(kDesk.history), "old one\r\nolder\r\n");
    Open(kDesk);
    EXPECT_EQ(BoxItem(0), L"old one");
    Query(L"report");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(ReadFile(UserHistory(kDesk.history)), Saved(L"report\r\nold one\r\nolder\r\n"));
    EXPECT_EQ(ReadFile(WindowsHistory(kDesk.history)), "old one\r\nolder\r\n");
    host.reset();

    WriteFile(WindowsHistory(kDesk.history), "stale\r\n");
    Open(kDesk);  // the user's copy is read from now on
    EXPECT_EQ(BoxItem(0), L"report");
    Query(L"again");
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(ReadFile(UserHistory(kDesk.history)), Saved(L"again\r\nreport\r\nold one\r\nolder\r\n"));
    EXPECT_EQ(ReadFile(WindowsHistory(kDesk.history)), "stale\r\n");
}

// Opens the filter menu and picks item `index` (menu order) with the keys.
void PickFilter(BandHost& host, int index) {
    HWND button = nullptr;
    host.Run([&] {
        // The filter button is the last child: the box, the logo, samples, filters.
        button = GetWindow(GetWindow(host.BandWindow(), GW_CHILD), GW_HWNDLAST);
    });
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    HWND menu = WaitForThreadWindow(ThreadOf(host.BandWindow()), "#32768");
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i <= index; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }));
}

// Answers the "Custom filter" input box (cancels it for nullptr).
void AnswerCustomFilter(BandHost& host, const char* masks) {
    HWND box = WaitForThreadWindow(ThreadOf(host.BandWindow()), "ZqInputBox");
    ASSERT_NE(box, nullptr);
    char caption[64] = {};
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Custom filter");
    EXPECT_TRUE(ChildShowsText(box, "Enter file masks separated by | (e.g. *.doc|*.jpg)"));
    if (masks) SetWindowTextA(FindWindowExA(box, nullptr, "Edit", nullptr), masks);
    HWND button = FindWindowExA(box, nullptr, "Button", masks ? "OK" : "Cancel");
    PostMessageA(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
}

TEST_F(BandTest, FiltersPutTheirMasksIntoTheQuery) {
    Open(kDesk);
    struct Case {
        int item;
        const char* custom;   // the input box's answer; nullptr: cancelled
        size_t maskFields;
        const char* lastMask;
    };
    const Case cases[] = {
        {3, nullptr, 22, "*.wma"},      // Music
        {0, "*.doc", 1, "*.doc"},       // Custom Filter... with one mask
        {0, nullptr, 1, "*.doc"},       // cancelled: the filter stays
        {1, nullptr, 37, "*.cdr"},      // Images
        {0, "*.a|*.b", 2, "*.b"},       // a custom list
        {5, nullptr, 1, "*.*"},         // All
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        PickFilter(*host, c.item);
        if (c.item == 0) AnswerCustomFilter(*host, c.custom);
        host->Run([&] { SetWindowTextW(host->BandCombo(), L""); });
        Query(L"report");
        ASSERT_TRUE(WaitForMessages(++sent));
        std::vector<std::string> fields = SplitFields(kelm.messages.back().payload);
        EXPECT_EQ(fields.size(), 3 + c.maskFields);
        EXPECT_EQ(fields.back(), c.lastMask);
    }
}

TEST_F(BandTest, TheBandTellsItsSizesAndSetsItsRebarBand) {
    Open(kTool, false);
    DESKBANDINFO info = host->BandInfo();
    EXPECT_EQ(info.ptMinSize.x, 300);  // once created
    EXPECT_EQ(info.ptMinSize.y, 22);
    EXPECT_EQ(info.ptMaxSize.y, 22);
    EXPECT_EQ(info.ptMaxSize.x, -1);
    EXPECT_EQ(info.dwMask & DBIM_TITLE, 0u);  // no title
    host->Show(true);
    EXPECT_EQ(host->BandInfo().ptMinSize.x, 100);  // once shown
    EXPECT_GE(host->BandInfoChanges(), 2);

    // A move of the band window writes the ideal width and the minimum into
    // its rebar band.
    const REBARBANDINFOW rb = RebarBandAfterResize(350, 22);
    EXPECT_EQ(rb.cxIdeal, 300u);
    EXPECT_EQ(rb.cxMinChild, 100u);
}

// The bands' sizes at 96, 144 and 192 dpi, each measured in a host process
// of its own started at that dpi: what GetBandInfo answers, the band's
// window and box, and what it writes into its rebar band, all scaled.
TEST(BandDisplayScale, SizesAnsweredAndShownScaleWithTheHostsDpi) {
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        EXPECT_TRUE(RunTestAtDpi("BandAtDpi.Measure", dpi));
    }
}

using BandAtDpi = BandTest;

TEST_F(BandAtDpi, Measure) {
    const int dpi = ChildDpi();
    if (dpi == 0) GTEST_SKIP() << "run at each dpi by BandDisplayScale";
    ui::BecomePerMonitorDpiAware();
    ASSERT_EQ(ui::Dpi::OfWindow(nullptr).Value(), dpi) << "the process did not start at that dpi";
    auto scaled = [&](int designed) { return MulDiv(designed, dpi, 96); };
    for (const Band& band : {kTool, kDesk}) {
        SCOPED_TRACE(band.name);
        Open(band, false);
        DESKBANDINFO info = host->BandInfo();
        EXPECT_EQ(info.ptMinSize.x, scaled(300));
        EXPECT_EQ(info.ptMinSize.y, scaled(22));
        EXPECT_EQ(info.ptMaxSize.y, scaled(22));
        EXPECT_EQ(info.ptMaxSize.x, -1);
        EXPECT_EQ(info.ptActual.y, scaled(22));
        EXPECT_NEAR(info.ptActual.x, scaled(band.tool ? 292 : 294), 1);
        host->Show(true);
        EXPECT_EQ(host->BandInfo().ptMinSize.x, scaled(100));
        // The box grows with the band; the buttons right of it keep their scaled room.
        RECT combo{}, strip{};
        host->Run([&] {
            GetWindowRect(host->BandCombo(), &combo);
            GetClientRect(host->BandWindow(), &strip);
        });
        EXPECT_NEAR(strip.right - (combo.right - combo.left), scaled(band.tool ? 292 - 240 : 294 - 243), 1);
        const REBARBANDINFOW rb = RebarBandAfterResize(scaled(350), scaled(22));
        EXPECT_EQ(rb.cxIdeal, static_cast<UINT>(scaled(300)));
        EXPECT_EQ(rb.cxMinChild, static_cast<UINT>(scaled(100)));
        if (dpi != 96) {
            // For a person to look at: nothing cut or overlapping.
            RECT r{};
            host->Run([&] {
                RedrawWindow(host->HostWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                GetWindowRect(host->HostWindow(), &r);
            });
            RECT strip{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
            SaveScreenshot(std::string(band.tool ? "band_tool" : "band_desk") + "_" + std::to_string(dpi) + ".png",
                           &strip);
        }

        // The samples window the band opens takes the band's dpi: its size
        // and its Close button's size and place scaled.
        HWND samplesButton = nullptr;
        host->Run([&] {
            HWND filters = GetWindow(GetWindow(host->BandWindow(), GW_CHILD), GW_HWNDLAST);
            samplesButton = GetWindow(filters, GW_HWNDPREV);
        });
        PostMessageA(samplesButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(samplesButton, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        HWND samples = WaitForWindow("TSamplesForm");
        ASSERT_NE(samples, nullptr);
        // Its controls are made on its own thread, the window shown last.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(samples) != FALSE; }));
        RECT client{};
        GetClientRect(samples, &client);
        EXPECT_NEAR(client.right, scaled(band.tool ? 574 : 570), 2);
        EXPECT_NEAR(client.bottom, scaled(band.tool ? 427 : 423), 2);
        HWND close = FindWindowExA(samples, nullptr, "Button", "&Close");
        ASSERT_NE(close, nullptr);
        RECT button{};
        GetWindowRect(close, &button);
        MapWindowPoints(nullptr, samples, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_NEAR(button.right - button.left, scaled(75), 1);
        EXPECT_NEAR(button.bottom - button.top, scaled(25), 1);
        EXPECT_NEAR(client.right - button.left, scaled(91), 2);
        EXPECT_NEAR(client.bottom - button.top, scaled(35), 2);
        if (dpi != 96 && !band.tool) {
            PumpUntil([] { return false; }, 300);
            RECT shown{};
            GetWindowRect(samples, &shown);
            SaveScreenshot("band_samples_" + std::to_string(dpi) + ".png", &shown);
        }
        PostMessageA(close, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(samples); }));
        host.reset();
    }
}

TEST_F(BandTest, TheReceiverReportsTheStateAndShowsOrHidesTheBand) {
    const DWORD shown = BSSF_VISIBLE | BSSF_NOTITLE | BSSF_UNDELETEABLE;
    auto exchange = [&] {
        HWND receiver = FindWindowA("TForm2", "DeskBandReceiver");
        EXPECT_NE(receiver, nullptr);
        messaging::SendCopyData(receiver, kelm.Handle(), messaging::CD_CMD_State, "0");
        return receiver;
    };

    Open(kDesk, false);
    EXPECT_FALSE(IsWindowVisible(FindWindowA("TForm2", "DeskBandReceiver")));
    HWND first = exchange();  // never shown: an empty report, and the band is shown
    ASSERT_EQ(kelm.messages.size(), 1u);
    EXPECT_EQ(kelm.messages[0].code, messaging::CD_CMD_State);
    EXPECT_EQ(kelm.messages[0].payload, "");
    ASSERT_EQ(host->BandStates().size(), 1u);
    EXPECT_EQ(host->BandStates()[0].bandId, BandHost::kBandId);
    EXPECT_EQ(host->BandStates()[0].mask, static_cast<DWORD>(BSSF_VISIBLE));
    EXPECT_EQ(host->BandStates()[0].state, shown);

    host->Show(true);
    exchange();  // shown: "1", and the band is hidden with its minimum back at 300
    EXPECT_EQ(kelm.messages.back().payload, "1");
    EXPECT_EQ(host->BandStates().back().state, 0u);
    EXPECT_EQ(host->BandInfo().ptMinSize.x, 300);

    host->Show(false);
    exchange();
    EXPECT_EQ(kelm.messages.back().payload, "0");
    EXPECT_EQ(host->BandStates().back().state, shown);

    // Showing gives the focus to a box holding a typed query, not to one
    // holding the initial text.
    GUITHREADINFO gui{sizeof gui};
    GetGUIThreadInfo(ThreadOf(host->BandWindow()), &gui);
    EXPECT_NE(gui.hwndFocus, host->BandEdit());
    host->Run([&] { SetWindowTextW(host->BandCombo(), L"typed"); });
    exchange();
    GetGUIThreadInfo(ThreadOf(host->BandWindow()), &gui);
    EXPECT_EQ(gui.hwndFocus, host->BandEdit());

    // Other codes change nothing.
    const size_t states = host->BandStates().size();
    messaging::SendCopyData(first, kelm.Handle(), 5, "0");
    messaging::SendCopyData(first, kelm.Handle(), messaging::CD_CMD_DeskBandQuery, "x|1|1|*.*");
    EXPECT_EQ(host->BandStates().size(), states);

    // The receiver goes with its band; a new band gets one of its own.
    host.reset();
    EXPECT_EQ(FindWindowA("TForm2", "DeskBandReceiver"), nullptr);
    Open(kDesk, true);
    kelm.messages.clear();
    exchange();
    EXPECT_EQ(kelm.messages.back().payload, "1");
    EXPECT_EQ(host->BandStates().back().state, 0u);
    std::string keys = Log();
    EXPECT_NE(keys.find("EasyDeskBandForm2.WMCopyData"), std::string::npos);
    EXPECT_NE(keys.find("CD_CMD_DeskBandShow"), std::string::npos);
    EXPECT_NE(keys.find("CD_CMD_DeskBandHide"), std::string::npos);
}


TEST_F(BandTest, TheToolBandSearchesTheDecodedFolderOfItsWindow) {
    struct Case {
        const wchar_t* url;
        const char* folder;
    };
    const Case cases[] = {
        {L"file:///T:/My%20Docs", "T:/My Docs"},
        {L"file:///T:/Reports%202024/Q1", "T:/Reports 2024/Q1"},
        {L"file:///T:/100%25%20sure", "T:/100% sure"},
        {L"file:///T:/a%zz", "T:/a%zz"},  // not an escape: as it stands
        {L"file:///T:/", "T:/"},
        {L"about:", ""},  // no folder in it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        kelm.messages.clear();
        Open(kTool, true, c.url);
        Query(L"report");
        ASSERT_TRUE(WaitForMessages(1));
        std::vector<std::string> fields = SplitFields(kelm.messages[0].payload);
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(fields[3], c.folder);
        host.reset();
    }
}

TEST_F(BandTest, TheDeskBandCompletesFromItsHistory) {
    WriteFile(UserHistory(kDesk.history), "report 2024\r\nnotes\r\n");
    Open(kDesk);
    host->Activate();
    host->Type(L"rep");
    EXPECT_EQ(BoxText(), L"report 2024");
    host->Type(L"\b");  // a removed character completes nothing
    EXPECT_EQ(BoxText(), L"rep");
}

// Pictures of both bands for a person to look at: the initial text with the
// logo, a typed query with the history open, the filter menu, the samples
// window.
TEST_F(BandTest, Screenshots) {
    WriteFile(UserHistory(kDesk.history), "report\r\nholiday photos\r\n*.mp3\r\nplan.doc\r\n");
    WriteFile(UserHistory(kTool.history), "\xFF\xFE" + Utf16Bytes(L"invoice\r\nmy docs\\\r\n"));
    for (const Band& band : {kDesk, kTool}) {
        SCOPED_TRACE(band.name);
        const std::string name = band.tool ? "band_tool" : "band_desk";
        Open(band);
        RECT r{};
        GetWindowRect(host->HostWindow(), &r);
        RECT strip{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
        SaveScreenshot(name + "_initial.png", &strip);

        host->Activate();
        host->Type(L"rep");
        BoxText();
        host->Run([&] { SendMessageW(host->BandCombo(), CB_SHOWDROPDOWN, TRUE, 0); });
        host->Flush();
        PumpUntil([] { return false; }, 300);
        RECT below{r.left - 4, r.top - 4, r.right + 160, r.bottom + 200};
        SaveScreenshot(name + "_history.png", &below);
        host->Run([&] { SendMessageW(host->BandCombo(), CB_SHOWDROPDOWN, FALSE, 0); });

        HWND button = nullptr;
        host->Run([&] { button = GetWindow(GetWindow(host->BandWindow(), GW_CHILD), GW_HWNDLAST); });
        PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        HWND menu = WaitForThreadWindow(ThreadOf(host->BandWindow()), "#32768");
        ASSERT_NE(menu, nullptr);
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PumpUntil([] { return false; }, 300);
        SaveScreenshot(name + "_filters.png", &below);
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }));

        HWND samplesButton = nullptr;
        host->Run([&] { samplesButton = GetWindow(button, GW_HWNDPREV); });
        PostMessageA(samplesButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(samplesButton, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        HWND samples = WaitForWindow("TSamplesForm");
        ASSERT_NE(samples, nullptr);
        char caption[64] = {};
        GetWindowTextA(samples, caption, sizeof caption);
        EXPECT_STREQ(caption, "Query Samples");
        RECT client{};
        GetClientRect(samples, &client);
        EXPECT_EQ(client.right, band.tool ? 574 : 570);
        EXPECT_EQ(client.bottom, band.tool ? 427 : 423);
        EXPECT_TRUE(ChildShowsText(samples, band.tool ? "All files that match wildcard mask"
                                                      : "All files that match given wildcard mask"));
        PumpUntil([] { return false; }, 300);
        if (!band.tool) {
            RECT sr{};
            GetWindowRect(samples, &sr);
            SaveScreenshot("band_samples.png", &sr);
        }
        // It runs on a thread of its own, so that its keys work inside the
        // shell too: Escape closes it (Close does the same by its click).
        EXPECT_NE(ThreadOf(samples), ThreadOf(host->BandWindow()));
        PostMessageA(FindWindowExA(samples, nullptr, "Button", "&Close"), WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(samples); }));
        host.reset();
    }
}

}  // namespace
}  // namespace zq::test
