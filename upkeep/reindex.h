// The background reindex: every few days a thread of lower priority rebuilds
// the fixed drives one at a time apart from the live index; the main thread
// swaps each finished drive in and saves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "platform/thread.h"

namespace zq {

// What the background reindex needs from the main program.
class UpkeepHost {
public:
    virtual ~UpkeepHost() = default;
    // A reindex ran to its end: LastReindex becomes now, the options are
    // saved and the due check runs again.
    virtual void ReindexFinished() = 0;
};

namespace messages {
inline const std::string kReindexFailed =
    std::string("Critical error! Index database was not reindexed. Now Zephyrquill will be terminated.\n\r") +
    kRestartHint;
}

// Puts `drive` of `built` in place of the live drive whose name begins with
// `letter` and gives its items back the keywords they carried. False (and
// nothing changed) when no such drive is indexed. Main thread.
bool SwapInDrive(TCore& core, char letter, const IndexTree& built, NodeId drive);

class TReindexingThread : public platform::Thread {
public:
    // Copies the engine's indexing area and starts one priority step below
    // normal. `host` may be null (nothing is told when the run ends).
    TReindexingThread(TCore& core, UpkeepHost* host);
    ~TReindexingThread() override;

    TCore& Core;
    NodeId NewDrive = kNoNode;  // in the thread's own tree
    char DriveLetter = 0;
    std::vector<std::string> Area;
    bool IndexAll = true;

    // Reindex thread: fills `parent`'s children from `folder` (ending with a
    // backslash), system entries left out.
    void ReindexFolder(const std::string& folder, NodeId parent);
    // Main thread, while the reindex thread waits.
    void ReplaceDrive();
    void FinishReindex();
    // The indexing area rule on the thread's own copies.
    bool AreaAllows(std::string_view path) const;

protected:
    void Execute() override;

private:
    UpkeepHost* host_;
    IndexTree tree_;  // the drive being built; never the live tree
};

}  // namespace zq
