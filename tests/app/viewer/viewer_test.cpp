// The file details popup over real files of a test drive, driven with real
// mouse messages: what it shows, where it goes, the fade, the pins, "Don't
// show this window", its buttons, the shell's deletes, copies and moves, and
// the results window's files menu. Screenshots go to screenshots/viewer-*.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/results/results_view.h"
#include "app/transfer/clipboard_files.h"
#include "app/viewer/viewer.h"
#include "platform/platform.h"
#include "tests/app/accessible_reader.h"
#include "tests/app/results/results_fixture.h"
#include "tests/app/transfer/clipboard_reader.h"
#include "tests/support/test_util.h"
#include "ui/application.h"
#include "ui/handles.h"
#include "ui/screenshot.h"

namespace zq::test {
namespace {

using namespace std::string_literals;


// Answers the shell's own windows (confirmations, error reports) the way a
// user who says yes would, from a thread of its own while the shell's modal
// loop runs, and keeps their texts.
class ShellDialogAnswerer {
public:
    ShellDialogAnswerer() : thread_([this] { Run(); }) {}
    ~ShellDialogAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    void Run() {
        while (!stop_) {
            EnumWindows(
                [](HWND wnd, LPARAM self) {
                    reinterpret_cast<ShellDialogAnswerer*>(self)->Answer(wnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }
    void Answer(HWND wnd) {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        char cls[32] = {};
        GetClassNameA(wnd, cls, sizeof cls);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(wnd) || std::string(cls) != "#32770") return;
        // Answered already: a busy machine may not have closed it by the
        // next look, and one question must count once.
        if (!answered_.insert(wnd).second) return;
        char caption[256] = {};
        GetWindowTextA(wnd, caption, sizeof caption);
        std::string text = std::string(caption) + ": ";
        EnumChildWindows(
            wnd,
            [](HWND child, LPARAM out) {
                char buf[512] = {};
                GetWindowTextA(child, buf, sizeof buf);
                if (*buf) *reinterpret_cast<std::string*>(out) += std::string(buf) + "|";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(text);
        }
        const int id = GetDlgItem(wnd, IDYES) && IsWindowVisible(GetDlgItem(wnd, IDYES)) ? IDYES : IDOK;
        PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(wnd, id)));
        test::WaitUntil([wnd] { return !IsWindow(wnd) || !IsWindowVisible(wnd); }, std::chrono::seconds(10));
    }

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::set<HWND> answered_;  // only the answering thread touches it
    std::thread thread_;
};

// A left click in the middle of a control's window, as the mouse gives it.
void ClickOn(HWND wnd) {
    RECT r{};
    GetClientRect(wnd, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    SendMessageA(wnd, WM_MOUSEMOVE, 0, at);
    SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(wnd, WM_LBUTTONUP, 0, at);
}

std::string ShotPath(const std::string& name) { return ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, name); }

// A local date-time at the given day and time, as the file system keeps it.
FILETIME LocalFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
    FILETIME lft{}, ft{};
    SystemTimeToFileTime(&local, &lft);
    LocalFileTimeToFileTime(&lft, &ft);
    return ft;
}

std::string ShortDate(WORD year, WORD month, WORD day) {
    SYSTEMTIME st{year, month, 0, day, 0, 0, 0, 0};
    char text[128] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text);
    return text;
}

class ViewerTest : public ResultsTest {
protected:
    app::TViewer& Viewer() { return program->Viewer; }
    // The listed result of that name.
    int IndexOf(const std::string& name) {
        const std::vector<std::string> names = ListedNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<int>(i);
        }
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    const TResult& Result(const std::string& name) { return *program->Kelm.Results.ResultList.ResultAt(IndexOf(name)); }
    // Selects exactly these list items.
    void Select(std::initializer_list<int> items) {
        HWND list = program->Kelm.Results.ResultList.Handle();
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        for (int i : items) SendMessageA(list, LB_SETSEL, TRUE, i);
    }
    // Opens the popup on `name` beside the window, as resting the pointer on
    // it would.
    void Open(const std::string& name, bool fade = true) {
        RECT r = program->Kelm.WindowRect();
        ASSERT_TRUE(program->Kelm.Details.OpenViewer(Result(name), POINT{r.left + 100, r.top + 150}, fade)) << name;
    }
    bool Exists(const std::string& relative) { return platform::ItemExists(drive.Root() + relative); }
};

// ---------------------------------------------------------------------------
// What the popup shows

TEST_F(ViewerTest, ShowsTypeSizeAttributesAndTimesOfFilesAndFolders) {
    drive.MakeSparseFile("Documents\\huge report.iso", 3ull << 30);
    const std::string readOnly = drive.Root() + "Documents\\report small.txt";
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    {
        HANDLE f = CreateFileA((drive.Root() + "Documents\\report large.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        // Wine keeps no creation time of its own on Linux: the write and
        // access times carry the two forms.
        const FILETIME midnight = LocalFileTime(2006, 5, 4, 0, 0, 0);
        const FILETIME afternoon = LocalFileTime(2006, 5, 4, 13, 14, 15);
        SetFileTime(f, nullptr, &afternoon, &midnight);
        CloseHandle(f);
    }
    app::Program& p = StartWithDrive();
    p.Kelm.Core->AddNode(drive.Root() + "Documents\\huge report.iso");
    p.Kelm.Show();
    const std::string date = ShortDate(2006, 5, 4);
    struct Case {
        const char* query;
        const char* name;
        bool sizeShown;
        const char* size;
        const char* attributesStart;
    } const cases[] = {
        {"documents", "Documents", false, "", "Directory"},
        {"report small", "report small.txt", true, "10 B", "ReadOnly, Archive"},
        {"report large", "report large.txt", true, "49 KB", "Archive"},
        {"huge report", "huge report.iso", true, "3072.0 MB", "Archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.Kelm.Go(c.query, {}, "");
        Open(c.name);
        app::TViewer& v = Viewer();
        EXPECT_TRUE(v.IsVisible());
        EXPECT_EQ(v.NameMemo.Text(), c.name);
        EXPECT_EQ(v.PathMemo.Text(), Result(c.name).Path);
        EXPECT_FALSE(v.TypeLabel.Text().empty());
        EXPECT_EQ(v.SizeCaption.Visible(), c.sizeShown);
        EXPECT_EQ(v.SizeValue.Visible(), c.sizeShown);
        if (c.sizeShown) {
            EXPECT_EQ(v.SizeValue.Text(), c.size);
        }
        EXPECT_EQ(v.AttributesValue.Text().rfind(c.attributesStart, 0), 0u) << v.AttributesValue.Text();
        EXPECT_NE(v.Image1.Icon(), nullptr);
        EXPECT_FALSE(v.ModifiedValue.Text().empty());
    }
    // The times in the short date and long time, midnight without its time.
    p.Kelm.Go("report large", {}, "");
    Open("report large.txt");
    EXPECT_EQ(Viewer().ModifiedValue.Text(), date);
    EXPECT_EQ(Viewer().AccessValue.Text().rfind(date + " ", 0), 0u) << Viewer().AccessValue.Text();
    EXPECT_FALSE(Viewer().CreatedValue.Text().empty());
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Sizes past what 32 bits hold, from the disk to the list's size line, the
// popup and the order by size: 3 GB turns negative in a signed 32-bit size,
// 4 GB and 5 bytes wraps to 5 in an unsigned one.
TEST_F(ViewerTest, FilesOfSeveralGigabytesShowTheirSizesAndSortAsTheLargest) {
    struct Case {
        const char* name;
        uint64_t bytes;
        const char* shown;
    } const cases[] = {{"report huge.iso", 3ull << 30, "3072.0 MB"},
                       {"report huger.iso", (4ull << 30) + 5, "4096.0 MB"}};
    for (const Case& c : cases) drive.MakeSparseFile(std::string("Documents\\") + c.name, c.bytes);
    app::Program& p = StartWithDrive();
    for (const Case& c : cases) p.Kelm.Core->AddNode(drive.Root() + "Documents\\" + c.name);
    p.Kelm.Show();
    // Custom order by size, both ways (the order the window calls
    // descending lists the smallest first).
    const std::vector<std::string> largestLast{"report small.txt", "report medium.txt", "report large.txt",
                                               "report for the northern region.doc", "report huge.iso",
                                               "report huger.iso"};
    for (int order : {1, 0}) {
        SCOPED_TRACE(order);
        p.Kelm.Results.ApplyOrder({1, 1, order, 0});
        p.Kelm.Go("report", {}, "");
        std::vector<std::string> names = ListedNames();
        if (order == 0) std::reverse(names.begin(), names.end());
        EXPECT_EQ(names, largestLast);
    }
    AccessibleRef list = ClientObject(p.Kelm.Results.ResultList.Handle());
    ASSERT_TRUE(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the three-line layout draws below the path.
        const std::string value = ReadChild(list, IndexOf(c.name) + 1).value;
        const std::string size = std::string("Size: ") + c.shown;
        EXPECT_TRUE(value == size || value.rfind(size + ",", 0) == 0) << value;
        Open(c.name);
        EXPECT_EQ(Viewer().SizeValue.Text(), c.shown);
    }
}

TEST(Viewer, AttributeNamesInTheirOrderAndTheTypeFallback) {
    struct Case {
        uint32_t attributes;
        const char* names;
    } const cases[] = {
        {0x10, "Directory"},
        {0x21, "ReadOnly, Archive"},
        {0x16, "Directory, SystemFile, Hidden"},
        {0x3f, "Directory, ReadOnly, SystemFile, Volume ID, Archive, AnyFile, Hidden"},
        {0x08, "Volume ID"},
        {0x80, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::AttributeNames(c.attributes), c.names) << c.attributes;
    struct Type {
        const char* path;
        const char* text;
    } const types[] = {
        {"T:\\a\\summary.xls", "XLS File"}, {"T:\\a\\Makefile", "File"},     {"T:\\a.b\\readme", "File"},
        {"T:\\a\\x.tar.gz", "GZ File"},     {"T:\\a\\.profile", "PROFILE File"}, {"T:\\a\\folder\\", "File"},
    };
    for (const Type& t : types) EXPECT_EQ(app::FallbackTypeName(t.path), t.text) << t.path;
}

// A screen reader finds the popup's buttons by caption or hint and its
// texts by what they show; pressing a button through its object runs it.
TEST_F(ViewerTest, ButtonsAndTextsHaveAccessibleNames) {
    ShowResults("report");
    Open("report small.txt");
    app::TViewer& v = Viewer();
    struct Case {
        HWND wnd;
        long role;
        std::string name;
    } const cases[] = {
        {v.SpeedButton1.Handle(), ROLE_SYSTEM_PUSHBUTTON, "Cut"},
        {v.SpeedButton4.Handle(), ROLE_SYSTEM_PUSHBUTTON, "Open parent folder"},
        {v.SpeedButton6.Handle(), ROLE_SYSTEM_PUSHBUTTON, "Copy file name to clipboard"},
        {v.SpeedButton7.Handle(), ROLE_SYSTEM_PUSHBUTTON, "Copy file path to clipboard"},
        {v.PinOut.Handle(), ROLE_SYSTEM_PUSHBUTTON, "Keep this window on screen"},
        {v.HideLabel.Handle(), ROLE_SYSTEM_LINK, "Don't show this window"},
        {v.FolderLabel.Handle(), ROLE_SYSTEM_STATICTEXT, "Parent folder operations:"},
        {v.SizeCaption.Handle(), ROLE_SYSTEM_STATICTEXT, "Size:"},
        {v.SizeValue.Handle(), ROLE_SYSTEM_STATICTEXT, v.SizeValue.Text()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccessibleItem self = ReadWindow(c.wnd);
        EXPECT_EQ(self.role, c.role);
        EXPECT_EQ(self.name, c.name);
    }
    EXPECT_FALSE(v.SizeValue.Text().empty());
    AccessibleRef copyName = ClientObject(v.SpeedButton6.Handle());
    ASSERT_TRUE(copyName);
    ASSERT_EQ(copyName->accDoDefaultAction(ChildId(0)), S_OK);
    EXPECT_EQ(ClipboardBytes(CF_TEXT).value_or("none").c_str(), std::string("report small.txt"));
}

TEST_F(ViewerTest, AnItemGoneFromDiskOpensNoPopup) {
    app::TKelm& k = ShowResults("summary");
    const TResult& r = Result("summary.xls");
    ASSERT_TRUE(DeleteFileA(r.Path.c_str()));
    RECT w = k.WindowRect();
    EXPECT_FALSE(k.Details.OpenViewer(r, POINT{w.left + 50, w.top + 100}, true));
    EXPECT_FALSE(Viewer().IsVisible());
}

// ---------------------------------------------------------------------------
// Placement, fade, pins

TEST_F(ViewerTest, OpensBesideTheWindowOnTheLeftNearTheRightEdgeAndFollowsIt) {
    app::TKelm& k = ShowResults("report");
    const int desktopWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int desktopHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int width = k.Width();
    struct Case {
        const char* what;
        int windowLeft, windowTop;  // where the window is when the popup opens
        int pointerY;
        int popupLeft, popupTop;
    } const cases[] = {
        {"room on the right", 100, 100, 300, 100 + width, 300 - app::TViewer::kHeight / 2},
        {"near the right edge", desktopWidth - width - 100, 120, 330, desktopWidth - width - 100 - 276,
         330 - app::TViewer::kHeight / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer().Hide();
        k.SetPosition(c.windowLeft, c.windowTop);
        ASSERT_TRUE(k.Details.OpenViewer(Result("report small.txt"), POINT{c.windowLeft + 50, c.pointerY}, true));
        RECT v = Viewer().WindowRect();
        EXPECT_EQ(v.left, c.popupLeft);
        EXPECT_EQ(v.top, c.popupTop);
        EXPECT_EQ(v.right - v.left, app::TViewer::kWidth);
        EXPECT_EQ(v.bottom - v.top, app::TViewer::kHeight);
        EXPECT_EQ(k.Details.ViewerOffset, c.popupTop - c.windowTop);
        EXPECT_TRUE(Viewer().IsVisible());
    }
    // The timer keeps it ViewerOffset below the window's top, and 20 pixels
    // above the desktop's bottom.
    const int offset = k.Details.ViewerOffset;
    k.SetPosition(200, 150);
    k.ShortcutTimerTimer();
    RECT v = Viewer().WindowRect();
    EXPECT_EQ(v.left, 200 + width);
    EXPECT_EQ(v.top, 150 + offset);
    k.SetPosition(200, desktopHeight - 250);
    k.ShortcutTimerTimer();
    v = Viewer().WindowRect();
    EXPECT_EQ(v.top, std::min(desktopHeight - 250 + offset, desktopHeight - app::TViewer::kHeight - 20));
    EXPECT_EQ(v.bottom, desktopHeight - 20);
    // ViewerOffset 0: the timer leaves the popup alone.
    k.Details.ViewerOffset = 0;
    k.SetPosition(300, 100);
    k.ShortcutTimerTimer();
    EXPECT_EQ(Viewer().WindowRect().top, v.top);
}

TEST_F(ViewerTest, OpensHiddenWhileAnotherWindowIsActive) {
    app::TKelm& k = ShowResults("report");
    ui::Form other(ui::FormOptions{.caption = "other"});
    other.Show();
    ASSERT_NE(GetActiveWindow(), k.Handle());
    RECT w = k.WindowRect();
    EXPECT_TRUE(k.Details.OpenViewer(Result("report small.txt"), POINT{w.left + 50, w.top + 100}, true));
    EXPECT_FALSE(Viewer().IsVisible());
    EXPECT_EQ(Viewer().Shown().name, "report small.txt");
    other.Hide();
}

TEST_F(ViewerTest, FadesInFromAlpha100InFiveStepsAndAPinnedSwitchKeepsTheAlpha) {
    ShowResults("report");
    Viewer().Timer1.Stop();  // ticked by hand below
    Open("report small.txt");
    std::vector<int> seen{Viewer().Alpha()};
    for (int i = 0; i < 6; ++i) {
        Viewer().Timer1Timer();
        seen.push_back(Viewer().Alpha());
    }
    EXPECT_EQ(seen, (std::vector<int>{100, 131, 162, 193, 224, 255, 255}));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Viewer().Handle(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);

    Open("report large.txt");
    Viewer().Timer1Timer();
    Viewer().Timer1Timer();
    ASSERT_EQ(Viewer().Alpha(), 162);
    Open("report medium.txt", false);  // a pinned popup follows the pointer without a fade
    EXPECT_EQ(Viewer().Alpha(), 162);
    EXPECT_EQ(Viewer().Shown().name, "report medium.txt");
    Viewer().Timer1.Start();
}

TEST_F(ViewerTest, PinsSwapAndTheSettingIsReadAtCreation) {
    WritePrivateProfileStringA("Common", "Pinned", "1", File("options.ini").c_str());
    app::TKelm& k = ShowResults("report");
    EXPECT_EQ(k.Opts.Pinned, 1);
    EXPECT_TRUE(Viewer().PinIn.Visible());
    EXPECT_FALSE(Viewer().PinOut.Visible());
    Open("report small.txt");
    ClickOn(Viewer().PinIn.Handle());
    EXPECT_EQ(k.Opts.Pinned, 0);
    EXPECT_FALSE(Viewer().PinIn.Visible());
    EXPECT_TRUE(Viewer().PinOut.Visible());
    EXPECT_EQ(GetForegroundWindow(), k.Handle());
    EXPECT_EQ(IniValue(OptionsText(), "Pinned"), "1") << "written with the next SaveOptions only";
    ClickOn(Viewer().PinOut.Handle());
    EXPECT_EQ(k.Opts.Pinned, 1);
    EXPECT_TRUE(Viewer().PinIn.Visible());
    EXPECT_EQ(Viewer().PinOut.Hint(), "Keep this window on screen");
    EXPECT_EQ(Viewer().PinIn.Hint(), "Stop keeping this window on screen");
}

TEST_F(ViewerTest, DontShowThisWindowTellsHowToRestoreItAndSwitchesTheDetailsOff) {
    app::TKelm& k = ShowResults("report");
    Open("report small.txt");
    ClickOn(Viewer().HideLabel.Handle());
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text,
              "To restore this window right-click on Zephyrquill's icon in the system tray and check "
              "Options->ShowFileDetails");
    EXPECT_EQ(k.Opts.FileDetails, 0);
    EXPECT_FALSE(k.Displaydetailedfileinformation1->Checked());
    EXPECT_EQ(IniValue(OptionsText(), "FileDetails"), "0");
    EXPECT_FALSE(Viewer().IsVisible());
}

// ---------------------------------------------------------------------------
// The keyboard

// The window's client area as drawn now (WM_PRINTCLIENT), pixel by pixel.
std::vector<COLORREF> DrawnPixels(HWND wnd) {
    RECT r{};
    GetClientRect(wnd, &r);
    ui::WindowDc screen(nullptr);
    ui::UniqueMemoryDc mem(CreateCompatibleDC(screen.Get()));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), r.right, r.bottom));
    ui::SelectScope select(mem.Get(), bitmap.Get());
    SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.Get()), PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(mem.Get(), x, y));
    }
    return pixels;
}

// F6 on the list hands the keys to the popup for the focused item; Tab
// walks its buttons, link and pin with the focus drawn, Enter and Space
// press, Esc and F6 give the keys back to the list. The pointer's way
// stays as it was: a click on a button leaves the results window active.
TEST_F(ViewerTest, F6HandsTheKeysToThePopupWhoseButtonsTabEnterAndSpaceReach) {
    app::TKelm& k = ShowResults("report");
    app::TViewer& v = Viewer();
    const int small = IndexOf("report small.txt");
    Select({small});
    k.Results.ResultList.SetItemIndex(small);
    k.Results.ResultList.SetFocus();
    ASSERT_FALSE(v.IsVisible());
    PressThroughLoop(VK_F6);
    ASSERT_TRUE(v.IsVisible()) << "opened for the focused item";
    EXPECT_EQ(v.Shown().name, "report small.txt");
    EXPECT_TRUE(v.SpeedButton6.Focused());
    EXPECT_EQ(GetActiveWindow(), v.Handle());

    // Tab order: name, path, the file's three, the folder's two, the link,
    // the pin that shows (the other is passed over), and round again.
    const ui::Control* const order[] = {&v.SpeedButton7, &v.SpeedButton1, &v.SpeedButton2, &v.SpeedButton3,
                                        &v.SpeedButton4, &v.SpeedButton5, &v.HideLabel,    &v.PinOut,
                                        &v.SpeedButton6};
    for (size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        PressThroughLoop(VK_TAB);
        EXPECT_TRUE(order[i]->Focused());
    }
    // Shift+Tab walks the same way back, round from the first to the last.
    for (size_t i = std::size(order) - 1; i-- > 0;) {
        SCOPED_TRACE(i);
        PressThroughLoop(VK_TAB, false, true);
        EXPECT_TRUE(order[i]->Focused());
    }
    PressThroughLoop(VK_TAB, false, true);
    EXPECT_TRUE(order[std::size(order) - 1]->Focused()) << "round from the first to the last";

    // The focus is drawn: a button looks different with it.
    struct Look {
        const char* what;
        const ui::Control* control;
    } const looks[] = {{"button", &v.SpeedButton2}, {"picture", &v.PinOut}, {"link", &v.HideLabel}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.what);
        SetFocus(v.SpeedButton6.Handle());
        const std::vector<COLORREF> without = DrawnPixels(l.control->Handle());
        SetFocus(l.control->Handle());
        EXPECT_NE(DrawnPixels(l.control->Handle()), without);
    }

