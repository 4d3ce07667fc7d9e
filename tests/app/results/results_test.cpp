// The results window in-process: Go and its refusals, the nothing-found
// panel, the hover item, the layouts, path shortening and sizes, the sorting
// and duplicates dialogs, the frame's hit test and the window's placement.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/frame/frame.h"
#include "app/results/results_view.h"
#include "messaging/protocol.h"
#include "platform/win32/wide.h"
#include "tests/app/results/results_fixture.h"
#include "tests/support/test_util.h"
#include "ui/application.h"
#include "ui/font.h"
#include "ui/handles.h"
#include "ui/monitors.h"
#include "ui/screenshot.h"

namespace zq::test {
namespace {

using Kind = ui::ScriptedDialogs::Kind;

// The colour item `index` of the list is drawn with, at its right end.
COLORREF DrawnBackground(app::TKelm& kelm, int index) {
    // The item is drawn into a bitmap of its own, so no visible window is needed. The selection
    // scope is declared last and ends first, before the bitmap and the memory DC are destroyed.
    ui::WindowDc screen(nullptr);
    ui::UniqueMemoryDc mem(CreateCompatibleDC(screen.Get()));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 300, 60));
    ui::SelectScope sel(mem.Get(), bitmap.Get());
    RECT r{0, 0, 300, kelm.Results.GetListBoxItemHeight()};
    kelm.Results.ListBoxDrawItem(index, mem.Get(), r, 0);
    // A pixel near the right end of the item's second row of pixels, away from the text, so it
    // shows the background.
    return GetPixel(mem.Get(), 295, 1);
}

// ---------------------------------------------------------------------------
// Go

TEST_F(ResultsTest, OneCharacterQueryIsRefusedAndThePreviousResultsStay) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Go("report", {}, "");
    const std::vector<std::string> before = ListedNames();
    ASSERT_EQ(before.size(), 4u);
    // One character is below the minimum of two: the refusal comes before the list or LastQuery is
    // touched.
    k.Go("r", {}, "");
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, "Please enter a file name of at least 2 characters!");
    EXPECT_EQ(ListedNames(), before);
    EXPECT_EQ(k.LastQuery, "report");
}

// Q:\ with `files` files named file0000.txt and on, in the index of `core`;
// every seventh used in the last days when `recent`, so that they rank first.
void AddDriveOfFiles(TCore& core, int files, bool recent) {
    // The drive node goes under the root first, then the files are hung directly below it, without
    // any file on disk.
    const NodeId q = core.Tree.NewNode("Q:", {0, 0, 0, -1, kKindFixedDrive});
    core.Tree.Node(q).Parent = TCore::Root;
    core.Tree.AppendChild(TCore::Root, q);
    const platform::DateTime now = platform::Now();
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%04d.txt", i);
        // Dates count in days. With `recent`, files 0, 7 and 14 were used 2, 3 and 4 days ago and
        // so on in turn; the others share one old date.
        const platform::DateTime used = recent && i % 7 == 0 ? now - 2 - i % 3 : 40000;
        const NodeId f = core.Tree.NewNode(name, {0, used, used, i, kKindFile});
        core.Tree.Node(f).Parent = q;
        core.Tree.AppendChild(q, f);
    }
}

// What the own box sends as its text changes.
std::string TypedPayload(const std::string& query, std::vector<std::string> masks = {}) {
    messaging::QueryRequest request;
    request.query = query;
    request.x = 900;
    request.y = 700;
    request.masks = std::move(masks);
    return messaging::FormatQuery(messaging::CD_CMD_DeskBandQuery, request);
}

// Typed into the own box, a query in too many names to list shows its best
// results first, with how many it found; the whole list, as a search
// without a first look gives it, follows once nothing waits, unless a
// newer query comes first.
TEST_F(ResultsTest, ATypedQueryInTooManyNamesShowsItsBestFirstThenTheWholeList) {
    // Started without the fixture's drive, so the Q: files are what the index holds and "f" finds
    // exactly 6000.
    app::TKelm& k = StartInTray().Kelm;
    TCore& core = *k.Core;
    constexpr int kFiles = 6000;
    AddDriveOfFiles(core, kFiles, true);
    auto typed = [&](const std::string& query) { k.TypedQuery(TypedPayload(query)); };
    // Pumps in steps of 10 ms for up to 1000 rounds, about ten seconds, and returns whether the
    // condition came true in the end.
    auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) ui::PumpMessagesFor(10);
        return done();
    };

    // The whole list of "f", as Enter's kind of search gives it.
    ASSERT_TRUE(k.Results.ShowSearch(core, "f", {}, "", false));
    const std::vector<std::string> whole = ListedNames();
    ASSERT_EQ(whole.size(), static_cast<size_t>(kFiles));

    typed("f");
    EXPECT_TRUE(k.IsVisible());
    // BestFirstOf holds how many names were found while the whole search is still to come, and is
    // 0 once the list is complete.
    EXPECT_EQ(core.BestFirstOf, static_cast<size_t>(kFiles));
    // The first look is the exact beginning of the whole list, in the same order, so nothing moves
    // when the rest follows.
    EXPECT_EQ(ListedNames(), std::vector<std::string>(whole.begin(), whole.begin() + app::ResultsPane::kBestFirst));
    EXPECT_EQ(k.Results.StatusStrip.Text(), app::ResultsPane::FirstLookStatus(kFiles));
    // Taken without a message pumped: the whole search would come first.
    RedrawWindow(k.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(ui::SaveScreenImage(k.WindowRect(), ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, "results_first_look")));
    // Still waiting, so the picture was taken of the first look and not of the whole list.
    EXPECT_NE(core.BestFirstOf, 0u);
    ASSERT_TRUE(pumpUntil([&] { return core.BestFirstOf == 0; }));
    EXPECT_EQ(ListedNames(), whole);
    EXPECT_EQ(k.Results.StatusStrip.Text(), "");

    // A newer query before the whole search: its results stay.
    typed("f");
    ASSERT_NE(core.BestFirstOf, 0u);
    typed("file0042");
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"file0042.txt"});
    // Gives the whole search for "f" the time to run if it were still waiting; the one result must
    // survive it.
    ui::PumpMessagesFor(300);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"file0042.txt"});
    EXPECT_EQ(k.Results.StatusStrip.Text(), "");

    // Filtered, the best of all would not be the best of what passes: the
    // whole search at once.
    k.TypedQuery(TypedPayload("f", {"file1*.txt"}));
    EXPECT_EQ(core.BestFirstOf, 0u);
    // "file1*.txt" lets through file1000 to file1999, a thousand names.
    EXPECT_EQ(ListedNames().size(), 1000u);
}

