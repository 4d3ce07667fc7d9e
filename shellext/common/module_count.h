// The count of what keeps an extension DLL in use: every living COM object,
// every LockServer(TRUE), every window of ours still open. DllCanUnloadNow
// answers S_OK only at zero.
#pragma once

namespace zq::shellext {

void ModuleAddRef();
void ModuleRelease();
long ModuleObjectCount();

}  // namespace zq::shellext
