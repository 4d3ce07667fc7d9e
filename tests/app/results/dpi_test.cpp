// The results window and the program's own search box at 96, 144 and 192
// dpi: each measured in a process of its own started at that dpi (Wine
// reads it as a process starts). Every size is the designed one scaled by
// 1, 1.5 and 2, within a pixel or two where fonts round; at 144 and 192
// dpi screenshots are left in screenshots/dpi-*.png for a person to look at.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "app/frame/frame.h"
#include "app/results/results_view.h"
#include "app/search_box.h"
#include "app/viewer/viewer.h"
#include "shellext/bands/band_form.h"
#include "tests/app/results/results_fixture.h"
#include "tests/support/dpi_run.h"
#include "ui/application.h"
#include "ui/handles.h"
#include "ui/image.h"
#include "ui/screenshot.h"

namespace zq::test {
namespace {

const int kDpis[] = {96, 144, 192};

// Within a pixel or two of `designed` scaled to `dpi`.
testing::AssertionResult Scaled(int actual, int designed, int dpi, int slack = 2) {
    const int expected = MulDiv(designed, dpi, 96);
    if (std::abs(actual - expected) <= slack) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not " << designed << " scaled to " << dpi << " dpi ("
                                       << expected << ")";
}

int Width(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.right - r.left;
}

int Height(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

// The character height of the font a window draws its text in.
int TextHeight(HWND w) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof font, &font)) return 0;
    return std::abs(font.lfHeight);
}

// Pixels of the program's blue on the screen where `logo` is.
int LogoBluePixels(HWND logo) {
    RECT r{};
    GetWindowRect(logo, &r);
    ui::WindowDc screen(nullptr);
    int blue = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = GetPixel(screen.Get(), x, y);
            if (GetBValue(c) > 120 && GetBValue(c) > GetRValue(c) + 60) ++blue;
        }
    }
    return blue;
}

class ResultsAtDpi : public ResultsTest {};

TEST(ResultsDisplayScale, WindowRowsToolBarAndBoxScaleWithTheDpi) {
    for (int dpi : kDpis) {
        SCOPED_TRACE(dpi);
        EXPECT_TRUE(RunTestAtDpi("ResultsAtDpi.Measure", dpi));
    }
}

