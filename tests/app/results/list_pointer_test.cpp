// The result list under real pointer and key messages over a drive of real
// files: hover, results found gone, double-click, the shell's menu, the
// left press on a selection and the clipboard keys.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/results/results_fixture.h"
#include "platform/win32/handles.h"
#include "tests/app/transfer/clipboard_reader.h"
#include "tests/app/transfer/transfer_test_util.h"
#include "tests/support/test_util.h"

namespace zq::test {
namespace {

using ShellKind = ui::RecordingShell::Kind;

// A shortcut at `link` to `target`, as Explorer would save it.
void MakeShortcut(const std::string& link, const std::string& target) {
    // Declared first so that it is destroyed last, after the two interface pointers below have let
    // go of their objects.
    win32::ComInit com;
    win32::ComPtr<IShellLinkA> shellLink;
    // A failing ASSERT in this void helper returns from the helper alone; the calling test goes on
    // and then fails on the shortcut it lacks.
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           shellLink.PutVoid())));
    shellLink->SetPath(target.c_str());
    win32::ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(shellLink.As(file)));
    // Save takes a wide path. Each byte becomes one wide character, which is right for ASCII paths
    // like those built here.
    std::wstring wide(link.begin(), link.end());
    ASSERT_TRUE(SUCCEEDED(file->Save(wide.c_str(), TRUE)));
}