// The whole search after a first look gives way to keys for the box (a
// newer query), but not to keys that move about in the results, and
// whoever moved into the list keeps their place in the whole one.
TEST_F(ResultsTest, TheWholeSearchAfterAFirstLookGivesWayOnlyToKeysForTheBox) {
    app::TKelm& k = StartInTray().Kelm;
    TCore& core = *k.Core;
    // Without recent use the files share one date, so dates do not set them apart in the ranking.
    AddDriveOfFiles(core, 6000, false);
    const std::string payload = TypedPayload("f");
    // A key pressed and waiting in this thread's queue.
    auto keyWaits = [] {
        // Injected keys go to the window in the foreground, so one of this thread's windows must
        // be there before this is called.
        keybd_event(VK_SHIFT, 0, 0, 0);
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
        // Waits up to five seconds for the key to arrive, then asks the queue whether it is still
        // there; the high word tells what waits now.
        return MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_KEY) == WAIT_OBJECT_0 &&
               HIWORD(GetQueueStatus(QS_KEY)) != 0;
    };
    // Takes the keys out undelivered, so that they neither reach a window nor hold up the next
    // search.
    auto drainKeys = [] {
        MSG m;
        while (PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        }
    };

    k.TypedQuery(payload);
    ASSERT_NE(core.BestFirstOf, 0u);
    // The window must be in front and the list must have the focus before the key is pressed,
    // since the focus decides whom the key is for.
    k.RestoreShowAndForeground();
    k.Results.ResultList.SetFocus();
    // Moved down to the fourth result, which stays where it was.
    HWND list = k.Results.ResultList.Handle();
    SendMessageW(list, LB_SETSEL, TRUE, 3);
    k.Results.ResultList.SetItemIndex(3);
    const std::string fourth = ListedNames()[3];
    ASSERT_TRUE(keyWaits());
    // The flag asks for the whole search. The focus is in the list, so the waiting key belongs to
    // the results and the search runs to its end.
    k.TypedQuery(payload, true);
    EXPECT_EQ(core.BestFirstOf, 0u);
    EXPECT_EQ(ListedNames().size(), 6000u);
    // The focused and selected row survive the refill, and as the first look is the beginning of
    // the whole list, row 3 is still the same file.
    EXPECT_EQ(k.Results.ResultList.ItemIndex(), 3);
    EXPECT_EQ(k.Results.ResultList.SelectedIndices(), std::vector<int>{3});
    EXPECT_EQ(ListedNames()[3], fourth);
    drainKeys();

    // The focus elsewhere, as in the box: the key means a newer query.
    k.TypedQuery(payload);
    ASSERT_NE(core.BestFirstOf, 0u);
    // An edit window outside the results stands in for the box.
    HWND other = CreateWindowExW(0, L"Edit", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SetFocus(other);
    ASSERT_TRUE(keyWaits());
    k.TypedQuery(payload, true);
    EXPECT_EQ(ListedNames().size(), 0u);  // given up, to run once the keys are in
    drainKeys();
    // With the keys gone, the search that was given up runs from the message loop; about ten
    // seconds are allowed for it.
    for (int i = 0; i < 1000 && ListedNames().size() != 6000u; ++i) ui::PumpMessagesFor(10);
    EXPECT_EQ(ListedNames().size(), 6000u);
    DestroyWindow(other);
}

TEST_F(ResultsTest, QueryDuringIndexingIsRefused) {
    app::TKelm& k = StartWithDrive().Kelm;
    // The flag is set by hand, so no indexing needs to run.
    k.IndexingNow = true;
    k.Go("report", {}, "");
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kIndexingNowMessage);
    EXPECT_EQ(k.Results.ResultList.Count(), 0);
    // The refused query is not remembered either, so no later rerun can pick it up.
    EXPECT_TRUE(k.LastQuery.empty());
}

