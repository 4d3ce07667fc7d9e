// Controls: what they show, what the user's actions make them do, and the
// pictures they load.
#include "resources/resource_ids.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/handles.h"
#include "platform/win32/wide.h"
#include "ui_test_util.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

namespace zq::ui {
namespace {

using test::PressKey;

// The 400 by 300 parent for the controls under test. Tests declare it before its controls, so the
// controls are destroyed first.
class Sheet : public Form {
public:
    Sheet() : Form({.className = "ZqTestSheet", .caption = "Sheet", .clientWidth = 400, .clientHeight = 300}) {}
};

// Where a control's window lies in its form's client area.
Bounds WindowBounds(HWND wnd) {
    // GetWindowRect answers in screen coordinates. Only the corner has to be converted to the
    // parent's client area; width and height are the same in both systems.
    RECT r;
    GetWindowRect(wnd, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(wnd), &p);
    return {p.x, p.y, r.right - r.left, r.bottom - r.top};
}

// The colours a window paints, read back through WM_PRINTCLIENT.
class Rendering {
public:
    // Lets the window paint into a bitmap of its own client size and copies every pixel out, so
    // the form need not be on screen. The bitmap is made compatible with the screen DC, because
    // one made from a fresh memory DC would be monochrome.
    explicit Rendering(HWND wnd) {
        RECT r;
        GetClientRect(wnd, &r);
        w_ = r.right;
        h_ = r.bottom;
        WindowDc screen(nullptr);
        dc_.Reset(CreateCompatibleDC(screen.Get()));
        bmp_.Reset(CreateCompatibleBitmap(screen.Get(), w_, h_));
        // Has to stay in scope until the pixels are read: both the painting and GetPixel go
        // through the bitmap selected here.
        SelectScope sel(dc_.Get(), bmp_.Get());
        SendMessageA(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_.Get()), PRF_CLIENT);
        // Rows from top to bottom, each from left to right: the order At relies on.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) pixels_.push_back(GetPixel(dc_.Get(), x, y));
    }
    // Looks for the exact colour. Blended pixels at the edges of smoothed glyphs do not count, so
    // text needs strokes thick enough to reach its full colour.
    bool Has(COLORREF c) const { return std::find(pixels_.begin(), pixels_.end(), c) != pixels_.end(); }
    // There is no range check: x must be below the client width and y below its height. In a
    // client area 120 wide, (119, 19) is element 19 * 120 + 119 = 2399.
    COLORREF At(int x, int y) const { return pixels_[static_cast<size_t>(y * w_ + x)]; }

private:
    UniqueMemoryDc dc_;
    UniqueBitmap bmp_;
    int w_ = 0, h_ = 0;
    std::vector<COLORREF> pixels_;
};

TEST(Controls, ArePlacedAtTheirDesignedBoundsInsideTheirContainers) {
    Sheet form;
    Label label(form, {10, 12, 100, 14}, "Label");
    GroupBox group(form, {20, 40, 200, 120}, "Group");
    Button inGroup(group, {8, 20, 75, 23}, "In group");
    Page page(form, {230, 40, 160, 200});
    Button onPage(page, {5, 6, 75, 23}, "On page");
    ASSERT_TRUE(form.Create());
    EXPECT_EQ(WindowBounds(label.Handle()), (Bounds{10, 12, 100, 14}));
    // The group's corner plus the button's own offset: 20 + 8 and 40 + 20. The sum shows up
    // because the button's parent window is the form, not the group.
    EXPECT_EQ(WindowBounds(inGroup.Handle()), (Bounds{28, 60, 75, 23}));
    // A page adds its corner in the same way: 230 + 5 and 40 + 6.
    EXPECT_EQ(WindowBounds(onPage.Handle()), (Bounds{235, 46, 75, 23}));
    // Moving the group moves what it holds.
    group.SetBounds({30, 50, 200, 120});
    // The group went 10 right and 10 down, and so did the button; its size is untouched.
    EXPECT_EQ(WindowBounds(inGroup.Handle()), (Bounds{38, 70, 75, 23}));
}

TEST(Controls, MadeAfterTheFormExistGetTheirWindowAtOnce) {
    Sheet form;
    ASSERT_TRUE(form.Create());
    // No Create call follows, so each constructor has to make its window itself when the form
    // already has one.
    Button late(form, {5, 5, 60, 20}, "Late");
    LinkLabel link(form, {5, 30, 60, 14}, "Link");
    ImageButton picture(form, {5, 50, 16, 17});
    EXPECT_TRUE(IsWindow(late.Handle()));
    EXPECT_TRUE(IsWindow(link.Handle()));
    EXPECT_TRUE(IsWindow(picture.Handle()));
    EXPECT_EQ(GetParent(late.Handle()), form.Handle());
}

TEST(Controls, PropertiesSetBeforeCreationAreApplied) {
    Sheet form;
    Button button(form, {5, 5, 60, 20}, "Before");
    // No window exists yet, so these three settings must be remembered by the control and applied
    // when the form creates it.
    button.SetEnabled(false);
    button.SetVisible(false);
    button.SetText("&After");
    ASSERT_TRUE(form.Create());
    EXPECT_FALSE(IsWindowEnabled(button.Handle()));
    // The style bit is read instead of calling IsWindowVisible, which would also be false because
    // the form itself is never shown here.
    EXPECT_FALSE(GetWindowLongPtrA(button.Handle(), GWL_STYLE) & WS_VISIBLE);
    char text[32] = {};
    GetWindowTextA(button.Handle(), text, sizeof(text));
    // The ampersand stays in the window text; it marks the mnemonic and is dropped only when the
    // text is drawn.
    EXPECT_STREQ(text, "&After");
    // The button was given no font, so it takes the form's. Comparing handles works because
    // GetFont returns the same handle for an equal description.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(button.Handle(), WM_GETFONT, 0, 0)), GetFont(form.Options().font));
}

TEST(Controls, PagesShowOnlyTheChosenPagesControls) {
    Sheet form;
    // Both pages cover the same area, so showing one without hiding the other would leave their
    // controls on top of each other.
    Page intro(form, {0, 0, 400, 200}), final(form, {0, 0, 400, 200});
    Label introText(intro, {10, 10, 200, 14}, "Intro");
    Label finalText(final, {10, 10, 200, 14}, "Final");
    Label hiddenOnFinal(final, {10, 30, 200, 14}, "Hidden");
    // Hidden by itself before any page is chosen, to tell a control's own state from that of its
    // page.
    hiddenOnFinal.Hide();
    PageGroup pages;
    pages.Add(intro);
    pages.Add(final);
    ASSERT_TRUE(form.Create());
    // Looks at the control's own WS_VISIBLE bit, since the form stays hidden and IsWindowVisible
    // would be false for every control.
    auto shown = [](const Control& c) { return (GetWindowLongPtrA(c.Handle(), GWL_STYLE) & WS_VISIBLE) != 0; };

    pages.ShowPage(0);
    EXPECT_EQ(pages.PageIndex(), 0);
    EXPECT_TRUE(shown(introText));
    EXPECT_FALSE(shown(finalText));
    pages.ShowPage(1);
    EXPECT_FALSE(shown(introText));
    EXPECT_TRUE(shown(finalText));
    EXPECT_FALSE(shown(hiddenOnFinal));  // its own Hide still counts
    EXPECT_TRUE(finalText.IsShowing());
    EXPECT_FALSE(introText.IsShowing());
    // There are only pages 0 and 1. An index out of range selects none: the page shown before is
    // hidden and PageIndex reports -1.
    pages.ShowPage(7);
    EXPECT_EQ(pages.PageIndex(), -1);
    EXPECT_FALSE(shown(finalText));
}

TEST(Label, PaintsItsTextColourOnTheFormColour) {
    Sheet form;
    form.SetColor(RGB(255, 255, 255));
    Label label(form, {10, 10, 120, 20}, "Wide bold text");
    // Large bold strokes have pixels in the pure text colour, which the exact match below needs.
    label.SetFont(DefaultFont().Size(12).Bold());
    label.SetTextColor(RGB(200, 0, 0));
    ASSERT_TRUE(form.Create());
    Rendering r(label.Handle());
    // (119, 19) is the last pixel of the 120 by 20 label, clear of the text, so it shows what the
    // label paints as its background.
    EXPECT_EQ(r.At(119, 19), RGB(255, 255, 255));  // transparent on the form
    EXPECT_TRUE(r.Has(RGB(200, 0, 0)));
}

TEST(Label, PathEllipsisDrawsAShortenedPathThatFits) {
    Sheet form;
    const std::string path = "C:\\Documents and Settings\\Administrator\\Local Settings\\Application Data\\report.doc";
    Label label(form, {10, 10, 200, 14}, path);
    label.SetPathEllipsis(true);
    ASSERT_TRUE(form.Create());
    std::string drawn = label.DrawnText();
    EXPECT_NE(drawn, path);
    EXPECT_NE(drawn.find("..."), std::string::npos);
    // The shortened text is measured in the label's own font against its designed width of 200.
    EXPECT_LE(TextWidth(drawn, label.Font()), 200);
    // "report.doc" has ten characters: the file name survives whole while folders before it give
    // way.
    EXPECT_EQ(drawn.substr(drawn.size() - 10), "report.doc");
    label.SetPathEllipsis(false);
    // The label keeps the full path; shortening affects only what is drawn, so switching it off
    // brings everything back.
    EXPECT_EQ(label.DrawnText(), path);
}

TEST(LinkLabel, TakesTheHoverColourWhileThePointerIsOverIt) {
    Sheet form;
    LinkLabel link(form, {10, 10, 150, 20}, "Set indexing area...");
    link.SetFont(DefaultFont().Size(12).Bold());
    int clicks = 0;
    link.onClick = [&] { ++clicks; };
    ASSERT_TRUE(form.Create());
    EXPECT_EQ(link.CurrentColor(), RGB(0, 78, 152));
    // Each state is checked twice, by the colour the link reports and by the pixels it paints, so
    // a link that changes state without painting accordingly is caught.
    EXPECT_TRUE(Rendering(link.Handle()).Has(RGB(0, 78, 152)));
    EXPECT_FALSE(Rendering(link.Handle()).Has(RGB(0, 84, 227)));

    // Pointer messages are sent straight to the window, so the test need not move the real
    // pointer.
    SendMessageA(link.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(link.Hovered());
    EXPECT_EQ(link.CurrentColor(), RGB(0, 84, 227));
    EXPECT_TRUE(Rendering(link.Handle()).Has(RGB(0, 84, 227)));

    SendMessageA(link.Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(link.Hovered());
    EXPECT_TRUE(Rendering(link.Handle()).Has(RGB(0, 78, 152)));

    SendMessageA(link.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(link.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
    // x = 500 lies outside the link, which is 150 wide, so this release must not count as a click.
    SendMessageA(link.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(500, 5));  // released elsewhere
    EXPECT_EQ(clicks, 1);
}

TEST(LinkLabel, ShowsTheHandPointerAndTakesThePointerWhilePlainLabelsLetItThrough) {
    Sheet form;
    LinkLabel link(form, {10, 10, 100, 14}, "link");
    Label plain(form, {10, 30, 100, 14}, "plain");
    ASSERT_TRUE(form.Create());
    // WM_NCHITTEST takes screen coordinates, which is what GetWindowRect gives, so nothing is
    // converted.
    auto centre = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(SendMessageA(link.Handle(), WM_NCHITTEST, 0, centre(link.Handle())), HTCLIENT);
    // HTTRANSPARENT makes Windows offer the pointer to the window beneath, so clicks on a plain
    // label reach whatever lies behind it.
    EXPECT_EQ(SendMessageA(plain.Handle(), WM_NCHITTEST, 0, centre(plain.Handle())), HTTRANSPARENT);
    // A nonzero answer ends the handling of WM_SETCURSOR; otherwise default processing could
    // replace the hand.
    EXPECT_TRUE(SendMessageA(link.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.Handle()), HTCLIENT));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
}

TEST(Button, ClickRunsTheHandlerOnlyWhenEnabled) {
    Sheet form;
    Button button(form, {10, 10, 75, 23}, "&OK");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    ASSERT_TRUE(form.Create());
    // BM_CLICK makes the button notify its parent as a user's click would, so this also covers the
    // form passing the click on to the control.
    SendMessageA(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    button.SetEnabled(false);
    // Click called from code must respect the disabled state as well: the count stays at 1.
    button.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(Button, DefaultStyleFollowsTheDefaultButton) {
    Sheet form;
    Button a(form, {10, 10, 75, 23}, "A"), b(form, {90, 10, 75, 23}, "B");
    a.SetDefault(true);
    ASSERT_TRUE(form.Create());
    // The low four bits of a button's style hold its type as a number, not as separate flags, so
    // they are masked out and compared as a whole.
    auto isDef = [](const Button& x) { return (GetWindowLongPtrA(x.Handle(), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON; };
    EXPECT_TRUE(isDef(a));
    EXPECT_FALSE(isDef(b));
    // A form has one default button. Giving the role to b must take it from a, in the stored state
    // and in the style of both windows.
    b.SetDefault(true);
    EXPECT_FALSE(a.IsDefault());
    EXPECT_FALSE(isDef(a));
    EXPECT_TRUE(isDef(b));
    EXPECT_EQ(form.DefaultButton(), &b);
}

TEST(RadioGroup, UserChoicesChangeTheIndexAndCodeChoicesDoNotNotify) {
    Sheet form;
    RadioGroup group(form, {10, 10, 250, 70}, "Indexing area",
                     {"Index a&ll available drives", "Index &selected drives and folders only"});
    int changes = 0;
    group.onChange = [&] { ++changes; };
    // The handler is already attached here. The count of exactly 1 after the first click below
    // shows that neither this call nor Create ran it.
    group.SetItemIndex(0);
    ASSERT_TRUE(form.Create());
    ASSERT_EQ(group.Count(), 2);
    EXPECT_EQ(SendMessageA(group.ItemHandle(0), BM_GETCHECK, 0, 0), BST_CHECKED);

    // A click on the item's own window, as a user would make it: the index moves, the handler runs
    // once and the check mark leaves the other item.
    SendMessageA(group.ItemHandle(1), BM_CLICK, 0, 0);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SendMessageA(group.ItemHandle(0), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(group.ItemHandle(1), BM_GETCHECK, 0, 0), BST_CHECKED);

    SendMessageA(group.ItemHandle(1), BM_CLICK, 0, 0);  // the same item again
    EXPECT_EQ(changes, 1);

    // A choice made from code moves the index and the check mark but leaves the count at 1, so a
    // handler may call SetItemIndex without calling itself.
    group.SetItemIndex(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SendMessageA(group.ItemHandle(0), BM_GETCHECK, 0, 0), BST_CHECKED);

    // Items lie inside the frame, one below the other.
    Bounds frame = WindowBounds(group.Handle());
    Bounds first = WindowBounds(group.ItemHandle(0)), second = WindowBounds(group.ItemHandle(1));
    // Strictly below the frame's top, which leaves room for the caption.
    EXPECT_GT(first.top, frame.top);
    // Items may touch, the second starting where the first ends, but they may not overlap.
    EXPECT_GE(second.top, first.Bottom());
    EXPECT_LE(second.Bottom(), frame.Bottom());
}

TEST(RadioGroup, MnemonicPicksTheItem) {
    Sheet form;
    RadioGroup group(form, {10, 10, 250, 70}, "Area", {"Index a&ll drives", "Index &selected only"});
    Button other(form, {10, 100, 75, 23}, "Other");
    group.SetItemIndex(0);
    ASSERT_TRUE(form.Create());
    form.Show();
    // The focus starts outside the group, so the key can reach the item only through the form's
    // handling of the mnemonic in "&selected".
    other.SetFocus();
    PressKey('S', true);
    EXPECT_EQ(group.ItemIndex(), 1);
    form.Hide();
}

TEST(ListBox, KeepsItemsAndAMultipleSelection) {
    Sheet form;
    ListBox list(form, {10, 10, 200, 100});
    // Added before the window exists. The count of 4 below shows that it was carried over into the
    // window, ahead of the three added later.
    list.Add("C:\\");
    ASSERT_TRUE(form.Create());
    list.Add("D:\\Music\\");
    list.Add("E:\\Photos\\");
    list.Add("F:\\");
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETCOUNT, 0, 0), 4);
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    EXPECT_EQ(list.SelectedIndices(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.SelectedCount(), 2);
    // Removing item 1 moves old item 3 to index 2, so the deletion has to allow for shifting
    // indices. Old items 0 and 2 remain, and nothing stays selected.
    list.DeleteSelected();
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"C:\\", "E:\\Photos\\"}));
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETCOUNT, 0, 0), 2);
    char text[64] = {};
    // LB_GETTEXT is told no buffer size, so the buffer must be large enough for the item and its
    // terminator.
    SendMessageA(list.Handle(), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "E:\\Photos\\");
    EXPECT_EQ(list.SelectedCount(), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(SendMessageA(list.Handle(), LB_GETCOUNT, 0, 0), 0);
}

TEST(ProgressBar, ClampsItsPositionToTheRange) {
    Sheet form;
    ProgressBar bar(form, {10, 10, 200, 16});
    ASSERT_TRUE(form.Create());
    EXPECT_TRUE(GetWindowLongPtrA(bar.Handle(), GWL_STYLE) & PBS_SMOOTH);
    bar.SetPosition(42);
    EXPECT_EQ(SendMessageA(bar.Handle(), PBM_GETPOS, 0, 0), 42);
    // Positions beyond the range are clamped, not refused: 130 becomes 100 and -5 becomes 0, and
    // the control itself holds the clamped value.
    bar.SetPosition(130);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(SendMessageA(bar.Handle(), PBM_GETPOS, 0, 0), 100);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(Image, LoadsTheEmbeddedJpegsAndPngs) {
    struct Case {
        int id;
        int width, height;
    };
    const Case cases[] = {
        {ZQ_IDR_WIZARD, 164, 314},       {ZQ_IDR_DESKBAR_HOWTO, 420, 90}, {ZQ_IDR_TOOLBAR_HOWTO, 420, 90},
        {ZQ_IDR_TOUR_BANNER, 500, 60},   {ZQ_IDR_ABOUT, 96, 96},          {ZQ_IDR_TOUR_PAGE_FIRST, 200, 150},
        {ZQ_IDR_TOUR_PAGE_FIRST + 6, 200, 150}, {ZQ_IDR_MENU_SHOW, 16, 16},    {ZQ_IDR_BUTTON_CLOSE, 16, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto image = Image::FromResource(c.id);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
    }
    // An unknown id yields an empty result that callers can test, not an exception.
    EXPECT_FALSE(Image::FromResource(9999));
}

// Pictures drawn at a fixed size come at 150 and 200 % as well; a loader
// takes the one nearest to the window's dpi, the larger when halfway, and
// whatever there is nearest when that one is missing.
TEST(Image, TheVariantNearestToTheDpiIsLoaded) {
    struct Scale {
        int dpi;
        int scale;
    } const scales[] = {{72, 100}, {96, 100}, {119, 100}, {120, 150}, {144, 150}, {167, 150},
                        {168, 200}, {192, 200}, {288, 200}};
    // 120 dpi is 125 %, halfway between 100 and 150, and goes up to 150; 119 stays at 100.
    // Likewise 168 dpi is 175 % and goes up to 200. Below 96 and above 192 the nearest end of the
    // range is used.
    for (const Scale& c : scales) EXPECT_EQ(PictureScaleFor(Dpi(c.dpi)), c.scale) << c.dpi;
    EXPECT_EQ(PictureFileName("C:\\b\\pin_in.jpg", 150), "C:\\b\\pin_in_150.jpg");
    // The dot belongs to the folder, not to an extension, so the suffix goes at the very end.
    EXPECT_EQ(PictureFileName("C:\\b.x\\pin", 200), "C:\\b.x\\pin_200");
    EXPECT_EQ(PictureFileName("C:\\b\\pin_in.jpg", 100), "C:\\b\\pin_in.jpg");

    struct Embedded {
        int id;
        int dpi;
        int scale;         // of the picture loaded
        int pixelWidth, pixelHeight;
        int width, height;  // as designed
    } const embedded[] = {
        {ZQ_IDR_BUTTON_CLOSE, 96, 100, 16, 17, 16, 17},     {ZQ_IDR_BUTTON_CLOSE, 144, 150, 24, 26, 16, 17},
        {ZQ_IDR_BUTTON_CLOSE, 192, 200, 32, 34, 16, 17},    {ZQ_IDR_MENU_SHOW, 144, 150, 24, 24, 16, 16},
        {ZQ_IDR_TOOL_VIEW1, 192, 200, 48, 48, 24, 24},      {ZQ_IDR_VIEWER_CUT, 192, 200, 32, 32, 16, 16},
        {ZQ_IDR_FRAME_FIRST, 144, 150, 251, 32, 167, 21},   {ZQ_IDR_FRAME_FIRST + 11, 192, 200, 52, 12, 26, 6},
        {ZQ_IDR_WIZARD, 192, 100, 164, 314, 164, 314},  // drawn once only
    };
    for (const Embedded& c : embedded) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.dpi);
        auto image = Image::FromResource(c.id, Dpi(c.dpi));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Scale(), c.scale);
        // The pixel size grows with the variant, with halves rounded up: a 17 high button has
        // 25.5, so 26 rows at 150 %, and a 167 wide frame part has 251 columns.
        EXPECT_EQ(image->PixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->PixelHeight(), c.pixelHeight);
        // Width and Height remain the designed size whichever variant was loaded, so layout code
        // need not know about variants.
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
    }

    // Files: the designed one and, here, only the 200 % one beside it.
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(ZQ_IDR_BUTTON_CLOSE), RT_RCDATA);
    HRSRC big = FindResourceA(nullptr, MAKEINTRESOURCEA(PictureResourceId(ZQ_IDR_BUTTON_CLOSE, 200)), RT_RCDATA);
    ASSERT_TRUE(res && big);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string file = std::string(tmp) + "zq_scaled_picture.jpg";
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the first load.
    for (const auto& [path, from] : {std::pair{file, res}, std::pair{PictureFileName(file, 200), big}}) {
        std::ofstream(path, std::ios::binary)
            .write(static_cast<const char*>(LockResource(LoadResource(nullptr, from))), SizeofResource(nullptr, from));
    }
    struct FromFile {
        int dpi;
        int scale;
    } const files[] = {{96, 100}, {144, 200}, {192, 200}};
    for (const FromFile& c : files) {
        SCOPED_TRACE(c.dpi);
        auto image = Image::FromFile(file, Dpi(c.dpi));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Scale(), c.scale);
        // The 200 % file is 32 pixels wide but still reports its designed 16.
        EXPECT_EQ(image->Width(), 16);
    }
    DeleteFileW(platform::Widen(file).c_str());
    DeleteFileW(platform::Widen(PictureFileName(file, 200)).c_str());
    // Both files are gone by now, so the load has to fail instead of returning a picture.
    EXPECT_FALSE(Image::FromFile(file, Dpi(192)));
}

