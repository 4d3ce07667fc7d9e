// Threads for the upkeep work, and the hand-off that runs a call on the main
// thread while the calling thread waits.
//
// The main thread owns the index, the settings and every window; other
// threads reach them only through Thread::Synchronize. On Windows a hidden
// message window wakes the main thread's message loop; on POSIX nothing
// wakes it, and whoever plays the main thread (the tests) calls
// RunMainThreadCalls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zq::platform {

// Makes the calling thread the main thread (and, on Windows, creates the
// window that receives hand-offs). Call once, before any thread starts.
void InitMainThread();
bool IsMainThread();

// Runs every call handed to the main thread so far; returns how many ran or
// were skipped. Called by the hand-off window on Windows, by tests on POSIX.
size_t RunMainThreadCalls();

// How many hand-offs wait for the main thread now: lets a test know that a
// thread has reached its hand-off instead of guessing with a sleep.
size_t WaitingMainThreadCalls();

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts Execute on a new thread; `belowNormal` runs it one priority step
    // below normal.
    void Start(bool belowNormal = false);
    // Asks the thread to stop: sets Terminated, cancels its hand-offs that
    // have not begun and calls WakeForStop. Safe from any thread.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits for the thread to end. On the main thread, hand-offs of other
    // threads keep running meanwhile.
    void WaitFor();
    bool Finished() const { return finished_.load(); }

protected:
    virtual void Execute() = 0;
    // Lets a thread blocked in a system wait notice the stop request.
    virtual void WakeForStop() {}
    // Runs `call` on the main thread and waits until it has run. Once the
    // thread is asked to stop, calls are dropped: the result is false and
    // `call` has not run (and never will).
    bool Synchronize(const std::function<void()>& call);
    // Derived destructors call this first, so that Execute never runs on a
    // half-destroyed object.
    void StopAndWait();

private:
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
};

// Lowers the calling thread's priority by one step.
void LowerCurrentThreadPriority();
// Puts the calling thread in the system's background mode, where its disk
// reads also yield to everyone else's (best effort).
void BeginBackgroundMode();

// ---------------------------------------------------------------------------
// Change notifications over a whole drive

// One drive's change notifications, read in the system's record format
// (next-record offset, action, name length in bytes, UTF-16 name).
class DriveWatch {
public:
    DriveWatch();
    ~DriveWatch();
    DriveWatch(const DriveWatch&) = delete;
    DriveWatch& operator=(const DriveWatch&) = delete;

    // Opens the root of drive `letter`. On failure `error` holds the
    // system's text for the reason.
    bool Open(char letter, std::string& error);

    enum class Result { Changes, Stopped, Failed };
    // Waits for changes anywhere below the root: names of files and folders,
    // last write and last access. `bytes` is 0 when more happened than
    // `buffer` could hold.
    Result Wait(void* buffer, uint32_t size, uint32_t& bytes);
    // Ends a Wait in progress (and every later one) with Stopped. Any thread.
    void Stop();
    // Called once, on the waiting thread, as soon as the system records
    // changes for this watch (before the first Wait blocks).
    std::function<void()> Listening;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zq::platform