TEST_F(ResultsTest, NothingFoundShowsTheCentredPanelAndTheNextQueryHidesIt) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Go("zzqqxx", {}, "");
    EXPECT_TRUE(k.Results.NothingFound.Visible());
    EXPECT_FALSE(k.Results.ResultList.Visible());
    const ui::Bounds area = k.Results.ResultsArea();
    const ui::Bounds panel = k.Results.NothingFound.GetBounds();
    EXPECT_EQ(panel.width, 289);
    EXPECT_EQ(panel.height, 209);
    // Each half is rounded down on its own: an area 352 wide gives 176 - 144 = 32, where halving
    // the difference would give 31.
    EXPECT_EQ(panel.left - area.left, area.width / 2 - 289 / 2);
    EXPECT_EQ(panel.top - area.top, area.height / 2 - 209 / 2);

    k.Go("summary", {}, "");
    EXPECT_FALSE(k.Results.NothingFound.Visible());
    EXPECT_TRUE(k.Results.ResultList.Visible());
    EXPECT_EQ(k.Results.ResultList.Count(), 1);  // the two copies are merged
}

TEST_F(ResultsTest, FiltersDropFilesThatMatchNoMask) {
    app::TKelm& k = StartWithDrive().Kelm;
    // "report" finds four files; the mask leaves the one .doc among the .txt files.
    k.Go("report", {"*.doc"}, "");
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"report for the northern region.doc"});
    EXPECT_EQ(k.LastFilters, std::vector<std::string>{"*.doc"});
}

TEST_F(ResultsTest, ItemZeroIsTheHoverItemAndDrawnLightCyanAfterGo) {
    app::TKelm& k = StartWithDrive().Kelm;
    // Before the first query there is no hover item, which is written as -1.
    EXPECT_EQ(k.Results.HoverIndex, -1);
    k.Go("report", {}, "");
    EXPECT_EQ(k.Results.HoverIndex, 0);
    EXPECT_EQ(DrawnBackground(k, 0), app::kHoverColor);
    EXPECT_EQ(DrawnBackground(k, 1), RGB(255, 255, 255));
    // The flag is set directly, without touching the disk, since drawing goes by the flag. Item 1
    // is not the hover item, so the missing colour shows.
    k.Results.ResultList.ResultAt(1)->Missing = true;
    EXPECT_EQ(DrawnBackground(k, 1), app::kMissingColor);
}

// Each view button's hint names the layout that button switches to: the
// lines an item takes.
TEST_F(ResultsTest, ViewButtonsSwitchToTheLayoutsTheirHintsDescribe) {
    app::TKelm& k = StartWithDrive().Kelm;
    // The heights follow the list font, so the expected values are built from its line height.
    const int h = ui::LineHeight(app::ResultsPane::ListFont());
    struct Case {
        app::ResultsPane::ToolItem button;
        const char* hint;
        int mode;
        int height;
        int height8pt;  // with the 13-pixel font of the 8-pt size
    } const cases[] = {
        {app::ResultsPane::kView1, "Show big icons, file name and file path", 1, 2 * h + 12, 38},
        {app::ResultsPane::kView2, "Show small icons and file path only", 2, h + 10, 23},
        {app::ResultsPane::kView3, "Show big icons, file name, file path, size and creation date", 3, 3 * h + 18, 57},
    };
    k.Go("report", {}, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(k.Results.ToolBar1.At(c.button).hint, c.hint);
        k.Results.ToolBar1.Click(c.button);
        EXPECT_EQ(k.Results.ViewMode, c.mode);
        EXPECT_EQ(k.Results.GetListBoxItemHeight(), c.height);
        // The fixed heights hold for that font size alone; with another size the formula is what
        // remains to check.
        if (h == 13) {
            EXPECT_EQ(c.height, c.height8pt);
        }
        // The list box keeps a row height of its own, which must follow the layout or the rows
        // would be drawn at the wrong distance.
        EXPECT_EQ(SendMessageA(k.Results.ResultList.Handle(), LB_GETITEMHEIGHT, 0, 0), c.height);
        EXPECT_EQ(k.Results.ResultList.Count(), 4);  // the view command ran the query again
    }
}