    // Enter presses Copy, Space presses Cut; the focus stays on them.
    const std::string listed = drive.Root() + "Documents\\report small.txt" + '\0';
    struct Press {
        UINT vk;
        ui::FlatButton* button;
        std::optional<std::string> effect;
    } const presses[] = {{VK_RETURN, &v.SpeedButton2, std::nullopt}, {VK_SPACE, &v.SpeedButton1, EffectBytes(2)}};
    for (const Press& p : presses) {
        SCOPED_TRACE(p.button->Caption());
        PutOnClipboard(nullptr, {});
        SetFocus(p.button->Handle());
        PressThroughLoop(p.vk);
        EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(listed));
        EXPECT_EQ(ClipboardBytes(DropEffectFormat()), p.effect);
        EXPECT_TRUE(p.button->Focused());
    }

    // Esc and F6 give the keys back; the popup stays, the window too.
    for (UINT back : {VK_ESCAPE, VK_F6}) {
        SCOPED_TRACE(back);
        SetFocus(v.SpeedButton4.Handle());
        PressThroughLoop(back);
        EXPECT_TRUE(k.Results.ResultList.Focused());
        EXPECT_EQ(GetActiveWindow(), k.Handle());
        EXPECT_TRUE(v.IsVisible());
        EXPECT_TRUE(k.IsVisible());
    }

