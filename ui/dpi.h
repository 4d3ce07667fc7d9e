// The one place where sizes designed at 96 dpi become pixels of a window's
// display. Every layout (forms, controls, fonts, frame pieces, row heights,
// the bands' sizes) asks a Dpi; nothing multiplies figures of its own. At
// 96 dpi every size is exactly the designed one.
#pragma once

#include <windows.h>

namespace zq::ui {

struct Bounds;

inline constexpr int kDesignDpi = 96;
// Sent to child windows after their top-level window changed dpi (Windows
// 10 1703); the headers name it only for newer targets than ours.
inline constexpr UINT kDpiChangedAfterParent = 0x02E3;

class Dpi {
public:
    constexpr Dpi() = default;
    constexpr explicit Dpi(int value) : value_(value > 0 ? value : kDesignDpi) {}

    // The display's dots per inch for `window`: GetDpiForWindow where the
    // system has it (Windows 10 1607 and later), else the screen's
    // LOGPIXELSY. A null window gives the system's.
    static Dpi OfWindow(HWND window);
    static Dpi OfSystem();
    // Of the monitor that holds the point (GetDpiForMonitor where the system
    // has it, else the system's).
    static Dpi OfPoint(POINT screen);

    constexpr int Value() const { return value_; }
    constexpr bool IsDesign() const { return value_ == kDesignDpi; }
    // A designed length in pixels (rounded to the nearest pixel).
    int Scale(int designed) const { return MulDiv(designed, value_, kDesignDpi); }
    Bounds Scale(const Bounds& designed) const;
    POINT Scale(POINT designed) const { return {Scale(designed.x), Scale(designed.y)}; }
    // Pixels of this display as designed lengths.
    int Unscale(int pixels) const { return MulDiv(pixels, kDesignDpi, value_); }
    // Pixels of display `from` as pixels of this one.
    int From(const Dpi& from, int pixels) const { return MulDiv(pixels, value_, from.value_); }
    Bounds From(const Dpi& from, const Bounds& pixels) const;

    constexpr bool operator==(const Dpi&) const = default;

private:
    int value_ = kDesignDpi;
};

// The process draws itself at every monitor's own dpi (per-monitor v2), as
// the program's manifest declares; for processes without that manifest
// (tests, hosts) where the system has the call. False when it could not.
bool BecomePerMonitorDpiAware();

}  // namespace zq::ui
