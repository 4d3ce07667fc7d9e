// The results window's own frame and placement: the title buttons, the
// frame pictures and the hit test over them, resizing, the pin and taskbar
// switches, and where the window stands.
#include <windows.h>

#include <algorithm>

#include "app/kelm.h"
#include "app/program.h"
#include "platform/win32/wide.h"
#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/handles.h"
#include "ui/monitors.h"

namespace zq::app {
namespace {

// Joined directly to ProgramFolder() and a file name, with no separator added, hence the closing
// backslash.
constexpr char kButtonsFolder[] = "graphics\\buttons\\";

}  // namespace

// ---------------------------------------------------------------------------
// Title buttons

bool TitleButton::OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NCHITTEST) {
        // The cast to short keeps the sign: screen coordinates are negative on a monitor left of
        // or above the primary one.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT form{};
        GetWindowRect(OwnerForm().Handle(), &form);
        // HTTRANSPARENT makes the system ask the window underneath, where FrameHitTest() answers
        // HTTOP or a top corner for these same rows. Both places use Scale(4) and have to change
        // together.
        if (p.y - form.top < OwnerForm().Scale(4)) {
            result = HTTRANSPARENT;  // the window's top edge
            return true;
        }
    }
    return ui::ImageButton::OnPaintedMessage(child, msg, wp, lp, result);
}

// ---------------------------------------------------------------------------
// Frame and placement

void TKelm::PaintFrame(HDC dc) {
    const int w = ClientWidth(), h = ClientHeight();
    if (ui::HighContrast()) {
        PaintPlainFrame(dc, w, h);
        return;
    }
    // Bottom piece first, so later ones cover earlier ones. As designed, up_tile spans 167 to 267
    // and up_right starts at 258; the tile is painted later and shows in the shared strip.
    // FramePieceAt() reads the same array backwards, which keeps clicks in line with what is seen.
    for (int i : kFrameStacking) {
        const auto& picture = framePictures_[static_cast<size_t>(i)];
        // A piece without a picture is left unpainted but still takes hits, as FramePieceAt()
        // looks at bounds alone.
        if (!picture) continue;
        const FramePiece& piece = kFramePieces[static_cast<size_t>(i)];
        const ui::Bounds b = PieceBounds(piece, w, h, GetDpi());
        // Pieces that do not stretch keep their (scaled) size and are clipped.
        const int dw = piece.stretched ? b.width : Scale(picture->Width());
        const int dh = piece.stretched ? b.height : Scale(picture->Height());
        picture->Draw(dc, RECT{b.left, b.top, b.left + dw, b.top + dh});
    }
}