TEST_F(ResultsAtDpi, Measure) {
    const int dpi = ChildDpi();
    if (dpi == 0) GTEST_SKIP() << "run at each dpi by ResultsDisplayScale";
    ASSERT_TRUE(ui::BecomePerMonitorDpiAware() || dpi == 96);
    CopyButtonPictures(ZQ_PROGRAM_DIR_UNIX, folder);
    app::TKelm& k = ShowResults("report");
    ASSERT_EQ(ui::Dpi::OfWindow(k.Handle()).Value(), dpi) << "the process did not start at that dpi";
    EXPECT_EQ(k.GetDpi().Value(), dpi);

    // The window, as designed at its minimum width, and its parts.
    EXPECT_TRUE(Scaled(k.Width(), app::kMinimumWidth, dpi, 0));
    EXPECT_TRUE(Scaled(k.Height(), app::kFrameDesignHeight, dpi, 0));
    EXPECT_TRUE(Scaled(k.Results.ToolBar1.GetBounds().height, 34, dpi, 1));
    const ui::Bounds list = k.Results.ResultList.GetBounds();
    EXPECT_TRUE(Scaled(list.left, 6, dpi, 1));
    EXPECT_TRUE(Scaled(k.Width() - list.Right(), 6, dpi, 1));
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        k.Results.ViewMode = mode;
        const int designed = app::ResultItemHeight(mode, ui::LineHeight(app::ResultsPane::ListFont(), ui::Dpi()));
        EXPECT_TRUE(Scaled(k.Results.GetListBoxItemHeight(), designed, dpi, mode == 3 ? 3 : 2));
    }
    k.Results.View1ActionExecute();
    EXPECT_EQ(static_cast<int>(SendMessageW(k.Results.ResultList.Handle(), LB_GETITEMHEIGHT, 0, 0)),
              k.Results.GetListBoxItemHeight());
    // The frame's pieces keep their scaled distances to the edges.
    const app::FramePiece& upRight = app::kFramePieces[2];
    const ui::Bounds piece = app::PieceBounds(upRight, k.Width(), k.Height(), k.GetDpi());
    EXPECT_TRUE(Scaled(k.Width() - piece.left, upRight.design.width, dpi, 1));
    EXPECT_TRUE(Scaled(piece.height, upRight.design.height, dpi, 1));

    // The program's own search box (the hotkey's box), framed as the
    // system's own: at least as high as the taskbar's search box of Windows
    // 11 with a margin round it (40 pixels at 96 dpi), its query box and that
    // box's text of the box's dpi, the program's logo drawn at its left end
    // and the band's initial text as the empty box's cue.
    k.ShowSearchBox();
    shellext::TBandForm* box = k.OwnSearchBox.Form();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisible());
    const shellext::BandDesign& design = shellext::SearchBoxDesign();
    EXPECT_TRUE(Scaled(box->ClientWidth(), design.formWidth, dpi, 1));
    EXPECT_TRUE(Scaled(box->ClientHeight(), design.formHeight, dpi, 1));
    EXPECT_GE(box->ClientHeight(), MulDiv(40, dpi, 96));
    EXPECT_TRUE(Scaled(Width(box->QueryBox().Handle()), design.queryBox.width, dpi, 1));
    EXPECT_TRUE(Scaled(Height(box->QueryBox().Handle()), design.queryBox.height, dpi, 2));
    EXPECT_TRUE(Scaled(TextHeight(box->QueryBox().EditHandle()), 13, dpi, 1));  // 10 points at 96 dpi
    EXPECT_TRUE(Scaled(box->Constraints().minHeight, shellext::kBandHeight, dpi, 1));
    EXPECT_EQ(box->QueryBox().Cue(), L"Enter your query here and press Enter...");
    EXPECT_EQ(box->QueryBox().WideText(), L"");
    ui::PumpMessagesFor(300);
    for (const ui::Picture* picture : box->Pictures()) {
        ASSERT_TRUE(picture->GetImage());
        EXPECT_EQ(picture->GetImage()->Scale(), ui::PictureScaleFor(ui::Dpi(dpi)));
    }
    const HWND logo = k.OwnSearchBox.LogoHandle();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(Scaled(Width(logo), 16, dpi, 0));
    EXPECT_GE(LogoBluePixels(logo), Width(logo) * Width(logo) / 3);

    const std::string at = std::to_string(dpi);
    EXPECT_TRUE(ui::SaveWindowImage(box->Handle(), ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, "dpi-" + at + "-box")));
    box->Hide();
    k.Show();
    k.Go("re", {}, "");
    ui::PumpMessagesFor(400);

    // The title's pictures are those drawn for this dpi, shown pixel for
    // pixel: the title's navy top edge is whole rows, sharp against the blue
    // below it (an enlarged picture would blur them into each other).
    const int scale = ui::PictureScaleFor(k.GetDpi());
    EXPECT_EQ(scale, dpi == 96 ? 100 : dpi == 144 ? 150 : 200);
    for (const app::TitleButton* b : {&k.Frame.MenuButton, &k.Frame.BoxButton, &k.Frame.PinButton, &k.Frame.CloseButton}) {
        SCOPED_TRACE(b->Name());
        ASSERT_TRUE(b->GetImage());
        EXPECT_EQ(b->GetImage()->Scale(), scale);
        EXPECT_EQ(b->GetImage()->PixelWidth(), Width(b->Handle()));
        EXPECT_TRUE(Scaled(b->GetImage()->PixelHeight(), 17, dpi, 1));
    }
    {
        const RECT w = k.WindowRect();
        ui::WindowDc screen(nullptr);
        const int x = w.left + k.Scale(140);  // in up_left, right of the caption
        const int edge = (scale + 50) / 100;  // rows of the designed one, rounded half up
        for (int y = 0; y <= edge; ++y) {
            SCOPED_TRACE(y);
            const COLORREF c = GetPixel(screen.Get(), x, w.top + y);
            if (y < edge) EXPECT_LT(GetBValue(c), 0x8a) << "navy " << std::hex << c;
            else EXPECT_GT(GetBValue(c), 0x98) << "title blue " << std::hex << c;
        }
    }

    // The details popup and its controls, each at its scaled place and size.
    TResult* first = k.Results.ResultList.ResultAt(0);
    ASSERT_NE(first, nullptr);
    const RECT w = k.WindowRect();
    ASSERT_TRUE(k.Details.OpenViewer(*first, POINT{w.left + k.Scale(100), w.top + k.Scale(150)}, false));
    app::TViewer& viewer = program->Viewer;
    ASSERT_TRUE(viewer.IsVisible());
    EXPECT_EQ(viewer.GetDpi().Value(), dpi);
    EXPECT_TRUE(Scaled(viewer.ClientWidth(), app::TViewer::kWidth, dpi, 1));
    EXPECT_TRUE(Scaled(viewer.ClientHeight(), app::TViewer::kHeight, dpi, 1));
    struct Part {
        const ui::Control* control;
        ui::Bounds designed;
    } const parts[] = {
        {&viewer.SpeedButton6, {48, 8, 16, 16}},   {&viewer.NameMemo, {72, 8, 185, 41}},
        {&viewer.PathMemo, {32, 64, 233, 33}},     {&viewer.SpeedButton3, {168, 120, 81, 22}},
        {&viewer.SpeedButton5, {136, 160, 113, 22}}, {&viewer.AttributesValue, {80, 248, 185, 17}},
        {&viewer.HideLabel, {8, 272, 150, 13}},    {&viewer.PinOut, {256, 2, 16, 16}},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(testing::Message() << p.designed.left << "," << p.designed.top);
        const ui::Bounds b = p.control->GetBounds();
        EXPECT_TRUE(Scaled(b.left, p.designed.left, dpi, 1));
        EXPECT_TRUE(Scaled(b.top, p.designed.top, dpi, 1));
        EXPECT_TRUE(Scaled(b.width, p.designed.width, dpi, 1));
        EXPECT_TRUE(Scaled(b.height, p.designed.height, dpi, 1));
    }
    for (const ui::ImageButton* b : std::initializer_list<const ui::ImageButton*>{&viewer.SpeedButton1, &viewer.PinOut}) {
        ASSERT_TRUE(b->GetImage());
        EXPECT_EQ(b->GetImage()->Scale(), scale);
        EXPECT_TRUE(Scaled(b->GetImage()->PixelWidth(), 16, dpi, 0));
    }
    EXPECT_TRUE(Scaled(TextHeight(viewer.NameMemo.Handle()), 12, dpi, 1));  // Verdana 9 pt at 96 dpi
    ui::PumpMessagesFor(300);
    EXPECT_TRUE(ui::SaveWindowImage(viewer.Handle(), ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, "dpi-" + at + "-viewer")));
    viewer.Hide();

    if (dpi != 96) {
        EXPECT_TRUE(ui::SaveWindowImage(k.Handle(), ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, "dpi-" + at + "-results")));
        k.Results.View3ActionExecute();
        ui::PumpMessagesFor(400);
        EXPECT_TRUE(ui::SaveWindowImage(k.Handle(), ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, "dpi-" + at + "-view3")));
        k.Results.View1ActionExecute();
    }
}

