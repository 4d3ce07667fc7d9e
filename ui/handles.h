// Device contexts for painting, and the Win32 handle kit
// (platform/win32/handles.h) under the widget layer's names.
#pragma once

#include <windows.h>

#include <utility>

#include "platform/win32/handles.h"

namespace zq::ui {

// The kit's owners, under the names the widget layer has always used.
using win32::ComInit;
using win32::ComPtr;
using win32::UniqueHandle;
using win32::UniqueBitmap;
using win32::UniqueBrush;
using win32::UniqueFont;
using win32::UniqueGdiObject;
using win32::UniqueIcon;
using win32::UniqueKernelHandle;
using win32::UniqueMemoryDc;
using win32::UniqueMenu;
using win32::UniqueWindow;
using win32::BitmapTraits;
using win32::BrushTraits;
using win32::FontTraits;
using win32::GdiObjectTraits;
using win32::IconTraits;
using win32::KernelHandleTraits;
using win32::MemoryDcTraits;
using win32::MenuTraits;

// GetDC/ReleaseDC of one window (nullptr: the screen).
class WindowDc {
public:
    explicit WindowDc(HWND wnd) : wnd_(wnd), dc_(GetDC(wnd)) {}
    ~WindowDc() { if (dc_) ReleaseDC(wnd_, dc_); }
    WindowDc(WindowDc&& o) noexcept : wnd_(o.wnd_), dc_(std::exchange(o.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&&) = delete;
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND wnd_;
    HDC dc_;
};

// BeginPaint/EndPaint for WM_PAINT.
class PaintDc {
public:
    explicit PaintDc(HWND wnd) : wnd_(wnd) { dc_ = BeginPaint(wnd, &ps_); }
    ~PaintDc() { if (wnd_) EndPaint(wnd_, &ps_); }
    PaintDc(PaintDc&& o) noexcept : wnd_(std::exchange(o.wnd_, nullptr)), dc_(o.dc_), ps_(o.ps_) {}
    PaintDc& operator=(PaintDc&&) = delete;
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const { return dc_; }
    const PAINTSTRUCT& Info() const { return ps_; }

private:
    HWND wnd_;
    HDC dc_ = nullptr;
    PAINTSTRUCT ps_{};
};

// The one paint path of a window we draw ourselves: WM_PAINT and
// WM_PRINTCLIENT both call paint(HDC), and WM_ERASEBKGND is answered (the
// painter fills the background). True when `msg` was one of the three;
// `result` then holds the answer.
template <class Paint>
bool HandlePaintMessages(HWND wnd, UINT msg, WPARAM wp, LRESULT& result, Paint&& paint) {
    switch (msg) {
    case WM_PAINT: {
        PaintDc pd(wnd);
        paint(pd.Get());
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wp));
        result = 0;
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    default:
        return false;
    }
}

// Selects an object into a DC and puts the previous one back at scope end.
class SelectScope {
public:
    SelectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
    ~SelectScope() { if (dc_) SelectObject(dc_, old_); }
    SelectScope(SelectScope&& o) noexcept : dc_(std::exchange(o.dc_, nullptr)), old_(o.old_) {}
    SelectScope& operator=(SelectScope&&) = delete;
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace zq::ui
