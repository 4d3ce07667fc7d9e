// Popup menus and the tray icon.
#include "resources/resource_ids.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/timer.h"
#include "ui/tray.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

namespace zq::ui {
namespace {

using test::PumpUntil;

// Drives PopupMenu and TrayIcon against the real system menus and windows, and checks the results
// both through the wrappers and through the system's own calls. The menu tests build a TrayMenu
// and read its handle back by position or by item id; the tray tests send the shell's messages
// straight to the tray's message window. An open menu runs its own message loop, so a test that
// needs one arms ChooseFromOpenMenu first, and the timer posts the keys from inside that loop.
UINT StateOf(PopupMenu& menu, const MenuItem& item) {
    return GetMenuState(menu.Handle(), item.Id(), MF_BYCOMMAND);
}

// Separators count as positions too. The buffer keeps at most 127 characters, and an entry without
// text gives an empty string.
std::string TextAt(HMENU menu, int pos) {
    char buf[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(pos), buf, sizeof(buf), MF_BYPOSITION);
    return buf;
}

// The tray menu's shape: items, a submenu with checkable items, separators.
struct TrayMenu {
    // Must stay the first member: the initialisers below run in declaration order and call it, so
    // the order of these lines is also the order of the menu. Each reference stays bound to its
    // item while later ones are added, so Add must not move earlier items.
    PopupMenu menu;
    MenuItem& show = menu.Add("Show Results");
    MenuItem& options = menu.Add("Options");
    MenuItem& details = options.Add("...File Details in Pop Up Window");
    // Added to options and not to menu, so it lands in a submenu; watch then sits two levels below
    // the top.
    MenuItem& troubleshooting = options.Add("Troubleshooting");
    MenuItem& watch = troubleshooting.Add("Disable Watch For Files and Folders");
    MenuItem& sep1 = menu.AddSeparator();
    MenuItem& tour = menu.Add("Quick Start Tour...");
    MenuItem& sep2 = menu.AddSeparator();
    MenuItem& exit = menu.Add("E&xit");
};

TEST(PopupMenu, BuildsItemsSubmenusAndSeparatorsInOrder) {
    TrayMenu m;
    HMENU h = m.menu.Handle();
    // Only the top level counts: three items and two separators and the Options entry make 6,
    // while the nested items belong to menus of their own.
    ASSERT_EQ(GetMenuItemCount(h), 6);
    EXPECT_EQ(TextAt(h, 0), "Show Results");
    EXPECT_EQ(TextAt(h, 1), "Options");
    // For an entry that opens a submenu GetMenuState returns the submenu's item count in the high
    // byte, so this bit is meaningful only at a position without one.
    EXPECT_TRUE(GetMenuState(h, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(TextAt(h, 3), "Quick Start Tour...");
    EXPECT_TRUE(GetMenuState(h, 4, MF_BYPOSITION) & MF_SEPARATOR);
    // The ampersand stays in the stored text; it turns into an underlined letter only when the
    // menu is drawn.
    EXPECT_EQ(TextAt(h, 5), "E&xit");
    HMENU options = GetSubMenu(h, 1);
    ASSERT_TRUE(options);
    EXPECT_EQ(TextAt(options, 0), "...File Details in Pop Up Window");
    HMENU trouble = GetSubMenu(options, 1);
    ASSERT_TRUE(trouble);
    EXPECT_EQ(TextAt(trouble, 0), "Disable Watch For Files and Folders");
    // Both searches have to go down through two submenus to reach watch. Comparing addresses shows
    // that they return the item itself.
    EXPECT_EQ(m.menu.Find("Disable Watch For Files and Folders"), &m.watch);
    EXPECT_EQ(m.menu.FindById(m.watch.Id()), &m.watch);
    EXPECT_EQ(m.watch.ParentItem(), &m.troubleshooting);
    EXPECT_EQ(m.menu.Find("nothing"), nullptr);
}

TEST(PopupMenu, CheckMarksEnabledStateAndCaptionsReachTheMenu) {
    TrayMenu m;
    // The lookup starts at the top menu although watch lies two levels down: by command id
    // GetMenuState searches the submenus as well.
    EXPECT_FALSE(StateOf(m.menu, m.watch) & MF_CHECKED);
    m.watch.SetChecked(true);
    EXPECT_TRUE(m.watch.Checked());
    EXPECT_TRUE(StateOf(m.menu, m.watch) & MF_CHECKED);
    m.watch.SetChecked(false);
    EXPECT_FALSE(StateOf(m.menu, m.watch) & MF_CHECKED);

    m.tour.SetEnabled(false);
    EXPECT_TRUE(StateOf(m.menu, m.tour) & MF_DISABLED);
    m.tour.SetEnabled(true);
    // Either bit alone would leave the item impossible to choose, so both must be gone.
    EXPECT_FALSE(StateOf(m.menu, m.tour) & (MF_DISABLED | MF_GRAYED));

    m.show.SetCaption("Hide Zephyrquill");
    EXPECT_EQ(TextAt(m.menu.Handle(), 0), "Hide Zephyrquill");

    m.tour.SetVisible(false);
    // A hidden item is taken out of the system menu and not just greyed: 6 entries become 5, and
    // the positions after it move up by one.
    EXPECT_EQ(GetMenuItemCount(m.menu.Handle()), 5);
}

TEST(PopupMenu, ClickRunsTheHandlerOfAnEnabledItem) {
    TrayMenu m;
    int clicks = 0;
    m.watch.onClick = [&] {
        ++clicks;
        m.watch.SetChecked(!m.watch.Checked());  // as the switches toggle themselves
    };
    // Click leaves the check mark to the handler. If it toggled the mark as well, the two changes
    // would cancel out and Checked would be false below.
    m.watch.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(m.watch.Checked());
    m.watch.SetEnabled(false);
    m.watch.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(PopupMenu, ItemsShowTheirPicturesFromTheImageList) {
    ImageList images;
    // The returned index is what SetImageIndex takes later, so the order of these calls decides
    // which picture is 0, 1 and 2.
    EXPECT_EQ(images.AddResource(ZQ_IDR_MENU_SHOW), 0);
    EXPECT_EQ(images.AddResource(ZQ_IDR_MENU_BLANK), 1);
    EXPECT_EQ(images.AddResource(ZQ_IDR_MENU_TOUR), 2);
    // A resource that cannot be added gives -1 in place of an index.
    EXPECT_EQ(images.AddResource(9999), -1);
    // Declared after images and so destroyed before it, which matters because SetImages is handed
    // a pointer to the list.
    TrayMenu m;
    m.menu.SetImages(&images);
    m.show.SetImageIndex(0);
    m.tour.SetImageIndex(2);
    MENUITEMINFOA mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoA(m.menu.Handle(), m.tour.Id(), FALSE, &mii));
    // The item carries the very bitmap handle the list gives for index 2, so the picture is shared
    // between them.
    EXPECT_EQ(mii.hbmpItem, images.MenuBitmap(2));
    BITMAP bm{};
    GetObjectA(mii.hbmpItem, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    // 32 bits per pixel leave room for the alpha channel with which a menu blends the picture into
    // its background.
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The struct is used again, so the tour item's bitmap is dropped first; exit was given no
    // image index and has to report none.
    mii.hbmpItem = nullptr;
    ASSERT_TRUE(GetMenuItemInfoA(m.menu.Handle(), m.exit.Id(), FALSE, &mii));
    EXPECT_EQ(mii.hbmpItem, nullptr);
}

// A timer that chooses from the open menu with the keyboard: the menu loop
// reads keys from its own queue.
void ChooseFromOpenMenu(Timer& timer, std::vector<UINT> keys) {
    // The keys are copied into the handler because it runs after this function has returned. The
    // timer is held by reference and must outlive the open menu.
    timer.onTimer = [&timer, keys] {
        HWND menuWnd = FindWindowA("#32768", nullptr);
        // A tick that comes before the menu is on the screen does nothing, and the next one tries
        // again 30 ms later.
        if (!menuWnd || !IsWindowVisible(menuWnd)) return;
        // Stopped before the keys go out, so a later tick cannot post them a second time.
        timer.Stop();
        for (UINT vk : keys) {
            PostMessageA(menuWnd, WM_KEYDOWN, vk, 1);
            PostMessageA(menuWnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
        }
    };
    timer.SetInterval(30);
    timer.Start();
}

TEST(PopupMenu, PopupRunsTheChosenItemAfterTheMenuCloses) {
    Form owner({.className = "ZqTestMenuOwner"});
    ASSERT_TRUE(owner.Create());
    owner.Show();
    TrayMenu m;
    // Starts as true, so the check further down also fails if the handler never runs.
    bool menuOpenDuringClick = true;
    int popups = 0;
    m.menu.onPopup = [&] { ++popups; };
    // Once the menu is gone FindWindowA may return null, for which IsWindowVisible answers false
    // just as for a hidden window.
    m.show.onClick = [&] { menuOpenDuringClick = IsWindowVisible(FindWindowA("#32768", nullptr)); };
    Timer timer;
    // Armed before Popup, which returns only when the menu has closed. Down selects the first
    // entry and Return takes it, which is Show Results.
    ChooseFromOpenMenu(timer, {VK_DOWN, VK_RETURN});
    MenuItem* chosen = m.menu.Popup(owner.Handle(), {100, 100});
    EXPECT_EQ(chosen, &m.show);
    EXPECT_FALSE(menuOpenDuringClick);
    EXPECT_EQ(popups, 1);

    // Escape closes it without a choice.
    ChooseFromOpenMenu(timer, {VK_ESCAPE});
    EXPECT_EQ(m.menu.Popup(owner.Handle(), {100, 100}), nullptr);
    owner.Hide();
}

TEST(TrayIcon, AddsTheIconWithItsHint) {
    TrayIcon tray;
    ASSERT_TRUE(tray.LoadIconResource(ZQ_IDI_TRAY));
    EXPECT_TRUE(tray.SetHint("Zephyrquill"));
    EXPECT_TRUE(tray.Add());
    EXPECT_TRUE(tray.IsAdded());
    EXPECT_TRUE(tray.SetHint("Indexing: C:\\Windows\\ 42%"));
    EXPECT_EQ(tray.Hint(), "Indexing: C:\\Windows\\ 42%");
    EXPECT_TRUE(tray.Remove());
    EXPECT_FALSE(tray.IsAdded());
}

TEST(TrayIcon, CutsTheHintTo127Characters) {
    TrayIcon tray;
    std::string longHint(200, 'h');
    // No icon has been added here: the hint is cut when it is stored, so Hint returns the short
    // text at once.
    tray.SetHint(longHint);
    EXPECT_EQ(tray.Hint(), std::string(127, 'h'));
    tray.SetHint(std::string(127, 'x'));
    EXPECT_EQ(tray.Hint().size(), 127u);
    // The limit counts UTF-16 units: Cyrillic letters are one each, and an
    // emoji across the limit goes whole rather than in half.
    std::string cyrillic;
    for (int i = 0; i < 130; ++i) cyrillic += "Ж";
    tray.SetHint(cyrillic);
    // Each letter takes two bytes in UTF-8, so 127 units are 254 bytes. Cutting at 127 bytes would
    // leave 63 letters and half of another.
    EXPECT_EQ(tray.Hint(), cyrillic.substr(0, 127 * 2));
    // The letters leave one unit free and the emoji needs a surrogate pair: 126 + 2 = 128 is over
    // 127, so the text ends before it.
    tray.SetHint(std::string(126, 'e') + "🎉 party");
    EXPECT_EQ(tray.Hint(), std::string(126, 'e'));
    tray.SetHint("Indexing: T:\\Отчёт\\报告 🎉");
    EXPECT_EQ(tray.Hint(), "Indexing: T:\\Отчёт\\报告 🎉");
}

TEST(TrayIcon, ComesBackWhenTheTaskbarIsCreatedAgain) {
    TrayIcon tray;
    tray.LoadIconResource(ZQ_IDI_TRAY);
    ASSERT_TRUE(tray.Add());
    // What Explorer broadcasts after a restart.
    SendMessageA(tray.MessageWindow(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    // SendMessageA returns only after the window has handled the message, so no pumping is needed
    // before the check.
    EXPECT_TRUE(tray.IsAdded());
    TrayIcon notAdded;
    SendMessageA(notAdded.MessageWindow(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_FALSE(notAdded.IsAdded());  // an icon that was never added stays away
}

TEST(TrayIcon, ClicksOnTheIconReachTheirEvents) {
    TrayIcon tray;
    int clicks = 0, doubles = 0;
    tray.onClick = [&] { ++clicks; };
    tray.onDoubleClick = [&] { ++doubles; };
    // As the shell sends them: the mouse message in lParam.
    SendMessageA(tray.MessageWindow(), TrayIcon::kCallbackMessage, 1, WM_LBUTTONDOWN);
    SendMessageA(tray.MessageWindow(), TrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
    EXPECT_EQ(clicks, 1);
    SendMessageA(tray.MessageWindow(), TrayIcon::kCallbackMessage, 1, WM_LBUTTONDBLCLK);
    EXPECT_EQ(doubles, 1);
}

TEST(TrayIcon, RightClickShowsThePopupMenu) {
    TrayIcon tray;
    TrayMenu m;
    tray.SetPopupMenu(&m.menu);
    int exits = 0;
    m.exit.onClick = [&] { ++exits; };
    Timer timer;
    ChooseFromOpenMenu(timer, {VK_UP, VK_RETURN});  // up from the top: the last item
    // The menu runs inside the handling of this message, so it has closed and the handler has run
    // by the time the call returns.
    SendMessageA(tray.MessageWindow(), TrayIcon::kCallbackMessage, 1, WM_RBUTTONUP);
    EXPECT_EQ(exits, 1);
}

TEST(TrayIcon, MinimiseToTrayHidesTheWindowAndTellsSo) {
    Form main({.className = "ZqTestTrayMain", .caption = "Zephyrquill"});
    ASSERT_TRUE(main.Create());
    TrayIcon tray;
    tray.SetMainForm(&main);
    int events = 0;
    tray.onMinimizeToTray = [&] { ++events; };

    // Off: minimising is ordinary.
    main.Show();
    SendMessageA(main.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(main.Handle()));
    EXPECT_EQ(events, 0);
    // The form is minimised here and not hidden, so showing it also has to restore it.
    tray.ShowMainForm();
    EXPECT_FALSE(IsIconic(main.Handle()));
    EXPECT_TRUE(main.IsVisible());

    tray.SetMinimizeToTray(true);
    SendMessageA(main.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(main.IsVisible());
    // Hiding takes the place of minimising and is not added to it, so the hidden form keeps its
    // normal state.
    EXPECT_FALSE(IsIconic(main.Handle()));
    EXPECT_EQ(events, 1);

    tray.ShowMainForm();
    EXPECT_TRUE(main.IsVisible());
    tray.HideMainForm();
    EXPECT_FALSE(main.IsVisible());
    tray.SetMainForm(nullptr);  // the hook goes with it
    // With no main form set the minimise is an ordinary one again, and events stays at 1.
    main.Show();
    SendMessageA(main.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(events, 1);
    main.Hide();
}

TEST(TrayIcon, HidesAndShowsTheMainWindowsTaskbarButton) {
    Form main({.className = "ZqTestTrayTaskbar", .border = BorderStyle::None});
    ASSERT_TRUE(main.Create());
    TrayIcon tray;
    tray.SetMainForm(&main);
    tray.HideTaskbarButton();
    EXPECT_FALSE(main.HasTaskbarButton());
    tray.ShowTaskbarButton();
    EXPECT_TRUE(main.HasTaskbarButton());
}

}  // namespace
}  // namespace zq::ui
