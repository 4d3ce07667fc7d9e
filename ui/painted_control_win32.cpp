#include "ui/painted_control.h"

#include "ui/handles.h"

namespace zq::ui {

bool PaintedControl::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (HandlePaintMessages(child, msg, wp, result, [this](HDC dc) { Paint(dc); })) return true;
    if (child == hwnd_ && access_.OnMessage(child, msg, wp, lp, result)) return true;
    return OnPaintedMessage(child, msg, wp, lp, result);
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