    // The pointer's way: the popup is not activated by a click.
    ClickOn(v.SpeedButton2.Handle());
    EXPECT_EQ(GetActiveWindow(), k.Handle());
    EXPECT_TRUE(k.Results.ResultList.Focused());

    // Another item focused: F6 shows that one. Pressing the link hides the
    // popup, and the keys go back to the list.
    const int large = IndexOf("report large.txt");
    k.Results.ResultList.SetItemIndex(large);
    PressThroughLoop(VK_F6);
    EXPECT_EQ(v.Shown().name, "report large.txt");
    // Another window above the results window would otherwise be the next
    // in line for the activation.
    ui::Form other(ui::FormOptions{.caption = "other"});
    ASSERT_TRUE(other.Create());
    other.ShowInactive();
    SetWindowPos(other.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(v.HoldsFocus());
    SetFocus(v.HideLabel.Handle());
    PressThroughLoop(VK_RETURN);
    EXPECT_FALSE(v.IsVisible());
    EXPECT_EQ(k.Opts.FileDetails, 0);
    EXPECT_EQ(GetActiveWindow(), k.Handle());
    EXPECT_TRUE(k.Results.ResultList.Focused());
    other.Hide();
    // With the popups switched off F6 opens none.
    PressThroughLoop(VK_F6);
    EXPECT_FALSE(v.IsVisible());
    EXPECT_TRUE(k.Results.ResultList.Focused());
}

// ---------------------------------------------------------------------------
// The buttons

TEST_F(ViewerTest, DeleteArmsOnTheFirstClickInRedAndReopeningDisarms) {
    ShowResults("report");
    Select({IndexOf("report small.txt")});
    Open("report small.txt");
    app::TViewer& v = Viewer();
    EXPECT_EQ(v.OperationsLabel.Text(), "File operations:");
    ClickOn(v.SpeedButton3.Handle());
    EXPECT_TRUE(v.DeleteArmed());
    EXPECT_EQ(v.OperationsLabel.Text(), "To confirm click Delete once more!");
    EXPECT_EQ(v.OperationsLabel.TextColor(), RGB(255, 0, 0));
    EXPECT_TRUE(Exists("Documents\\report small.txt"));
    // The background restores the label, not the state.
    SendMessageA(v.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 280));
    EXPECT_EQ(v.OperationsLabel.Text(), "File operations:");
    EXPECT_EQ(v.OperationsLabel.TextColor(), RGB(0, 0, 0));
    EXPECT_TRUE(v.DeleteArmed());
    v.Hide();
    Open("report small.txt");
    EXPECT_FALSE(v.DeleteArmed());
    EXPECT_TRUE(v.IsVisible());
}

