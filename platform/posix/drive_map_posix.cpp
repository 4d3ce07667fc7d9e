// Drive letters on POSIX: a table filled by the caller.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <mutex>

#include "platform/drive_map.h"

namespace zq::platform {
namespace {

struct MappedDrive {
    std::string directory;  // without trailing slash ("" for "/")
    DriveType type = DriveType::None;
};

// Guards gDrives. Lookup copies the entry out under it, so path building and statvfs run without
// holding the lock.
std::mutex gMutex;
std::array<MappedDrive, 26> gDrives;

// Index 0 to 25 whatever the case ('c' and 'C' give 2), or -1, which callers must check before
// indexing.
int Slot(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

bool Lookup(char letter, MappedDrive& out) {
    int slot = Slot(letter);
    if (slot < 0) return false;
    std::lock_guard lock(gMutex);
    out = gDrives[slot];
    // DriveType::None marks a free slot, so mapping a drive with that type equals unmapping it.
    return out.type != DriveType::None;
}

}  // namespace

void MapDrive(char letter, const std::string& directory, DriveType type) {
    int slot = Slot(letter);
    if (slot < 0) return;
    // "/" is stored as "", so that NativePath can add its own slash without doubling it.
    std::string dir = directory;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::lock_guard lock(gMutex);
    gDrives[slot] = {dir, type};
}

void UnmapDrive(char letter) {
    int slot = Slot(letter);
    if (slot < 0) return;
    std::lock_guard lock(gMutex);
    gDrives[slot] = {};
}

void ClearDriveMap() {
    std::lock_guard lock(gMutex);
    gDrives.fill({});
}

// With C mapped to "/mnt/c", "C:\a\b" becomes "/mnt/c/a/b" and "C:" becomes "/mnt/c/". A path
// without a mapped letter comes back unchanged, so native paths pass through.
std::string NativePath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return path;
    MappedDrive drive;
    if (!Lookup(path[0], drive)) return path;
    std::string native = drive.directory;
    native.push_back('/');
    size_t start = path.size() > 2 && path[2] == '\\' ? 3 : 2;
    for (size_t i = start; i < path.size(); ++i) native.push_back(path[i] == '\\' ? '/' : path[i]);
    return native;
}

DriveType DriveTypeOf(char letter) {
    MappedDrive drive;
    return Lookup(letter, drive) ? drive.type : DriveType::None;
}

bool GetDriveSpace(char letter, uint64_t& totalBytes, uint64_t& freeBytes) {
    MappedDrive drive;
    if (!Lookup(letter, drive)) return false;
    struct statvfs vfs;
    std::string dir = drive.directory.empty() ? "/" : drive.directory;
    if (statvfs(dir.c_str(), &vfs) != 0) return false;
    totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail leaves out the blocks reserved for root. Both counts are in units of f_frsize, not
    // f_bsize.
    freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}

}  // namespace zq::platform