// Drives the list through messages sent to its window. SendMessage returns after the window
// procedure has handled the message, so a test can check the outcome on its next line without
// pumping.
class ListPointerTest : public ResultsTest {
protected:
    app::TKelm& Start(const std::string& query) {
        app::TKelm& k = StartWithDrive().Kelm;
        k.Go(query, {}, "");
        return k;
    }
    // The list's client point in the middle of item `index` (first item on top).
    POINT ItemPoint(app::TKelm& k, int index) const {
        // The rectangle is in client coordinates as the list is scrolled now, so the point must be
        // asked for again after a scroll or a resize. A row from 38 to 76 gives y 57.
        RECT r{};
        SendMessageA(k.Results.ResultList.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Packs x into the low word and y into the high one: (175, 57) becomes 0x003900AF.
    static LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
    // Mouse messages such as WM_MOUSEMOVE carry client coordinates, as ItemPoint gives them.
    // WM_CONTEXTMENU carries screen coordinates, so the tests convert the point and send that one
    // themselves.
    void Send(app::TKelm& k, UINT msg, WPARAM wp, POINT p) {
        SendMessageA(k.Results.ResultList.Handle(), msg, wp, At(p));
    }
    // Index -1 addresses the whole list, so the first message clears the old selection and the
    // given items replace it instead of adding to it.
    void Select(app::TKelm& k, std::initializer_list<int> items) {
        SendMessageA(k.Results.ResultList.Handle(), LB_SETSEL, FALSE, -1);
        for (int i : items) SendMessageA(k.Results.ResultList.Handle(), LB_SETSEL, TRUE, i);
    }
    // Picks the recorded calls of one kind in the order they came. They are copies, so a later
    // shell.Clear() leaves them as they are.
    std::vector<ui::RecordingShell::Call> ShellCalls(ShellKind kind) const {
        std::vector<ui::RecordingShell::Call> out;
        for (const auto& c : shell.Calls()) {
            if (c.kind == kind) out.push_back(c);
        }
        return out;
    }
    // Gives -1 when the name is not listed. The place of a name depends on the ranking, so the
    // tests look it up.
    int IndexOf(const std::string& name) const {
        const std::vector<std::string> names = ListedNames();
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
};

TEST_F(ListPointerTest, TheItemUnderThePointerBecomesTheHoverItemOnlyWhenWhollyInside) {
    app::TKelm& k = Start("report");
    ASSERT_EQ(k.Results.ResultList.Count(), 4);
    // The middle of item 2 lies wholly inside the list, so the move sets both indices and starts
    // the timer that leads to the popup.
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, 2));
    EXPECT_EQ(k.Results.HoverIndex, 2);
    EXPECT_EQ(k.Results.PopupIndex, 2);
    EXPECT_TRUE(k.Results.ViewerTimer.Enabled());

    // A list cut just above the bottom of item 1: item 1 is not wholly inside.
    const int h = k.Results.ResultList.ItemHeight();
    // With rows of 38 pixels, y 57 below is the middle of item 1, which spans 38 to 76 and is cut
    // at the bottom; y 19 is the middle of item 0, which fits.
    k.Results.ResultList.SetBounds({6, 55, 351, 2 * h});
    Send(k, WM_MOUSEMOVE, 0, {20, h + h / 2});
    EXPECT_EQ(k.Results.HoverIndex, 2);  // unchanged
    Send(k, WM_MOUSEMOVE, 0, {20, h / 2});
    EXPECT_EQ(k.Results.HoverIndex, 0);
    // Below the last item nothing changes either.
    k.Go("summary", {}, "");
    // The query finds one merged result, so a point three pixels below the first row is over no
    // item. Go has already made item 0 the hover item.
    Send(k, WM_MOUSEMOVE, 0, {20, h + 3});
    EXPECT_EQ(k.Results.HoverIndex, 0);
}

TEST_F(ListPointerTest, AResultDeletedOutsideTurnsGreyOnContactAndGetsNoMenuOrOpening) {
    app::TKelm& k = Start("report");
    const int small = IndexOf("report small.txt");
    ASSERT_GE(small, 0);
    // The file goes from the disk but stays in the index and in the list; the result learns of it
    // when the pointer reaches it.
    ASSERT_TRUE(platform::DeleteFileAt(k.Results.ResultList.ResultAt(small)->Path));
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, small));
    EXPECT_TRUE(k.Results.ResultList.ResultAt(small)->Missing);
    // Found gone on this contact: the next rest on it starts no popup.
    k.Results.ViewerTimer.Stop();
    // The timer was stopped by hand just before, so if it ran now, this move would have started
    // it.
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, small));
    EXPECT_FALSE(k.Results.ViewerTimer.Enabled());

    Select(k, {small});
    POINT screen = ItemPoint(k, small);
    // WM_CONTEXTMENU takes a screen point, unlike the mouse messages around it.
    ClientToScreen(k.Results.ResultList.Handle(), &screen);
    SendMessageA(k.Results.ResultList.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(k.Results.ResultList.Handle()),
                 At(screen));
    Send(k, WM_LBUTTONDBLCLK, 0, ItemPoint(k, small));
    // No call of any kind is recorded, which covers the menu, opening and "open with" together.
    EXPECT_TRUE(shell.Calls().empty());
    // Once marked, the pointer passes over it without making it the hover item.
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, 0 == small ? 1 : 0));
    // The pointer has just been on another item, item 1 if the missing one is item 0 and item 0
    // otherwise, so the unchanged index below says something.
    const int before = k.Results.HoverIndex;
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, small));
    EXPECT_EQ(k.Results.HoverIndex, before);
}

TEST_F(ListPointerTest, DoubleClickingAShortcutOpensItsTargetAndRecordsTheTarget) {
    const std::string target = drive.Root() + "Documents\\report large.txt";
    MakeShortcut(drive.Root() + "Documents\\linked report.lnk", target);
    app::TKelm& k = StartWithDrive().Kelm;
    // StartWithDrive indexes the fixture's own files, so the shortcut is added by hand.
    k.Core->AddNode(drive.Root() + "Documents\\linked report.lnk");
    k.Go("linked", {}, "");
    ASSERT_EQ(k.Results.ResultList.Count(), 1);
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, 0));
    Send(k, WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(k, 0));

    const auto opened = ShellCalls(ShellKind::Open);
    ASSERT_EQ(opened.size(), 1u);
    // Windows paths name the same file in either case, so both sides are lowered before they are
    // compared.
    EXPECT_TRUE(platform::LowerCase(opened[0].target) == platform::LowerCase(target)) << opened[0].target;
    ASSERT_EQ(k.Core->FilesHistory.size(), 1u);
    EXPECT_EQ(platform::LowerCase(k.Core->FilesHistory[0]), platform::LowerCase(target));
    // The extension recorded is the target's ".txt", not the shortcut's ".lnk".
    ASSERT_EQ(k.Core->ExtHistory.size(), 1u);
    EXPECT_EQ(k.Core->ExtHistory[0].Ext, ".txt");
}

