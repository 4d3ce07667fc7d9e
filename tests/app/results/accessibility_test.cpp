// The results window as a screen reader meets it, in-process through the
// system's accessibility calls: the list's items (names, paths, states,
// places), focus, selection and navigation, the object outliving the list
// window, the events that announce moves and new fills, the names of the
// painted controls, and the colours drawn in high contrast.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/results/results_view.h"
#include "tests/app/accessible_reader.h"
#include "tests/app/results/results_fixture.h"
#include "tests/support/test_util.h"
#include "ui/accessible_events.h"
#include "ui/contrast.h"
#include "ui/handles.h"
#include "ui/timer.h"

namespace zq::test {
namespace {

constexpr long kItemStates =
    STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE | STATE_SYSTEM_FOCUSABLE;

class ResultsAccessibility : public ResultsTest {
protected:
    // The list cut to two items' height, item 1 focused and selected, the
    // last result gone from disk: the four results of "report" in every state.
    app::TKelm& ShowFourStates() {
        app::TKelm& k = ShowResults("report");
        app::ResultListBox& list = k.Results.ResultList;
        ui::Bounds b = list.GetBounds();
        b.height = 2 * list.ItemHeight();
        list.SetBounds(b);
        list.SetFocus();
        SendMessageW(list.Handle(), LB_SETSEL, FALSE, -1);
        SendMessageW(list.Handle(), LB_SETSEL, TRUE, 1);
        list.SetItemIndex(1);
        list.ResultAt(3)->Missing = true;
        return k;
    }
};

TEST_F(ResultsAccessibility, ItemsAreNamedByTheirResultsWithPathsAndStates) {
    app::TKelm& k = ShowFourStates();
    ASSERT_EQ(k.Results.ResultList.Count(), 4);
    AccessibleRef list = ClientObject(k.Results.ResultList.Handle());
    ASSERT_TRUE(list);
    ASSERT_EQ(ChildCount(list), 4);

    struct Case {
        long child;
        long role;
        long has;     // every one of these states
        long hasNot;  // none of these
    } const cases[] = {
        {0, ROLE_SYSTEM_LIST, 0, 0},
        {1, ROLE_SYSTEM_LISTITEM, kItemStates,
         STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE},
        {2, ROLE_SYSTEM_LISTITEM, kItemStates | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED,
         STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE},
        {3, ROLE_SYSTEM_LISTITEM, kItemStates | STATE_SYSTEM_OFFSCREEN,
         STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_UNAVAILABLE},
        {4, ROLE_SYSTEM_LISTITEM, kItemStates | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE,
         STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED},
    };
    RECT listRect{};
    GetClientRect(k.Results.ResultList.Handle(), &listRect);
    MapWindowPoints(k.Results.ResultList.Handle(), nullptr, reinterpret_cast<POINT*>(&listRect), 2);
    const int h = k.Results.ResultList.ItemHeight();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        const AccessibleItem item = ReadChild(list, c.child);
        EXPECT_EQ(item.role, c.role);
        EXPECT_EQ(item.state & c.has, c.has) << std::hex << item.state;
        EXPECT_EQ(item.state & c.hasNot, 0) << std::hex << item.state;
        if (c.child == 0) continue;
        const TResult& r = *k.Results.ResultList.ResultAt(c.child - 1);
        EXPECT_EQ(item.nameResult, S_OK);
        EXPECT_EQ(item.name, r.Name);
        EXPECT_EQ(item.description, r.Path);
        EXPECT_EQ(item.value.rfind("Size: ", 0), 0u) << item.value;
        // Where the item is drawn, counted from the top item.
        const RECT want{listRect.left, listRect.top + (c.child - 1) * h, listRect.right,
                        listRect.top + c.child * h};
        EXPECT_TRUE(EqualRect(&item.location, &want))
            << item.location.left << "," << item.location.top << " " << item.location.right << ","
            << item.location.bottom;
    }
    // Scrolled on, the first two are the ones off screen.
    SendMessageW(k.Results.ResultList.Handle(), LB_SETTOPINDEX, 2, 0);
    ASSERT_EQ(k.Results.ResultList.TopIndex(), 2);
    EXPECT_EQ(VisibleNames(ReadChildren(list)), (std::vector<std::string>{ListedNames()[2], ListedNames()[3]}));
}

TEST_F(ResultsAccessibility, TheObjectFollowsEachNewQuery) {
    app::TKelm& k = ShowResults("report");
    AccessibleRef list = ClientObject(k.Results.ResultList.Handle());
    ASSERT_TRUE(list);
    ASSERT_EQ(ChildCount(list), 4);
    k.Go("summary", {}, "");
    ASSERT_EQ(ChildCount(list), 1);  // the two copies are merged
    EXPECT_EQ(ReadChild(list, 1).name, "summary.xls");
    // A child that the new fill no longer has is refused, not read from
    // freed results.
    BSTR name = nullptr;
    EXPECT_EQ(list->get_accName(ChildId(2), &name), E_INVALIDARG);
    EXPECT_EQ(name, nullptr);
}

TEST_F(ResultsAccessibility, FocusSelectionHitTestAndNavigation) {
    app::TKelm& k = ShowFourStates();
    app::ResultListBox& l = k.Results.ResultList;
    AccessibleRef list = ClientObject(l.Handle());
    ASSERT_TRUE(list);

    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(list->get_accFocus(&v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 2);

    // One selected: its id; two: an enumeration of both.
    ASSERT_EQ(list->get_accSelection(&v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 2);
    SendMessageW(l.Handle(), LB_SETSEL, TRUE, 3);
    ASSERT_EQ(list->get_accSelection(&v), S_OK);
    ASSERT_EQ(v.vt, VT_UNKNOWN);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(v.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    VariantClear(&v);
    VARIANT got[3];
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].lVal, 2);
    EXPECT_EQ(got[1].lVal, 4);
    e->Release();

    struct Nav {
        long direction;
        long from;
        std::optional<long> to;  // none: S_FALSE and VT_EMPTY
    } const navs[] = {
        {NAVDIR_FIRSTCHILD, 0, 1}, {NAVDIR_LASTCHILD, 0, 4}, {NAVDIR_NEXT, 1, 2},
        {NAVDIR_DOWN, 3, 4},       {NAVDIR_NEXT, 4, {}},     {NAVDIR_PREVIOUS, 2, 1},
        {NAVDIR_UP, 1, {}},
    };
    for (const Nav& n : navs) {
        SCOPED_TRACE(testing::Message() << n.direction << " from " << n.from);
        VARIANT to;
        const HRESULT hr = list->accNavigate(n.direction, ChildId(n.from), &to);
        if (n.to) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(to.vt, VT_I4);
            EXPECT_EQ(to.lVal, *n.to);
        } else {
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(to.vt, VT_EMPTY);
        }
    }

    // The point in the middle of the second item hits it (selecting the
    // fourth scrolled the list: back to the top).
    SendMessageW(l.Handle(), LB_SETTOPINDEX, 0, 0);
    ASSERT_EQ(l.TopIndex(), 0);
    const AccessibleItem second = ReadChild(list, 2);
    ASSERT_EQ(list->accHitTest((second.location.left + second.location.right) / 2,
                               (second.location.top + second.location.bottom) / 2, &v),
              S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 2);

    // A client moves the focus and the selection to the first item.
    ASSERT_EQ(list->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, ChildId(1)), S_OK);
    EXPECT_EQ(l.ItemIndex(), 0);
    EXPECT_EQ(l.SelectedIndices(), std::vector<int>{0});
    EXPECT_EQ(list->get_accName(ChildId(5), nullptr), E_POINTER);
    BSTR name = nullptr;
    EXPECT_EQ(list->get_accName(ChildId(5), &name), E_INVALIDARG);
}

