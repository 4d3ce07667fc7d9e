// The change watcher: one thread per fixed drive waits for the system's
// change notifications and hands each one to the main thread, which applies
// it to the index.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/core.h"
#include "platform/thread.h"
#include "upkeep/change_records.h"
#include "upkeep/tree_changer.h"

namespace zq {

class TWatchThread : public TreeChangerThread {
public:
    // Starts watching `driveLetter` at once.
    TWatchThread(TCore& core, char driveLetter);
    // Only the change-applying half, no thread (the tests feed records).
    struct NoThread {};
    TWatchThread(TCore& core, char driveLetter, NoThread);
    // Stops the thread and waits for it; main thread only, because the
    // removed-item snapshot it still holds belongs to the tree.
    ~TWatchThread() override;

    TCore& Core;
    const char DriveLetter;
    std::string Path;  // drive letter, ":\" and the name as reported
    std::string Name;  // the last component of Path
    NodeId RenameSource = kNoNode;
    NodeSnapshot RemovedSnapshot;
    uint32_t Action = 0;

    // Large enough that copying a folder of a few hundred files does not
    // overflow it.
    static constexpr uint32_t kBufferSize = 64 * 1024;

    // Sets Path, Name and Action from one record; false if the path lies in
    // a recycle bin ("recycled" in any case), which is never applied.
    bool SetChange(const ChangeRecord& record);
    // Applies Path/Name/Action to the index. Main thread.
    void ApplyChange();
    // Applies every record of one buffer as the thread does.
    void ApplyRecords(const void* buffer, size_t size);
    // A batch of changes was lost (the system's buffer overflowed): the
    // drive gets a catch-up for what changed since the last batch came.
    // Main thread.
    void BatchLost();

    // The watch is open and the system records its changes. Any thread.
    bool Ready() const;
    // Waits until the watch is ready, or has failed to open, or `most` has
    // passed; true when ready.
    bool WaitReady(std::chrono::milliseconds most) const;

protected:
    void Execute() override;
    void WakeForStop() override { watch_.Stop(); }

private:
    void ForgetSnapshot();

    void SetState(int state);

    platform::DriveWatch watch_;
    // 0 opening, 1 ready, 2 failed or ended.
    mutable std::mutex stateLock_;
    mutable std::condition_variable stateChanged_;
    int state_ = 0;
    // File time of the last batch heard of (or of the start): what a lost
    // batch held happened after it.
    uint64_t lastHeard_;
    // The tree storage RemovedSnapshot and RenameSource were taken from; a
    // rebuild or load of the whole tree makes them meaningless.
    uint64_t snapshotGeneration_ = 0;
    uint64_t renameGeneration_ = 0;
};

}  // namespace zq