TEST_F(ListPointerTest, OpeningDependsOnTheExtensionAndFarDownResultsWeighMore) {
    // Twelve files of an extension nobody registered, and a folder.
    for (int i = 1; i <= 12; ++i) drive.MakeFile("Many\\entry" + std::to_string(100 + i) + ".zqx", 1);
    app::TKelm& k = StartWithDrive().Kelm;
    // The folder is added before its files, parents before children as in the fixture.
    k.Core->AddNode(drive.Root() + "Many\\");
    for (int i = 1; i <= 12; ++i) k.Core->AddNode(drive.Root() + "Many\\entry" + std::to_string(100 + i) + ".zqx");
    k.Go("entry1", {}, "");
    ASSERT_EQ(k.Results.ResultList.Count(), 12);
    // A row cut off by the bottom edge cannot become the hover item, so the list is made thirteen
    // rows high to hold all twelve whole.
    k.Results.ResultList.SetBounds({6, 55, 351, 13 * k.Results.ResultList.ItemHeight()});

    // The eleventh result (index 10) adds one extension record, the twelfth (index 11) adds six.
    struct Case {
        int index;
        size_t extensionRecords;  // added by the double-click
    } const cases[] = {{10, 1}, {11, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        shell.Clear();
        // The history grows from case to case, so what counts is the difference from here.
        const size_t before = k.Core->ExtHistory.size();
        Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, c.index));
        ASSERT_EQ(k.Results.HoverIndex, c.index);
        Send(k, WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(k, c.index));
        const auto openWith = ShellCalls(ShellKind::OpenWith);
        ASSERT_EQ(openWith.size(), 1u);  // ".zqx" is not registered
        EXPECT_EQ(openWith[0].target, k.Results.ResultList.ResultAt(c.index)->Path);
        EXPECT_EQ(k.Core->ExtHistory.size() - before, c.extensionRecords);
    }

    // The files are named "entry..." and only their folder holds "many", so one result shows that
    // names are matched and not whole paths.
    k.Go("many", {}, "");
    ASSERT_EQ(k.Results.ResultList.Count(), 1);
    shell.Clear();
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, 0));
    Send(k, WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(k, 0));
    const auto opened = ShellCalls(ShellKind::Open);
    ASSERT_EQ(opened.size(), 1u);  // a folder opens
    EXPECT_EQ(opened[0].target, drive.Root() + "Many\\");
}

TEST_F(ListPointerTest, TheShellMenuOpensForASingleSelectionOnlyAtTheItemClicked) {
    app::TKelm& k = Start("report");
    // Returns the screen point it clicked, so that the test can compare it with the place the menu
    // was asked for.
    auto rightClick = [&](int index) {
        POINT screen = ItemPoint(k, index);
        ClientToScreen(k.Results.ResultList.Handle(), &screen);
        SendMessageA(k.Results.ResultList.Handle(), WM_CONTEXTMENU,
                     reinterpret_cast<WPARAM>(k.Results.ResultList.Handle()), At(screen));
        return screen;
    };
    Select(k, {1});
    const POINT at = rightClick(2);  // the clicked item, not the selected one, gets the menu
    auto menus = ShellCalls(ShellKind::ContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].target, k.Results.ResultList.ResultAt(2)->Path);
    EXPECT_EQ(menus[0].detail, std::to_string(at.x) + "," + std::to_string(at.y));
    // In a multiple-selection list the focused item and the selection are separate: the click
    // moves the focus to item 2 and leaves item 1 selected.
    EXPECT_EQ(k.Results.ResultList.ItemIndex(), 2);
    EXPECT_EQ(k.Results.ResultList.SelectedIndices(), std::vector<int>{1});
    EXPECT_TRUE(k.Results.ViewerTimer.Enabled());

    // Several selected: no shell menu; the files menu instead.
    shell.Clear();
    Select(k, {0, 3});
    bool filesMenuShown = false;
    k.Details.FilesMenu().onPopup = [&] { filesMenuShown = true; };
    // A popup menu runs a message loop of its own inside the WM_CONTEXTMENU handler, so the right
    // click below would not return by itself. The timer fires in that loop after 300 ms, stops
    // itself and ends the menu; it must be started before the click.
    ui::Timer closer(300, [&] {
        closer.Stop();
        EndMenu();
    });
    closer.Start();
    rightClick(3);
    EXPECT_TRUE(ShellCalls(ShellKind::ContextMenu).empty());
    EXPECT_TRUE(filesMenuShown);
}

