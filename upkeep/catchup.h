// The catch-up: brings a fixed drive's part of the index up to the disk
// without reading every item again. It runs after start-up (for what changed
// while the program was not running) and after a lost batch of change
// notifications (for what the lost batch said).
//
// A folder whose last-write time has not moved has the same children, so
// only the folders whose time moved are listed again, and whatever is new
// below them is listed whole. Every change a drive gets is put into the live
// tree in one step on the main thread, so searches never see half of it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core.h"
#include "platform/thread.h"
#include "upkeep/tree_changer.h"

namespace zq {

// File times (100-ns steps since 1601, UTC).
uint64_t FileTimeNow();
inline constexpr uint64_t kFileTimeSecond = 10'000'000;
// When `file` was last written; 0 when it cannot be read.
uint64_t LastWrittenAt(const std::string& file);

// The folders of one drive as the index holds them, taken on the main
// thread in one step: each folder after its parent, and a folder's
// subfolders side by side, so that the planner needs no lookups by path.
struct SkeletonFolder {
    std::string path;  // full, as spelt, ending with a backslash
    std::string key;   // the folder's own name as compared (empty for the root)
    uint32_t parent = 0;  // index of the parent (the root's is its own)
    uint32_t firstChild = 0, endChild = 0;  // its subfolders' indexes
    DateTime usedTime = 0;
};
struct DriveSkeleton {
    char letter = 0;
    uint64_t generation = 0;  // of the tree storage they were taken from
    std::vector<SkeletonFolder> folders;  // [0] is the drive root
};
DriveSkeleton TakeSkeleton(const TCore& core, char letter);

// One re-listed folder: its children as the disk has them now.
struct ListedItem {
    std::string name;
    NodeFacts facts;
    // A folder the index did not know: its whole subtree, in the plan's own
    // tree (kNoNode otherwise); later the copy of it in the live tree.
    NodeId built = kNoNode;
    NodeId copied = kNoNode;
};
struct FolderListing {
    std::string path;  // as spelt, ending with a backslash
    bool haveSelf = false;
    NodeFacts self;  // the folder's own facts, read now
    std::vector<ListedItem> items;
};

struct CatchUpPlan {
    char letter = 0;
    std::vector<FolderListing> folders;
    IndexTree built;  // the subtrees of folders new to the index
    size_t foldersChecked = 0;
};

// What decides which folders are listed again, and what is listed.
struct CatchUpRule {
    // A folder written at or after this file time is listed again (the
    // moment from which the index may have missed changes). Folders whose
    // time moved past what the index saw are listed again too.
    uint64_t since = 0;
    bool indexAll = true;
    std::vector<std::string> area;  // as TCore::Area
    bool Allows(std::string_view path) const;
};

// Reads the disk for the folders of `skeleton` (no index access: any
// thread). `stop` is asked between folders.
CatchUpPlan PlanCatchUp(const DriveSkeleton& skeleton, const CatchUpRule& rule,
                        const std::function<bool()>& stop = {});

// Paths (lower-cased, full, folders without their backslash) the watcher
// changed while a catch-up of the drive ran: the watcher's view of them is
// newer than the listing's and wins.
struct ChangeJournal {
    bool active = false;
    bool lost = false;  // a batch was lost meanwhile: the listing must be read again
    std::unordered_map<std::string, std::string> paths;  // lower-cased: as spelt
    static constexpr size_t kMostPaths = 200'000;
    void Note(const std::string& path);
    bool Touched(std::string_view lowerPath) const;
};

// Main thread, one step: makes the live tree's listed folders match the
// plan. A change the watcher could not apply because its folder was still
// to come (new in the plan) is made once the folder is in. The new subtrees must already be copied into the live tree (the
// `copied` ids). Nodes taken out are detached and added to `unwanted` (free
// them with IndexTree::FreeDetached). An item gone from one place and new
// in another, or renamed in its folder, keeps its keywords, as the watcher
// keeps them for a rename or a move. Returns the number of items changed.
size_t ApplyCatchUp(TCore& core, CatchUpPlan& plan, const ChangeJournal& journal, std::vector<NodeId>& unwanted);

class Upkeep;

// Works through the drives the upkeep asks for, one at a time, at low
// priority and in the system's background mode; ends when none is left.
// Its steps that change the tree wait, on this thread, for a save that is
// reading it.
class TCatchUpThread : public TreeChangerThread {
public:
    TCatchUpThread(TCore& core, Upkeep& upkeep);
    ~TCatchUpThread() override;

    static constexpr size_t kStepNodes = 20'000;

protected:
    void Execute() override;

private:
    bool CatchUpDrive(char letter, uint64_t since);

    TCore& core_;
    Upkeep& upkeep_;
    CatchUpRule rule_;
};

}  // namespace zq
