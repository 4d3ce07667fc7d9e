// The whole-index build over real folders mapped as drives.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::DriveKind;
using test::RecordingHost;
using test::ScratchDir;
using test::TestDrive;

// Records what the core reports so a test can check it after a build. Prefix and path are joined
// into one label, which lets a test search the label for a folder and act when the build gets
// there.
class FakeObserver final : public IndexingObserver {
public:
    bool ProgressVisible() override { return visible; }
    void ShowIndexingPath(std::string_view prefix, std::string_view path) override {
        labels.push_back(std::string(prefix) + std::string(path));
    }
    void SetProgressPosition(int position) override { positions.push_back(position); }
    void SetTrayHint(const std::string& hint) override { hints.push_back(hint); }
    void ProcessPendingMessages() override {
        ++pumps;
        // The callback gets its own copy of the latest label, or an empty string if none was shown
        // yet, so labels may grow while it runs.
        if (onPump) onPump(labels.empty() ? std::string() : labels.back());
    }

    bool visible = true;
    std::vector<std::string> labels, hints;
    std::vector<int> positions;
    int pumps = 0;
    // Run in the middle of a build, on each pump. The tests' lambdas capture locals by reference,
    // so no build may run once the test body has returned.
    std::function<void(const std::string&)> onPump;
};

class IndexingTest : public ::testing::Test {
protected:
    void SetUp() override {
        core.SetIndexingObserver(&observer);
        core.SetProgressDraw([] { return 0; });  // every folder reports
    }
    // The address passed is that of a parameter that dies on return; this works because the core
    // keeps its own list in Area.
    void LimitTo(std::vector<std::string> folders) { core.SetIndexingArea(false, &folders); }
    bool Has(const std::string& path) const { return core.FindNode(path) != kNoNode; }

    ScratchDir dir;
    RecordingHost host;
    // Declared after dir and host because its initializer uses both.
    TCore core{dir.File("db.dat"), host};
    FakeObserver observer;
};