TEST_F(ResultsAccessibility, AClientKeepingTheObjectAfterTheListWindowIsGoneIsToldSo) {
    app::TKelm& k = ShowResults("report");
    AccessibleRef list = ClientObject(k.Results.ResultList.Handle());
    ASSERT_TRUE(list);
    ASSERT_EQ(ChildCount(list), 4);
    ASSERT_TRUE(DestroyWindow(k.Results.ResultList.Handle()));
    long count = -1;
    EXPECT_EQ(list->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    BSTR name = nullptr;
    EXPECT_EQ(list->get_accName(ChildId(1), &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    VARIANT v;
    EXPECT_EQ(list->get_accFocus(&v), CO_E_OBJNOTCONNECTED);
}

// Wine's SetWinEventHook refuses hooks (ERROR_HOOK_NEEDS_HMOD, in or out of
// context), so the events are watched where they are sent.
TEST_F(ResultsAccessibility, MovesOfTheFocusAndNewFillsAreAnnounced) {
    app::TKelm& k = ShowResults("report");
    const HWND listWnd = k.Results.ResultList.Handle();
    std::vector<std::pair<DWORD, int>> heard;
    ui::WatchAccessibleEvents([&](DWORD event, HWND wnd, int child) {
        if (wnd == listWnd) heard.emplace_back(event, child);
    });
    struct Unwatch {
        ~Unwatch() { ui::WatchAccessibleEvents(nullptr); }
    } unwatch;
    using Heard = std::vector<std::pair<DWORD, int>>;

    k.Results.ResultList.SetFocus();
    k.Results.ResultList.SetItemIndex(0);
    heard.clear();
    SendMessageW(listWnd, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(k.Results.ResultList.ItemIndex(), 1);
    EXPECT_EQ(heard, (Heard{{EVENT_OBJECT_FOCUS, 2}, {EVENT_OBJECT_SELECTION, 2}}));

    // A key that moves nothing says nothing.
    heard.clear();
    SendMessageW(listWnd, WM_KEYDOWN, VK_SHIFT, 0);
    EXPECT_EQ(heard, Heard{});

    // Away and back: the focused item is news again.
    SetFocus(k.Handle());
    heard.clear();
    k.Results.ResultList.SetFocus();
    EXPECT_EQ(heard, (Heard{{EVENT_OBJECT_FOCUS, 2}, {EVENT_OBJECT_SELECTION, 2}}));

    heard.clear();
    k.Go("summary", {}, "");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), std::make_pair(static_cast<DWORD>(EVENT_OBJECT_REORDER), 0));
}

// The painted controls of the window: what each is called and what it is.
TEST_F(ResultsAccessibility, PaintedControlsHaveNamesRolesAndActions) {
    app::TKelm& k = ShowResults("zzqqxx");  // nothing found: the panel shows
    struct Case {
        HWND wnd;
        long role;
        std::string name;
    } const cases[] = {
        {k.Frame.CloseButton.Handle(), ROLE_SYSTEM_PUSHBUTTON, app::kCloseButtonHint},
        {k.Frame.PinButton.Handle(), ROLE_SYSTEM_PUSHBUTTON, app::kPinButtonHint},
        {k.Frame.MenuButton.Handle(), ROLE_SYSTEM_PUSHBUTTON, app::kMenuButtonHint},
        {k.Results.NothingFound.Handle(), ROLE_SYSTEM_STATICTEXT, app::kNothingFoundTitle},
        {k.Results.ToolBar1.Handle(), ROLE_SYSTEM_TOOLBAR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccessibleItem self = ReadWindow(c.wnd);
        EXPECT_EQ(self.role, c.role);
        if (!c.name.empty()) {
            EXPECT_EQ(self.name, c.name);
        }
    }

    // The tool bar's items: buttons named by caption or hint, the checked
    // view, the separator; pressing one through the object runs it.
    AccessibleRef bar = ClientObject(k.Results.ToolBar1.Handle());
    ASSERT_TRUE(bar);
    ASSERT_EQ(ChildCount(bar), k.Results.ToolBar1.Count());
    struct Item {
        long child;
        long role;
        std::string name;
        bool checked;
    } const items[] = {
        {1, ROLE_SYSTEM_PUSHBUTTON, app::kToolHints[0], true},
        {2, ROLE_SYSTEM_PUSHBUTTON, app::kToolHints[1], false},
        {5, ROLE_SYSTEM_SEPARATOR, "", false},
        {6, ROLE_SYSTEM_PUSHBUTTON, app::kSortingCaption, false},
        {7, ROLE_SYSTEM_PUSHBUTTON, app::kDuplicatesCaption, false},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.child);
        const AccessibleItem item = ReadChild(bar, i.child);
        EXPECT_EQ(item.role, i.role);
        EXPECT_EQ(item.name, i.name);
        EXPECT_EQ((item.state & STATE_SYSTEM_CHECKED) != 0, i.checked);
    }
    BSTR action = nullptr;
    ASSERT_EQ(bar->get_accDefaultAction(ChildId(2), &action), S_OK);
    EXPECT_EQ(TakeText(action), "Press");
    ASSERT_EQ(bar->accDoDefaultAction(ChildId(2)), S_OK);
    EXPECT_TRUE(k.Results.ToolBar1.Checked(1));
    EXPECT_EQ(k.Results.ViewMode, 2);
    EXPECT_EQ(bar->accDoDefaultAction(ChildId(5)), DISP_E_MEMBERNOTFOUND);  // the separator
}

// The keyboard and a screen reader open results too: Enter on the focused
// item, the default action of an item; a missing result stays shut.
TEST_F(ResultsAccessibility, EnterAndTheDefaultActionOpenTheResult) {
    app::TKelm& k = ShowFourStates();  // item 1 focused, item 3 missing
    AccessibleRef list = ClientObject(k.Results.ResultList.Handle());
    ASSERT_TRUE(list);
    BSTR action = nullptr;
    ASSERT_EQ(list->get_accDefaultAction(ChildId(2), &action), S_OK);
    EXPECT_EQ(TakeText(action), "Open");
    const auto pressEnter = [&] {
        MSG msg{k.Results.ResultList.Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_TRUE(k.PreTranslate(msg));
    };
    struct Case {
        const char* way;
        int index;
        bool opens;
    } const cases[] = {
        {"enter", 1, true},
        {"enter", 3, false},
        {"default action", 2, true},
        {"default action", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.way << " on " << c.index);
        shell.Clear();
        if (std::string(c.way) == "enter") {
            k.Results.ResultList.SetItemIndex(c.index);
            pressEnter();
        } else {
            ASSERT_EQ(list->accDoDefaultAction(ChildId(c.index + 1)), S_OK);
        }
        if (!c.opens) {
            EXPECT_TRUE(shell.Calls().empty());
            continue;
        }
        ASSERT_EQ(shell.Calls().size(), 1u);
        EXPECT_EQ(shell.Calls()[0].target, k.Results.ResultList.ResultAt(c.index)->Path);
    }
}

// F10 opens the main menu from the keyboard, below its button.
TEST_F(ResultsAccessibility, F10OpensTheMainMenu) {
    app::TKelm& k = ShowResults("report");
    k.Results.ResultList.SetFocus();
    bool opened = false;
    int looks = 0;
    ui::Timer look(50);
    look.onTimer = [&] {
        const HWND menu = FindWindowA("#32768", nullptr);
        opened = menu && IsWindowVisible(menu);
        // A generous bound: a menu that never opens must not hang the test.
        if (opened || ++looks > 600) {
            look.Stop();
            EndMenu();
        }
    };
    look.Start();
    MSG msg{k.Results.ResultList.Handle(), WM_SYSKEYDOWN, VK_F10, 0, 0, {}};
    EXPECT_TRUE(k.PreTranslate(msg));
    EXPECT_TRUE(opened);
}

// The title's pin and taskbar switch answer keys of their own, and every
// title button tells its key in its tooltip and to screen readers.
TEST_F(ResultsAccessibility, TitleButtonsHaveKeysThatPressThem) {
    app::TKelm& k = ShowResults("report");
    ASSERT_EQ(k.Opts.KelmPinned, 0);
    ASSERT_EQ(k.Opts.BlockInTaskBar, 1);
    const auto pinned = [&] { return k.Opts.KelmPinned == 1 && k.TopMost(); };
    const auto inTaskbar = [&] { return k.Opts.BlockInTaskBar == 0 && k.HasTaskbarButton(); };
    struct Case {
        app::TitleButton* button;
        const char* keys;
        UINT vk;  // with Ctrl; 0: the key is tested elsewhere
        std::function<bool()> on;
    } const cases[] = {
        {&k.Frame.PinButton, "Ctrl+P", 'P', pinned},
        {&k.Frame.BoxButton, "Ctrl+B", 'B', inTaskbar},
        {&k.Frame.MenuButton, "F10", 0, nullptr},
        {&k.Frame.CloseButton, "Esc", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(c.button->TipText(), c.button->Hint() + " (" + c.keys + ")");
        AccessibleRef object = ClientObject(c.button->Handle());
        ASSERT_TRUE(object);
        BSTR shortcut = nullptr;
        ASSERT_EQ(object->get_accKeyboardShortcut(ChildId(0), &shortcut), S_OK);
        EXPECT_EQ(TakeText(shortcut), c.keys);
        EXPECT_EQ(ReadWindow(c.button->Handle()).name, c.button->Hint()) << "the name stays the hint alone";
        if (!c.vk) continue;
        // Switched on and off again from the list, which keeps the focus.
        for (bool expected : {true, false}) {
            k.Results.ResultList.SetFocus();
            PressThroughLoop(c.vk, true);
            EXPECT_EQ(c.on(), expected);
            EXPECT_TRUE(k.Results.ResultList.Focused());
        }
    }
    // The letters alone switch nothing.
    for (UINT vk : {'P', 'B'}) {
        k.Results.ResultList.SetFocus();
        PressThroughLoop(vk, false);
    }
    EXPECT_FALSE(pinned());
    EXPECT_FALSE(inTaskbar());
    EXPECT_EQ(app::ReadOptions(File("options.ini"), '.').KelmPinned, 0);
}

// ---------------------------------------------------------------------------
// High contrast

// Item `index` drawn into a bitmap: its background (at its right end) and
// whether any pixel of its texts (right of the icon) has the colour `ink`.
struct Drawn {
    COLORREF back;
    bool inked;
};
Drawn DrawItem(app::TKelm& kelm, int index, COLORREF ink) {
    ui::WindowDc screen(nullptr);
    ui::UniqueMemoryDc mem(CreateCompatibleDC(screen.Get()));
    const int h = kelm.Results.GetListBoxItemHeight();
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 300, h));
    ui::SelectScope sel(mem.Get(), bitmap.Get());
    RECT r{0, 0, 300, h};
    kelm.Results.ListBoxDrawItem(index, mem.Get(), r, 0);
    Drawn d{GetPixel(mem.Get(), 295, 1), false};
    for (int y = 0; y < h && !d.inked; ++y) {
        for (int x = kelm.Scale(40); x < 290 && !d.inked; ++x) d.inked = GetPixel(mem.Get(), x, y) == ink;
    }
    return d;
}

class ForcedContrast {
public:
    explicit ForcedContrast(bool on) { ui::ForceHighContrast(on); }
    ~ForcedContrast() { ui::ForceHighContrast(std::nullopt); }
    ForcedContrast(const ForcedContrast&) = delete;
    ForcedContrast& operator=(const ForcedContrast&) = delete;
};

TEST_F(ResultsAccessibility, InHighContrastItemsAreDrawnInTheSystemsColours) {
    app::TKelm& k = ShowResults("report");
    k.Results.ResultList.ResultAt(2)->Missing = true;
    ASSERT_EQ(k.Results.HoverIndex, 0);
    struct Case {
        bool contrast;
        int index;
        COLORREF back;
        COLORREF ink;
    } const cases[] = {
        {false, 0, app::kHoverColor, RGB(0, 0, 0)},
        {false, 1, RGB(255, 255, 255), RGB(0, 0, 0)},
        {false, 2, app::kMissingColor, RGB(0, 0, 0)},
        {true, 0, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {true, 1, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)},
        {true, 2, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_GRAYTEXT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "contrast " << c.contrast << " item " << c.index);
        ForcedContrast forced(c.contrast);
        const Drawn d = DrawItem(k, c.index, c.ink);
        EXPECT_EQ(d.back, c.back) << std::hex << d.back;
        EXPECT_TRUE(d.inked) << "no text in " << std::hex << c.ink;
    }
}

}  // namespace
}  // namespace zq::test