TEST_F(ResultsTest, ViewChangeBeforeAnyQueryChangesOnlyTheViewMode) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Results.View2ActionExecute();
    EXPECT_EQ(k.Results.ViewMode, 2);
    EXPECT_TRUE(k.Results.ToolBar1.Checked(app::ResultsPane::kView2));
    EXPECT_FALSE(k.Results.ToolBar1.Checked(app::ResultsPane::kView1));
    // With no query run yet there is nothing to run again, so the view command leaves the engine's
    // query empty.
    EXPECT_TRUE(k.Core->Query.Text.empty());
    EXPECT_EQ(k.Results.ResultList.Count(), 0);
    // An empty text put through Go would be shorter than its two-character minimum and bring up
    // the refusal.
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(ResultsTest, ToolBarHasItsItemsAndTheTreeItemSwitchesToTheTree) {
    app::TKelm& k = StartWithDrive().Kelm;
    // The separator counts as an item.
    ASSERT_EQ(k.Results.ToolBar1.Count(), 7);
    EXPECT_EQ(k.Results.ToolBar1.At(app::ResultsPane::kSorting).caption, "Sorting");
    EXPECT_EQ(k.Results.ToolBar1.At(app::ResultsPane::kDuplicates).hint,
              "Choose what Zephyrquill does with duplicate files");
    EXPECT_EQ(k.Results.ToolBar1.At(app::ResultsPane::kTreeView).hint, "Show results as a tree");
    EXPECT_TRUE(k.Results.ToolBar1.At(app::ResultsPane::kSeparator).separator);
    EXPECT_TRUE(k.Results.ToolBar1.ItemEnabled(app::ResultsPane::kTreeView));
    k.Results.ToolBar1.Click(app::ResultsPane::kTreeView);
    // The tree is the fourth view mode, beside the three list layouts.
    EXPECT_EQ(k.Results.ViewMode, 4);
    EXPECT_TRUE(k.Results.ToolBar1.Checked(app::ResultsPane::kTreeView));
    EXPECT_FALSE(k.Results.ToolBar1.Checked(app::ResultsPane::kView1));
    EXPECT_EQ(k.Results.ToolBar1.GetBounds().height, 34);
}

// The title buttons and the results area's controls are the window's own
// children, and Tab meets them in this order: the frame first, the status
// strip last.
TEST_F(ResultsTest, ControlsAreChildrenOfTheWindowInTabOrder) {
    app::TKelm& k = StartWithDrive().Kelm;
    const app::ResultsPane& r = k.Results;
    const std::vector<HWND> expected = {
        k.Frame.MenuButton.Handle(), k.Frame.BoxButton.Handle(), k.Frame.PinButton.Handle(),
        k.Frame.CloseButton.Handle(), r.ToolBar1.Handle(), r.ResultList.Handle(),
        r.ResultTreeView.Handle(), r.NothingFound.Handle(), r.StatusStrip.Handle(),
    };
    std::vector<HWND> children;
    // Walks the children in Z order, which is also the order Tab goes through them.
    for (HWND child = GetWindow(k.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Other children are passed over, so what is compared is the relative order; a missing
        // control would leave the list too short.
        if (std::find(expected.begin(), expected.end(), child) != expected.end()) children.push_back(child);
    }
    EXPECT_EQ(children, expected);
}

// ---------------------------------------------------------------------------
// Drawing helpers

TEST(ResultsView, PathsAreShortenedFolderByFolderThenDriveThenEllipsis) {
    const ui::FontSpec font = app::ResultsPane::ListFont();
    // The shortener gets its measure as a function, so limits and results are compared in the same
    // font.
    auto width = [&](const std::string& s) { return ui::TextWidth(s, font); };
    const std::string path = "C:\\Windows\\System32\\notepad.exe";
    // The limits sit on the edge: a text's exact width must leave it as it is, and one pixel less
    // must bring the next shorter form. From the full path, "Windows" goes first, then "System32",
    // then the drive, and at last the name itself is cut.
    struct Case {
        std::string fitting;  // the limit is this text's width
        int less;             // minus this
        std::string expected;
    } const cases[] = {
        {path, 0, path},
        {path, 1, "C:\\...\\System32\\notepad.exe"},
        {"C:\\...\\System32\\notepad.exe", 0, "C:\\...\\System32\\notepad.exe"},
        {"C:\\...\\System32\\notepad.exe", 1, "C:\\...\\notepad.exe"},
        {"C:\\...\\notepad.exe", 1, "...\\notepad.exe"},
        {"...\\notepad.exe", 1, "notepad.exe"},
        {"notepa...", 0, "notepa..."},  // the name alone too wide: it ends in "..."
        {"", 0, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(app::ShortenResultPath(path, width(c.fitting) - c.less, width), c.expected);
    }
    // A folder's path ends in a backslash, and its last folder takes the place of the file name,
    // so it is kept.
    EXPECT_EQ(app::ShortenResultPath("C:\\Windows\\System32\\", width("C:\\...\\System32\\"), width),
              "C:\\...\\System32\\");
    // Paths without the usual parts, at a limit of zero: what matters is that taking them apart
    // does not fail.
    for (const char* odd : {"", "\\", "name", "\\\\", "C:\\"}) {
        EXPECT_NO_THROW(app::ShortenResultPath(odd, 0, width)) << odd;
    }
}

TEST(ResultsView, TextTooWideEndsInAnEllipsisCutBetweenWholeCharacters) {
    const ui::FontSpec font = app::ResultsPane::ListFont();
    auto width = [&](const std::string& s) { return ui::TextWidth(s, font); };
    const std::string cyrillic = "\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA";  // six letters, two bytes each
    struct Case {
        std::string text;
        std::string fitting;  // the limit is this text's width
        int less;
        std::string expected;
    } const cases[] = {
        {"report for the northern region.doc", "report for the northern region.doc", 0,
         "report for the northern region.doc"},
        {"report for the northern region.doc", "report for the north...", 0, "report for the north..."},
        {"report for the northern region.doc", "report...", 0, "report..."},
        {cyrillic, cyrillic.substr(0, 6) + "...", 0, cyrillic.substr(0, 6) + "..."},
        {cyrillic, cyrillic.substr(0, 6) + "...", 1, cyrillic.substr(0, 4) + "..."},
        {"name", "", 0, "..."},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string fitted = ui::EndWithEllipsis(c.text, width(c.fitting) - c.less, width);
        EXPECT_EQ(fitted, c.expected);
        // The bare "..." is returned even when the limit is narrower than the dots, as for "name"
        // at 0, so it is not held to the limit.
        if (fitted != "...") {
            EXPECT_LE(width(fitted), std::max(0, width(c.fitting) - c.less));
        }
    }
}

// A name, keyword and path far wider than their item are drawn inside it,
// each ending in "..." there, in every layout.
TEST_F(ResultsTest, LongNamesAndPathsStayInsideTheirItem) {
    app::TKelm& k = StartWithDrive().Kelm;
    // The result is made by hand and passed straight to the drawing; no search and no file stand
    // behind it.
    TResult r(k.Core.get());
    r.Name = "a very long name of a file that no results window is wide enough to show whole.txt";
    r.Path = "T:\\a folder with a long name\\and another one below it\\" + r.Name;
    r.MatchedKeyword = "a keyword that is also far too long to be shown beside that name";
    ui::WindowDc screen(nullptr);
    ui::UniqueMemoryDc mem(CreateCompatibleDC(screen.Get()));
    // The bitmap is 900 wide for an item of 300, so text drawn past the item lands where it can be
    // counted.
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 900, 80));
    ui::SelectScope sel(mem.Get(), bitmap.Get());
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        RECT all{0, 0, 900, 80};
        // Painted white again for each layout, or the ink of the one before would be counted too.
        FillRect(mem.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        app::ResultDrawing d;
        d.regular = ui::GetFont(app::ResultsPane::ListFont());
        d.bold = ui::GetFont(app::ResultsPane::ListFont().Bold());
        d.viewMode = mode;
        const RECT item{0, 0, 300, app::ResultItemHeight(mode, ui::LineHeight(app::ResultsPane::ListFont()))};
        app::DrawResultItem(mem.Get(), item, r, false, d);
        int inkOutside = 0, inkNearTheEnd = 0;
        for (int y = 0; y < item.bottom; ++y) {
            // Columns 200 to 299 are the item's last third, where the shortened text must still
            // reach; from 300 on nothing may be drawn.
            for (int x = 200; x < 900; ++x) {
                if (GetPixel(mem.Get(), x, y) != RGB(255, 255, 255)) (x >= item.right ? inkOutside : inkNearTheEnd)++;
            }
        }
        EXPECT_EQ(inkOutside, 0);
        EXPECT_GT(inkNearTheEnd, 0);  // cut short, not left out
    }
}