// The shell asks before each of its deletes: once for a file, twice for a
// folder (its contents, then the folder), once for an empty folder. Where the items go is the shell's
// matter: this Wine asks and then deletes them for good (no trash appears
// under XDG_DATA_HOME, which the test points into the build folder so that
// a trash could never be the user's own).
TEST_F(ViewerTest, DeleteGoesThroughTheShellForAFileAndInTwoStepsForAFolder) {
    drive.MakeFile("Archive\\Customer Correspondence 2006\\letter.txt", 5);
    drive.MakeFolder("Archive\\Empty reports\\");
    app::TKelm& k = ShowResults("re");
    k.Core->AddNode(drive.Root() + "Archive\\Empty reports\\");
    k.Go("re", {}, "");
    struct Case {
        const char* name;
        const char* relative;
        size_t questions;
    } const cases[] = {
        {"report small.txt", "Documents\\report small.txt", 1},
        {"Customer Correspondence 2006", "Archive\\Customer Correspondence 2006", 2},
        // Nothing inside to delete first: the folder at once.
        {"Empty reports", "Archive\\Empty reports", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellDialogAnswerer answerer;
        Select({IndexOf(c.name)});
        Open(c.name);
        ClickOn(Viewer().SpeedButton3.Handle());
        ClickOn(Viewer().SpeedButton3.Handle());
        EXPECT_FALSE(Exists(c.relative));
        EXPECT_FALSE(Viewer().IsVisible());
        std::string asked;
        for (const std::string& t : answerer.Texts()) asked += t + "\n";
        // Wine's shell sometimes asks its folder question twice for the one
        // delete of an empty folder: at least the shell's own questions.
        EXPECT_GE(answerer.Texts().size(), c.questions) << asked;
        EXPECT_LE(answerer.Texts().size(), 2 * c.questions) << asked;
    }
    EXPECT_TRUE(Exists("Archive\\summary.xls"));
    EXPECT_TRUE(Exists("Archive\\"));
}

TEST_F(ViewerTest, CutAndCopyActOnTheShownItemOrOnEverySelectedItem) {
    app::TKelm& k = ShowResults("report");
    Open("report small.txt");
    const int small = IndexOf("report small.txt"), large = IndexOf("report large.txt");
    auto path = [&](int i) { return k.Results.ResultList.ResultAt(i)->Path + '\0'; };
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::string listed;  // the clipboard's list
    } const cases[] = {
        {"one selected: the shown item", {large}, path(small)},
        {"two selected: those, in list order", {large, small}, path(std::min(small, large)) + path(std::max(small, large))},
        {"none selected: an empty list", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select({});
        for (int i : c.selected) SendMessageA(k.Results.ResultList.Handle(), LB_SETSEL, TRUE, i);
        ClickOn(Viewer().SpeedButton2.Handle());
        EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(c.listed));
        EXPECT_FALSE(ClipboardBytes(DropEffectFormat()).has_value());
        ClickOn(Viewer().SpeedButton1.Handle());
        EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(c.listed));
        EXPECT_EQ(ClipboardBytes(DropEffectFormat()).value_or("none"), EffectBytes(2));
    }
}