void TKelm::PaintPlainFrame(HDC dc, int w, int h) {
    // The pictures' colours are fixed: in high contrast the frame is the
    // system's window colour, outlined and with the caption in its text colour.
    RECT all{0, 0, w, h};
    // System colour brushes belong to the system and must not be deleted.
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    const int line = std::max(1, Scale(1));
    HBRUSH text = GetSysColorBrush(COLOR_WINDOWTEXT);
    // Four outer edges, then the line under the caption, whose 21 is the designed height of the
    // upper pieces.
    for (const RECT& edge : {RECT{0, 0, w, line}, RECT{0, h - line, w, h}, RECT{0, 0, line, h}, RECT{w - line, 0, w, h},
                             RECT{0, Scale(21) - line, w, Scale(21)}}) {
        FillRect(dc, &edge, text);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // A named object, so that it lives until DrawTextW has run.
    ui::SelectScope font(dc, ui::GetFont(ui::FontSpec{}.Bold(), GetDpi()));
    // Between the menu button and the switches on the right.
    RECT title{MenuButton.GetBounds().Right() + Scale(4), 0, BoxButton.GetBounds().left - Scale(4), Scale(21) - line};
    // DT_NOPREFIX shows an ampersand in the caption as it is, and DT_END_ELLIPSIS shortens a
    // caption too long for the gap.
    DrawTextW(dc, platform::Widen(Caption()).c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Only the topmost thing at the point counts: a name is refused if something else covers it there.
bool TKelm::IsOverControl(POINT screen, const std::string& name) {
    if (!Created()) return false;
    RECT wr = WindowRect();
    POINT p{screen.x - wr.left, screen.y - wr.top};
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (p.x > w || p.y > h) return false;
    // Child windows first (disabled ones count), then the pictures.
    POINT client = screen;
    ScreenToClient(Handle(), &client);
    // Wants client coordinates and looks at direct children only. It returns the form itself where
    // no child lies, and null outside the client area, hence both tests below.
    HWND child = ChildWindowFromPointEx(Handle(), client, CWP_SKIPINVISIBLE);
    // The status strip is let through to the pictures, because a frame piece over it has to answer
    // first.
    if (child && child != Handle() && child != StatusStrip.Handle()) {
        for (const TitleButton* b : {&MenuButton, &BoxButton, &PinButton, &CloseButton}) {
            if (b->Handle() == child) return b->Name() == name;
        }
        if (child == ToolBar1.Handle() || child == ResultList.Handle() || child == ResultTreeView.Handle() ||
            child == NothingFound.Handle()) {
            // Several child windows answer to this one name, whichever of them is under the point.
            return name == "ResultsArea";
        }
        // An unlisted child still hides the frame piece behind it, so the search ends here.
        return false;
    }
    const int piece = FramePieceAt(p, w, h, GetDpi());
    if (piece >= 0) return kFramePieces[static_cast<size_t>(piece)].name == name;
    return child == StatusStrip.Handle() && child && name == "StatusStrip";
}

int TKelm::WMNCHitTest(POINT screen) {
    if (!Created()) return HTNOWHERE;
    // Called directly and not through the window's own procedure, which keeps this hit test from
    // calling itself. Any answer but HTCLIENT stands; the frame only divides up the client area.
    LRESULT platform = DefWindowProcW(Handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (platform != HTCLIENT) return static_cast<int>(platform);
    RECT wr = WindowRect();
    POINT p{screen.x - wr.left, screen.y - wr.top};
    // FrameHitTest() asks about each piece by name, and its later tests override earlier ones: a
    // point 2 pixels below the top over up_tile is first HTCAPTION, then HTTOP.
    return FrameHitTest(
        p, wr.right - wr.left, [&](const char* name) { return IsOverControl(screen, name); }, GetDpi());
}

void TKelm::FormResize() {
    if (!laidOut_) return;  // WM_SIZE of CreateWindowEx, before the controls exist
    RECT r = WindowRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int fixedW = std::max(w, Scale(kMinimumWidth));
    // Zero means that no minimum height is set yet, so any height passes.
    const int fixedH = minHeight_ > 0 ? std::max(h, minHeight_) : h;
    // If the new size leads back here, the second pass finds both values already large enough and
    // stops.
    if (fixedW != w || fixedH != h) SetWindowSize(fixedW, fixedH);
    if (NothingFound.Visible()) CentreNothingFound();
    // The whole window, since pieces anchored right or bottom move with every change of size.
    if (Created()) InvalidateRect(Handle(), nullptr, TRUE);
    ResultList.Invalidate();
}

// Picks the files by the current setting, so the caller has to switch KelmPinned first: 1 loads
// pin_in.jpg and pin_in_over.jpg.
bool TKelm::LoadPinPictures(bool report) {
    const std::string base = ProgramFolder() + kButtonsFolder + (Opts.KelmPinned == 1 ? "pin_in" : "pin_out");
    if (PinButton.LoadFiles(base + ".jpg", base + "_over.jpg")) return true;
    if (report) ui::CurrentDialogs().Inform(kCannotOpenFileBefore + base + ".jpg" + kCannotOpenFileAfter);
    return false;
}

bool TKelm::LoadBoxPictures(bool report) {
    const std::string base =
        ProgramFolder() + kButtonsFolder + (Opts.BlockInTaskBar != 0 ? "taskbar_on" : "taskbar_off");
    if (BoxButton.LoadFiles(base + ".jpg", base + "_over.jpg")) return true;
    if (report) ui::CurrentDialogs().Inform(kCannotOpenFileBefore + base + ".jpg" + kCannotOpenFileAfter);
    return false;
}

void TKelm::PinImageClick() {
    const int previous = Opts.KelmPinned;
    // Flips between 0 and 1 only. On a failed picture the setting and the window stay switched for
    // this run.
    Opts.KelmPinned = 1 - Opts.KelmPinned;
    SetTopMost(previous == 0);
    if (!LoadPinPictures(true)) return;  // not saved, as after any failed switch
    SaveOptions();
}

void TKelm::BoxImageClick() {
    if (Opts.MinimizeWarning == 0) {
        ui::CurrentDialogs().Inform(kTaskbarSwitchExplanation);
        // Saved at once, so the explanation is not shown again even if the picture fails to load
        // below.
        Opts.MinimizeWarning = 1;
        SaveOptions();
    }
    const int previous = Opts.BlockInTaskBar;
    Opts.BlockInTaskBar = 1 - Opts.BlockInTaskBar;
    // The two calls are opposites: going from 0 to 1 removes the taskbar button and turns on
    // minimising to the tray, leaving a way back to the window.
    SetTaskbarButton(previous == 1);
    TrayIcon.SetMinimizeToTray(previous != 1);
    if (!LoadBoxPictures(true)) return;
    SaveOptions();
}

// Hides the window; the program keeps running behind its tray icon.
void TKelm::CloseImageClick() { TrayIcon.HideMainForm(); }

void TKelm::MenuButtonClick() {
    if (!MenuButton.Handle()) return;
    RECT r{};
    GetWindowRect(MenuButton.Handle(), &r);
    // GetWindowRect gives screen coordinates, so the menu opens right under the button's left
    // corner.
    MainMenu.Popup(Handle(), POINT{r.left, r.bottom});
}

void TKelm::LoadPosition() {
    if (!Created()) return;
    const RECT r = WindowRect();
    const WindowPlacement p = ReadPlacement(OptionsPath(), {r.left, r.top});
    // A place saved on a monitor since removed (or half off a smaller one)
    // is brought whole onto the nearest monitor's work area.
    const RECT saved{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
    const RECT inside = ui::KeepInside(saved, ui::WorkAreaOf(saved));
    SetPosition(inside.left, inside.top);
}

void TKelm::SavePosition() {
    if (!Created()) return;
    const RECT r = WindowRect();
    WritePlacement(OptionsPath(), {r.left, r.top});
}

// ---------------------------------------------------------------------------
// Placement

int TKelm::Left() const { return WindowRect().left; }
int TKelm::Top() const { return WindowRect().top; }
int TKelm::Width() const { RECT r = WindowRect(); return r.right - r.left; }
int TKelm::Height() const { RECT r = WindowRect(); return r.bottom - r.top; }
// Reads the other coordinate back from the window, so that only one of the two changes.
void TKelm::SetLeft(int left) { SetPosition(left, Top()); }
void TKelm::SetTop(int top) { SetPosition(Left(), top); }
void TKelm::SetBounds(int left, int top, int width, int height) {
    // Moves first, then sizes: two separate changes, and the second can still be raised to the
    // minimum by FormResize().
    SetPosition(left, top);
    SetWindowSize(width, height);
}
void TKelm::RestoreShowAndForeground() {
    if (!Created()) return;
    Show();
    ui::RestoreAndForeground(Handle());
}

}  // namespace zq::app