// A refill keeps the list window's rows until the new count is in: the
// user's selection, focus and scrolling from the last query must not carry
// over, whether the new query finds as many results or fewer.
TEST_F(ListPointerTest, EachQueryShowsANewListFromItsTop) {
    for (int i = 1; i <= 12; ++i) drive.MakeFile("Many\\entry" + std::to_string(100 + i) + ".txt", 1);
    app::TKelm& k = StartWithDrive().Kelm;
    k.Core->AddNode(drive.Root() + "Many\\");
    for (int i = 1; i <= 12; ++i) k.Core->AddNode(drive.Root() + "Many\\entry" + std::to_string(100 + i) + ".txt");
    const HWND list = k.Results.ResultList.Handle();
    // The files are entry101 to entry112: "entry10" finds 101 to 109, nine of them, and "entry11"
    // finds 110 to 112, three.
    struct Case {
        const char* query;
        int count;
    } const cases[] = {{"entry1", 12}, {"entry10", 9}, {"entry11", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        k.Go("entry1", {}, "");
        ASSERT_EQ(k.Results.ResultList.Count(), 12);
        // Three visible rows for twelve results give the list something to scroll.
        k.Results.ResultList.SetBounds({6, 55, 351, 3 * k.Results.ResultList.ItemHeight()});
        Select(k, {5, 9});
        k.Results.ResultList.SetItemIndex(9);
        SendMessageW(list, LB_SETTOPINDEX, 8, 0);
        // Without a scrolled list beforehand, the check for the top at the end would pass for
        // nothing.
        ASSERT_GT(k.Results.ResultList.TopIndex(), 0);

        k.Go(c.query, {}, "");
        EXPECT_EQ(k.Results.ResultList.Count(), c.count);
        // The window is asked itself as well, since its rows and the new count must agree.
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), c.count);
        EXPECT_TRUE(k.Results.ResultList.SelectedIndices().empty());
        EXPECT_EQ(k.Results.ResultList.ItemIndex(), 0);
        EXPECT_EQ(k.Results.ResultList.TopIndex(), 0);
    }
}

// A press on a selected item may begin a drag of the whole selection, so narrowing it to the
// pressed item waits for the release.
TEST_F(ListPointerTest, APressOnASelectedItemKeepsTheSelectionUntilReleasedWithoutADrag) {
    app::TKelm& k = Start("report");
    Select(k, {0, 2});
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(k, 2));
    EXPECT_EQ(k.Results.ResultList.SelectedIndices(), (std::vector<int>{0, 2}));
    // Released where it was pressed, so no drag took place and the click selects item 2 alone.
    Send(k, WM_LBUTTONUP, 0, ItemPoint(k, 2));
    EXPECT_EQ(k.Results.ResultList.SelectedIndices(), std::vector<int>{2});
    EXPECT_FALSE(k.Results.ListDragging);
}

// The popup: resting opens it (FileDetails on, pointer over the results),
// reaching another item hides it unless pinned, which shows the new one.
class PopupFromTheListTest : public ListPointerTest {
protected:
    // The pointer at item `index` (also the real cursor), as a move brings it.
    void MoveTo(app::TKelm& k, int index) {
        // Both are needed: the timer's handler goes by where the real cursor is, while the sent
        // message makes the list react at once. SetCursorPos wants the screen point, the message
        // the client point.
        POINT screen = ItemPoint(k, index);
        ClientToScreen(k.Results.ResultList.Handle(), &screen);
        SetCursorPos(screen.x, screen.y);
        Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, index));
    }
};