TEST_F(ViewerTest, AFolderIsPutOnTheClipboardWithoutItsTrailingBackslash) {
    ShowResults("documents");
    Select({IndexOf("Documents")});
    Open("Documents");
    ClickOn(Viewer().SpeedButton2.Handle());
    EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(drive.Root() + "Documents" + '\0'));
}

TEST_F(ViewerTest, TheButtonsUseThePopupsOwnCopyAfterANewSearch) {
    app::TKelm& k = ShowResults("report");
    Open("report large.txt");
    const std::string path = Viewer().Shown().path;
    k.Go("summary", {}, "");  // frees the results the popup came from
    Select({0});
    ClickOn(Viewer().SpeedButton2.Handle());
    EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(path + '\0'));
    EXPECT_EQ(Viewer().NameMemo.Text(), "report large.txt");
    ClickOn(Viewer().SpeedButton4.Handle());
    ASSERT_FALSE(shell.Calls().empty());
    EXPECT_EQ(shell.Calls().back().kind, ui::RecordingShell::Kind::Start);
    EXPECT_EQ(shell.Calls().back().target, ui::WindowsProgram("explorer.exe"));
    EXPECT_EQ(shell.Calls().back().detail, "/select,\"" + path + "\"");
}

TEST_F(ViewerTest, CopyNameAndCopyPathPutTheTextOnTheClipboard) {
    ShowResults("report");
    Open("report medium.txt");
    struct Case {
        ui::FlatButton* button;
        std::string text;
        HWND box;
    } const cases[] = {
        {&Viewer().SpeedButton6, "report medium.txt", Viewer().NameMemo.Handle()},
        {&Viewer().SpeedButton7, drive.Root() + "Documents\\2006\\report medium.txt", Viewer().PathMemo.Handle()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClickOn(c.button->Handle());
        EXPECT_EQ(ClipboardBytes(CF_TEXT).value_or("none").c_str(), c.text);
        DWORD start = 0, end = 0;
        SendMessageA(c.box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end) << "the selection is removed again";
    }
    EXPECT_EQ(Viewer().SpeedButton6.Hint(), "Copy file name to clipboard");
    EXPECT_EQ(Viewer().SpeedButton7.Hint(), "Copy file path to clipboard");
}

TEST_F(ViewerTest, ACopyThatCannotAllocateItsBlockIsReported) {
    ShowResults("report");
    Select({0});
    Open("report small.txt");
    app::ClipboardAllocator previous =
        app::SetClipboardAllocator([](UINT, SIZE_T) -> HGLOBAL { return nullptr; });
    ClickOn(Viewer().SpeedButton2.Handle());
    app::SetClipboardAllocator(previous);
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, "Could not allocate memory.");
}

