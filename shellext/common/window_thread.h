// Windows of ours that outlive the shell's call that opened them (the
// "Query Samples" window, the favourite keywords dialog) run on a thread of
// their own with our message loop: the shell's loop does not route Tab,
// Enter and Escape to a dialog it does not know, and the shell window that
// opened ours may close first. The DLL stays loaded, and counts as in use,
// until the thread ends.
#pragma once

#include "ui/form.h"

#include <functional>
#include <memory>

namespace zq::shellext {

// Starts a thread that calls `open` (which makes and shows a form, or gives
// nullptr) and runs the message loop until the form calls ui::Quit (it does
// when it hides); then the form is freed and the thread ends. False when no
// thread could be started.
bool StartWindowThread(std::function<std::unique_ptr<ui::Form>()> open);

}  // namespace zq::shellext
