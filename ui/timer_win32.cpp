/*
 * Turns Windows timer messages into calls of each Timer's handler. A Timer registers itself under
 * a unique id and shares one hidden window with the other timers of its thread; WM_TIMER carries
 * the id, which is looked up again at each tick. The id and window tables are shared by all
 * threads and guarded by one mutex, which is not held while a handler runs.
 */
#include "ui/timer.h"

#include "platform/failure_log.h"
#include "ui/application.h"
#include "ui/internal.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>

namespace zq::ui {

// Timers tick through a hidden message-only window of the thread that made
// them (a band's timers on the band's thread), made with the first timer of
// the thread and destroyed with its last one.
struct TimerAccess {
    struct ThreadWindow {
        HWND wnd = nullptr;
        int timers = 0;
    };
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::map<unsigned, Timer*>& Timers() {
        static std::map<unsigned, Timer*> timers;
        return timers;
    }
    static std::map<DWORD, ThreadWindow>& Windows() {
        static std::map<DWORD, ThreadWindow> windows;
        return windows;
    }
    // The lock is released on return, before the tick, so a handler can create or destroy timers
    // without locking the mutex twice.
    static Timer* Find(unsigned id) {
        std::lock_guard<std::mutex> hold(Lock());
        auto it = Timers().find(id);
        return it == Timers().end() ? nullptr : it->second;
    }
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_TIMER) {
            Timer* timer = Find(static_cast<unsigned>(wp));
            // A tick already queued can arrive after its timer was destroyed. Looking up the id,
            // rather than passing a pointer in the message, makes that harmless.
            if (!timer) {
                KillTimer(wnd, wp);
                return 0;
            }
            // An exception must not unwind out of a window procedure into the system code that
            // called it.
            try {
                timer->Tick();
            } catch (...) {
                // A failing handler ends its own tick only.
                platform::LogSwallowedFailure("timer");
            }
            return 0;
        }
        return DefWindowProcW(wnd, msg, wp, lp);
    }
    // Registers `timer` and gives the window of the calling thread.
    static HWND Attach(unsigned id, Timer* timer) {
        detail::RegisterClassOnce("ZqTimerWindow", Proc, 0);
        std::lock_guard<std::mutex> hold(Lock());
        Timers()[id] = timer;
        ThreadWindow& tw = Windows()[GetCurrentThreadId()];
        if (!tw.wnd) {
            tw.wnd = CreateWindowExW(0, L"ZqTimerWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(),
                                     nullptr);
        }
        ++tw.timers;
        return tw.wnd;
    }
    static void Detach(unsigned id, HWND wnd) {
        std::lock_guard<std::mutex> hold(Lock());
        Timers().erase(id);
        for (auto it = Windows().begin(); it != Windows().end(); ++it) {
            if (it->second.wnd != wnd) continue;
            // With three timers on a thread the count goes 3, 2, 1, and the window goes with the
            // last.
            if (--it->second.timers == 0) {
                if (wnd && IsWindow(wnd)) DestroyWindow(wnd);
                Windows().erase(it);
            }
            break;
        }
    }
};

namespace {
unsigned NextTimerId() {
    static std::atomic<unsigned> next{1};
    return next.fetch_add(1);
}
}  // namespace

Timer::Timer(unsigned intervalMs, std::function<void()> handler)
    : onTimer(std::move(handler)), interval_(intervalMs), id_(NextTimerId()) {
    wnd_ = TimerAccess::Attach(id_, this);
}

Timer::~Timer() {
    // Must precede Detach, which may destroy the window the timer belongs to.
    if (enabled_) KillTimer(static_cast<HWND>(wnd_), id_);
    TimerAccess::Detach(id_, static_cast<HWND>(wnd_));
}

void Timer::SetInterval(unsigned ms) {
    interval_ = ms;
    // SetTimer with the same window and id replaces the running timer, which starts the wait over.
    // An interval of 0 is passed as 1, while Interval() still reports 0.
    if (enabled_) SetTimer(static_cast<HWND>(wnd_), id_, interval_ ? interval_ : 1, nullptr);
}

void Timer::SetEnabled(bool enabled) {
    // Starting a running timer therefore does not restart its interval; SetInterval does.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) {
        SetTimer(static_cast<HWND>(wnd_), id_, interval_ ? interval_ : 1, nullptr);
    } else {
        KillTimer(static_cast<HWND>(wnd_), id_);
    }
}

void Timer::Tick() {
    // KillTimer leaves messages already posted in the queue, so a stopped timer can still get
    // here.
    if (!enabled_) return;
    auto handler = onTimer;  // the handler may replace onTimer or stop us
    if (handler) handler();
}

}  // namespace zq::ui
