// The threads TCore keeps for upkeep: the watcher table, the most recent
// background reindex thread and the catch-up thread with the drives it is
// asked to bring up to date.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core.h"
#include "upkeep/catchup.h"
#include "upkeep/reindex.h"
#include "upkeep/watcher.h"

namespace zq {

class Upkeep : public UpkeepThreads {
public:
    ~Upkeep() override;
    // Stops every watcher and waits for them (main thread).
    void StopWatchers();

    // Main thread. Asks for a catch-up of drive `letter` for the changes
    // made from file time `since` on, and starts the catch-up thread unless
    // it runs. Requests for a drive not yet begun make one catch-up (from
    // the earliest time asked for).
    void WantRescan(TCore& core, char letter, uint64_t since);
    // Main thread, for the catch-up thread: the next drive asked for (its
    // request cleared), or false when none is left; the thread then ends.
    bool TakeRescan(char& letter, uint64_t& since);
    // Main thread: a drive's catch-up was applied.
    void DriveCaughtUp(char letter, size_t changed);

    std::array<std::unique_ptr<TWatchThread>, 26> WatchThreads;  // A to Z
    std::unique_ptr<TReindexingThread> ReindexThread;
    std::unique_ptr<TCatchUpThread> CatchUpThread;
    UpkeepHost* Host = nullptr;  // told when a background reindex ends
    // Set: called on the background reindex's thread before each folder it
    // lists, with the folder; a reindex started afterwards takes it along.
    // Tests hold a scan in its middle here. Unset in the program.
    std::function<void(const std::string& folder)> BeforeReindexListing;

    // By drive letter: what the watcher changed during a catch-up.
    std::array<ChangeJournal, 26> Journals;
    // Catch-ups applied so far, and the items they changed (for the tests
    // and the log).
    size_t CatchUpsDone = 0;
    size_t CatchUpChanges = 0;

private:
    struct Request {
        bool wanted = false;
        uint64_t since = UINT64_MAX;
    };
    std::array<Request, 26> requests_;
    bool catchUpRunning_ = false;
    TCore* core_ = nullptr;
};

// The engine's upkeep threads, made on first use.
Upkeep& UpkeepOf(TCore& core);

// Main thread: a catch-up of every fixed drive of the indexing area for
// what changed from file time `since` on (0: compare every folder with
// what the index saw).
void StartCatchUp(TCore& core, uint64_t since);

}  // namespace zq
