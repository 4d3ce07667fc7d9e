// The process-wide part of the widget layer: the application title, the
// message loop that every form shares, "process pending messages" and
// bringing a window to the foreground.
//
// All of it belongs to the user-interface thread; nothing here locks.
#pragma once

#include "ui/module.h"

#include <windows.h>

#include <string>

namespace zq::ui {


// The application title: the caption of message boxes and input boxes.
// Starts as "Zephyrquill".
const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title);

// Runs the message loop until Quit (WM_QUIT); returns the exit code given to
// Quit. Keyboard messages go to the forms first (see Form::OnKeyDown) and
// then through IsDialogMessage of their form, which gives Tab, mnemonics,
// Enter (default button) and Escape (cancel button).
int RunMessageLoop();

// Ends RunMessageLoop (PostQuitMessage). Modal loops that see WM_QUIT end
// and pass it on, so a whole stack of them unwinds.
void Quit(int exitCode = 0);

// Handles every message that is waiting and returns at once (the whole-index
// build calls this between folders so that Cancel and timers keep working).
// Returns false when WM_QUIT was seen (it is posted again for the loop).
bool ProcessMessages();

// Runs messages for about `ms` milliseconds (tests: let timers fire, let a
// window paint). Returns false when WM_QUIT was seen.
bool PumpMessagesFor(unsigned ms);

// Dispatches one message the way the layer's loops do. For loops of our own
// (modal ones of the app); returns after DispatchMessage.
void DispatchOne(MSG& msg);

// Makes `wnd` the foreground window even when the system's foreground lock
// refuses: first by attaching to the input of the foreground window's
// thread, then by setting the foreground lock time-out to 0 for a moment
// (broadcast), and back. Returns whether `wnd` ended in the foreground.
bool BringToForeground(HWND wnd);

// Shows a window normally, restoring it when minimised, and brings it to the
// foreground ("restore the application and show the window").
void RestoreAndForeground(HWND wnd);

}  // namespace zq::ui
