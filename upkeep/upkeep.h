// The threads TCore keeps for upkeep: the watcher table and the most recent
// background reindex thread.
#pragma once

#include <array>
#include <memory>

#include "engine/core.h"
#include "upkeep/reindex.h"
#include "upkeep/watcher.h"

namespace zq {

class Upkeep : public UpkeepThreads {
public:
    ~Upkeep() override;
    // Stops every watcher and waits for them (main thread).
    void StopWatchers();

    std::array<std::unique_ptr<TWatchThread>, 26> WatchThreads;  // A to Z
    std::unique_ptr<TReindexingThread> ReindexThread;
    UpkeepHost* Host = nullptr;  // told when a background reindex ends
};

// The engine's upkeep threads, made on first use.
Upkeep& UpkeepOf(TCore& core);

}  // namespace zq
