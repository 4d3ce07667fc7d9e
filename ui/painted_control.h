// Controls that draw their windows themselves, and the pointer over them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/accessible.h"
#include "ui/form.h"

namespace zq::ui {

// A control that draws its window itself. WM_PAINT, WM_PRINTCLIENT (what
// screenshots and fades ask for) and WM_ERASEBKGND take one path: Paint,
// which covers the whole client area, background included.
// What it paints is told to screen readers through its accessible object:
// by default static text named by its text; buttons, pictures and bars
// answer more (their AccessibleModel overrides).
class PaintedControl : public Control, protected AccessibleModel {
public:
    using Control::Control;

protected:
    virtual void Paint(HDC dc) = 0;
    std::optional<std::string> AccName(int child) override;
    std::optional<long> AccRole(int child) override;
    // The window's other messages; true when handled.
    virtual bool OnPaintedMessage(HWND /*child*/, UINT /*msg*/, WPARAM, LPARAM, LRESULT& /*result*/) {
        return false;
    }
    bool OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) final;
    // Space or Enter while it has the keyboard focus; true when it acted
    // (a button pressed, a link followed).
    virtual bool OnKeyPress() { return false; }
    // The dotted focus rectangle just inside `r` while it has the keyboard
    // focus: painting ends with it.
    void PaintFocus(HDC dc, RECT r) const;

private:
    bool OnKeyboardMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    AccessibleLink access_{*this};
};

// Whether the pointer is over a window: set by its first mouse move, which
// asks the system for the leave notice, and cleared by that notice.
class HoverState {
public:
    // Feeds WM_MOUSEMOVE and WM_MOUSELEAVE of `wnd`; true when the state changed.
    bool Track(HWND wnd, UINT msg);
    bool Hovered() const { return hovered_; }

private:
    bool hovered_ = false;
};

}  // namespace zq::ui