TEST_F(IndexingTest, AnAreaFolderIsReachedThroughItsAncestorsOnly) {
    TestDrive t(DriveKind::Fixed);
    t.MakeFile("Data\\x.txt");
    t.MakeFile("Data\\Sub\\y.txt");
    t.MakeFile("Windows\\w.dll");
    t.MakeFile("top.txt");
    LimitTo({t.Root() + "DATA"});  // no backslash, other case

    core.IndexAllDrives();

    EXPECT_TRUE(Has(t.Root() + "Data\\x.txt"));
    EXPECT_TRUE(Has(t.Root() + "Data\\Sub\\y.txt"));
    // The two absent items cover different cases: a sibling folder of the area, and a file lying
    // directly in an ancestor that is itself indexed.
    EXPECT_FALSE(Has(t.Root() + "Windows\\"));
    EXPECT_FALSE(Has(t.Root() + "top.txt"));
    EXPECT_EQ(core.IndexedCount(), 5);  // drive, Data, x.txt, Sub, y.txt
    EXPECT_FALSE(core.Busy);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(IndexingTest, TheCountTakesInTheDriveTheFolderAndItsFiles) {
    TestDrive t(DriveKind::Fixed);
    for (int i = 0; i < 10; ++i) t.MakeFile("Folder\\f" + std::to_string(i) + ".txt", 3);
    LimitTo({t.Root()});
    core.IndexAllDrives();
    // 1 drive + 1 folder + 10 files = 12 items. The bytes come from the files alone: 10 * 3 = 30.
    EXPECT_EQ(core.IndexedCount(), 12);
    EXPECT_EQ(core.IndexedBytes, 30);
    EXPECT_EQ(core.Tree.Node(core.FindNode(t.Root())).Kind, kKindFixedDrive);
}

// Hidden means the file attribute on Windows and a leading dot elsewhere, so each platform makes
// its own file. plain.txt is the control that must keep a bias of 0.
TEST_F(IndexingTest, HiddenItemsFoundByTheBuildLoseEight) {
    TestDrive t(DriveKind::Fixed);
#ifdef _WIN32
    t.MakeFile("secret.txt");
    ASSERT_TRUE(t.SetHidden("secret.txt"));
    const std::string hidden = t.Root() + "secret.txt";
#else
    t.MakeFile(".secret");
    const std::string hidden = t.Root() + ".secret";
#endif
    t.MakeFile("plain.txt");
    LimitTo({t.Root()});
    core.IndexAllDrives();
    ASSERT_TRUE(Has(hidden));
    EXPECT_EQ(core.Tree.Node(core.FindNode(hidden)).ScoreBias, -8);
    EXPECT_EQ(core.Tree.Node(core.FindNode(t.Root() + "plain.txt")).ScoreBias, 0);
}

// Relies on p's drive being walked before t's: the stop comes at the first label under t, when p
// is complete. The drive being walked is then dropped as a whole, root included, rather than left
// half filled.
TEST_F(IndexingTest, AStopDuringTheSecondDriveKeepsTheFirstWhole) {
    TestDrive p(DriveKind::SecondFixed);
    TestDrive t(DriveKind::Fixed);
    p.MakeFile("One\\a.txt");
    p.MakeFile("One\\Deeper\\b.txt");
    t.MakeFile("Two\\c.txt");
    t.MakeFile("Three\\d.txt");
    LimitTo({p.Root(), t.Root()});
    observer.onPump = [&](const std::string& label) {
        if (label.find(t.Root()) != std::string::npos) core.StopIndexing();
    };

    core.IndexAllDrives();

    EXPECT_TRUE(Has(p.Root() + "One\\Deeper\\b.txt"));
    EXPECT_FALSE(Has(t.Root()));
    EXPECT_TRUE(core.StopRequested);  // stays set until the next build
    EXPECT_FALSE(core.Busy);
}

// Unlike a stop in a first build, a stop here has an older index to fall back on. All three rounds
// use the same core, so each starts from what the previous stop left and a loss in one round shows
// in the next.
TEST_F(IndexingTest, AStoppedRebuildKeepsTheIndexItWasToReplace) {
    TestDrive p(DriveKind::SecondFixed);
    TestDrive t(DriveKind::Fixed);
    const std::vector<std::string> items = {
        p.MakeFile("One\\a.txt"), p.MakeFile("One\\Deeper\\b.txt"), p.MakeFile("top.txt"),
        t.MakeFile("Two\\c.txt"), t.MakeFile("Three\\d.txt"),
    };
    LimitTo({p.Root(), t.Root()});
    core.IndexAllDrives();
    // Written before the tag below is set, so this file cannot satisfy the later checks for
    // "Work".
    ASSERT_TRUE(core.SaveDB());
    for (const std::string& item : items) ASSERT_TRUE(Has(item)) << item;
    const std::string tagged = p.Root() + "One\\a.txt";
    core.Tree.SetKeywords(core.FindNode(tagged), {"Work"});  // newer than any file

    // Stopped in the first drive, in the second, and at its very end; a save
    // in the middle of the build (the end of the Windows session) writes the
    // index the build is to replace.
    for (const std::string& stopAt : {p.Root() + "One\\", t.Root() + "Two\\", t.Root() + "Three\\"}) {
        SCOPED_TRACE(stopAt);
        observer.onPump = [&](const std::string& label) {
            // Pumps may still come after the stop, and the guard keeps them from saving again.
            // StopRequested is also left set by the previous round, so the callback acts only
            // because a new build clears it before reaching this label.
            if (label.find(stopAt) == std::string::npos || core.StopRequested) return;
            // With the old file gone, the load below can only read what this save writes.
            platform::DeleteFileAt(dir.File("db.dat"));
            // A failed ASSERT leaves only the lambda, so the stop is not requested and the build
            // runs on.
            ASSERT_TRUE(core.SaveDB());
            RecordingHost h;
            // Has its own host, so that its messages stay out of the one checked at the end of the
            // test.
            TCore saved(dir.File("db.dat"), h);
            ASSERT_TRUE(saved.LoadDB());
            for (const std::string& item : items) EXPECT_NE(saved.FindNode(item), kNoNode) << item;
            core.StopIndexing();
        };
        core.IndexAllDrives();
        EXPECT_TRUE(core.StopRequested);
        EXPECT_FALSE(core.Busy);
        for (const std::string& item : items) EXPECT_TRUE(Has(item)) << item;
        EXPECT_EQ(*core.Tree.Keywords(core.FindNode(tagged)), TStringsArray{"Work"});

        // The autosave and the save at exit write the whole index.
        ASSERT_TRUE(core.SaveDB());
        // The load below reads what is on disk after both saves, so a second save that damaged the
        // file would show.
        ASSERT_TRUE(core.SaveDB());
        RecordingHost h;
        TCore fresh(dir.File("db.dat"), h);
        ASSERT_TRUE(fresh.LoadDB());
        for (const std::string& item : items) EXPECT_NE(fresh.FindNode(item), kNoNode) << item;
        EXPECT_EQ(*fresh.Tree.Keywords(fresh.FindNode(tagged)), TStringsArray{"Work"});
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(IndexingTest, ABuildAskedForDuringABuildDoesNotStart) {
    TestDrive t(DriveKind::Fixed);
    const std::string deep = t.MakeFile("One\\Two\\three.txt");
    t.MakeFile("top.txt");
    LimitTo({t.Root()});
    core.IndexAllDrives();
    int nested = 0;
    observer.onPump = [&](const std::string&) {
        // The counter goes up before the call, so a pump from inside the nested call would not ask
        // for yet another build.
        if (nested++ == 0) core.IndexAllDrives();  // as a menu command run by the pump would
    };
    core.IndexAllDrives();
    EXPECT_GT(nested, 0);
    EXPECT_TRUE(Has(deep));
    EXPECT_TRUE(Has(t.Root() + "top.txt"));
    // The drive, One, Two, three.txt and top.txt, each counted once although a build was asked for
    // twice.
    EXPECT_EQ(core.IndexedCount(), 5);
    EXPECT_FALSE(core.Busy);
}

TEST_F(IndexingTest, LinksToFoldersAreIndexedButNeverEntered) {
    // Two links to folders above them: entered, they would repeat the tree
    // below them without end.
    TestDrive t(DriveKind::Fixed);
    t.MakeFile("Docs\\a.txt");
    const std::string up = t.MakeFolderLink("Docs\\Up", "");
    const std::string back = t.MakeFolderLink("Docs\\Inner\\Back", "Docs");
    LimitTo({t.Root()});

    core.IndexAllDrives();

    for (const std::string& link : {up, back}) {
        SCOPED_TRACE(link);
        const NodeId node = core.FindNode(link);
        ASSERT_NE(node, kNoNode);
        // A link gets a node of its own but no children, which is how the tree shows that it was
        // not entered.
        EXPECT_TRUE(core.Tree.Children(node).empty());
    }
    EXPECT_EQ(core.IndexedCount(), 6);  // drive, Docs, a.txt, Up, Inner, Back
    // The walk came to its end by itself instead of being stopped.
    EXPECT_FALSE(core.StopRequested);
}

TEST_F(IndexingTest, SizesOfFourGigabytesAndMoreKeepEveryBit) {
    TestDrive t(DriveKind::Fixed);
    // 7 GiB is 7516192768. Cut to 32 bits it would read as 3221225472, or as -1073741824 if
    // signed, so either loss fails the checks below.
    const uint64_t sevenGiB = 7ull << 30;  // low 32 bits: 0xC0000000
    t.MakeSparseFile("huge.bin", sevenGiB);
    LimitTo({t.Root()});
    core.IndexAllDrives();
    NodeId huge = core.FindNode(t.Root() + "huge.bin");
    ASSERT_NE(huge, kNoNode);
    EXPECT_EQ(core.Tree.Node(huge).FileSize(), static_cast<int64_t>(sevenGiB));
    EXPECT_EQ(core.IndexedBytes, static_cast<int64_t>(sevenGiB));
}

// No area is set here, so it cannot be the area that keeps the removable, optical and empty drives
// out.
TEST_F(IndexingTest, OnlyFixedDrivesAreBuilt) {
    TestDrive fixed(DriveKind::Fixed);
    TestDrive removable(DriveKind::Removable);
    TestDrive optical(DriveKind::Optical);
    TestDrive empty(DriveKind::NoMedia);
    fixed.MakeFile("a.txt");
    removable.MakeFile("b.txt");
    optical.MakeFile("c.txt");

    core.IndexAllDrives();

    EXPECT_TRUE(Has(fixed.Root() + "a.txt"));
    EXPECT_FALSE(Has(removable.Root()));
    EXPECT_FALSE(Has(optical.Root()));
    EXPECT_FALSE(Has(empty.Root()));
    // Fixed drives come in ascending letter order.
    char last = 0;
    for (NodeId d : core.Tree.Children(TCore::Root)) {
        char letter = core.Tree.Name(d)[0];
        // Strictly less, so a drive listed twice fails too. The starting 0 lies below any letter
        // and lets the first drive pass.
        EXPECT_LT(last, letter);
        last = letter;
    }
}

TEST_F(IndexingTest, NoFixedDriveInTheAreaLeavesAnEmptyTreeAndShowsNoProgress) {
    TestDrive t(DriveKind::Fixed);
    t.MakeFile("Folder\\a.txt");
    // Needs Q: not to be a fixed drive; the mapped drive then falls outside the area and nothing
    // is walked.
    LimitTo({"Q:\\Nothing\\"});
    core.IndexAllDrives();
    EXPECT_TRUE(core.Tree.Children(TCore::Root).empty());
    EXPECT_EQ(core.IndexedCount(), 0);
    EXPECT_EQ(core.UsedBytes, 0);
    EXPECT_TRUE(observer.positions.empty());
}

TEST_F(IndexingTest, KeywordsComeBackForItemsStillAtTheSamePath) {
    TestDrive t(DriveKind::Fixed);
    t.MakeFile("keep.txt");
    t.MakeFile("old.txt");
    LimitTo({t.Root()});
    core.IndexAllDrives();
    core.Tree.SetKeywords(core.FindNode(t.Root() + "keep.txt"), {"Work", "x"});
    core.Tree.SetKeywords(core.FindNode(t.Root() + "old.txt"), {"Lost"});

    // Renamed on disk between two builds.
    t.MakeFile("new.txt");
    // Creating the new name and deleting the old one stands in for the rename. Keywords are
    // matched by path, so new.txt counts as a new item and "Lost" goes to nobody.
    platform::DeleteFileAt(t.Root() + "old.txt");
    core.IndexAllDrives();

    EXPECT_EQ(*core.Tree.Keywords(core.FindNode(t.Root() + "keep.txt")), (TStringsArray{"Work", "x"}));
    EXPECT_EQ(core.Tree.Keywords(core.FindNode(t.Root() + "new.txt")), nullptr);
}

// The position is indexed / (used * 5/6) * 100, cut to 0..100. For 300 of 600 that is 300 / 500,
// or 60; 599 of 600 gives 119.8 and is held at 100.
TEST_F(IndexingTest, ProgressFillsTheBarAtFiveSixthsOfTheUsedSpace) {
    struct Case {
        int64_t indexed, used;
        int position;
    };
    const Case cases[] = {
        {500, 600, 100},   // five sixths: full
        {300, 600, 60},
        {1, 600, 0},       // 0.2 rounds down
        {599, 600, 100},   // clamped
        {-50, 600, 0},     // negative sizes can pull the sum below zero
        {10, 0, 0},        // nothing to measure against
    };
    for (const Case& tc : cases) {
        // A fresh observer for each case, so exactly one position, hint, label and pump can be
        // expected.
        FakeObserver obs;
        core.SetIndexingObserver(&obs);
        core.IndexedBytes = tc.indexed;
        core.UsedBytes = tc.used;
        core.ReportProgress("C:\\Windows\\");
        ASSERT_EQ(obs.positions, std::vector<int>{tc.position}) << tc.indexed << "/" << tc.used;
        EXPECT_EQ(obs.hints, std::vector<std::string>{"Indexing... " + std::to_string(tc.position) + "% completed"});
        EXPECT_EQ(obs.labels, std::vector<std::string>{"Indexing: \n\rC:\\Windows\\"});
        EXPECT_EQ(obs.pumps, 1);
    }
}

// Each gate is tried alone: first a hidden window with a draw of 0, then a visible one with a draw
// of 3. A skipped report does not pump messages either.
TEST_F(IndexingTest, ProgressStaysQuietWhenHiddenOrNotDrawn) {
    observer.visible = false;
    core.ReportProgress("C:\\");
    observer.visible = true;
    core.SetProgressDraw([] { return 3; });
    core.ReportProgress("C:\\");
    EXPECT_TRUE(observer.positions.empty());
    EXPECT_EQ(observer.pumps, 0);
}

TEST(IndexingAreaTest, InAreaAndAreaAllows) {
    RecordingHost host;
    TCore core("db.dat", host);
    EXPECT_TRUE(core.InArea("X:\\anything"));
    std::vector<std::string> area{"C:\\Data", "D:\\Work\\Proj\\"};
    core.SetIndexingArea(false, &area);
    EXPECT_EQ(core.Area, (std::vector<std::string>{"C:\\Data\\", "D:\\Work\\Proj\\"}));
    struct Case {
        const char* path;
        // inArea holds for an area folder and what lies below it; allows also holds for the
        // folders above it, which must be walked to get there.
        bool inArea, allows;
    };
    const Case cases[] = {
        {"C:\\Data\\", true, true},
        {"c:\\data\\x\\y.txt", true, true},
        {"C:\\Data", true, true},
        {"C:\\", false, true},          // ancestor: walked to reach the area
        {"C:", false, true},
        {"C:\\Windows\\", false, false},
        {"C:\\file.txt", false, false},  // files directly in C:\ are outside
        {"C:\\Database\\", false, false},
        {"D:\\Work\\", false, true},
        {"D:\\Work\\other.txt", false, false},
        {"E:", false, false},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(core.InArea(tc.path), tc.inArea) << tc.path;
        EXPECT_EQ(core.AreaAllows(tc.path), tc.allows) << tc.path;
    }
    // All, or no list, switches the area off but keeps its folders.
    core.SetIndexingArea(true, &area);
    EXPECT_TRUE(core.IndexAll);
    // False asks for a limited area, but without a list there is nothing to limit to, so IndexAll
    // stays on.
    core.SetIndexingArea(false, nullptr);
    EXPECT_TRUE(core.IndexAll);
    EXPECT_EQ(core.Area.size(), 2u);
}

}  // namespace
}  // namespace zq