// Moved to a display of another dpi, the window takes the rectangle the
// system suggests and lays itself out again for it, with the pictures drawn
// for that dpi; so does the details popup.
TEST_F(ResultsTest, ADpiChangeTakesTheSuggestedRectangleAndLaysTheWindowOutAgain) {
    CopyButtonPictures(ZQ_PROGRAM_DIR_UNIX, folder);
    app::TKelm& k = ShowResults("report");
    auto changeDpi = [](HWND window, int dpi, const RECT& suggested) {
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    };
    // The scale of every picture of the window and of the popup that was
    // loaded for another dpi ("" when all are drawn for `dpi`).
    auto picturesOffScale = [&](int dpi) {
        const int scale = ui::PictureScaleFor(ui::Dpi(dpi));
        std::string off;
        auto check = [&](const std::string& what, const ui::Image* image) {
            if (!image || image->Scale() != scale) off += what + (image ? "@" + std::to_string(image->Scale()) : "") + " ";
        };
        for (const app::TitleButton* b : {&k.Frame.MenuButton, &k.Frame.BoxButton, &k.Frame.PinButton, &k.Frame.CloseButton}) {
            check(b->Name(), b->GetImage().get());
        }
        for (int i = 0; i < k.Results.ToolBar1.Count(); ++i) {
            if (!k.Results.ToolBar1.At(i).separator) check("tool " + std::to_string(i), k.Results.ToolBar1.At(i).image.get());
        }
        const app::TViewer& viewer = program->Viewer;
        const std::pair<const char*, const ui::ImageButton*> popupButtons[] = {
            {"popup SpeedButton1", &viewer.SpeedButton1}, {"popup SpeedButton6", &viewer.SpeedButton6},
            {"popup PinOut", &viewer.PinOut}, {"popup PinIn", &viewer.PinIn}};
        for (const auto& [name, b] : popupButtons) check(name, b->GetImage().get());
        return off;
    };
    TResult* first = k.Results.ResultList.ResultAt(0);
    ASSERT_NE(first, nullptr);
    const RECT w = k.WindowRect();
    ASSERT_TRUE(k.Details.OpenViewer(*first, POINT{w.left + k.Scale(100), w.top + k.Scale(150)}, false));
    const HWND popup = program->Viewer.Handle();
    const int start = k.GetDpi().Value();
    const int rowAtStart = k.Results.GetListBoxItemHeight();
    for (int dpi : {start * 3 / 2, start * 2, start}) {
        SCOPED_TRACE(dpi);
        const RECT before = k.WindowRect();
        const RECT suggested{before.left + 10, before.top + 20,
                             before.left + 10 + MulDiv(before.right - before.left, dpi, k.GetDpi().Value()),
                             before.top + 20 + MulDiv(before.bottom - before.top, dpi, k.GetDpi().Value())};
        changeDpi(k.Handle(), dpi, suggested);
        RECT popupRect{};
        GetWindowRect(popup, &popupRect);
        changeDpi(popup, dpi, popupRect);
        EXPECT_EQ(k.GetDpi().Value(), dpi);
        EXPECT_EQ(picturesOffScale(dpi), "");
        const RECT after = k.WindowRect();
        EXPECT_EQ(after.left, suggested.left);
        EXPECT_EQ(after.top, suggested.top);
        EXPECT_EQ(after.right, suggested.right);
        EXPECT_EQ(after.bottom, suggested.bottom);
        EXPECT_TRUE(Scaled(k.Results.ToolBar1.GetBounds().height, 34, dpi * 96 / start, 1));
        EXPECT_TRUE(Scaled(k.Results.ResultList.GetBounds().left, 6, dpi * 96 / start, 1));
        EXPECT_TRUE(Scaled(k.Width() - k.Results.ResultList.GetBounds().Right(), 6, dpi * 96 / start, 1));
        EXPECT_TRUE(Scaled(k.Results.GetListBoxItemHeight(), rowAtStart, dpi * 96 / start, 2));
        EXPECT_EQ(static_cast<int>(SendMessageW(k.Results.ResultList.Handle(), LB_GETITEMHEIGHT, 0, 0)),
                  k.Results.GetListBoxItemHeight());
    }
}

}  // namespace
}  // namespace zq::test
