#include "upkeep/watcher.h"

#include <cstring>
#include <memory>

#include "upkeep/upkeep.h"

namespace zq {
namespace {

bool InRecycleBin(const std::string& path) {
    std::string lower = path;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower.find("recycled") != std::string::npos;
}


}  // namespace

TWatchThread::TWatchThread(TCore& core, char driveLetter) : TWatchThread(core, driveLetter, NoThread{}) {
    Start();
}

TWatchThread::TWatchThread(TCore& core, char driveLetter, NoThread) : Core(core), DriveLetter(driveLetter) {}

TWatchThread::~TWatchThread() {
    StopAndWait();
    ForgetSnapshot();
}

void TWatchThread::ForgetSnapshot() {
    if (snapshotGeneration_ == Core.Tree.Generation()) Core.DiscardSnapshot(RemovedSnapshot);
    RemovedSnapshot = NodeSnapshot{};
}

bool TWatchThread::SetChange(const ChangeRecord& record) {
    Path = std::string{DriveLetter, ':', '\\'} + platform::FromUtf16(record.name);
    size_t slash = Path.rfind('\\');
    Name = Path.substr(slash + 1);
    Action = record.action;
    return !InRecycleBin(Path);
}

void TWatchThread::ApplyChange() {
    if (Core.Busy) return;
    try {
        const uint64_t generation = Core.Tree.Generation();
        if (snapshotGeneration_ != generation) {
            // Taken from a tree that has since been replaced: its nodes are gone.
            RemovedSnapshot = NodeSnapshot{};
            snapshotGeneration_ = generation;
        }
        if (renameGeneration_ != generation) RenameSource = kNoNode;

        // One look at the disk serves the folder test and the new node.
        platform::DirEntry entry;
        const bool exists = platform::FindItem(Path, entry);
        const bool isFolder = exists && entry.IsDirectory();
        std::string folder = isFolder ? Path + '\\' : Path.substr(0, Path.rfind('\\') + 1);
        if (!Core.InArea(folder)) return;

        switch (Action) {
            case kActionAdded: {
                std::string itemPath = isFolder ? Path + '\\' : Path;
                if (exists) Core.AddNode(itemPath, &entry);
                if (!RemovedSnapshot.Name.empty() && Name == RemovedSnapshot.Name) {
                    // The far end of a move, or a file saved by deleting and
                    // creating it again: it gets back what the removal took.
                    NodeId node = Core.FindNode(itemPath);
                    if (node != kNoNode) {
                        Core.Tree.SetKeywords(node, RemovedSnapshot.Keywords);
                        // Only folders hold children: a folder removed and a
                        // file of its name added gets the keywords alone.
                        if (!Core.Tree.Node(node).IsFile()) {
                            std::vector<NodeId> old = Core.Tree.TakeChildren(node);
                            for (NodeId child : RemovedSnapshot.Children) {
                                if (child != kNoNode) Core.Tree.AppendChild(node, child);
                            }
                            RemovedSnapshot.Children = std::move(old);  // freed below
                        }
                    }
                }
                // A snapshot re-attaches at most once; what it still holds
                // can never be re-attached now.
                RemovedSnapshot.Name.clear();
                Core.DiscardSnapshot(RemovedSnapshot);
                break;
            }
            case kActionRemoved: {
                NodeSnapshot taken;
                Core.RemoveNode(Path, false, taken);
                Core.DiscardSnapshot(RemovedSnapshot);
                RemovedSnapshot = std::move(taken);
                break;
            }
            case kActionModified:
                Core.RefreshNode(Path);
                break;
            case kActionRenamedOld:
                RenameSource = Core.FindNode(Path);
                renameGeneration_ = generation;
                break;
            case kActionRenamedNew:
                if (RenameSource != kNoNode && Core.Tree.IsLive(RenameSource)) {
                    // Results drawn before the rename keep the name and path they had.
                    Core.Results.KeepUnder(RenameSource);
                    Core.Tree.SetName(RenameSource, Name);
                }
                // Used once: a node id kept longer could meanwhile name
                // another item.
                RenameSource = kNoNode;
                break;
            default:
                break;
        }
    } catch (...) {
    }
}

void TWatchThread::ApplyRecords(const void* buffer, size_t size) {
    std::vector<ChangeRecord> records = ParseChangeRecords(buffer, size);
    // One hand-off per buffer, the records applied one at a time in it: a
    // round trip to the main thread per record would cost more than
    // applying it.
    SynchronizeChange(Core, [&] {
        for (const ChangeRecord& record : records) {
            if (Terminated()) return;
            try {
                if (SetChange(record)) ApplyChange();
            } catch (...) {
            }
        }
    });
}

void TWatchThread::Execute() {
    std::string error;
    if (!watch_.Open(DriveLetter, error)) {
        Synchronize([&] { Core.Host().ShowMessage(error); });
        return;
    }
    // uint32_t elements: the records are 4-byte aligned.
    auto buffer = std::make_unique<uint32_t[]>(kBufferSize / 4);
    while (!Terminated()) {
        std::memset(buffer.get(), 0, kBufferSize);
        uint32_t bytes = 0;
        if (watch_.Wait(buffer.get(), kBufferSize, bytes) != platform::DriveWatch::Result::Changes) break;
        // An overflow leaves the buffer zero-filled: one record with action 0,
        // which changes nothing.
        ApplyRecords(buffer.get(), bytes ? bytes : kBufferSize);
    }
}

// ---------------------------------------------------------------------------

Upkeep::~Upkeep() {
    ReindexThread.reset();
    StopWatchers();
}

void Upkeep::StopWatchers() {
    for (auto& w : WatchThreads) {
        if (w) w->Terminate();
    }
    for (auto& w : WatchThreads) w.reset();
}

Upkeep& UpkeepOf(TCore& core) {
    if (!core.Upkeep) core.Upkeep = std::make_unique<Upkeep>();
    return static_cast<Upkeep&>(*core.Upkeep);
}

void TCore::StartWatchers() {
    try {
        zq::Upkeep& upkeep = UpkeepOf(*this);
        // A second call (after a wizard run) replaces the first set, so that
        // no change is applied twice.
        upkeep.StopWatchers();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            if (platform::DriveTypeOf(letter) != platform::DriveType::Fixed) continue;
            if (!AreaAllows(std::string{letter, ':'})) continue;
            upkeep.WatchThreads[letter - 'A'] = std::make_unique<TWatchThread>(*this, letter);
        }
    } catch (...) {
    }
}

}  // namespace zq
