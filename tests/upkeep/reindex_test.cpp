// The background reindex: drives rebuilt on a thread and swapped in.
#include <gtest/gtest.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/upkeep/upkeep_fixture.h"
#include "upkeep/reindex.h"
#include "upkeep/upkeep.h"

namespace zq {
namespace {

using test::DriveKind;
using test::PumpUntil;
using test::TestDrive;

class CountingHost : public UpkeepHost {
public:
    void ReindexFinished() override { ++finished; }
    int finished = 0;
};

class ReindexTest : public test::IndexedDriveTest {
protected:
    void SetUp() override {
        IndexedDriveTest::SetUp();
        std::vector<std::string> area{drive.Root(), second.Root()};
        core.SetIndexingArea(false, &area);
        UpkeepOf(core).Host = &upkeepHost;
    }
    bool Logged(const std::string& key) const {
        return std::find(host.debugKeys.begin(), host.debugKeys.end(), key) != host.debugKeys.end();
    }

    TestDrive second{DriveKind::SecondFixed};  // not in the index
    CountingHost upkeepHost;
};

TEST_F(ReindexTest, EachIndexedDriveIsRebuiltSwappedInAndSaved) {
    drive.MakeFile("Docs\\since.txt");
    second.MakeFile("elsewhere.txt");
    // An element left empty by a removed medium, ahead of T:.
    core.Tree.MutableChildren(TCore::Root)->insert(core.Tree.MutableChildren(TCore::Root)->begin(), kNoNode);

    core.StartBackgroundReindex();
    // Until the swap, queries answer from the old tree: the thread is held
    // at its first hand-off, since nothing runs them yet.
    ASSERT_TRUE(test::WaitUntil([] { return platform::WaitingMainThreadCalls() > 0; }));
    core.Search("since", "");
    EXPECT_EQ(core.ResultCount(), 0u);
    core.Search("b.txt", "");
    EXPECT_EQ(core.ResultCount(), 1u);
    // A keyword given while the drive is being rebuilt survives the swap.
    core.Tree.MutableKeywords(Find("Docs\\a.txt")).push_back("gamma");
    ASSERT_TRUE(PumpUntil([&] { return upkeepHost.finished == 1; }));

    EXPECT_NE(Find("Docs\\since.txt"), kNoNode);
    EXPECT_EQ(KeywordsOf("Docs\\a.txt"), (std::vector<std::string>{"alpha", "gamma"}));
    EXPECT_EQ(KeywordsOf("Docs\\Sub\\b.txt"), std::vector<std::string>{"beta"});
    auto roots = core.Tree.Children(TCore::Root);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], kNoNode);
    EXPECT_EQ(core.GetPath(roots[1]), drive.Root());
    EXPECT_EQ(core.FindNode(second.Root()), kNoNode);  // scanned, then discarded
    EXPECT_TRUE(test::Exists(scratch.File("db.dat")));
    EXPECT_TRUE(test::Exists(scratch.File("attributes.dat")));
    EXPECT_TRUE(Logged("background reindex started"));
    EXPECT_EQ(std::count(host.debugKeys.begin(), host.debugKeys.end(), "ReindexingThread_ReplaceDrive"), 2);
    EXPECT_EQ(host.debugKeys.back(), "background_reindex_end");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ReindexTest, OnlyTheAreaIsRebuiltAndItsHiddenItemsLoseFour) {
    std::vector<std::string> area{P("Docs\\")};
    core.SetIndexingArea(false, &area);
    drive.MakeFile("Other\\skipped.txt");
#ifdef _WIN32
    drive.MakeFile("Docs\\system.dat");
    ASSERT_TRUE(SetFileAttributesA(P("Docs\\system.dat").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
    drive.MakeFile("Docs\\hidden.txt");
    ASSERT_TRUE(drive.SetHidden("Docs\\hidden.txt"));
    const std::string hidden = "Docs\\hidden.txt";
#else
    drive.MakeFile("Docs\\.hidden");
    const std::string hidden = "Docs\\.hidden";
#endif
    core.StartBackgroundReindex();
    ASSERT_TRUE(PumpUntil([&] { return upkeepHost.finished == 1; }));
    EXPECT_EQ(Find("Other\\"), kNoNode);
    ASSERT_NE(Find(hidden), kNoNode);
    EXPECT_EQ(core.Tree.Node(Find(hidden)).ScoreBias, -4);
    EXPECT_EQ(Find("Docs\\system.dat"), kNoNode);
    EXPECT_NE(Find("Docs\\Sub\\Deeper\\c.txt"), kNoNode);
}

// The steps that bring a built drive in: a copy begun before the live tree
// was rebuilt starts over, nothing is left behind, and a drive that is not
// indexed costs nothing once its steps are done.
TEST_F(ReindexTest, DriveSwapStepsSurviveARebuildMeanwhileAndLeaveNothingBehind) {
    IndexTree built;
    NodeId t = built.NewNode("T:", {0, 0, 0, -1, kKindFixedDrive});
    for (int i = 0; i < 50; ++i) {
        NodeId folder = built.NewNode("F" + std::to_string(i), {0, 0, 0, 0, kKindFolder});
        built.AppendChild(t, folder);
        built.AppendChild(folder, built.NewNode("file.txt", {0, 0, 0, 1, kKindFile}));
    }
    const size_t liveBefore = core.Tree.LiveNodes();
    {
        DriveSwap unindexed(core, built, t, 'Q');
        while (!unindexed.CopyStep(10)) {
        }
        EXPECT_FALSE(unindexed.Swap());
        while (!unindexed.FreeStep(10)) {
        }
    }
    EXPECT_EQ(core.Tree.LiveNodes(), liveBefore);

    DriveSwap swap(core, built, t, 'T');
    EXPECT_FALSE(swap.CopyStep(10));
    core.FreeSubtree(TCore::Root);  // a wizard run or a load in between
    IndexDrive();
    core.Tree.SetKeywords(Find("Docs\\a.txt"), {"alpha"});
    while (!swap.CopyStep(10)) {
    }
    ASSERT_TRUE(swap.Swap());
    while (!swap.FreeStep(10)) {
    }
    EXPECT_NE(core.FindNode("T:\\F49\\file.txt"), kNoNode);
    EXPECT_EQ(Find("Docs\\a.txt"), kNoNode);  // not in the built drive
    EXPECT_EQ(core.Tree.LiveNodes(), built.LiveNodes());  // a root and T:, as in the built tree
}

TEST(ReindexShutdownTest, DestroyingTheEngineStopsTheRunAndWaitsForIt) {
    platform::InitMainThread();
    TestDrive drive{DriveKind::Fixed};
    drive.MakeFile("a.txt");
    test::ScratchDir scratch;
    test::RecordingHost host;
    CountingHost upkeepHost;
    {
        TCore core(scratch.File("db.dat"), host);
        std::vector<std::string> area{drive.Root()};
        core.SetIndexingArea(false, &area);
        NodeId t = core.Tree.NewNode("T:", {0, 0, 0, -1, kKindFixedDrive});
        core.AppendChild(TCore::Root, t);
        UpkeepOf(core).Host = &upkeepHost;
        core.StartBackgroundReindex();
        // Nothing runs the hand-offs: the thread waits at one, to swap T: in.
        ASSERT_TRUE(test::WaitUntil([] { return platform::WaitingMainThreadCalls() > 0; }));
    }
    EXPECT_EQ(upkeepHost.finished, 0);
    EXPECT_FALSE(test::Exists(scratch.File("db.dat")));
    EXPECT_TRUE(std::find(host.debugKeys.begin(), host.debugKeys.end(), "ReindexingThread_ReplaceDrive") ==
                host.debugKeys.end());
}

}  // namespace
}  // namespace zq
