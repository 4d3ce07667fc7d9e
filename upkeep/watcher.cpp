#include "upkeep/watcher.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/failure_log.h"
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

TWatchThread::TWatchThread(TCore& core, char driveLetter, NoThread)
    : Core(core), DriveLetter(driveLetter), lastHeard_(FileTimeNow()) {}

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
        platform::LogSwallowedFailure("ApplyChange");
    }
}

void TWatchThread::ApplyRecords(const void* buffer, size_t size) {
    std::vector<ChangeRecord> records = ParseChangeRecords(buffer, size);
    // One hand-off per buffer, the records applied one at a time in it: a
    // round trip to the main thread per record would cost more than
    // applying it.
    SynchronizeChange(Core, [&] {
        ChangeJournal& journal = UpkeepOf(Core).Journals[DriveLetter - 'A'];
        for (const ChangeRecord& record : records) {
            if (Terminated()) return;
            try {
                if (SetChange(record)) {
                    journal.Note(Path);
                    ApplyChange();
                }
            } catch (...) {
                platform::LogSwallowedFailure("watcher record");
            }
        }
    });
}

void TWatchThread::BatchLost() {
    // Times on the disk may lag the clock a little (FAT keeps two-second steps).
    const uint64_t slack = 2 * kFileTimeSecond;
    const uint64_t since = lastHeard_ > slack ? lastHeard_ - slack : 0;
    Core.Host().DebugLog(std::string("watch_batch_lost ") + DriveLetter);
    UpkeepOf(Core).WantRescan(Core, DriveLetter, since);
}

void TWatchThread::SetState(int state) {
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        state_ = state;
    }
    stateChanged_.notify_all();
}

bool TWatchThread::Ready() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return state_ == 1;
}

bool TWatchThread::WaitReady(std::chrono::milliseconds most) const {
    std::unique_lock<std::mutex> lock(stateLock_);
    stateChanged_.wait_for(lock, most, [this] { return state_ != 0; });
    return state_ == 1;
}

void TWatchThread::Execute() {
    struct Ended {
        TWatchThread& self;
        ~Ended() { self.SetState(2); }
    } ended{*this};
    std::string error;
    if (!watch_.Open(DriveLetter, error)) {
        SetState(2);
        Synchronize([&] { Core.Host().ShowMessage(error); });
        return;
    }
    watch_.Listening = [this] {
        SetState(1);
        Synchronize([this] { Core.Host().DebugLog(std::string("watch_ready ") + DriveLetter); });
    };
    // uint32_t elements: the records are 4-byte aligned.
    auto buffer = std::make_unique<uint32_t[]>(kBufferSize / 4);
    while (!Terminated()) {
        uint32_t bytes = 0;
        if (watch_.Wait(buffer.get(), kBufferSize, bytes) != platform::DriveWatch::Result::Changes) break;
        if (bytes == 0) {
            // The system lost the batch: nothing in it can be trusted.
            Synchronize([this] { BatchLost(); });
        } else {
            ApplyRecords(buffer.get(), bytes);
        }
        lastHeard_ = FileTimeNow();
    }
}

// ---------------------------------------------------------------------------

Upkeep::~Upkeep() {
    CatchUpThread.reset();
    ReindexThread.reset();
    StopWatchers();
}

void Upkeep::WantRescan(TCore& core, char letter, uint64_t since) {
    if (letter < 'A' || letter > 'Z') return;
    core_ = &core;
    Request& r = requests_[letter - 'A'];
    r.wanted = true;
    r.since = std::min(r.since, since);
    if (catchUpRunning_) return;  // the running thread takes it in turn
    catchUpRunning_ = true;
    try {
        CatchUpThread.reset();  // the previous one has ended
        CatchUpThread = std::make_unique<TCatchUpThread>(core, *this);
    } catch (...) {
        platform::LogSwallowedFailure("starting the catch-up");
        catchUpRunning_ = false;
    }
}

bool Upkeep::TakeRescan(char& letter, uint64_t& since) {
    for (size_t i = 0; i < requests_.size(); ++i) {
        if (!requests_[i].wanted) continue;
        letter = static_cast<char>('A' + i);
        since = requests_[i].since;
        requests_[i] = Request{};
        return true;
    }
    catchUpRunning_ = false;
    return false;
}

void Upkeep::DriveCaughtUp(char letter, size_t changed) {
    ++CatchUpsDone;
    CatchUpChanges += changed;
    if (core_) core_->Host().DebugLog(std::string("catch_up_end ") + letter);
}

void StartCatchUp(TCore& core, uint64_t since) {
    try {
        zq::Upkeep& upkeep = UpkeepOf(core);
        core.Host().DebugLog("catch_up_started");
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            if (platform::DriveTypeOf(letter) != platform::DriveType::Fixed) continue;
            if (!core.AreaAllows(std::string{letter, ':'})) continue;
            upkeep.WantRescan(core, letter, since);
        }
    } catch (...) {
        platform::LogSwallowedFailure("StartCatchUp");
    }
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
        platform::LogSwallowedFailure("StartWatchers");
    }
}

}  // namespace zq
