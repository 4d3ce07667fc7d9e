// The portable part of the threads and the main-thread hand-off: the queue of
// waiting calls. Each system supplies WakeMainThread and the priority step.
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zq::platform {
namespace detail {
// win32/ or posix/
void InitMainThreadSystem();
void WakeMainThread();
}  // namespace detail

namespace {

struct PendingCall {
    // This struct sits on the stack of the thread blocked in Synchronize, and the queue holds just
    // its address. That thread must therefore stay blocked until `done` is set; both flags are
    // written under the hand-off mutex.
    const std::function<void()>* call;
    const Thread* owner;
    bool done = false;
    bool ran = false;
};

struct HandOff {
    std::mutex mutex;
    std::condition_variable changed;  // a call finished or a thread ended
    std::deque<PendingCall*> queue;
    std::thread::id mainThread = std::this_thread::get_id();
};

HandOff& Shared() {
    static HandOff* handOff = new HandOff;  // lives as long as the process
    return *handOff;
}

}  // namespace

void InitMainThread() {
    Shared().mainThread = std::this_thread::get_id();
    detail::InitMainThreadSystem();
}

bool IsMainThread() { return std::this_thread::get_id() == Shared().mainThread; }

size_t RunMainThreadCalls() {
    HandOff& h = Shared();
    size_t handled = 0;
    for (;;) {
        PendingCall* next = nullptr;
        {
            std::lock_guard lock(h.mutex);
            if (h.queue.empty()) break;
            // Taken off under the lock but run without it, so that the call itself may use the
            // queue.
            next = h.queue.front();
            h.queue.pop_front();
        }
        bool ran = false;
        // Terminate purges the queue alone, so a stop request that came after the pop is caught
        // here.
        if (!next->owner->Terminated()) {
            ran = true;
            try {
                (*next->call)();
            } catch (...) {
            }
        }
        ++handled;
        {
            std::lock_guard lock(h.mutex);
            next->ran = ran;
            // Once the lock is released with `done` set, the waiting thread may return and destroy
            // `*next`; nothing below may touch it.
            next->done = true;
        }
        h.changed.notify_all();
    }
    return handled;
}

size_t WaitingMainThreadCalls() {
    HandOff& h = Shared();
    std::lock_guard lock(h.mutex);
    return h.queue.size();
}

// `mainThread` starts as whichever thread first calls Shared; creating it here keeps a new worker
// from being that thread.
Thread::Thread() { Shared(); }

Thread::~Thread() { StopAndWait(); }

void Thread::Start(bool belowNormal) {
    thread_ = std::thread([this, belowNormal] {
        if (belowNormal) LowerCurrentThreadPriority();
        try {
            Execute();
        } catch (...) {
        }
        {
            std::lock_guard lock(Shared().mutex);
            // Set under the mutex, so that WaitFor cannot miss the change between its test and its
            // sleep.
            finished_ = true;
        }
        Shared().changed.notify_all();
    });
}

void Thread::Terminate() {
    terminated_ = true;
    HandOff& h = Shared();
    {
        std::lock_guard lock(h.mutex);
        for (auto it = h.queue.begin(); it != h.queue.end();) {
            if ((*it)->owner == this) {
                (*it)->done = true;
                it = h.queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    h.changed.notify_all();
    WakeForStop();
}

void Thread::WaitFor() {
    if (!thread_.joinable()) return;
    HandOff& h = Shared();
    if (IsMainThread()) {
        for (;;) {
            RunMainThreadCalls();
            std::unique_lock lock(h.mutex);
            if (finished_) break;
            // Synchronize does not notify `changed` when it queues a call, so the 10 ms limit is
            // what gets a new one noticed. Without this loop, a worker blocked in Synchronize
            // would never end and the join would hang.
            h.changed.wait_for(lock, std::chrono::milliseconds(10),
                               [&] { return finished_.load() || !h.queue.empty(); });
            if (finished_) break;
        }
    }
    thread_.join();
}

void Thread::StopAndWait() {
    Terminate();
    WaitFor();
}

bool Thread::Synchronize(const std::function<void()>& call) {
    if (Terminated()) return false;
    if (IsMainThread()) {
        call();
        return true;
    }
    HandOff& h = Shared();
    PendingCall pending{&call, this};
    {
        std::lock_guard lock(h.mutex);
        // Tested again under the lock: either Terminate finds this entry in the queue, or the flag
        // it set earlier is seen here.
        if (Terminated()) return false;
        h.queue.push_back(&pending);
    }
    detail::WakeMainThread();
    std::unique_lock lock(h.mutex);
    h.changed.wait(lock, [&] { return pending.done; });
    // False when Terminate removed the entry or RunMainThreadCalls skipped it.
    return pending.ran;
}

}  // namespace zq::platform
