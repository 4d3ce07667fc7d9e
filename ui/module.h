// The widget layer inside whichever module links it.
//
// zq_ui is a static library: Zephyrquill.exe and each shell extension DLL
// carry their own copy, so every "global" of the layer is per module. Inside
// Explorer a DLL must follow the host's rules, and so must this state:
// - Instance() is the module that linked this copy (its own __ImageBase),
//   never the process's exe: window classes are registered under it and
//   resources are looked up in it.
// - Module-wide state (registered window classes, the font cache, GDI+) is
//   guarded by a lock, since Explorer runs each band on a thread of its own.
// - Per-thread state stays per thread: timers tick through a hidden window of
//   the thread that made them, and the keyboard routing of a form runs from
//   whatever loop owns its thread (ours, or the shell's through the band's
//   TranslateAcceleratorIO calling Form::PreTranslate).
// - A DLL gives everything back with ReleaseModuleResources() before it can
//   be unloaded (from DllCanUnloadNow, never from DllMain), so that no window
//   class of ours keeps pointing into an unloaded module.
#pragma once

#include <windows.h>

namespace zq::ui {

// The module whose resources and window classes we use.
HINSTANCE Instance();

// Unregisters this module's window classes and frees its fonts and GDI+.
// Only when none of its windows is left; the layer sets itself up again on
// the next use.
void ReleaseModuleResources();

}  // namespace zq::ui