TEST(Image, DecodesPixelsWithPremultipliedAlpha) {
    // The menu picture is transparent in its corner, and the about picture
    // (a JPEG, so opaque) is white there.
    auto menu = Image::FromResource(ZQ_IDR_MENU_TOUR);
    ASSERT_TRUE(menu);
    // With premultiplied alpha a fully transparent pixel has colour 0, whatever colour the file
    // stores there.
    EXPECT_EQ(menu->PixelAt(15, 0), RGB(0, 0, 0));
    auto about = Image::FromResource(ZQ_IDR_ABOUT);
    ASSERT_TRUE(about);
    COLORREF corner = about->PixelAt(0, 0);
    // JPEG is lossy, so white may come back slightly off; 250 leaves a little room.
    EXPECT_GE(GetRValue(corner), 250);
    EXPECT_GE(GetGValue(corner), 250);
    EXPECT_GE(GetBValue(corner), 250);
    // Columns run from 0 to 95, so x = 96 is the first one outside.
    EXPECT_EQ(about->PixelAt(96, 0), CLR_INVALID);
}

TEST(Picture, LoadsFromAFileAndKeepsTheOldPictureWhenALoadFails) {
    // Write an embedded JPEG out to a file and load it back.
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(ZQ_IDR_ABOUT), RT_RCDATA);
    ASSERT_TRUE(res);
    // The pointer leads straight into the loaded module, so there is nothing to free. The data has
    // no terminator: its length comes from SizeofResource.
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string file = std::string(tmp) + "zq_picture_test.jpg";
    std::ofstream(file, std::ios::binary).write(bytes, SizeofResource(nullptr, res));

    Sheet form;
    Picture picture(form, {10, 10, 96, 96});
    ASSERT_TRUE(form.Create());
    EXPECT_TRUE(picture.LoadFile(file));
    ASSERT_TRUE(picture.GetImage());
    EXPECT_EQ(picture.GetImage()->Width(), 96);
    auto before = picture.GetImage();
    EXPECT_FALSE(picture.LoadFile(std::string(tmp) + "no_such_picture.jpg"));
    // After a failed load the picture must hand out the very image it had before, not an empty
    // one.
    EXPECT_EQ(picture.GetImage(), before);
    EXPECT_TRUE(picture.LoadResource(ZQ_IDR_WIZARD));
    // The image's own width, although the control is only 96 wide.
    EXPECT_EQ(picture.GetImage()->Width(), 164);
    DeleteFileA(file.c_str());
}