TEST(ResultsView, FileSizes) {
    // Bytes run to 10239, kilobytes from 10240 and megabytes from 10485760. Kilobytes are rounded,
    // not cut: 10485759 bytes are just under 10240 KB and show as 10240, while 10752 bytes,
    // exactly 10.5 KB, show as 10. The separator is used for megabytes alone.
    struct Case {
        int64_t count;
        char separator;
        const char* text;
    } const cases[] = {
        {1023, '.', "1023 B"},        {10239, '.', "10239 B"},      {-7, '.', "-7 B"},
        {10240, '.', "10 KB"},        {10752, '.', "10 KB"},        {10485759, '.', "10240 KB"},
        {10485760, '.', "10.0 MB"},   {10485760, ',', "10,0 MB"},   {15728640, '.', "15.0 MB"},
        // Past 2 GB and 4 GB, where 32 bits turn negative or wrap.
        {3221225472, '.', "3072.0 MB"}, {5368709120, ',', "5120,0 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::FormatFileSize(c.count, c.separator), c.text) << c.count;
}

TEST(ResultsView, DateAndTimeLeaveOutMidnight) {
    // Day 45000 at midnight, and a quarter of a day later, at six in the morning. The texts are
    // compared with each other, so no date format is assumed.
    const std::string midnight = app::FormatDateAndTime(45000.0);
    const std::string morning = app::FormatDateAndTime(45000.25);
    EXPECT_FALSE(midnight.empty());
    // rfind from position 0 finds a match at the start or nowhere: the morning's text begins with
    // the bare date and a space.
    EXPECT_EQ(morning.rfind(midnight + " ", 0), 0u) << morning;
    EXPECT_GT(morning.size(), midnight.size() + 1);
    EXPECT_EQ(app::FormatDateAndTime(0), "");
    // A number far past what a date can hold gives an empty text, as 0 does.
    EXPECT_EQ(app::FormatDateAndTime(1e300), "");
}

// ---------------------------------------------------------------------------
// Sorting and duplicates dialogs

TEST_F(ResultsTest, SortingDialogEnablesTheCustomGroupsOnlyForCustomSorting) {
    app::Program& p = StartWithDrive();
    // Called directly, without opening the dialog; it sets the groups from the current settings.
    p.Sorting.FormShow();
    EXPECT_EQ(p.Sorting.SortingGroup.ItemIndex(), 0);
    EXPECT_FALSE(p.Sorting.CustomGroup.Enabled());
    EXPECT_FALSE(p.Sorting.OrderGroup.Enabled());
    // The click goes to the radio button itself, so the group's own handling of a change runs, as
    // for a user.
    SendMessageA(p.Sorting.SortingGroup.ItemHandle(1), BM_CLICK, 0, 0);
    EXPECT_EQ(p.Sorting.SortingGroup.ItemIndex(), 1);
    EXPECT_TRUE(p.Sorting.CustomGroup.Enabled());
    EXPECT_TRUE(p.Sorting.OrderGroup.Enabled());
    SendMessageA(p.Sorting.SortingGroup.ItemHandle(0), BM_CLICK, 0, 0);
    EXPECT_FALSE(p.Sorting.CustomGroup.Enabled());
}

TEST_F(ResultsTest, SortingOkBySizeDescendingRerunsWithTheSmallestFirst) {
    app::Program& p = StartWithDrive();
    p.Kelm.Go("report", {}, "");
    p.Sorting.FormShow();
    SendMessageA(p.Sorting.SortingGroup.ItemHandle(1), BM_CLICK, 0, 0);
    // The custom and order groups are disabled until custom sorting is chosen, so these clicks
    // come after the one above.
    SendMessageA(p.Sorting.CustomGroup.ItemHandle(1), BM_CLICK, 0, 0);
    SendMessageA(p.Sorting.OrderGroup.ItemHandle(1), BM_CLICK, 0, 0);
    p.Sorting.OkButton.Click();
    EXPECT_EQ(p.Kelm.Results.SortAlgorithm, 1);
    EXPECT_EQ(p.Kelm.Results.SortKey, 1);
    EXPECT_EQ(p.Kelm.Results.SortOrder, 1);
    // The sizes run 10, 3000, 50000, 120000 bytes, whatever the names or folders.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"report small.txt", "report medium.txt", "report large.txt",
                                                      "report for the northern region.doc"}));
}

