// Test seam for the events NotifyAccessible sends (ui/accessible.h): a
// test can watch them where the system's event hooks are out of its reach.
#pragma once

#include <windows.h>

#include <functional>

namespace zq::ui {

// Called with every event NotifyAccessible sends, after the system has it;
// an empty function stops watching.
using AccessibleEventWatch = std::function<void(DWORD event, HWND wnd, int child)>;
void WatchAccessibleEvents(AccessibleEventWatch watch);

}  // namespace zq::ui
