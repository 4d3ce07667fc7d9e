// Win32 side of the threads: a hidden message window wakes the main thread
// for each hand-off, and drive watches read ReadDirectoryChangesW records.
#include <windows.h>

#include <atomic>

#include "platform/thread.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::platform {
namespace {

// Lies in the WM_APP range, which Windows leaves to applications, so no system message shares the
// number.
constexpr UINT kRunCalls = WM_APP + 0x51;
// Null until InitMainThreadSystem has run; a wake before that posts nothing. Atomic, because wakes
// come from other threads than the one that stores it.
std::atomic<HWND> handOffWindow{nullptr};

// Windows calls this on the thread that created the window, while that thread dispatches messages.
// That is how the queued calls get onto the main thread.
LRESULT CALLBACK HandOffProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRunCalls) {
        RunMainThreadCalls();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::string SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so LocalFree must release it. IGNORE_INSERTS leaves marks such as %1 alone, since
    // no arguments are passed.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = n && text ? Narrow(std::wstring_view(text, n)) : "Error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

}  // namespace

namespace detail {
void WakeMainThread() {
    // Posting returns at once, so a worker never waits here for the main thread.
    if (HWND w = handOffWindow.load()) PostMessageW(w, kRunCalls, 0, 0);
}

// The window is made once, on the thread that runs the hand-offs.
void InitMainThreadSystem() {
    if (handOffWindow.load()) return;
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = HandOffProc;
    wc.hInstance = module;
    wc.lpszClassName = L"ZephyrquillHandOff";
    RegisterClassW(&wc);  // a second registration fails harmlessly
    handOffWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
}
}  // namespace detail

void LowerCurrentThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

// Background mode also lowers the thread's disk and memory priority, not only its processor share.
void BeginBackgroundMode() { SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN); }

// ---------------------------------------------------------------------------

struct DriveWatch::State {
    win32::UniqueFileHandle dir;
    win32::UniqueKernelHandle ioDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Manual-reset and never reset here: once set, every later Wait returns Stopped.
    win32::UniqueKernelHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

DriveWatch::DriveWatch() : state_(std::make_unique<State>()) {}
DriveWatch::~DriveWatch() = default;

bool DriveWatch::Open(char letter, std::string& error) {
    // The cast through unsigned char keeps a negative char from being sign-extended. 'C' gives
    // "C:\".
    const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(letter)), L':', L'\\', 0};
    // BACKUP_SEMANTICS is what lets CreateFileW open a directory, and OVERLAPPED lets Wait watch
    // the stop event while a read is pending.
    state_->dir.Reset(CreateFileW(root, FILE_LIST_DIRECTORY | GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!state_->dir) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    return true;
}

// Makes one read and blocks until it completes or Stop is called. Changes with bytes at 0 means
// that something changed but no records say what.
DriveWatch::Result DriveWatch::Wait(void* buffer, uint32_t size, uint32_t& bytes) {
    bytes = 0;
    if (!state_->dir || !state_->ioDone || !state_->stop) return Result::Failed;
    // A zero timeout only polls: a Stop made before this call is seen without starting a read.
    if (WaitForSingleObject(state_->stop.Get(), 0) == WAIT_OBJECT_0) return Result::Stopped;
    OVERLAPPED ov{};
    ov.hEvent = state_->ioDone.Get();
    // The event is manual-reset and may still be set from the previous read.
    ResetEvent(state_->ioDone.Get());
    const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                         FILE_NOTIFY_CHANGE_LAST_ACCESS;
    DWORD got = 0;
    if (!ReadDirectoryChangesW(state_->dir.Get(), buffer, size, TRUE, filter, &got, &ov, nullptr)) return Result::Failed;
    if (Listening) {
        // The system records changes from the first read on.
        auto told = std::move(Listening);
        // A moved-from object need not be empty. Clearing it before the call makes the notice go
        // out once, after the first read that starts.
        Listening = nullptr;
        told();
    }
    HANDLE waits[] = {state_->ioDone.Get(), state_->stop.Get()};
    // If both events are set, the lower index wins: finished changes are delivered first, and the
    // next Wait reports the stop.
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0) {
        // The pending read still points to ov on this stack and to the caller's buffer, so the
        // function must not return before the cancelled read has ended.
        CancelIo(state_->dir.Get());
        GetOverlappedResult(state_->dir.Get(), &ov, &got, TRUE);  // the buffer is ours again
        return which == WAIT_OBJECT_0 + 1 ? Result::Stopped : Result::Failed;
    }
    if (!GetOverlappedResult(state_->dir.Get(), &ov, &got, FALSE)) {
        // An overflow ends the wait with this code and nothing in the buffer.
        return GetLastError() == ERROR_NOTIFY_ENUM_DIR ? Result::Changes : Result::Failed;
    }
    bytes = got;
    return Result::Changes;
}

// Meant to be called from another thread while Wait blocks; the waiting thread itself cancels the
// read.
void DriveWatch::Stop() {
    if (state_->stop) SetEvent(state_->stop.Get());
}

}  // namespace zq::platform
