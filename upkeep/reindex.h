// The background reindex: every few days a thread of lower priority rebuilds
// the fixed drives one at a time apart from the live index; the main thread
// swaps each finished drive in and saves.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "platform/thread.h"
#include "upkeep/tree_changer.h"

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

// Brings a drive built apart into the live index on the main thread, in
// steps short enough that searches and watchers are never held up for
// long: the copy is made detached in the live tree, swapped in whole in one
// step (searches never see half a drive), and what is no longer wanted is
// freed in steps afterwards.
class DriveSwap {
public:
    static constexpr size_t kStepNodes = 20'000;

    DriveSwap(TCore& core, const IndexTree& built, NodeId drive, char letter);
    // Copies the next part; true once the whole drive is in the live tree.
    bool CopyStep(size_t budget = kStepNodes);
    // Puts the copy in place of the first indexed drive whose name begins
    // with the letter and gives its items back the keywords they carry now.
    // False (nothing changed) when no such drive is indexed; the copy is
    // then freed by the FreeSteps.
    bool Swap();
    // Frees the next part of the replaced drive (or the unused copy); true
    // once nothing is left.
    bool FreeStep(size_t budget = kStepNodes);

private:
    bool StorageChanged() const { return generation_ != core_.Tree.Generation(); }

    TCore& core_;
    const IndexTree& built_;
    NodeId drive_;
    char letter_;
    IndexTree::CopyProgress copy_;
    std::vector<NodeId> unwanted_;
    uint64_t generation_ = 0;  // of the live storage the copy went into
};

class TReindexingThread : public TreeChangerThread {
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
    // Main thread, while the reindex thread waits: the swap of NewDrive
    // (once its copy is complete) and the save.
    void ReplaceDrive();
    void FinishReindex();
    // The indexing area rule on the thread's own copies.
    bool AreaAllows(std::string_view path) const;

protected:
    void Execute() override;

private:
    UpkeepHost* host_;
    std::function<void(const std::string& folder)> beforeListing_;  // Upkeep::BeforeReindexListing
    IndexTree tree_;  // the drive being built; never the live tree
    DriveSwap* swap_ = nullptr;
};

}  // namespace zq
