/*
 * Runs the message loops of the user-interface thread and brings windows to the front. The loops
 * here pass what they take from the queue to DispatchOne, which offers it to the form that owns
 * the target window before normal dispatch. ProcessMessages puts WM_QUIT back when it meets one,
 * so nested loops end in turn.
 */
#include "ui/application.h"

#include "ui/form.h"
#include "ui/internal.h"

#include <commctrl.h>


namespace zq::ui {

namespace {
std::string& Title() {
    // Built on first use, so the title is ready even for code that runs during static
    // initialisation.
    static std::string title = "Zephyrquill";
    return title;
}
}  // namespace

const std::string& ApplicationTitle() { return Title(); }
void SetApplicationTitle(const std::string& title) { Title() = title; }

void DispatchOne(MSG& msg) {
    if (msg.hwnd) {
        if (Form* form = Form::FromHandle(GetAncestor(msg.hwnd, GA_ROOT))) {
            // True means that the form has dealt with the message, so it must be neither
            // translated nor dispatched again.
            if (form->PreTranslate(msg)) return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int RunMessageLoop() {
    detail::EnsureInitialised();
    MSG msg;
    for (;;) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0) return static_cast<int>(msg.wParam);
        // GetMessage returns -1 on an error, which a plain test for non-zero would take for a
        // message.
        if (r == -1) return -1;
        DispatchOne(msg);
    }
}

void Quit(int exitCode) { PostQuitMessage(exitCode); }

bool ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        DispatchOne(msg);
    }
    return true;
}

bool PumpMessagesFor(unsigned ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        if (!ProcessMessages()) return false;
        ULONGLONG now = GetTickCount64();
        if (now >= end) return true;
        // Sleeps until input arrives or the rest of the time is over: 20 ms into a 50 ms wait, at
        // most 30 ms. `now` is below `end` here, so the subtraction cannot wrap.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

bool BringToForeground(HWND wnd) {
    if (!wnd) return false;
    HWND fg = GetForegroundWindow();
    if (fg == wnd) return true;

    // Joining the foreground thread's input state lets SetForegroundWindow
    // pass the system's foreground lock.
    DWORD ours = GetWindowThreadProcessId(wnd, nullptr);
    DWORD theirs = fg ? GetWindowThreadProcessId(fg, nullptr) : 0;
    // Attaching makes sense only between two different threads, and must be undone below once it
    // has succeeded.
    bool attached = theirs && theirs != ours && AttachThreadInput(ours, theirs, TRUE);
    BringWindowToTop(wnd);
    SetForegroundWindow(wnd);
    if (attached) AttachThreadInput(ours, theirs, FALSE);

    if (GetForegroundWindow() != wnd) {
        DWORD timeout = 0;
        SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
        BringWindowToTop(wnd);
        SetForegroundWindow(wnd);
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                              reinterpret_cast<void*>(static_cast<UINT_PTR>(timeout)), SPIF_SENDCHANGE);
    }
    return GetForegroundWindow() == wnd;
}

void RestoreAndForeground(HWND wnd) {
    if (!wnd) return;
    ShowWindow(wnd, IsIconic(wnd) ? SW_RESTORE : SW_SHOW);
    BringToForeground(wnd);
}

}  // namespace zq::ui
