/*
 * Passes a self-drawn control's messages through painting, accessibility and keyboard handling in
 * turn, and leaves the rest to the derived class. The first step that handles a message ends the
 * chain. Hover tracking is a separate helper fed with mouse messages.
 */
#include "ui/painted_control.h"

#include "ui/handles.h"

namespace zq::ui {

bool PaintedControl::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (HandlePaintMessages(child, msg, wp, result, [this](HDC dc) { Paint(dc); })) return true;
    // Accessibility and keyboard apply to the control's own window only; other child windows go on
    // to OnPaintedMessage.
    if (child == hwnd_ && access_.OnMessage(child, msg, wp, lp, result)) return true;
    if (child == hwnd_ && OnKeyboardMessage(msg, wp, lp, result)) return true;
    return OnPaintedMessage(child, msg, wp, lp, result);
}

// A painted control that is a tab stop acts as a button does under the
// keyboard: the focus shows, and Space or Enter presses it.
bool PaintedControl::OnKeyboardMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Repaints so that the focus rectangle appears or goes; false lets the derived class see
        // the message too.
        Invalidate();
        return false;
    case WM_GETDLGCODE: {
        // Enter reaches the focused control, not the form's default button.
        const auto* key = reinterpret_cast<const MSG*>(lp);
        // `lp` is null when the query concerns no particular key. Only Enter is claimed, and only
        // for a tab stop.
        if (!tabStop_ || !key || key->message != WM_KEYDOWN || key->wParam != VK_RETURN) return false;
        result = DLGC_WANTMESSAGE;
        return true;
    }
    case WM_KEYDOWN:
        // An unused key goes on to OnPaintedMessage. A held key repeats WM_KEYDOWN, so OnKeyPress
        // can run several times.
        if ((wp != VK_SPACE && wp != VK_RETURN) || !OnKeyPress()) return false;
        result = 0;
        return true;
    default:
        return false;
    }
}

void PaintedControl::PaintFocus(HDC dc, RECT r) const {
    if (!hwnd_ || GetFocus() != hwnd_) return;
    InflateRect(&r, -1, -1);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // Drawn by XOR: a second call on the same pixels would erase it. The DC keeps the colours set
    // above.
    DrawFocusRect(dc, &r);
}

std::optional<std::string> PaintedControl::AccName(int child) {
    if (child != 0 || Text().empty()) return std::nullopt;
    return Text();
}

std::optional<long> PaintedControl::AccRole(int child) {
    return child == 0 ? std::optional<long>(ROLE_SYSTEM_STATICTEXT) : std::nullopt;
}

bool HoverState::Track(HWND wnd, UINT msg) {
    if (msg == WM_MOUSEMOVE && !hovered_) {
        hovered_ = true;
        // The leave request is used up by one WM_MOUSELEAVE, so each entry asks again.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, wnd, 0};
        TrackMouseEvent(&tme);
        return true;
    }
    if (msg == WM_MOUSELEAVE && hovered_) {
        hovered_ = false;
        return true;
    }
    return false;
}

}  // namespace zq::ui
