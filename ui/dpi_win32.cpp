/*
 * Answers dpi questions through system calls looked up at run time, each falling back to a coarser
 * source: window or point to the system dpi, and that to the screen's LOGPIXELSY. Every lookup
 * result sits in a function-local static, so a call the system lacks is searched for once and then
 * skipped. Rectangles take a separate path through ScaleEdges, which both Bounds conversions
 * share.
 */
#include "ui/dpi.h"

#include "ui/form.h"
#include "ui/handles.h"

namespace zq::ui {

namespace {

// Looked up at run time: older systems (and older Wine) lack these calls.
template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name) {
    HMODULE m = GetModuleHandleW(module);
    // A module loaded here is never freed, because callers keep the returned function pointer in a
    // static for later calls.
    if (!m) m = LoadLibraryW(module);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

int ScreenLogPixels() {
    WindowDc dc(nullptr);
    return dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : kDesignDpi;
}

// Bounds by their edges, so that pieces that touch as designed still touch.
Bounds ScaleEdges(const Bounds& b, int num, int den) {
    const int left = MulDiv(b.left, num, den);
    const int top = MulDiv(b.top, num, den);
    // Width comes from the rounded edges, not from scaling the width itself. From 96 to 120 dpi,
    // left 2 and width 2 give edges 3 and 5, so width 2; scaling the width alone would give 3 and
    // overlap a neighbour designed to start at 4, which lands on 5.
    return {left, top, MulDiv(b.left + b.width, num, den) - left, MulDiv(b.top + b.height, num, den) - top};
}

}  // namespace

Dpi Dpi::OfWindow(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto forWindow = Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (window && forWindow) {
        // A result of 0 means the call failed, and the system's dpi is used instead.
        if (const UINT dpi = forWindow(window)) return Dpi(static_cast<int>(dpi));
    }
    return OfSystem();
}

Dpi Dpi::OfSystem() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    static const auto forSystem = Lookup<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem");
    if (forSystem) {
        if (const UINT dpi = forSystem()) return Dpi(static_cast<int>(dpi));
    }
    return Dpi(ScreenLogPixels());
}

Dpi Dpi::OfPoint(POINT screen) {
    // MDT_EFFECTIVE_DPI = 0
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto forMonitor = Lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    if (forMonitor) {
        UINT x = 0, y = 0;
        // The nearest monitor is taken, so a point outside every display still gets an answer.
        if (SUCCEEDED(forMonitor(MonitorFromPoint(screen, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y) {
            return Dpi(static_cast<int>(y));
        }
    }
    return OfSystem();
}

Bounds Dpi::Scale(const Bounds& designed) const { return ScaleEdges(designed, value_, kDesignDpi); }

Bounds Dpi::From(const Dpi& from, const Bounds& pixels) const { return ScaleEdges(pixels, value_, from.value_); }

bool BecomePerMonitorDpiAware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    static const auto setContext = Lookup<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the first version.
    if (setContext) {
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return true;
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3)))) return true;
    }
    using SetAwareFn = BOOL(WINAPI*)();
    static const auto setAware = Lookup<SetAwareFn>(L"user32.dll", "SetProcessDPIAware");
    return setAware && setAware();
}

}  // namespace zq::ui