TEST_F(ResultsTest, SortingCancelChangesNothing) {
    app::Program& p = StartWithDrive();
    p.Kelm.Go("report", {}, "");
    // A new search would build new results, so the same object at the top means the list was left
    // alone.
    const TResult* first = p.Kelm.Results.ResultList.ResultAt(0);
    p.Sorting.FormShow();
    SendMessageA(p.Sorting.SortingGroup.ItemHandle(1), BM_CLICK, 0, 0);
    SendMessageA(p.Sorting.CustomGroup.ItemHandle(2), BM_CLICK, 0, 0);
    p.Sorting.CancelButton.Click();
    EXPECT_EQ(p.Kelm.Results.SortAlgorithm, 0);
    EXPECT_EQ(p.Kelm.Results.SortKey, 0);
    EXPECT_EQ(p.Kelm.Results.ResultList.ResultAt(0), first);  // no new search
    // Shown again, the dialog goes back to the settings in force and forgets the cancelled choice.
    p.Sorting.FormShow();
    EXPECT_EQ(p.Sorting.SortingGroup.ItemIndex(), 0);
}

TEST_F(ResultsTest, SortingOkWithoutAVisibleListStoresOnly) {
    app::Program& p = StartWithDrive();
    p.Kelm.Go("zzqqxx", {}, "");  // the nothing-found panel hides the list
    ASSERT_FALSE(p.Kelm.Results.ListVisible());
    p.Sorting.FormShow();
    SendMessageA(p.Sorting.SortingGroup.ItemHandle(1), BM_CLICK, 0, 0);
    // Were the query run again, "report" would find four files; the empty list below shows that it
    // was not.
    p.Kelm.LastQuery = "report";
    p.Sorting.OkButton.Click();
    EXPECT_EQ(p.Kelm.Results.SortAlgorithm, 1);
    EXPECT_EQ(p.Kelm.Results.ResultList.Count(), 0);
}

TEST_F(ResultsTest, DuplicatesOkRerunsInTheChosenMode) {
    app::Program& p = StartWithDrive();
    p.Kelm.Go("summary", {}, "");
    ASSERT_EQ(p.Kelm.Results.ResultList.Count(), 1);
    p.Duplicates.FormShow();
    EXPECT_EQ(p.Duplicates.DublicatesGroup.ItemIndex(), 0);
    // Mode 0 merges the two summary.xls into one result; mode 2 lists both.
    SendMessageA(p.Duplicates.DublicatesGroup.ItemHandle(2), BM_CLICK, 0, 0);
    p.Duplicates.OkButton.Click();
    EXPECT_EQ(p.Kelm.Results.DuplicatesMode, 2);
    EXPECT_EQ(p.Kelm.Results.ResultList.Count(), 2);

    SendMessageA(p.Duplicates.DublicatesGroup.ItemHandle(0), BM_CLICK, 0, 0);
    // A choice clicked but cancelled does not reach the results.
    p.Duplicates.CancelButton.Click();
    EXPECT_EQ(p.Kelm.Results.DuplicatesMode, 2);
}