TEST_F(PopupFromTheListTest, RestingOpensThePopupOnlyWithDetailsOnAndThePointerOverTheResults) {
    app::TKelm& k = ShowResults("report");
    struct Case {
        const char* what;
        int fileDetails;
        bool cursorOverList;
        bool opens;
    } const cases[] = {
        {"details off", 0, true, false},
        {"the pointer left for the tool bar", 1, false, false},
        {"resting on an item", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Begins each case without a popup, so one that is visible afterwards was opened by this
        // case.
        k.Details.HideViewer();
        k.Opts.FileDetails = c.fileDetails;
        MoveTo(k, 1);
        // The move starts the timer with details off too; whether a popup may open is decided when
        // the timer fires.
        ASSERT_TRUE(k.Results.ViewerTimer.Enabled());
        if (!c.cursorOverList) {
            RECT bar{};
            GetWindowRect(k.Results.ToolBar1.Handle(), &bar);
            SetCursorPos(bar.right - 5, (bar.top + bar.bottom) / 2);
        }
        // The handler is called directly instead of waiting. It stops the timer in each of the
        // three cases, whether or not a popup opens.
        k.Results.ViewerTimerTimer();  // 750 ms later
        EXPECT_FALSE(k.Results.ViewerTimer.Enabled());
        EXPECT_EQ(k.Details.ViewerVisible(), c.opens);
    }
    // The case that opens the popup comes last, so the viewer still shows item 1 here.
    EXPECT_EQ(program->Viewer.Shown().path, k.Results.ResultList.ResultAt(1)->Path);
}

TEST_F(PopupFromTheListTest, AnotherItemHidesAnUnpinnedPopupAndAPinnedOneShowsItAtOnce) {
    app::TKelm& k = ShowResults("report");
    MoveTo(k, 0);
    k.Results.ViewerTimerTimer();
    ASSERT_TRUE(k.Details.ViewerVisible());
    MoveTo(k, 2);
    EXPECT_FALSE(k.Details.ViewerVisible());

    k.Opts.Pinned = 1;
    // The popup was hidden by the move before, so it has to be opened through the timer again
    // before pinning can be seen.
    MoveTo(k, 0);
    k.Results.ViewerTimerTimer();
    ASSERT_TRUE(k.Details.ViewerVisible());
    // No timer call follows this move: the pinned popup turns to item 3 at once.
    MoveTo(k, 3);
    EXPECT_TRUE(k.Details.ViewerVisible());
    EXPECT_EQ(program->Viewer.Shown().path, k.Results.ResultList.ResultAt(3)->Path);
}

TEST_F(ListPointerTest, CtrlCPutsTheSelectedPathsButTheMissingOnesOnTheClipboard) {
    app::TKelm& k = Start("report");
    ASSERT_EQ(k.Results.ResultList.Count(), 4);
    const int gone = IndexOf("report small.txt");
    ASSERT_TRUE(platform::DeleteFileAt(k.Results.ResultList.ResultAt(gone)->Path));
    // The contact marks the result as missing, which is what the copy goes by.
    Send(k, WM_MOUSEMOVE, 0, ItemPoint(k, gone));
    ASSERT_TRUE(k.Results.ResultList.ResultAt(gone)->Missing);
    Select(k, {0, 1, 2, 3});
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        // The char '\0' appends a real NUL; the string literal "\0" would append nothing.
        if (i != gone) expected += k.Results.ResultList.ResultAt(i)->Path + '\0';
    }

    PressWithCtrl(k.Results.ResultList.Handle(), 'C');

    const auto block = ClipboardBytes(CF_HDROP);
    ASSERT_TRUE(block.has_value());
    // substr(20) below would throw on a shorter block.
    ASSERT_GE(block->size(), 20u);
    // The list after the 20-byte header: the wide paths, each with its NUL, and one more.
    EXPECT_EQ(block->substr(20), WideBytes(expected + '\0'));
    // Plain Ctrl+C leaves the clipboard without a drop effect.
    EXPECT_FALSE(ClipboardBytes(DropEffectFormat()).has_value());
}

}  // namespace
}  // namespace zq::test
