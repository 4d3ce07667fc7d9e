/*
 * Finds the monitor a point or window belongs to and shifts rectangles into a work area. Each
 * query lists the monitors afresh, so a changed layout is seen at once. Monitors are compared by
 * their full bounds, but the answer is the work area.
 */
#include "ui/monitors.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace zq::ui {

namespace {

std::mutex testLock;
std::function<std::vector<MonitorArea>()>& TestMonitors() {
    static std::function<std::vector<MonitorArea>()> monitors;
    return monitors;
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM lp) {
    MONITORINFO info{sizeof(info)};
    if (GetMonitorInfoW(monitor, &info)) {
        reinterpret_cast<std::vector<MonitorArea>*>(lp)->push_back({info.rcMonitor, info.rcWork});
    }
    return TRUE;
}

std::vector<MonitorArea> Monitors() {
    {
        // Held while the test's function runs, so that function must not call back into the
        // placement queries or SetMonitorsForTesting.
        std::lock_guard<std::mutex> hold(testLock);
        if (TestMonitors()) return TestMonitors()();
    }
    std::vector<MonitorArea> all;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&all));
    // The primary screen stands in when nothing was listed, because WorkAreaAt takes the first
    // entry unchecked.
    if (all.empty()) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        all.push_back({{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, work});
    }
    return all;
}

long long Overlap(const RECT& a, const RECT& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested, as two negative ones would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to a rectangle (0 inside).
long long Distance(POINT p, const RECT& r) {
    // The right edge is exclusive: with right = 1920, x = 1919 is inside (0) and x = 1920 is 1
    // away.
    const long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    const long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

}  // namespace

RECT WorkAreaAt(POINT screen) {
    const std::vector<MonitorArea> all = Monitors();
    const MonitorArea* best = &all.front();
    long long bestDistance = LLONG_MAX;
    for (const MonitorArea& m : all) {
        const long long d = Distance(screen, m.bounds);
        if (d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return best->work;
}

RECT WorkAreaOf(const RECT& window) {
    const std::vector<MonitorArea> all = Monitors();
    const MonitorArea* best = nullptr;
    long long bestShare = 0;
    for (const MonitorArea& m : all) {
        // A window from 1800 to 2200 across monitors meeting at 1920 has 120 columns on the first
        // and 280 on the second, which wins. Equal shares go to the one listed first.
        const long long share = Overlap(window, m.bounds);
        if (share > bestShare) {
            bestShare = share;
            best = &m;
        }
    }
    if (best) return best->work;
    // No overlap at all: the window's centre decides which monitor is nearest.
    return WorkAreaAt({window.left + (window.right - window.left) / 2, window.top + (window.bottom - window.top) / 2});
}

RECT KeepInside(const RECT& window, const RECT& work) {
    const LONG w = window.right - window.left, h = window.bottom - window.top;
    // The outer max has the last word, so an oversized window keeps its left edge. In a work area
    // of 0 to 1920, a 300 wide window at 1800 moves to 1620, and one 2000 wide goes to 0, not -80.
    const LONG left = std::max(work.left, std::min(window.left, work.right - w));
    const LONG top = std::max(work.top, std::min(window.top, work.bottom - h));
    return {left, top, left + w, top + h};
}

void SetMonitorsForTesting(std::function<std::vector<MonitorArea>()> monitors) {
    std::lock_guard<std::mutex> hold(testLock);
    TestMonitors() = std::move(monitors);
}

}  // namespace zq::ui
