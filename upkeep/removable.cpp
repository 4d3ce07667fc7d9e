#include "upkeep/removable.h"

#include <cstring>

#include "engine/core.h"
#include "platform/failure_log.h"

namespace zq {

std::optional<MediaChange> ReadMediaChange(uint32_t event, const void* record, size_t available) {
    if (event != kDeviceArrival && event != kDeviceRemoveComplete) return std::nullopt;
    constexpr size_t kVolumeRecord = 18;
    if (!record || available < kVolumeRecord) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(record);
    uint32_t size, type, mask;
    uint16_t flags;
    std::memcpy(&size, bytes, 4);
    std::memcpy(&type, bytes + 4, 4);
    std::memcpy(&mask, bytes + 12, 4);
    std::memcpy(&flags, bytes + 16, 2);
    if (size < kVolumeRecord || type != 2 || !(flags & 1)) return std::nullopt;
    mask &= (1u << 26) - 1;
    if (mask == 0) return std::nullopt;
    int bit = 25;
    while (!(mask & (1u << bit))) --bit;
    return MediaChange{static_cast<char>('A' + bit), event == kDeviceArrival};
}

namespace {

bool HoldsMedia(char letter) {
    uint64_t total = 0, free = 0;
    return platform::GetDriveSpace(letter, total, free);
}

// Scans the media of `letter` into a removable drive node. A node already
// present for the letter is replaced in its place, so a second arrival does
// not index every file twice.
void ScanMedia(TCore& core, char letter) {
    const std::string name{letter, ':'};
    NodeId drive = core.Tree.NewNode(name, {0, 0, 0, -1, kKindRemovableDrive});
    core.Tree.Node(drive).Parent = TCore::Root;
    // A stop request left over from a cancelled build must not empty the
    // scan (no build runs while this one does).
    core.StopRequested = false;
    core.ScanFolder(name + '\\', drive, true);
    if (std::vector<NodeId>* drives = core.Tree.MutableChildren(TCore::Root)) {
        for (NodeId& slot : *drives) {
            if (slot != kNoNode && core.Tree.Node(slot).Kind == kKindRemovableDrive && core.Tree.Name(slot) == name) {
                core.FreeSubtree(slot);  // results of the old media made whole first
                core.Tree.FreeNode(slot);
                slot = drive;
                return;
            }
        }
    }
    core.AppendChild(TCore::Root, drive);
}

}  // namespace

void TCore::IndexRemovableDrives() {
    if (Busy) return;  // a build runs; it scans the media itself when done
    BeforeTreeChange();
    Busy = true;
    bool failed = false;
    try {
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            platform::DriveType type = platform::DriveTypeOf(letter);
            if (type != platform::DriveType::Removable && type != platform::DriveType::Optical) continue;
            if (HoldsMedia(letter)) ScanMedia(*this, letter);
        }
    } catch (...) {
        failed = true;
    }
    Busy = false;
    if (failed) Host().ShowMessage(messages::kIndexingFailed);
}

void TCore::MountRemovable(char letter) {
    Host().DebugLog(std::string("removable_mount_begin ") + letter);
    if (!Busy) {
        BeforeTreeChange();
        Busy = true;
        try {
            if (HoldsMedia(letter)) ScanMedia(*this, letter);
        } catch (...) {
            platform::LogSwallowedFailure("MountRemovable");
        }
        Busy = false;
    }
    Host().DebugLog(std::string("removable_mount_end ") + letter);
}

void TCore::UnmountRemovable(char letter) {
    Host().DebugLog(std::string("removable_unmount_begin ") + letter);
    try {
        const std::string name{letter, ':'};
        bool present = false;
        for (NodeId child : Tree.Children(Root)) present |= child != kNoNode && Tree.Name(child) == name;
        DetachDriveNode(letter);
        if (!present) Host().DebugLog(std::string("removable_unmount_end ") + letter);
    } catch (...) {
        platform::LogSwallowedFailure("UnmountRemovable");
    }
}

}  // namespace zq
