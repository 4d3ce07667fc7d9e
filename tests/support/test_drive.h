// A temporary folder that the code under test sees as a drive letter.
//
// POSIX: a fresh folder under the system temp dir, entered in the drive map.
// Windows (Wine): the test prefix holds drives prepared by scripts/wine-env.sh,
// one or more letters of each type, each a link to a folder of the build tree;
// the fixture claims the letter of the requested type and empties its folder.
// A NoMedia drive is a letter whose link leads nowhere: its type reads as
// removable, its size cannot be read and it lists nothing.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zq::test {

// Fixed is drive T:, SecondFixed drive P:, Removable R:, Optical O:, NoMedia N:.
enum class DriveKind { Fixed, SecondFixed, Removable, Optical, NoMedia };

class TestDrive {
public:
    explicit TestDrive(DriveKind kind);
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    char Letter() const { return letter_; }
    // "T:\" : the drive root in the engine's path form.
    std::string Root() const { return std::string(1, letter_) + ":\\"; }

    // Creates a folder or a file below the root; `relative` uses backslashes
    // ("Docs\\a.txt"). Returns the engine-form path.
    std::string MakeFolder(const std::string& relative);
    std::string MakeFile(const std::string& relative, size_t bytes = 0);
    // Marks an item hidden (Windows attribute; on POSIX only names starting
    // with a dot are hidden, so this renames nothing and returns false there).
    bool SetHidden(const std::string& relative);
    // Makes a symbolic link at `relative` to the folder `target` (relative
    // to the root too; "" is the root itself). On Windows it lists as a
    // folder with the reparse-point attribute. Returns the engine-form path.
    std::string MakeFolderLink(const std::string& relative, const std::string& target);
    // Makes a sparse file of `bytes` bytes without writing them.
    std::string MakeSparseFile(const std::string& relative, uint64_t bytes);

private:
    char letter_ = 0;
    std::string hostDir_;  // POSIX: the mapped folder; Windows: empty
};

}  // namespace zq::test
