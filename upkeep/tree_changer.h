// A thread that hands changes of the index to the main thread. While a save
// reads the tree nothing may change it; such a thread waits for the save on
// its own time, so the main thread never does.
#pragma once

#include <functional>

#include "engine/core.h"
#include "platform/thread.h"

namespace zq {

class TreeChangerThread : public platform::Thread {
protected:
    // Runs `change` on the main thread once no save is reading the tree;
    // false if the thread was asked to stop first.
    bool SynchronizeChange(TCore& core, const std::function<void()>& change) {
        for (;;) {
            core.AwaitTreeFree();
            bool ran = false;
            if (!Synchronize([&] {
                    // A save may have started between the wait and this call.
                    if (core.SaveInProgress()) return;
                    ran = true;
                    change();
                })) {
                return false;
            }
            if (ran) return true;
        }
    }
};

}  // namespace zq
