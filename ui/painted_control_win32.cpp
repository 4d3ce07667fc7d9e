#include "ui/painted_control.h"

#include "ui/handles.h"

namespace zq::ui {

bool PaintedControl::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (HandlePaintMessages(child, msg, wp, result, [this](HDC dc) { Paint(dc); })) return true;
    return OnPaintedMessage(child, msg, wp, lp, result);
}

bool HoverState::Track(HWND wnd, UINT msg) {
    if (msg == WM_MOUSEMOVE && !hovered_) {
        hovered_ = true;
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
