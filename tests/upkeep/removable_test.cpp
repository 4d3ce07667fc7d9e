// Removable and optical media: the start-up scan, arrivals and removals.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/upkeep/upkeep_fixture.h"
#include "upkeep/removable.h"

namespace zq {
namespace {

using test::DriveKind;
using test::RecordingHost;
using test::ScratchDir;
using test::TestDrive;

// Media changes are tested in two separate stages. ReadMediaChange first turns the raw bytes of a
// device event into a drive letter and a direction, and is fed records built by hand, with no
// engine involved. The mount, unmount and start-up scan calls are then made directly on an engine
// whose root already holds a fixed drive. Their effect is judged by the root's list of children,
// where an emptied position still counts, by paths looked up in the tree and by the debug keys the
// host recorded.
std::string VolumeRecord(uint32_t type, uint32_t mask, uint16_t flags, uint32_t size = 18) {
    std::string r(20, '\0');
    // The record states its own size, separately from the length passed to the parser, so a test
    // can make the two disagree. The fields end at 16 + 2 = 18, and bytes 8 to 11 stay zero.
    std::memcpy(r.data(), &size, 4);
    std::memcpy(r.data() + 4, &type, 4);
    std::memcpy(r.data() + 12, &mask, 4);
    std::memcpy(r.data() + 16, &flags, 2);
    return r;
}

TEST(MediaChangeTest, OnlyAVolumeMediaChangeNamesItsHighestLetter) {
    // A letter's bit is its distance from A, so E is bit 4 and R is bit 17. Bit 30 lies beyond Z,
    // which is bit 25, and so names no drive.
    constexpr uint32_t kR = 1u << ('R' - 'A'), kE = 1u << ('E' - 'A');
    struct Case {
        const char* what;
        uint32_t event;
        std::string record;
        char letter;  // 0: nothing
        bool arrived;
    };
    // Flags 1 and 3 both have the lowest bit set and are accepted, while 0 is not. The last case
    // states a size of 12, which ends just where the mask begins, so the mask must not be used
    // although the bytes are there.
    const Case cases[] = {
        {"media arrived", kDeviceArrival, VolumeRecord(2, kR, 1), 'R', true},
        {"media removed", kDeviceRemoveComplete, VolumeRecord(2, kR, 1), 'R', false},
        {"several letters: the highest", kDeviceArrival, VolumeRecord(2, kE | kR | 1, 1), 'R', true},
        {"a network volume with media flag", kDeviceArrival, VolumeRecord(2, kE, 3), 'E', true},
        {"a new device: no media flag", kDeviceArrival, VolumeRecord(2, kR, 0), 0, false},
        {"not a volume", kDeviceArrival, VolumeRecord(3, kR, 1), 0, false},
        {"another event", 0x8001, VolumeRecord(2, kR, 1), 0, false},
        {"no letter in the mask", kDeviceArrival, VolumeRecord(2, 1u << 30, 1), 0, false},
        {"a record claiming to be short", kDeviceArrival, VolumeRecord(2, kR, 1, 12), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = ReadMediaChange(c.event, c.record.data(), c.record.size());
        ASSERT_EQ(got.has_value(), c.letter != 0);
        if (got) {
            EXPECT_EQ(got->letter, c.letter);
            EXPECT_EQ(got->arrived, c.arrived);
        }
    }
    EXPECT_FALSE(ReadMediaChange(kDeviceArrival, nullptr, 0));
    // The record is a good one that states 18 bytes, but only 10 are handed over, so the length
    // argument has to be checked as well as the stated size.
    EXPECT_FALSE(ReadMediaChange(kDeviceArrival, cases[0].record.data(), 10));
}

class RemovableTest : public ::testing::Test {
protected:
    void SetUp() override {
        removable.MakeFile("Photos\\one.jpg", 100);
        optical.MakeFile("Setup\\setup.exe", 200);
        // T: is put in by hand and never scanned; it only gives the root a first child, so that
        // positions after it can be checked.
        fixedDrive = core.Tree.NewNode("T:", {0, 0, 0, -1, kKindFixedDrive});
        core.AppendChild(TCore::Root, fixedDrive);
    }
    // Empty elements are shown as "-" rather than skipped, so a comparison also checks the
    // position of each drive.
    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (NodeId n : core.Tree.Children(TCore::Root)) names.push_back(n == kNoNode ? "-" : core.Tree.Name(n));
        return names;
    }

    TestDrive fixed{DriveKind::Fixed};
    TestDrive removable{DriveKind::Removable};
    TestDrive optical{DriveKind::Optical};
    TestDrive noMedia{DriveKind::NoMedia};
    ScratchDir scratch;
    RecordingHost host;
    // Declared after the drives, the scratch folder and the host, the engine is destroyed before
    // them and can still use them while it shuts down.
    TCore core{scratch.File("db.dat"), host};
    NodeId fixedDrive = kNoNode;
};

TEST_F(RemovableTest, TheStartUpScanIndexesMediaPresentAndSkipsEmptyDrivesSilently) {
    std::vector<std::string> area{"T:\\Nowhere\\"};
    core.SetIndexingArea(false, &area);  // does not limit media
    core.IndexRemovableDrives();
    EXPECT_FALSE(core.Busy);
    EXPECT_TRUE(host.messages.empty());
    std::vector<std::string> names = RootNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "R:"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "O:"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "N:"), 0);
    NodeId photo = core.FindNode("R:\\Photos\\one.jpg");
    ASSERT_NE(photo, kNoNode);
    EXPECT_EQ(core.Tree.Node(core.FindNode("R:")).Kind, kKindRemovableDrive);
    EXPECT_NE(core.FindNode("O:\\Setup\\setup.exe"), kNoNode);
}

TEST_F(RemovableTest, AnArrivalAfterACancelledBuildStillFindsTheEntries) {
    core.StopIndexing();  // what the wizard's Cancel leaves behind
    core.MountRemovable('R');
    EXPECT_NE(core.FindNode("R:\\Photos\\one.jpg"), kNoNode);
    // The whole list is compared, so a further key between the two, or a second mount, would fail
    // the test.
    EXPECT_EQ(host.debugKeys, (std::vector<std::string>{"removable_mount_begin R", "removable_mount_end R"}));
}

TEST_F(RemovableTest, ASecondArrivalReplacesTheDriveAndARemovalLeavesAnEmptyElement) {
    core.MountRemovable('R');
    removable.MakeFile("Photos\\two.jpg");
    core.MountRemovable('R');
    // A second mount that appended its drive would leave a third element here, either a second
    // "R:" or a "-" in front of it.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"T:", "R:"}));
    EXPECT_NE(core.FindNode("R:\\Photos\\two.jpg"), kNoNode);

    core.UnmountRemovable('R');
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"T:", "-"}));
    EXPECT_EQ(core.FindNode("R:\\Photos\\one.jpg"), kNoNode);
    host.debugKeys.clear();
    core.UnmountRemovable('R');  // nothing left to drop
    EXPECT_EQ(host.debugKeys, (std::vector<std::string>{"removable_unmount_begin R", "removable_unmount_end R"}));
}

TEST_F(RemovableTest, AnArrivalWithoutMediaOrDuringABuildAddsNothing) {
    core.MountRemovable('N');
    core.Busy = true;
    core.MountRemovable('R');
    // The refused mount must leave the flag as it found it, since the flag belongs to the build
    // that is running.
    EXPECT_TRUE(core.Busy);
    core.Busy = false;
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"T:"}));
}

}  // namespace
}  // namespace zq
