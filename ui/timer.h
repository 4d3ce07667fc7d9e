// Timers that tick on the user-interface thread, through any message loop
// (ours, a modal one, a message box's, a popup menu's).
#pragma once

#include <functional>

namespace zq::ui {

// Starts stopped. A one-shot timer is one whose handler stops it.
class Timer {
public:
    explicit Timer(unsigned intervalMs = 1000, std::function<void()> handler = {});
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // A running timer restarts its interval from now.
    void SetInterval(unsigned ms);
    unsigned Interval() const { return interval_; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void Start() { SetEnabled(true); }
    void Stop() { SetEnabled(false); }

    // Runs on each tick while enabled.
    std::function<void()> onTimer;

private:
    friend struct TimerAccess;
    void Tick();
    unsigned interval_;
    bool enabled_ = false;
    unsigned id_;
    void* wnd_ = nullptr;  // the ticking window of the thread that made it (HWND)
};

}  // namespace zq::ui