TEST_F(ResultsTest, DialogsHaveTheirCaptionsAndSizes) {
    app::Program& p = StartWithDrive();
    EXPECT_EQ(p.Sorting.Caption(), "Results sorting");
    EXPECT_EQ(p.Sorting.ClientWidth(), 314);
    EXPECT_EQ(p.Sorting.ClientHeight(), 370);
    EXPECT_TRUE(p.Sorting.TopMost());
    EXPECT_EQ(p.Duplicates.Caption(), "Duplicated files mode");
    EXPECT_EQ(p.Duplicates.ClientWidth(), 407);
    EXPECT_EQ(p.Duplicates.ClientHeight(), 254);
    // The space at the end belongs to the text.
    EXPECT_EQ(p.Duplicates.DublicatesGroup.Items().at(1), "Group duplicated results in one place. ");
    EXPECT_TRUE(p.Sorting.CancelButton.IsCancel());
}

// ---------------------------------------------------------------------------
// Frame

TEST_F(ResultsTest, HitTestAnswersForTitleButtonsBordersAndCorners) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.ShowInactive();
    const RECT wr = k.WindowRect();
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // The points below are measured from this size, so another size would make them miss their
    // pieces.
    ASSERT_EQ(w, app::kMinimumWidth);
    ASSERT_EQ(h, app::kFrameDesignHeight);
    // Several points lie where two answers compete. At (30, 10) the menu button wins over the
    // title, but at (30, 2) the top border wins over the button. The top-left corner takes columns
    // 0 to 4, so (4, 3) resizes diagonally and (5, 3) straight up; row 4 is already title.
    struct Case {
        int x, y;
        int answer;
        const char* what;
    } const cases[] = {
        {100, 10, HTCAPTION, "title picture"},
        {w - 80, 10, HTCAPTION, "right title picture, left of the buttons"},
        {30, 10, HTCLIENT, "menu button"},
        {w - 30, 10, HTCLIENT, "minimise button"},
        {0, 0, HTTOPLEFT, "top-left pixel"},
        {4, 3, HTTOPLEFT, "last of the corner's columns"},
        {5, 3, HTTOP, "first column past the corner"},
        {30, 2, HTTOP, "top rows over the menu button"},
        {100, 4, HTCAPTION, "fifth row"},
        {w - 3, 1, HTTOPRIGHT, "top-right corner"},
        {2, 100, HTLEFT, "left border"},
        {w - 2, 100, HTRIGHT, "right border"},
        {100, h - 2, HTBOTTOM, "bottom border"},
        {10, h - 2, HTBOTTOMLEFT, "bottom-left piece"},
        {w - 10, h - 2, HTBOTTOMRIGHT, "bottom-right piece"},
        {2, h - 2, HTLEFT, "left_down lies above down_left"},
        {100, 150, HTCLIENT, "result list"},
    };
    for (const Case& c : cases) {
        // The hit test takes screen points, so the window's corner is added to each.
        EXPECT_EQ(k.Frame.WMNCHitTest(POINT{wr.left + c.x, wr.top + c.y}), c.answer) << c.what;
    }
    EXPECT_TRUE(k.Frame.IsOverControl(POINT{wr.left + 30, wr.top + 10}, "MenuButton"));
    // The point lies inside the up_left picture too, but the button covers it there.
    EXPECT_FALSE(k.Frame.IsOverControl(POINT{wr.left + 30, wr.top + 10}, "up_left"));
    k.Hide();
}

TEST(Frame, PiecesFollowTheirAnchors) {
    // In a window of 371 by 480 the right-hand pieces follow the right edge (266 + 105 = 371) and
    // the lower ones the bottom (441 + 39 = 480). Tiles stretch: left_tile runs from 57 to 441,
    // where left_down begins. Pieces may overlap, as up_tile ends at 275 and up_right starts at
    // 266.
    struct Case {
        const char* name;
        ui::Bounds at371x480;
    } const cases[] = {
        {"up_left", {0, 0, 167, 21}},     {"up_tile", {167, 0, 108, 21}},   {"up_right", {266, 0, 105, 21}},
        {"left_tile", {0, 57, 6, 384}},   {"left_down", {0, 441, 6, 39}},   {"right_tile", {365, 58, 6, 398}},
        {"down_tile", {28, 474, 325, 6}}, {"down_right", {353, 474, 26, 6}},
    };
    for (const Case& c : cases) {
        auto it = std::find_if(app::kFramePieces.begin(), app::kFramePieces.end(),
                               [&](const app::FramePiece& p) { return p.name == c.name; });
        ASSERT_NE(it, app::kFramePieces.end());
        EXPECT_EQ(app::PieceBounds(*it, 371, 480), c.at371x480) << c.name;
    }
}

