// The results window's own frame and placement: the title buttons, the
// frame pictures and the hit test over them, resizing, the pin and taskbar
// switches, and where the window stands.
#include "app/frame/results_frame.h"

#include <algorithm>

#include "app/settings/options.h"
#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "ui/contrast.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/handles.h"
#include "ui/monitors.h"

namespace zq::app {
namespace {

// Used for the pin and taskbar pictures only; the menu and close buttons take theirs from
// resources.
constexpr char kButtonsFolder[] = "graphics\\buttons\\";

}  // namespace

// ---------------------------------------------------------------------------
// Title buttons

bool TitleButton::OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NCHITTEST) {
        // LOWORD and HIWORD are unsigned. Without the cast, -10 on a monitor left of the primary
        // one would read as 65526.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT form{};
        GetWindowRect(OwnerForm().Handle(), &form);
        // At design scale the buttons start at row 2, so their rows 2 and 3 go to the window
        // underneath, which answers with a top sizing code. From row 4 on the button gets its
        // clicks.
        if (p.y - form.top < OwnerForm().Scale(4)) {
            result = HTTRANSPARENT;  // the window's top edge
            return true;
        }
    }
    return ui::ImageButton::OnPaintedMessage(child, msg, wp, lp, result);
}

// ---------------------------------------------------------------------------
// Frame

ResultsFrame::ResultsFrame(ui::Form& window, FrameHost& host)
    : MenuButton(window, {26, 2, 16, 17}, "MenuButton"),
      BoxButton(window, {289, 2, 16, 17}, "BoxButton"),
      PinButton(window, {311, 2, 16, 17}, "PinButton"),
      CloseButton(window, {333, 2, 16, 17}, "CloseButton"),
      window_(window),
      host_(host) {
    MenuButton.SetHint(kMenuButtonHint);
    BoxButton.SetHint(kBoxButtonHint);
    PinButton.SetHint(kPinButtonHint);
    CloseButton.SetHint(kCloseButtonHint);
    // The keys that do what the title buttons do (the window's OnKeyDown).
    MenuButton.SetShortcut("F10");
    BoxButton.SetShortcut("Ctrl+B");
    PinButton.SetShortcut("Ctrl+P");
    CloseButton.SetShortcut("Esc");
    // These three keep their distance to the right edge as the window widens; the menu button is
    // left out and stays where it is.
    for (TitleButton* b : {&BoxButton, &PinButton, &CloseButton}) b->SetAnchors(ui::kAnchorTop | ui::kAnchorRight);
    // These two pictures never depend on a setting. The pin and taskbar buttons get theirs in
    // ApplySettings(), once the options are known.
    MenuButton.LoadResources(ZQ_IDR_BUTTON_MENU, ZQ_IDR_BUTTON_MENU_OVER);
    CloseButton.LoadResources(ZQ_IDR_BUTTON_CLOSE, ZQ_IDR_BUTTON_CLOSE_OVER);
    LoadPieces();
    // The handlers hold this, so the object has to stay at its address for as long as the buttons
    // can be clicked.
    MenuButton.onClick = [this] { MenuButtonClick(); };
    BoxButton.onClick = [this] { BoxImageClick(); };
    PinButton.onClick = [this] { PinImageClick(); };
    CloseButton.onClick = [this] { CloseImageClick(); };
}

void ResultsFrame::LoadPieces() {
    for (size_t i = 0; i < pictures_.size(); ++i) {
        // Resource numbers run in the order of kFramePieces: left_up at index 3 is
        // ZQ_IDR_FRAME_FIRST + 3. Adding or moving a piece means changing both, and the indexes in
        // kFrameStacking too.
        pictures_[i] = ui::Image::FromResource(ZQ_IDR_FRAME_FIRST + static_cast<int>(i), window_.GetDpi());
    }
}