TEST(Picture, StretchesOrCentresTheImage) {
    Sheet form;
    form.SetColor(RGB(255, 0, 255));  // magenta: the picture's JPEG has none
    Picture stretched(form, {0, 0, 40, 40}, PictureMode::Stretch);
    Picture centred(form, {50, 0, 40, 40}, PictureMode::Center);
    auto glyph = Image::FromResource(ZQ_IDR_BUTTON_CLOSE);  // 16x17
    stretched.SetImage(glyph);
    centred.SetImage(glyph);
    ASSERT_TRUE(form.Create());
    // Stretched over the whole 40 by 40 area, the picture reaches the corner.
    EXPECT_NE(Rendering(stretched.Handle()).At(1, 1), RGB(255, 0, 255));
    // A 16 by 17 picture centred in 40 by 40 leaves margins of about 12 and 11 pixels, so (1, 1)
    // still shows the form and (20, 20) falls on the picture.
    EXPECT_EQ(Rendering(centred.Handle()).At(1, 1), RGB(255, 0, 255));
    EXPECT_NE(Rendering(centred.Handle()).At(20, 20), RGB(255, 0, 255));
}

TEST(ImageButton, ShowsTheOverPictureWhileThePointerIsOverIt) {
    Sheet form;
    ImageButton pin(form, {10, 10, 16, 17});
    ASSERT_TRUE(pin.LoadResources(ZQ_IDR_BUTTON_CLOSE, ZQ_IDR_BUTTON_CLOSE_OVER));
    pin.SetHint("Minimize");
    int clicks = 0;
    pin.onClick = [&] { ++clicks; };
    ASSERT_TRUE(form.Create());
    // The two pictures differ at (1, 1), so this one pixel tells which of them is drawn.
    COLORREF normal = Rendering(pin.Handle()).At(1, 1);
    SendMessageA(pin.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(pin.Hovered());
    COLORREF over = Rendering(pin.Handle()).At(1, 1);
    EXPECT_NE(normal, over);
    SendMessageA(pin.Handle(), WM_MOUSELEAVE, 0, 0);
    // Leaving must bring back exactly the normal picture.
    EXPECT_EQ(Rendering(pin.Handle()).At(1, 1), normal);
    SendMessageA(pin.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(pin.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pin.Hint(), "Minimize");
}

// One path, the room it gets and the result. Exact text is given only where it does not depend on
// the font's measurements.
struct ShortenCase {
    const char* path;
    int width;  // in "M" widths of the default font
    const char* expected;  // nullptr: only check that it fits and keeps the name
};

TEST(ShortenPath, KeepsTheRootAndAsMuchOfTheEndAsFits) {
    const FontSpec& font = DefaultFont();
    // Room is counted in widths of "M" as measured, so the cases keep their proportions if the
    // default font changes.
    const int m = TextWidth("M", font);
    const ShortenCase cases[] = {
        {"C:\\Short\\a.txt", 40, "C:\\Short\\a.txt"},  // fits: unchanged
        {"C:\\Documents and Settings\\Ann\\My Music\\Old\\song.mp3", 18, nullptr},
        {"C:\\Windows\\System32\\drivers\\etc\\", 12, nullptr},
        {"\\\\server\\share\\deep\\deeper\\deepest\\file.txt", 16, nullptr},
    };
    for (const ShortenCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        std::string s = ShortenPath(path, c.width * m, font);
        EXPECT_LE(TextWidth(s, font), c.width * m);
        if (c.expected) {
            EXPECT_EQ(s, c.expected);
            continue;
        }
        EXPECT_NE(s.find("\\...\\"), std::string::npos) << s;
        // The root stays in front, the last part at the end.
        std::string root = path.rfind("\\\\", 0) == 0 ? "\\\\server\\share\\" : path.substr(0, 3);
        // rfind with position 0 can match only at the start, so this says that the result begins
        // with the root.
        EXPECT_EQ(s.rfind(root, 0), 0u) << s;
        // The search starts one character before the end, so that a closing backslash is not taken
        // for the separator: "C:\Windows\System32\drivers\etc\" gives "etc\", a file path gives
        // its file name.
        std::string last = path.substr(path.find_last_of('\\', path.size() - 2) + 1);
        EXPECT_EQ(s.substr(s.size() - last.size()), last) << s;
    }
}

TEST(ShortenPath, PrefersMoreTrailingFoldersToTheFirstFolder) {
    const FontSpec& font = DefaultFont();
    std::string path = "C:\\Alpha\\Bravo\\Charlie\\Delta\\file.txt";
    // The room is exactly the width of the expected text, so a text that just fits must be
    // accepted. "Alpha" is not kept here, although dropping "Delta" would make space for it.
    int withTwo = TextWidth("C:\\...\\Delta\\file.txt", font);
    EXPECT_EQ(ShortenPath(path, withTwo, font), "C:\\...\\Delta\\file.txt");
    // Wider by just "Alpha\". That is too little for "Charlie\" at the end, so the first folder
    // gets the space.
    int withFirst = TextWidth("C:\\Alpha\\...\\Delta\\file.txt", font);
    EXPECT_EQ(ShortenPath(path, withFirst, font), "C:\\Alpha\\...\\Delta\\file.txt");
}

// What a control is given is what its window holds (UTF-16) and what it
// gives back (UTF-8), in every script and outside the basic plane.
std::wstring WideWindowText(HWND wnd) {
    // One unit more than the text, for the terminator that GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
    // Cut to the count actually copied, which leaves the terminator out; a spare L'\0' would make
    // every comparison fail.
    text.resize(static_cast<size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

TEST(UnicodeText, ControlsAndCaptionsKeepNamesInAnyScriptExactly) {
    Sheet form;
    Edit edit(form, {10, 10, 200, 20});
    Label label(form, {10, 40, 200, 20});
    Button button(form, {10, 70, 200, 20}, "");
    ListBox list(form, {10, 100, 200, 100});
    ASSERT_TRUE(form.Create());
    // Cyrillic, Chinese, Greek and an emoji, which takes two UTF-16 units. No single ANSI code
    // page holds them all, so one conversion through a code page on the way would damage some of
    // them.
    const char* const names[] = {"Отчёт за год.txt", "报告.txt", "emoji 🎉 party.txt", "Ελληνικά"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::wstring wide = platform::Widen(name);
        edit.SetText(name);
        EXPECT_EQ(WideWindowText(edit.Handle()), wide);
        EXPECT_EQ(edit.Value(), name);
        label.SetText(name);
        EXPECT_EQ(WideWindowText(label.Handle()), wide);
        button.SetText(name);
        EXPECT_EQ(WideWindowText(button.Handle()), wide);
        form.SetCaption(name);
        EXPECT_EQ(WideWindowText(form.Handle()), wide);
        const int index = list.Add(name);
        // The wide message gives the length without the terminator, while LB_GETTEXT writes one,
        // hence the extra unit. The resize afterwards drops it again.
        std::wstring item(static_cast<size_t>(SendMessageW(list.Handle(), LB_GETTEXTLEN, index, 0)) + 1, L'\0');
        item.resize(static_cast<size_t>(
            SendMessageW(list.Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(item.data()))));
        EXPECT_EQ(item, wide);
    }
}

TEST(UnicodeText, CharactersTypedIntoAnEditArriveAsUtf8) {
    Sheet form;
    Edit edit(form, {10, 10, 200, 20});
    ASSERT_TRUE(form.Create());
    std::vector<std::string> changes;
    // Records the value at every change. Between the two halves of the emoji the edit may hold an
    // incomplete character, so only the last entry is compared.
    edit.onChange = [&] { changes.push_back(edit.Value()); };
    form.Show();
    edit.SetFocus();
    // As the keyboard sends them: one WM_CHAR per UTF-16 unit, the emoji as
    // its two surrogates. Sent to the window procedure rather than posted
    // through the loop: Wine passes a posted character through the ANSI
    // code page ("?????"), which Windows does not.
    const std::string typed = "Отчёт 报告 🎉";
    for (wchar_t unit : platform::Widen(typed)) SendMessageW(edit.Handle(), WM_CHAR, unit, 1);
    // Runs messages until the text is complete, so the check does not depend on the edit having
    // handled everything by the time the sends return.
    EXPECT_TRUE(test::PumpUntil([&] { return edit.Value() == typed; })) << edit.Value();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), typed);
}

TEST(ShortenPath, CutsANameInAnyScriptAtAWholeCharacter) {
    const FontSpec& font = DefaultFont();
    for (const std::string name : {"Отчёт о проделанной работе за весь прошедший год.txt",
                                   "年度报告年度报告年度报告年度报告年度报告年度报告.txt",
                                   "🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = "C:\\Folder\\" + name;
        // Several widths in pixels make the cut fall at different places in the name, so that some
        // would land inside a character if the code cut by bytes or by UTF-16 units.
        for (int width : {40, 70, 100, 130}) {
            const std::string s = ShortenPath(path, width, font);
            // Valid UTF-8 survives the round trip through UTF-16 unchanged.
            EXPECT_EQ(platform::Narrow(platform::Widen(s)), s) << width;
            // Even the extension is given up: the cut name ends in dots.
            EXPECT_EQ(s.substr(s.size() - 3), "...");
        }
    }
}

TEST(ShortenPath, CutsANameThatAloneIsTooWide) {
    const FontSpec& font = DefaultFont();
    std::string path = "C:\\Folder\\an extremely long file name that goes on and on.txt";
    // Room for the root, the dots and the start of the name. The closing dots need space as well,
    // so "extremely" cannot survive whole and only "an " is expected below.
    int width = TextWidth("C:\\...\\an extremely", font);
    std::string s = ShortenPath(path, width, font);
    EXPECT_LE(TextWidth(s, font), width);
    EXPECT_EQ(s.rfind("C:\\...\\an ", 0), 0u) << s;
    EXPECT_EQ(s.substr(s.size() - 3), "...");
}

}  // namespace
}  // namespace zq::ui

namespace zq::ui {
namespace {

TEST(Font, DescriptionsGiveDistinctRealFonts) {
    const std::string text = "Welcome to Indexing Wizard!";
    FontSpec regular = FontSpec::Pixels(16), bold = FontSpec::Pixels(16, true);
    // Equal descriptions share one handle, which lets other tests compare fonts by handle.
    EXPECT_EQ(GetFont(bold), GetFont(FontSpec::Pixels(16, true)));  // cached
    EXPECT_NE(GetFont(bold), GetFont(regular));
    EXPECT_GT(TextWidth(text, bold), TextWidth(text, regular));
    EXPECT_EQ(LineHeight(FontSpec::Pixels(16)), 16 + 3);  // Tahoma: 16 px characters, 19 px lines
    LOGFONTA lf{};
    GetObjectA(GetFont(DefaultFont().Italic().Underline()), sizeof(lf), &lf);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    // A negative height asks for the character height without the line's internal leading: 8 * 96
    // / 72 is 10.67, rounded to 11.
    EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
}

}  // namespace
}  // namespace zq::ui