TEST(Frame, EdgesCloseToTheWorkAreaSnapOntoIt) {
    const RECT work{0, 0, 1024, 740};
    // Less than 30 pixels from an edge snaps, 30 does not. In the third case the right edge is 13
    // short of 1024 and the bottom 5 short of 740, so the window moves by (13, 5).
    struct Case {
        RECT window;
        RECT snapped;
    } const cases[] = {
        {{29, 100, 400, 480}, {0, 100, 371, 480}},     // left edge 29 away
        {{30, 100, 401, 480}, {30, 100, 401, 480}},    // 30 away stays
        {{640, 355, 1011, 735}, {653, 360, 1024, 740}},  // right and bottom
        {{-20, -10, 351, 370}, {0, 0, 371, 380}},      // slightly off screen
    };
    for (const Case& c : cases) {
        RECT r = app::SnapToWorkArea(c.window, work);
        EXPECT_EQ(r.left, c.snapped.left);
        EXPECT_EQ(r.top, c.snapped.top);
        // Snapping moves the window and must not resize it.
        EXPECT_EQ(r.right - r.left, c.window.right - c.window.left);
        EXPECT_EQ(r.bottom - r.top, c.window.bottom - c.window.top);
    }
}

TEST_F(ResultsTest, ResizingBelowTheMinimumIsUndone) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.FormActivate();  // records the minimum height
    const int minHeight = k.Frame.MinimumHeight();
    ASSERT_GT(minHeight, 0);
    // Both sides are asked for below their minimum, and each is brought back to its own.
    k.SetWindowSize(300, minHeight - 50);
    RECT r = k.WindowRect();
    EXPECT_EQ(r.right - r.left, app::kMinimumWidth);
    EXPECT_EQ(r.bottom - r.top, minHeight);
    // Above the minimum the size asked for is kept as it is.
    k.SetWindowSize(500, minHeight + 100);
    r = k.WindowRect();
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, minHeight + 100);
}

TEST_F(ResultsTest, PositionIsSavedAndLoadedAgain) {
    {
        app::TKelm& k = StartWithDrive().Kelm;
        k.SetPosition(123, 77);
        k.Frame.SavePosition();
    }
    EXPECT_EQ(IniValue(OptionsText(), "X"), "123");
    EXPECT_EQ(IniValue(OptionsText(), "Y"), "77");
    app::TKelm& k = StartWithDrive().Kelm;
    // Activating the form is what puts it at the saved place.
    k.FormActivate();
    EXPECT_EQ(k.Left(), 123);
    EXPECT_EQ(k.Top(), 77);

    // A null key removes the whole section, so X and Y are both missing from the file.
    WritePrivateProfileStringW(L"Placement", nullptr, nullptr, platform::Widen(File("options.ini")).c_str());
    k.SetPosition(40, 50);
    k.Frame.LoadPosition();  // missing keys leave it where it is
    EXPECT_EQ(k.Left(), 40);
    EXPECT_EQ(k.Top(), 50);

    // Two monitors, the second right of the first: a place saved off them
    // both, or half off one, comes back whole onto the monitor it is on or
    // the nearest one.
    const std::vector<ui::MonitorArea> two{
        {{0, 0, 1024, 768}, {0, 0, 1024, 728}},
        {{1024, 0, 2304, 1024}, {1024, 0, 2304, 984}},
    };
    // The function refers to `two`, so it must be taken away again before this test ends.
    ui::SetMonitorsForTesting([&] { return two; });
    const int w = k.Width(), h = k.Height();
    // A window is brought into the work area, not the whole monitor: the second one's ends at 984,
    // not 1024. In the last case a window 371 wide has 124 columns on the first monitor and 247 on
    // the second, so it goes to the second's left edge.
    struct Case {
        const char* what;
        int x, y;
        int left, top;
    } const cases[] = {
        {"inside the second", 1500, 300, 1500, 300},
        {"half off the second's right edge", 2200, 300, 2304 - w, 300},
        {"on a third monitor taken away since", 3000, 100, 2304 - w, 100},
        {"above and left of the first", -200, -50, 0, 0},
        {"across both, more on the second", 900, 700, 1024, 984 - h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring options = platform::Widen(File("options.ini"));
        // The place goes in through the options file, as a saved one would.
        WritePrivateProfileStringW(L"Placement", L"X", std::to_wstring(c.x).c_str(), options.c_str());
        WritePrivateProfileStringW(L"Placement", L"Y", std::to_wstring(c.y).c_str(), options.c_str());
        k.Frame.LoadPosition();
        EXPECT_EQ(k.Left(), c.left);
        EXPECT_EQ(k.Top(), c.top);
    }
    ui::SetMonitorsForTesting(nullptr);
}

TEST_F(ResultsTest, TaskbarSwitchExplainsItselfOnceAndTogglesTheButton) {
    app::TKelm& k = StartWithDrive().Kelm;
    ASSERT_EQ(k.Opts.BlockInTaskBar, 1);
    k.Frame.BoxImageClick();
    // The second click undoes the first, so the option ends where it began, and it gives the
    // explanation a chance to appear twice.
    k.Frame.BoxImageClick();
    int explanations = 0;
    // Each comparison adds 0 or 1, which counts the dialogs with this text.
    for (const auto& call : dialogs.Calls()) explanations += call.text == app::kTaskbarSwitchExplanation;
    EXPECT_EQ(explanations, 1);
    // Read back from the file: that the explanation was given is saved, not just remembered.
    EXPECT_EQ(app::ReadOptions(File("options.ini"), '.').MinimizeWarning, 1);
    EXPECT_EQ(k.Opts.BlockInTaskBar, 1);
    EXPECT_FALSE(k.HasTaskbarButton());
}

}  // namespace
}  // namespace zq::test