// False leaves the message to the caller and result untouched.
bool ResultsFrame::OnMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        ui::PaintDc pd(window_.Handle());
        PaintFrame(pd.Get());
        result = 0;
        return true;
    }
    case WM_NCHITTEST:
        result = WMNCHitTest(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return true;
    case WM_MOVING: {
        // For WM_MOVING, lp points to the rectangle the window is about to take; writing to it
        // changes the drag itself.
        auto* r = reinterpret_cast<RECT*>(lp);
        MONITORINFO mi{sizeof mi};
        // Asks for the monitor nearest to the dragged rectangle, so the window snaps to the edges
        // of whichever screen it is being moved on. If the query fails, the drag goes on
        // unsnapped.
        if (GetMonitorInfoW(MonitorFromRect(r, MONITOR_DEFAULTTONEAREST), &mi)) {
            *r = SnapToWorkArea(*r, mi.rcWork, window_.Scale(kSnapDistance));
        }
        result = TRUE;
        return true;
    }
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        // Limits dragging by the borders; Resized() holds the same limits for a size already
        // applied. The width is scaled here from its design value, while minHeight_ is already in
        // device pixels.
        mm->ptMinTrackSize.x = window_.Scale(kMinimumWidth);
        // Until FixMinimumHeight() has run this is 0 and the system's own minimum height stays.
        if (minHeight_ > 0) mm->ptMinTrackSize.y = minHeight_;
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

void ResultsFrame::PaintFrame(HDC dc) {
    const int w = window_.ClientWidth(), h = window_.ClientHeight();
    // Tested at each paint, so a repaint after the contrast setting changes is enough to switch
    // styles.
    if (ui::HighContrast()) {
        PaintPlainFrame(dc, w, h);
        return;
    }
    // The array lists the bottom of the stack first; painting in any other order would show pieces
    // on top that FramePieceAt() does not report.
    for (int i : kFrameStacking) {
        const auto& picture = pictures_[static_cast<size_t>(i)];
        // Skipped when no picture was loaded; its area still answers hit tests.
        if (!picture) continue;
        const FramePiece& piece = kFramePieces[static_cast<size_t>(i)];
        const ui::Bounds b = PieceBounds(piece, w, h, window_.GetDpi());
        // Pieces that do not stretch keep their (scaled) size and are clipped.
        const int dw = piece.stretched ? b.width : window_.Scale(picture->Width());
        const int dh = piece.stretched ? b.height : window_.Scale(picture->Height());
        picture->Draw(dc, RECT{b.left, b.top, b.left + dw, b.top + dh});
    }
}

void ResultsFrame::PaintPlainFrame(HDC dc, int w, int h) {
    // The pictures' colours are fixed: in high contrast the frame is the
    // system's window colour, outlined and with the caption in its text colour.
    RECT all{0, 0, w, h};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    // Never below one pixel, or the outline would vanish at a small scale.
    const int line = std::max(1, window_.Scale(1));
    const int titleBottom = window_.Scale(21);
    HBRUSH text = GetSysColorBrush(COLOR_WINDOWTEXT);
    // The edges are filled rectangles and not pen lines, so their thickness follows the scale
    // exactly and stays inside the window.
    for (const RECT& edge : {RECT{0, 0, w, line}, RECT{0, h - line, w, h}, RECT{0, 0, line, h}, RECT{w - line, 0, w, h},
                             RECT{0, titleBottom - line, w, titleBottom}}) {
        FillRect(dc, &edge, text);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    ui::SelectScope font(dc, ui::GetFont(ui::FontSpec{}.Bold(), window_.GetDpi()));
    // Between the menu button and the switches on the right.
    RECT title{MenuButton.GetBounds().Right() + window_.Scale(4), 0, BoxButton.GetBounds().left - window_.Scale(4),
               titleBottom - line};
    // The length of -1 means the text ends at its null. The widened string is a temporary that
    // lives until the call returns, which is long enough.
    DrawTextW(dc, platform::Widen(window_.Caption()).c_str(), -1, &title,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

bool ResultsFrame::IsOverControl(POINT screen, const std::string& name) {
    if (!window_.Created()) return false;
    const HWND form = window_.Handle();
    RECT wr = window_.WindowRect();
    POINT p{screen.x - wr.left, screen.y - wr.top};
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (p.x > w || p.y > h) return false;
    // Child windows first (disabled ones count), then the pictures; the
    // status strip lies below the pictures.
    POINT client = screen;
    ScreenToClient(form, &client);
    // Without a child at the point this returns the form itself, and outside the client area null.
    // Hidden children are passed over, so they do not block the frame.
    HWND child = ChildWindowFromPointEx(form, client, CWP_SKIPINVISIBLE);
    // The host is asked only about real children; for the form or null the name stays empty and
    // matches nothing below.
    const std::string_view childName = child && child != form ? host_.ChildName(child) : std::string_view();
    if (child && child != form && childName != "StatusStrip") {
        for (const TitleButton* b : {&MenuButton, &BoxButton, &PinButton, &CloseButton}) {
            // Title buttons are known by handle here, so the host need not know them. Once one is
            // under the point, no other name can match.
            if (b->Handle() == child) return b->Name() == name;
        }
        // Both halves are needed: a child the host does not name covers the frame, and an empty
        // name must not count as a match.
        return childName == "ResultsArea" && name == childName;
    }
    const int piece = FramePieceAt(p, w, h, window_.GetDpi());
    // Whichever piece is on top decides, even when the name asked for lies beneath it.
    if (piece >= 0) return kFramePieces[static_cast<size_t>(piece)].name == name;
    return childName == "StatusStrip" && name == childName;
}

int ResultsFrame::WMNCHitTest(POINT screen) {
    if (!window_.Created()) return HTNOWHERE;
    LRESULT platform = DefWindowProcW(window_.Handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // Only HTCLIENT is refined further; other answers of the system are passed on as they are.
    if (platform != HTCLIENT) return static_cast<int>(platform);
    RECT wr = window_.WindowRect();
    POINT p{screen.x - wr.left, screen.y - wr.top};
    // The width serves the top corners: at design scale and width 400, the top four rows give
    // HTTOPLEFT for x below 5, HTTOPRIGHT above 395 and HTTOP between.
    return FrameHitTest(
        p, wr.right - wr.left, [&](const char* name) { return IsOverControl(screen, name); }, window_.GetDpi());
}

void ResultsFrame::Resized() {
    RECT r = window_.WindowRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int fixedW = std::max(w, window_.Scale(kMinimumWidth));
    const int fixedH = minHeight_ > 0 ? std::max(h, minHeight_) : h;
    // Resizes only when a limit was broken. A size change that calls Resized() again then finds
    // nothing to correct, which ends the recursion.
    if (fixedW != w || fixedH != h) window_.SetWindowSize(fixedW, fixedH);
    if (window_.Created()) InvalidateRect(window_.Handle(), nullptr, TRUE);
}

void ResultsFrame::DpiChanged(ui::Dpi previous) {
    // The window has to carry its new dpi already when this is called, with the old one passed in.
    // A minimum of 400 pixels at 96 dpi corresponds to 600 at 144. Zero stays zero, still meaning
    // unset.
    if (minHeight_ > 0) minHeight_ = window_.GetDpi().From(previous, minHeight_);
    // The pieces drawn for the new dpi; the title buttons load their own.
    LoadPieces();
}

void ResultsFrame::FixMinimumHeight() {
    const RECT r = window_.WindowRect();
    // The full outer height in device pixels, the same measure that Resized() compares and
    // WM_GETMINMAXINFO expects.
    minHeight_ = r.bottom - r.top;
}

// ---------------------------------------------------------------------------
// The pin and taskbar switches

void ResultsFrame::ApplySettings() {
    if (!window_.Created()) return;  // the first options load before the window exists
    const Options& opts = host_.Settings();
    window_.SetTopMost(opts.KelmPinned == 1);
    const bool block = opts.BlockInTaskBar != 0;
    window_.SetTaskbarButton(!block);
    // The opposite of the taskbar button, so a minimised window can be reached from one place or
    // the other.
    host_.SetMinimizeToTray(block);
    // Silent here: a missing picture is reported only when the user clicks the switch.
    LoadPinPictures(false);
    LoadBoxPictures(false);
}

bool ResultsFrame::LoadPinPictures(bool report) {
    const std::string base =
        host_.ProgramFolder() + kButtonsFolder + (host_.Settings().KelmPinned == 1 ? "pin_in" : "pin_out");
    // The second file is the picture's "_over" partner, so pin_out.jpg goes with pin_out_over.jpg.
    // The message names the first file whichever of the two failed.
    if (PinButton.LoadFiles(base + ".jpg", base + "_over.jpg")) return true;
    if (report) ui::CurrentDialogs().Inform(kCannotOpenFileBefore + base + ".jpg" + kCannotOpenFileAfter);
    return false;
}

bool ResultsFrame::LoadBoxPictures(bool report) {
    // Any value but 0 counts as blocked, as in ApplySettings().
    const std::string base =
        host_.ProgramFolder() + kButtonsFolder + (host_.Settings().BlockInTaskBar != 0 ? "taskbar_on" : "taskbar_off");
    if (BoxButton.LoadFiles(base + ".jpg", base + "_over.jpg")) return true;
    if (report) ui::CurrentDialogs().Inform(kCannotOpenFileBefore + base + ".jpg" + kCannotOpenFileAfter);
    return false;
}

void ResultsFrame::PinImageClick() {
    // A reference, since the new value has to reach the host's own options: LoadPinPictures() and
    // SaveOptions() read it from there.
    Options& opts = host_.Settings();
    const int previous = opts.KelmPinned;
    opts.KelmPinned = 1 - opts.KelmPinned;
    // previous is the state before the flip, so 0 means the window has just been pinned.
    window_.SetTopMost(previous == 0);
    if (!LoadPinPictures(true)) return;  // not saved, as after any failed switch
    host_.SaveOptions();
}

void ResultsFrame::BoxImageClick() {
    Options& opts = host_.Settings();
    // Shown before the first switch only, and remembered by its own save, apart from the one at
    // the end.
    if (opts.MinimizeWarning == 0) {
        ui::CurrentDialogs().Inform(kTaskbarSwitchExplanation);
        opts.MinimizeWarning = 1;
        host_.SaveOptions();
    }
    const int previous = opts.BlockInTaskBar;
    opts.BlockInTaskBar = 1 - opts.BlockInTaskBar;
    // Works from the old value: 1 meant blocked, so the button comes back and minimising no longer
    // goes to the tray.
    window_.SetTaskbarButton(previous == 1);
    host_.SetMinimizeToTray(previous != 1);
    // The window and tray have already changed at this point; a failed picture only keeps the
    // switch out of the options file.
    if (!LoadBoxPictures(true)) return;
    host_.SaveOptions();
}

void ResultsFrame::CloseImageClick() { host_.HideToTray(); }

void ResultsFrame::MenuButtonClick() {
    // Without a window of its own the button has no place on screen to open the menu at.
    if (!MenuButton.Handle()) return;
    RECT r{};
    GetWindowRect(MenuButton.Handle(), &r);
    host_.ShowMainMenu(POINT{r.left, r.bottom});
}

// ---------------------------------------------------------------------------
// Where the window stands

void ResultsFrame::LoadPosition() {
    if (!window_.Created()) return;
    const RECT r = window_.WindowRect();
    // Hands over the present corner along with the path, so the window's size has no part in what
    // is stored.
    const WindowPlacement p = ReadPlacement(host_.OptionsPath(), {r.left, r.top});
    // A place saved on a monitor since removed (or half off a smaller one)
    // is brought whole onto the nearest monitor's work area.
    const RECT saved{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
    // The work area is chosen by the whole saved rectangle, not its corner alone, and only the
    // corner of the result is applied: the size is left as it is.
    const RECT inside = ui::KeepInside(saved, ui::WorkAreaOf(saved));
    window_.SetPosition(inside.left, inside.top);
}

void ResultsFrame::SavePosition() {
    // Once the window is gone there is no position to read, so this has to run before it is
    // destroyed.
    if (!window_.Created()) return;
    const RECT r = window_.WindowRect();
    WritePlacement(host_.OptionsPath(), {r.left, r.top});
}

}  // namespace zq::app
