// A form with every kind of control, and the tray menu, saved as
// screenshots under the build folder (screenshots/ui_*.png) for a person to
// look at.
#include "resources/resource_ids.h"
#include "ui/controls.h"
#include "ui/menu.h"
#include "ui/screenshot.h"
#include "ui/timer.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

namespace zq::ui {
namespace {

using test::HostFolder;

std::string ScreenshotFolder() {
    std::string folder = HostFolder(ZQ_SCREENSHOT_DIR);
    // The result is ignored because the call fails when the folder is already there, as on a
    // second run. It makes just the last level, so the parent must exist; if it does not, saving
    // the picture fails later.
    CreateDirectoryA(folder.c_str(), nullptr);
    // The callers append the file name directly, so this text has to end in a separator.
    return folder;
}

class Gallery : public Form {
public:
    // Runs after all the controls below are built, and puts them into different states (disabled,
    // default, right-aligned, half-filled) so that one picture shows many looks.
    Gallery()
        : Form({.className = "ZqGallery", .caption = "Indexing Wizard", .clientWidth = 520, .clientHeight = 388,
                .iconResource = ZQ_IDI_PROGRAM}) {
        side.LoadResource(ZQ_IDR_WIZARD);
        title.SetFont(FontSpec::Pixels(16, true));
        author.SetAlignment(Align::Right);
        author.SetFont(DefaultFont().Italic());
        link.SetFont(DefaultFont().Underline());
        area.SetItemIndex(1);
        list.Add("C:\\Documents and Settings\\");
        list.Add("D:\\Music\\");
        list.Add("E:\\");
        progress.SetPosition(60);
        // The path given to this label is longer than its 328 pixels, so the picture shows how it
        // is shortened.
        indexing.SetPathEllipsis(true);
        pin.LoadResources(ZQ_IDR_BUTTON_MENU, ZQ_IDR_BUTTON_MENU_OVER);
        pin.SetHint("Main menu");
        close.LoadResources(ZQ_IDR_BUTTON_CLOSE, ZQ_IDR_BUTTON_CLOSE_OVER);
        next.SetDefault(true);
        cancel.SetCancel(true);
        back.SetEnabled(false);
    }

    // As tall as the client area, 388, so it fills the whole left edge; a new form height has to
    // be repeated here.
    Picture side{*this, {0, 0, 164, 388}, PictureMode::Stretch};
    Label title{*this, {180, 14, 280, 22}, "Welcome to Indexing Wizard!"};
    ImageButton pin{*this, {478, 14, 16, 17}};
    ImageButton close{*this, {496, 14, 16, 17}};
    Label text{*this, {180, 44, 328, 40},
               "Zephyrquill needs to index your hard disk. This will take no more than several minutes "
               "and needs to be done only once."};
    Label saying{*this, {180, 88, 328, 14}, "\"The important thing is not to stop questioning.\""};
    Label author{*this, {180, 104, 328, 14}, "Albert Einstein"};
    LinkLabel link{*this, {180, 124, 120, 14}, "Set indexing area..."};
    RadioGroup area{*this, {180, 144, 328, 62}, "Indexing area",
                    {"Index a&ll available drives", "Index &selected drives and folders only"}};
    // Must be declared before the list and the two buttons, which take it as their parent: members
    // are built in the order of their declaration. Their bounds count from the box, so the list at
    // 10, 20 appears at 190, 232 on the form.
    GroupBox folders{*this, {180, 212, 328, 86}, "Only these drives and folders will be indexed:"};
    ListBox list{folders, {10, 20, 186, 56}};
    Button add{folders, {204, 20, 116, 23}, "&Add drive or folder..."};
    Button remove{folders, {204, 50, 116, 23}, "&Delete selected"};
    ProgressBar progress{*this, {180, 308, 328, 14}};
    Label indexing{*this, {180, 328, 328, 14},
                   "C:\\Documents and Settings\\All Users\\Application Data\\Microsoft\\Network\\Downloader\\"};
    Button back{*this, {256, 354, 80, 24}, "< &Back"};
    Button next{*this, {340, 354, 80, 24}, "&Next >"};
    // Ends at 428 + 80 = 508, in line with the right edge of the wider controls, 180 + 328.
    Button cancel{*this, {428, 354, 80, 24}, "&Cancel"};
};

TEST(Gallery, EveryControlOnOneFormScreenshot) {
    Gallery form;
    ASSERT_TRUE(form.Create());
    form.Show();
    BringToForeground(form.Handle());
    form.list.SetSelected(1, true);
    // Painting happens through messages, so without this pause the picture could be taken before
    // the controls have drawn themselves.
    PumpMessagesFor(400);
    std::string file = ScreenshotFolder() + "ui_gallery.png";
    ASSERT_TRUE(SaveWindowImage(form.Handle(), file)) << file;
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    form.Hide();
}

TEST(Gallery, TrayMenuScreenshot) {
    // Never shown; it is here to give the menu a window to belong to.
    Form owner({.className = "ZqGalleryMenuOwner", .clientWidth = 10, .clientHeight = 10});
    ASSERT_TRUE(owner.Create());
    // Images are numbered by the order they are added, from 0, so the menu's 2 and 3 are the tour
    // and help pictures. Declared before the menu, which is given its address, so it is destroyed
    // after it.
    ImageList images;
    images.AddResource(ZQ_IDR_MENU_SHOW);
    images.AddResource(ZQ_IDR_MENU_BLANK);
    images.AddResource(ZQ_IDR_MENU_TOUR);
    images.AddResource(ZQ_IDR_MENU_HELP);
    PopupMenu menu;
    menu.SetImages(&images);
    menu.Add("Show Results").SetImageIndex(0);
    MenuItem& options = menu.Add("Options");
    // Add returns the new item, so the chain goes one level deeper, and the check mark lands on
    // the innermost entry and not on "Show...".
    options.Add("Show...").Add("...File Details in Pop Up Window").SetChecked(true);
    options.Add("Set Indexing Area...");
    menu.AddSeparator();
    menu.Add("Quick Start Tour...").SetImageIndex(2);
    menu.Add("Advanced Help...").SetImageIndex(3);
    menu.Add("Support");
    menu.Add("About...").SetChecked(true);
    menu.AddSeparator();
    menu.Add("Exit");

    std::string file = ScreenshotFolder() + "ui_menu.png";
    bool saved = false;
    Timer timer(150);
    timer.onTimer = [&] {
        // "#32768" is the window class Windows uses for menus. If none is visible yet, the handler
        // returns with the timer still running and tries again at the next tick.
        HWND m = FindWindowA("#32768", nullptr);
        if (!m || !IsWindowVisible(m)) return;
        timer.Stop();
        RECT r;
        GetWindowRect(m, &r);
        saved = SaveScreenImage(r, file);
        // Comes after the picture, since it closes the menu. It runs even if saving failed,
        // because Popup would otherwise keep waiting.
        EndMenu();
    };
    timer.Start();
    // Blocks while the menu is open, so the timer had to be started first; its ticks arrive
    // through the menu's own message loop.
    menu.Popup(owner.Handle(), {200, 200});
    EXPECT_TRUE(saved) << file;
}

}  // namespace
}  // namespace zq::ui
