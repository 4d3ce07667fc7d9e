/*
 * Backs each drive letter with a folder of its own under the system temp dir, entered in the
 * platform's drive map for as long as the TestDrive object lives. The constructor maps the letter
 * and the destructor unmaps it before deleting the folder. In between, the Make functions turn a
 * backslash path into a host path, create missing parents, make the item there and return the
 * engine-form path for the code under test. The letter depends on the kind alone, so two drives of
 * one kind alive together would claim the same letter.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/drive_map.h"
#include "tests/support/test_drive.h"

namespace fs = std::filesystem;

namespace zq::test {
namespace {

char LetterFor(DriveKind kind) {
    switch (kind) {
        case DriveKind::Fixed: return 'T';
        case DriveKind::SecondFixed: return 'P';
        case DriveKind::Removable: return 'R';
        case DriveKind::Optical: return 'O';
        case DriveKind::NoMedia: return 'N';
    }
    return 'T';
}

// With root /tmp/d, "Docs\a.txt" becomes /tmp/d/Docs/a.txt. An empty relative path gives the root
// itself, which MakeFolderLink needs for a link back to the root.
std::string HostPath(const std::string& root, const std::string& relative) {
    std::string out = root + "/";
    for (char c : relative) out.push_back(c == '\\' ? '/' : c);
    return out;
}

}  // namespace

TestDrive::TestDrive(DriveKind kind) : letter_(LetterFor(kind)) {
    // The process id separates test programs running side by side, the counter separates drives
    // within one of them.
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("zqdrive-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    platform::DriveType type = platform::DriveType::Fixed;
    if (kind == DriveKind::Removable || kind == DriveKind::NoMedia) type = platform::DriveType::Removable;
    if (kind == DriveKind::Optical) type = platform::DriveType::Optical;
    if (kind != DriveKind::NoMedia) {
        fs::create_directories(dir);
        hostDir_ = dir.string();
    }
    // A drive without media points at a folder that does not exist.
    platform::MapDrive(letter_, dir.string(), type);
}

TestDrive::~TestDrive() {
    platform::UnmapDrive(letter_);
    if (!hostDir_.empty()) {
        // The error_code form keeps a failed delete from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(hostDir_, ec);
    }
}

std::string TestDrive::MakeFolder(const std::string& relative) {
    fs::create_directories(HostPath(hostDir_, relative));
    std::string path = Root() + relative;
    // "Docs" gives "T:\Docs\"; an empty path already ends with the root's backslash.
    if (path.back() != '\\') path.push_back('\\');
    return path;
}

std::string TestDrive::MakeFolderLink(const std::string& relative, const std::string& target) {
    std::string host = HostPath(hostDir_, relative);
    fs::create_directories(fs::path(host).parent_path());
    fs::create_directory_symlink(HostPath(hostDir_, target), host);
    return Root() + relative;
}

std::string TestDrive::MakeFile(const std::string& relative, size_t bytes) {
    std::string host = HostPath(hostDir_, relative);
    fs::create_directories(fs::path(host).parent_path());
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + host);
    std::string fill(bytes, 'x');
    // A short write counts as a failure too.
    if (bytes && write(fd, fill.data(), bytes) != static_cast<ssize_t>(bytes)) {
        close(fd);
        throw std::runtime_error("cannot write " + host);
    }
    close(fd);
    return Root() + relative;
}

bool TestDrive::SetHidden(const std::string&) { return false; }

std::string TestDrive::MakeSparseFile(const std::string& relative, uint64_t bytes) {
    std::string host = HostPath(hostDir_, relative);
    fs::create_directories(fs::path(host).parent_path());
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot make sparse file " + host);
    }
    close(fd);
    return Root() + relative;
}

}  // namespace zq::test
