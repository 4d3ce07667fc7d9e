// The monitors' work areas, where windows are placed: the results window
// beside its search box, the details popup, the search box, the dialogs.
// Every placement asks here rather than the primary screen, and a test can
// lay out monitors of its own (two side by side, say) in place of the
// system's.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace zq::ui {

struct MonitorArea {
    RECT bounds;  // the whole monitor, in virtual-screen pixels
    RECT work;    // without the taskbar and docked bars
};

// The work area of the monitor that holds the point, or of the nearest one.
RECT WorkAreaAt(POINT screen);
// The work area of the monitor with the largest share of `window`, or of
// the nearest one.
RECT WorkAreaOf(const RECT& window);

// `window` moved (never resized) so that it lies inside `work`; a window
// larger than the area keeps its left and top edges inside it.
RECT KeepInside(const RECT& window, const RECT& work);

// Tests: the monitors to place on instead of the system's (an empty
// function gives the system's back).
void SetMonitorsForTesting(std::function<std::vector<MonitorArea>()> monitors);

}  // namespace zq::ui
