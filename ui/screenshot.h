// Pictures of what is on the screen, for tests that leave screenshots for a
// person to look at. PNG when the path ends in ".png", BMP otherwise.
#pragma once

#include <windows.h>

#include <string>

namespace zq::ui {

// The window as it is on screen (frame included); it must be visible and
// not covered. Paints pending WM_PAINTs first.
bool SaveWindowImage(HWND wnd, const std::string& path);
// A rectangle of the screen (screen coordinates).
bool SaveScreenImage(const RECT& rect, const std::string& path);
// The whole primary screen.
bool SaveScreenImage(const std::string& path);

}  // namespace zq::ui
