// Move-only owners of Win32 handles, GDI objects and device contexts, so that
// painting code and early returns never leak them.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace zq::ui {

// Owns one handle; Traits says what "none" is and how to free one.
template <class Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type h) : h_(h) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type Get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::None(); }
    // Gives the handle up without freeing it.
    Type Release() { return std::exchange(h_, Traits::None()); }
    void Reset(Type h = Traits::None()) {
        Type old = std::exchange(h_, h);
        if (old != Traits::None()) Traits::Free(old);
    }

private:
    Type h_ = Traits::None();
};

struct KernelHandleTraits {  // CreateMutex, CreateEvent, OpenProcess...
    using Type = HANDLE;
    static Type None() { return nullptr; }
    static void Free(Type h) { CloseHandle(h); }
};
struct GdiObjectTraits {  // fonts, brushes, pens, bitmaps, regions
    using Type = HGDIOBJ;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct BitmapTraits {
    using Type = HBITMAP;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct BrushTraits {
    using Type = HBRUSH;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct FontTraits {
    using Type = HFONT;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct IconTraits {  // icons made by CreateIcon/LoadImage without LR_SHARED
    using Type = HICON;
    static Type None() { return nullptr; }
    static void Free(Type h) { DestroyIcon(h); }
};
struct MenuTraits {
    using Type = HMENU;
    static Type None() { return nullptr; }
    static void Free(Type h) { DestroyMenu(h); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
    using Type = HDC;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteDC(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueBitmap = UniqueHandle<BitmapTraits>;
using UniqueBrush = UniqueHandle<BrushTraits>;
using UniqueFont = UniqueHandle<FontTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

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

// CoInitialize for the current thread, balanced at scope end when it worked.
class ComInit {
public:
    explicit ComInit(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComInit() { if (SUCCEEDED(hr_)) CoUninitialize(); }
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

}  // namespace zq::ui
