#include "upkeep/reindex.h"

#include <utility>

#include "platform/failure_log.h"
#include "upkeep/upkeep.h"

namespace zq {

TReindexingThread::TReindexingThread(TCore& core, UpkeepHost* host)
    : Core(core),
      Area(core.Area),
      IndexAll(core.IndexAll),
      host_(host),
      beforeListing_(UpkeepOf(core).BeforeReindexListing) {
    Start(/*belowNormal=*/true);
}

TReindexingThread::~TReindexingThread() { StopAndWait(); }

bool TReindexingThread::AreaAllows(std::string_view path) const { return AreaAllowsPath(path, IndexAll, Area); }

void TReindexingThread::ReindexFolder(const std::string& folder, NodeId parent) {
    if (Terminated()) return;
    try {
        if (beforeListing_) beforeListing_(folder);
        platform::ListFolder(folder, [&](const platform::DirEntry& entry) {
            if (entry.attributes & platform::kAttrSystem) return true;
            std::string path = folder + entry.name;
            if (!AreaAllows(path)) return true;
            const bool isFolder = entry.IsDirectory();
            NodeId node = tree_.NewNode(entry.name, FactsFromEntry(entry, -4, isFolder ? kKindFolder : kKindFile));
            tree_.Node(node).Parent = parent;
            if (isFolder && AreaAllows(path + '\\')) ReindexFolder(path + '\\', node);
            tree_.AppendChild(parent, node);
            return true;
        });
    } catch (...) {
        platform::LogSwallowedFailure("reindex folder listing");
        // What was listed stays; the folder just ends here.
    }
}

void TReindexingThread::Execute() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (platform::DriveTypeOf(letter) != platform::DriveType::Fixed) continue;
        if (!AreaAllows(std::string{letter, ':'})) continue;
        tree_.Clear();
        NodeId drive = tree_.NewNode(std::string{letter, ':'}, {0, 0, 0, -1, kKindFixedDrive});
        ReindexFolder(std::string{letter, ':', '\\'}, drive);
        if (Terminated()) return;
        NewDrive = drive;
        DriveLetter = letter;
        // The copy into the live tree and the freeing of the old drive run
        // on the main thread in short steps; the swap itself is one step.
        DriveSwap swap(Core, tree_, NewDrive, DriveLetter);
        swap_ = &swap;
        struct Forget {
            DriveSwap*& swap;
            ~Forget() { swap = nullptr; }
        } forget{swap_};
        bool done = false;
        while (!done) {
            if (!SynchronizeChange(Core, [&] { done = swap.CopyStep(); })) return;
        }
        if (!SynchronizeChange(Core, [this] { ReplaceDrive(); })) return;
        done = false;
        while (!done) {
            if (!SynchronizeChange(Core, [&] { done = swap.FreeStep(); })) return;
        }
    }
    tree_.Clear();
    Synchronize([this] { FinishReindex(); });
}

DriveSwap::DriveSwap(TCore& core, const IndexTree& built, NodeId drive, char letter)
    : core_(core), built_(built), drive_(drive), letter_(letter) {}

bool DriveSwap::CopyStep(size_t budget) {
    if (copy_.top == kNoNode || StorageChanged()) {
        // First step, or the live tree was rebuilt or loaded meanwhile and
        // took the partial copy with it: start over.
        generation_ = core_.Tree.Generation();
        core_.Tree.BeginCopy(built_, drive_, copy_);
    }
    return core_.Tree.ContinueCopy(built_, copy_, budget);
}

bool DriveSwap::Swap() {
    if (copy_.top == kNoNode || StorageChanged() || !copy_.pending.empty()) {
        while (!CopyStep(SIZE_MAX)) {
        }
    }
    const NodeId copy = copy_.top;
    auto drives = core_.Tree.Children(TCore::Root);
    size_t slot = 0;
    NodeId old = kNoNode;
    for (; slot < drives.size(); ++slot) {
        if (drives[slot] == kNoNode) continue;
        std::string name = core_.Tree.Name(drives[slot]);
        if (!name.empty() && name[0] == letter_) {
            old = drives[slot];
            break;
        }
    }
    if (old == kNoNode) {
        unwanted_.push_back(copy);
        return false;
    }

    // The keywords of the drive as they stand now, edits made during the
    // rebuild included, go back onto the new subtree by path.
    std::vector<std::pair<std::string, TStringsArray>> keywords;
    for (NodeId node : core_.Tree.KeywordNodes()) {
        NodeId top = node;
        while (core_.Tree.Node(top).Parent != TCore::Root && core_.Tree.Node(top).Parent != kNoNode) {
            top = core_.Tree.Node(top).Parent;
        }
        if (top == old) keywords.emplace_back(core_.GetPath(node), *core_.Tree.Keywords(node));
    }
    // Results of the old drive keep what they showed; its nodes are freed
    // in the steps that follow.
    core_.Results.KeepUnder(old);
    (*core_.Tree.MutableChildren(TCore::Root))[slot] = copy;
    core_.Tree.Node(copy).Parent = TCore::Root;
    core_.Tree.Node(old).Parent = kNoNode;
    unwanted_.push_back(old);
    for (auto& [path, words] : keywords) {
        NodeId node = core_.FindNode(path);
        if (node != kNoNode) core_.Tree.SetKeywords(node, std::move(words));
    }
    return true;
}

bool DriveSwap::FreeStep(size_t budget) {
    if (StorageChanged()) unwanted_.clear();  // gone with the storage
    return core_.Tree.FreeDetached(unwanted_, budget);
}

void TReindexingThread::ReplaceDrive() {
    Core.Host().DebugLog("ReindexingThread_ReplaceDrive");
    try {
        // A drive not in the index is discarded, and nothing is saved. The
        // save runs on its own thread; the freeing steps wait for it.
        if (swap_ && swap_->Swap()) Core.StartSaveDB();
    } catch (...) {
        Core.Host().ShowMessage(messages::kReindexFailed);
        platform::DeleteFileAt(Core.DBFileName);
        Core.Host().IndexLost();
    }
}

void TReindexingThread::FinishReindex() {
    if (host_) host_->ReindexFinished();
    Core.Host().DebugLog("background_reindex_end");
}

void TCore::StartBackgroundReindex() {
    try {
        Host().DebugLog("background reindex started");
        SaveKeywords(EngineFile(files::kAttributes));
        zq::Upkeep& upkeep = UpkeepOf(*this);
        upkeep.ReindexThread.reset();  // the previous run has ended
        upkeep.ReindexThread = std::make_unique<TReindexingThread>(*this, upkeep.Host);
    } catch (...) {
        platform::LogSwallowedFailure("StartBackgroundReindex");
    }
}

}  // namespace zq