TEST_F(ViewerTest, PasteIntoFolderCopiesMovesOrIgnoresAsTheEffectSays) {
    drive.MakeFolder("Incoming\\");
    app::TKelm& k = ShowResults("report");
    struct Case {
        const char* what;
        const char* query;
        const char* shown;        // the popup's item
        const char* destination;  // its folder
        std::optional<DWORD> effect;
        bool arrives;
        bool sourcesStay;
    } const cases[] = {
        {"copied in Explorer", "report", "report small.txt", "Documents\\", 1, true, true},
        {"no effect", "report", "report medium.txt", "Documents\\2006\\", std::nullopt, true, true},
        {"cut in Explorer", "report", "report large.txt", "Documents\\", 2, true, false},
        {"a folder's own folder", "2006", "2006", "Documents\\2006\\", 2, true, false},
        {"link only", "report", "report small.txt", "Documents\\", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a = drive.MakeFile("Incoming\\a.txt", 7);
        const std::string b = drive.MakeFile("Incoming\\b b.txt", 9);
        std::vector<std::pair<UINT, std::string>> blocks{{CF_HDROP, app::FileListBlock(a + '\0' + b + '\0')}};
        if (c.effect) blocks.push_back({DropEffectFormat(), EffectBytes(*c.effect)});
        PutOnClipboard(nullptr, blocks);
        k.Go(c.query, {}, "");
        Open(c.shown);
        {
            ShellDialogAnswerer answerer;
            ClickOn(Viewer().SpeedButton5.Handle());
        }
        for (const char* name : {"a.txt", "b b.txt"}) {
            const std::string there = std::string(c.destination) + name;
            EXPECT_EQ(Exists(there), c.arrives) << there;
            EXPECT_EQ(Exists(std::string("Incoming\\") + name), c.sourcesStay) << name;
            DeleteFileA((drive.Root() + there).c_str());
        }
        EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), blocks[0].second) << "the clipboard stays";
    }
}

