// High contrast: when the user has asked the system for it, what we draw in
// designed colours (the light cyan hover row, green keywords, the frame's
// pictures) gives way to the system's colours, which the user chose to be
// legible. Every painted control asks Themed for its colours.
#pragma once

#include <windows.h>

#include <optional>

namespace zq::ui {

// Whether high contrast is on (as last read from the system, or forced).
bool HighContrast();
// Reads the system's setting again; the forms call it on WM_SETTINGCHANGE
// and WM_SYSCOLORCHANGE.
void RefreshHighContrast();
// Test seam: forces high contrast on or off without touching the system's
// setting; nullopt follows the system again.
void ForceHighContrast(std::optional<bool> on);

// `designed`, or in high contrast the system colour `systemIndex` (COLOR_WINDOW,
// COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT...).
COLORREF Themed(COLORREF designed, int systemIndex);

}  // namespace zq::ui
