// The thread SaveDB writes the index on; here so that every file that owns
// or ends one sees its whole type.
#pragma once

#include "engine/core.h"
#include "platform/thread.h"

namespace zq {

// The save thread: writes a tree that stays unchanged until it is done (see
// BeforeTreeChange). Its end is reported by the main thread, which collects
// it (CollectSave, WaitForSave): a report made from here would hold the
// thread until a message box was closed, and anything waiting for the
// thread with it.
class TCore::SaveThread final : public platform::Thread {
public:
    SaveThread(TCore& core, const IndexTree& tree) : core_(core), tree_(tree) {}
    ~SaveThread() override { StopAndWait(); }

private:
    void Execute() override {
        core_.saveOutcome_ = core_.WriteDBFiles(tree_);
        core_.treeUse_.Release();
    }
    TCore& core_;
    const IndexTree& tree_;
};

}  // namespace zq
