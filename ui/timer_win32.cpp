#include "ui/timer.h"

#include "ui/application.h"
#include "ui/internal.h"

#include <windows.h>

#include <map>

namespace zq::ui {

// Every timer ticks through one hidden message-only window.
struct TimerAccess {
    static std::map<unsigned, Timer*>& Timers() {
        static std::map<unsigned, Timer*> timers;
        return timers;
    }
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_TIMER) {
            auto it = Timers().find(static_cast<unsigned>(wp));
            if (it == Timers().end()) {
                KillTimer(wnd, wp);
                return 0;
            }
            try {
                it->second->Tick();
            } catch (...) {
                // A failing handler ends its own tick only.
            }
            return 0;
        }
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    static HWND Window() {
        static HWND wnd = [] {
            detail::RegisterClassOnce("ZqTimerWindow", Proc, 0);
            return CreateWindowExA(0, "ZqTimerWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   Instance(), nullptr);
        }();
        return wnd;
    }
};

namespace {
unsigned NextTimerId() {
    static unsigned next = 1;
    return next++;
}
}  // namespace

Timer::Timer(unsigned intervalMs, std::function<void()> handler)
    : onTimer(std::move(handler)), interval_(intervalMs), id_(NextTimerId()) {
    TimerAccess::Timers()[id_] = this;
}

Timer::~Timer() {
    if (enabled_) KillTimer(TimerAccess::Window(), id_);
    TimerAccess::Timers().erase(id_);
}

void Timer::SetInterval(unsigned ms) {
    interval_ = ms;
    if (enabled_) SetTimer(TimerAccess::Window(), id_, interval_ ? interval_ : 1, nullptr);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) {
        SetTimer(TimerAccess::Window(), id_, interval_ ? interval_ : 1, nullptr);
    } else {
        KillTimer(TimerAccess::Window(), id_);
    }
}

void Timer::Tick() {
    if (!enabled_) return;
    auto handler = onTimer;  // the handler may replace onTimer or stop us
    if (handler) handler();
}

}  // namespace zq::ui