// ---------------------------------------------------------------------------
// The files menu

TEST_F(ViewerTest, FilesMenuCopiesCutsAndDeletesTheSelectionLeavingMissingItemsOut) {
    app::TKelm& k = ShowResults("report");
    ui::PopupMenu& menu = k.Details.FilesMenu();
    ASSERT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.At(0).Caption(), "Cut all selected");
    EXPECT_EQ(menu.At(1).Caption(), "Copy all selected");
    EXPECT_EQ(menu.At(2).Caption(), "Delete all selected");

    const int small = IndexOf("report small.txt"), large = IndexOf("report large.txt"),
              medium = IndexOf("report medium.txt");
    TResult& gone = *k.Results.ResultList.ResultAt(large);
    ASSERT_TRUE(DeleteFileA(gone.Path.c_str()));
    gone.Missing = true;  // as the pointer's contact finds it
    Select({small, large, medium});
    const std::string text = k.Results.ResultList.ResultAt(std::min(small, medium))->Path + '\0' +
                             k.Results.ResultList.ResultAt(std::max(small, medium))->Path;
    menu.Find("Copy all selected")->Click();
    EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(text));
    EXPECT_FALSE(ClipboardBytes(DropEffectFormat()).has_value());
    menu.Find("Cut all selected")->Click();
    EXPECT_EQ(ClipboardBytes(CF_HDROP).value_or("none"), app::FileListBlock(text));
    EXPECT_EQ(ClipboardBytes(DropEffectFormat()).value_or("none"), EffectBytes(2));

    // Nothing left to take: the clipboard keeps what it had.
    Select({large});
    PutOnClipboard(nullptr, {{CF_TEXT, "kept"s + '\0'}});
    menu.Find("Copy all selected")->Click();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));

    Select({small, medium});
    {
        ShellDialogAnswerer answerer;
        menu.Find("Delete all selected")->Click();
    }
    EXPECT_FALSE(Exists("Documents\\report small.txt"));
    EXPECT_FALSE(Exists("Documents\\2006\\report medium.txt"));
    EXPECT_TRUE(Exists("Archive\\Customer Correspondence 2006\\Quarterly Reviews\\report for the northern region.doc"));
}

// ---------------------------------------------------------------------------
// Screenshots for a person to look at

TEST_F(ViewerTest, Screenshots) {
    app::TKelm& k = ShowResults("re");
    k.SetPosition(60, 60);
    auto shoot = [&](const std::string& name) {
        ui::PumpMessagesFor(300);
        EXPECT_TRUE(ui::SaveWindowImage(Viewer().Handle(), ShotPath(name))) << name;
    };
    Open("report for the northern region.doc");
    Viewer().SetAlpha(255);
    shoot("viewer-file");
    Open("Customer Correspondence 2006");
    Viewer().SetAlpha(255);
    shoot("viewer-folder");
    ClickOn(Viewer().PinOut.Handle());
    shoot("viewer-pinned");
    ClickOn(Viewer().SpeedButton3.Handle());
    shoot("viewer-delete-armed");

    // The files menu over the window, with three items selected.
    Viewer().Hide();
    Select({0, 1, 2});
    RECT w = k.WindowRect();
    ui::Timer closer(500);
    closer.onTimer = [&] {
        closer.Stop();
        RECT area{w.left, w.top, w.right + 200, w.bottom};
        EXPECT_TRUE(ui::SaveScreenImage(area, ShotPath("viewer-files-menu")));
        EndMenu();
    };
    closer.Start();
    k.Details.ShowFilesMenu(POINT{w.left + 120, w.top + 140});
}

}  // namespace
}  // namespace zq::test
