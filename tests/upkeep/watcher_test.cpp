// The change watcher: the record chain, each action applied to a drive, the
// move snapshot, and the real watcher thread at the top of a test drive.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <filesystem>
#include <utility>

#include "tests/upkeep/upkeep_fixture.h"
#include "upkeep/tree_changer.h"
#include "upkeep/upkeep.h"
#include "upkeep/watcher.h"

namespace zq {
namespace {

using test::IndexedDriveTest;
using test::PumpUntil;
using test::RecordChain;

// Changes reach the tree here by three routes of growing realism. The parser is first fed raw
// bytes alone, good and damaged. ApplyChangeTest then passes encoded records to a watcher that has
// no thread, so each change is complete when Apply returns and the tree can be checked at once.
// The remaining tests start real threads, whose changes land only while the test runs the main
// thread's hand-offs, which is why they poll with PumpUntil instead of checking directly.
TEST(ChangeRecordsTest, WalksTheChainAndStopsAtAnythingThatDoesNotFit) {
    // The names take 10, 16 and 16 bytes, so with the 12-byte header and the rounding up to four
    // the records are 24, 28 and 28 bytes long, 80 in all. The damaged cases below are cut from or
    // patched into this layout.
    const std::string good = RecordChain({{1, u"a.txt"}, {4, u"Docs\\old"}, {5, u"Docs\\new"}});
    auto cut = [](std::string bytes, size_t size) { return bytes.substr(0, size); };
    auto withU32 = [](std::string bytes, size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<ChangeRecord> expected;
    };
    // A record is kept if its own name fits, even when its next offset is bad; the walk then ends.
    // Cut to 18 bytes, the first name, which ends at 22, no longer fits and nothing is returned.
    // Cut to 78, only the third record is lost, as its name ends at 80. Offsets 4 and 14 both
    // point back into the first record, whose name ends at 22.
    const Case cases[] = {
        {"a whole chain", good, {{1, u"a.txt"}, {4, u"Docs\\old"}, {5, u"Docs\\new"}}},
        {"an overflow: zero-filled", std::string(64, '\0'), {{0, u""}}},
        {"nothing at all", "", {}},
        {"shorter than a header", std::string(11, '\0'), {}},
        {"the name runs past the end", cut(good, 12 + 6), {}},
        {"the next record runs past the end", cut(good, good.size() - 2), {{1, u"a.txt"}, {4, u"Docs\\old"}}},
        {"a next offset inside the header", withU32(good, 0, 4), {{1, u"a.txt"}}},
        {"a next offset inside the name", withU32(good, 0, 14), {{1, u"a.txt"}}},
        {"a next offset past the end", withU32(good, 0, 1000), {{1, u"a.txt"}}},
        {"a huge name length", withU32(good, 8, 0xFFFFFFF0u), {}},
        {"an odd name length drops the half character", withU32(RecordChain({{2, u"ab"}}), 8, 3), {{2, u"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = ParseChangeRecords(c.bytes.data(), c.bytes.size());
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].action, c.expected[i].action);
            EXPECT_TRUE(got[i].name == c.expected[i].name);
        }
    }
}

class ApplyChangeTest : public IndexedDriveTest {
protected:
    void Apply(const std::vector<ChangeRecord>& records) {
        std::string chain = RecordChain(records);
        watcher.ApplyRecords(chain.data(), chain.size());
    }
    size_t LiveNodes() const { return core.Tree.LiveNodes(); }

    // One watcher serves the whole test, so what it remembers of a removal carries over from one
    // Apply to the next. As a member of the derived class it is built after the engine it refers
    // to and destroyed before it.
    TWatchThread watcher{core, drive.Letter(), TWatchThread::NoThread{}};
};

TEST_F(ApplyChangeTest, CreatedFilesAndFoldersAreAddedBelowIndexedFoldersOnly) {
    drive.MakeFile("Docs\\new.txt", 7);
    drive.MakeFolder("Docs\\NewFolder");
    // Only the file inside the new folder is reported, not the folder, so the file has no indexed
    // parent to go under. The last record below names a file that was never on the disk.
    drive.MakeFile("Unindexed\\x.txt");  // its folder came after the scan
    Apply({{1, u"Docs\\new.txt"}, {1, u"Docs\\NewFolder"}, {1, u"Unindexed\\x.txt"}, {1, u"Docs\\vanished.txt"}});

    NodeId file = Find("Docs\\new.txt");
    ASSERT_NE(file, kNoNode);
    EXPECT_EQ(core.Tree.Node(file).Kind, kKindFile);
    // A record carries just an action and a name, so the size of 7 must have been read from the
    // disk.
    EXPECT_EQ(core.Tree.Node(file).FileSize(), 7);
    NodeId folder = Find("Docs\\NewFolder");
    ASSERT_NE(folder, kNoNode);
    EXPECT_EQ(core.Tree.Node(folder).Kind, kKindFolder);
    EXPECT_EQ(Find("Unindexed\\x.txt"), kNoNode);
    EXPECT_EQ(Find("Docs\\vanished.txt"), kNoNode);
}

TEST_F(ApplyChangeTest, ADeletedItemLeavesAnEmptyElementInItsFolder) {
    NodeId docs = Find("Docs");
    const size_t slots = core.Tree.Children(docs).size();
    ASSERT_TRUE(platform::DeleteFileAt(P("Docs\\a.txt")));
    Apply({{2, u"Docs\\a.txt"}});
    EXPECT_EQ(Find("Docs\\a.txt"), kNoNode);
    auto children = core.Tree.Children(docs);
    // The count of elements stays the same, since the deleted child's place is kept as kNoNode and
    // the children after it do not shift.
    EXPECT_EQ(children.size(), slots);
    EXPECT_EQ(std::count(children.begin(), children.end(), kNoNode), 1);
}

TEST_F(ApplyChangeTest, AModificationRefreshesTheUsedTime) {
    NodeId a = Find("Docs\\a.txt");
    // An old value far below the limit checked afterwards makes sure that only a real refresh can
    // pass.
    core.Tree.Node(a).UsedTime = 1.0;
    Apply({{3, u"Docs\\a.txt"}});
    EXPECT_GT(core.Tree.Node(a).UsedTime, 40000.0);
    EXPECT_EQ(KeywordsOf("Docs\\a.txt"), std::vector<std::string>{"alpha"});
}

TEST_F(ApplyChangeTest, ARenameChangesOnlyTheNameOfTheSameNode) {
    NodeId sub = Find("Docs\\Sub");
    // This is a copy, not a reference, so it still holds the old values after the rename has been
    // applied.
    const TDBTRecord before = core.Tree.Node(sub);
    ASSERT_TRUE(platform::RenameFile(P("Docs\\Sub"), P("Docs\\Renamed")));
    Apply({{4, u"Docs\\Sub"}, {5, u"Docs\\Renamed"}});

    // The node keeps its id, which is why the keywords and the deeper levels checked below are
    // still reachable under the new name.
    EXPECT_EQ(Find("Docs\\Renamed"), sub);
    EXPECT_EQ(Find("Docs\\Sub"), kNoNode);
    EXPECT_EQ(core.Tree.Node(sub).CreatedTime, before.CreatedTime);
    EXPECT_EQ(core.Tree.Node(sub).Parent, before.Parent);
    EXPECT_EQ(KeywordsOf("Docs\\Renamed\\b.txt"), std::vector<std::string>{"beta"});
    EXPECT_NE(Find("Docs\\Renamed\\Deeper\\c.txt"), kNoNode);
}

TEST_F(ApplyChangeTest, AMovedFolderTakesItsWholeSubtreeAndKeywordsWithoutARescan) {
    ASSERT_TRUE(platform::RenameFile(P("Docs\\Sub"), P("Other\\Sub")));
    drive.MakeFile("Other\\Sub\\unseen.txt");  // on disk only: a rescan would find it
    const size_t nodes = LiveNodes();
    // A move arrives as a removal followed by an addition with the same last name, here "Sub". The
    // removal has to come first, because it supplies the subtree that the addition attaches.
    Apply({{2, u"Docs\\Sub"}, {1, u"Other\\Sub"}});

    EXPECT_EQ(Find("Docs\\Sub"), kNoNode);
    EXPECT_EQ(KeywordsOf("Other\\Sub\\b.txt"), std::vector<std::string>{"beta"});
    NodeId deeper = Find("Other\\Sub\\Deeper\\c.txt");
    ASSERT_NE(deeper, kNoNode);
    // Find goes from the path to the node and GetPath from the node to the path, so both
    // directions must agree on the new place.
    EXPECT_EQ(core.GetPath(deeper), P("Other\\Sub\\Deeper\\c.txt"));
    EXPECT_EQ(Find("Other\\Sub\\unseen.txt"), kNoNode);
    // An equal count shows that the subtree was moved: no second copy was made, and nothing was
    // lost or added.
    EXPECT_EQ(LiveNodes(), nodes);
}

TEST_F(ApplyChangeTest, TheSnapshotReattachesOnlyToTheNextAdditionOfTheSameName) {
    struct Case {
        const char* what;
        std::vector<ChangeRecord> records;
        std::vector<std::string> keywords;  // of Docs\a.txt at the end
    };
    // The files stay on the disk throughout, and only the records claim a removal, so each
    // addition finds its file. In the second case Other\z.txt uses up the snapshot, and a.txt then
    // comes back as a new node without keywords.
    const Case cases[] = {
        {"deleted and created again", {{2, u"Docs\\a.txt"}, {1, u"Docs\\a.txt"}}, {"alpha"}},
        {"an unrelated addition in between",
         {{2, u"Docs\\a.txt"}, {1, u"Other\\z.txt"}, {1, u"Docs\\a.txt"}},
         {}},
        {"a removal of something not indexed in between",
         {{2, u"Docs\\a.txt"}, {2, u"Docs\\ghost.txt"}, {1, u"Docs\\a.txt"}},
         {}},
        {"a name differing in case", {{2, u"Docs\\a.txt"}, {1, u"Docs\\A.TXT"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Most cases end with the keywords gone, so they are set again before each round.
        core.Tree.SetKeywords(Find("Docs\\a.txt"), {"alpha"});
        drive.MakeFile("Other\\z.txt");
        Apply(c.records);
        EXPECT_EQ(KeywordsOf("Docs\\a.txt"), c.keywords);
        // After the second case z.txt is indexed, so its removal takes a snapshot of its own. The
        // addition of a different name then discards it, and the next case starts with none.
        Apply({{2, u"Other\\z.txt"}, {1, u"Other\\nothing"}});  // empties the snapshot
    }
}

TEST_F(ApplyChangeTest, RecycleBinPathsBusyTimesAndOverflowsChangeNothing) {
    // The count is taken once, ahead of all three parts of the test, and compared only at the end,
    // so a node added or lost in any of them shows up.
    const size_t nodes = LiveNodes();
    for (const char16_t* path : {u"Recycled\\old.txt", u"RECYCLED\\old.txt", u"recycled\\old.txt"}) {
        Apply({{2, path}});
    }
    EXPECT_NE(Find("Recycled\\old.txt"), kNoNode);

    drive.MakeFile("Docs\\late.txt");
    // The file exists and its folder is indexed, so the flag alone keeps the change out. The
    // records are dropped, not put off: neither has taken effect once the flag is cleared.
    core.Busy = true;
    Apply({{1, u"Docs\\late.txt"}, {2, u"Docs\\a.txt"}});
    core.Busy = false;
    EXPECT_EQ(Find("Docs\\late.txt"), kNoNode);

    // A buffer of zeros reads as a single record with action 0 and an empty name, which must not
    // be taken for a change to the drive itself.
    std::string zeros(TWatchThread::kBufferSize, '\0');
    watcher.ApplyRecords(zeros.data(), zeros.size());
    EXPECT_EQ(LiveNodes(), nodes);
    EXPECT_NE(Find("Docs\\a.txt"), kNoNode);
}

TEST_F(ApplyChangeTest, ASnapshotTakenBeforeTheTreeWasRebuiltIsNeverReattached) {
    // The folder is still on the disk, so the rebuild below indexes it again while the watcher
    // holds a snapshot of nodes that have since been freed.
    Apply({{2, u"Docs\\Sub"}});
    core.FreeSubtree(TCore::Root);  // what a whole-index build or a load does
    IndexDrive();
    Apply({{1, u"Docs\\Sub"}});
    NodeId sub = Find("Docs\\Sub");
    ASSERT_NE(sub, kNoNode);
    // The rebuild sets no keywords, so "beta" could only come back from the old snapshot.
    EXPECT_EQ(KeywordsOf("Docs\\Sub\\b.txt"), std::vector<std::string>{});
    EXPECT_EQ(core.Tree.Node(Find("Docs\\Sub\\b.txt")).Parent, sub);
}

TEST_F(ApplyChangeTest, AChangeOutsideTheIndexingAreaIsDropped) {
    std::vector<std::string> area{P("Other\\")};
    core.SetIndexingArea(false, &area);
    drive.MakeFile("Docs\\new.txt");
    drive.MakeFile("Other\\new.txt");
    // Both files exist in indexed folders, so the area is the only thing that tells the two
    // records apart.
    Apply({{1, u"Docs\\new.txt"}, {1, u"Other\\new.txt"}});
    EXPECT_EQ(Find("Docs\\new.txt"), kNoNode);
    EXPECT_NE(Find("Other\\new.txt"), kNoNode);
}

// What a drive watch holds open in this process: POSIX, inotify instances;
// Windows, every handle of the process (a watch holds its folder, its event
// and its thread), so a count that stays put across a restart of the watchers
// shows none was left behind.
int OpenDriveWatches() {
    int n = 0;
#ifdef _WIN32
    // Every handle value answered for (Wine does not count them for
    // GetProcessHandleCount; handle values are multiples of four).
    for (uintptr_t value = 4; value < 0x4000; value += 4) {
        DWORD flags = 0;
        n += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
#else
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between being listed and being read. The error code keeps
        // that from throwing, and the empty path it yields is not counted.
        std::error_code ec;
        n += std::filesystem::read_symlink(fd.path(), ec).string() == "anon_inode:inotify";
    }
#endif
    return n;
}

// The real watcher: the system reports changes at the top of the drive.
TEST_F(IndexedDriveTest, WatchersFollowFilesCreatedRenamedAndDeletedAtTheTopOfTheDrive) {
    std::vector<std::string> area{drive.Root()};
    core.SetIndexingArea(false, &area);  // no watcher for the other drives
    const int watchesBefore = OpenDriveWatches();
    core.StartWatchers();
    auto& watchers = UpkeepOf(core).WatchThreads;
    // The watch must be open before handles are counted or files are made, otherwise the count is
    // too low and early changes go unseen. The letter gives the index, so T is element 19.
    ASSERT_TRUE(watchers[drive.Letter() - 'A']->WaitReady(std::chrono::seconds(10)));
    const int watchesOfOneSet = OpenDriveWatches();
    core.StartWatchers();  // a second call stops the first set
    ASSERT_NE(watchers[drive.Letter() - 'A'], nullptr);
    // Just one element is set, since the area names one drive; a first set left running beside the
    // second would show in the handle counts below instead.
    EXPECT_EQ(std::count_if(watchers.begin(), watchers.end(), [](auto& w) { return w != nullptr; }), 1);
    ASSERT_TRUE(watchers[drive.Letter() - 'A']->WaitReady(std::chrono::seconds(10)));
    // Restarted again and again, the watchers leave nothing behind: fewer
    // new handles than restarts (Wine opens one of its own now and then).
    const int afterARestart = OpenDriveWatches();
    constexpr int kRestarts = 6;
    for (int restart = 0; restart < kRestarts; ++restart) {
        core.StartWatchers();
        ASSERT_TRUE(watchers[drive.Letter() - 'A']->WaitReady(std::chrono::seconds(10)));
    }
    // One handle left behind by each restart would add at least 6, which already fails; up to 5
    // stray ones are tolerated.
    EXPECT_LT(OpenDriveWatches() - afterARestart, kRestarts);
#ifdef _WIN32
    EXPECT_GT(watchesOfOneSet, watchesBefore);
#else
    // One watched drive costs one inotify instance, so on this side the counts can be compared
    // exactly.
    EXPECT_EQ(watchesOfOneSet, watchesBefore + 1);
    EXPECT_EQ(afterARestart, watchesOfOneSet);
    EXPECT_EQ(OpenDriveWatches(), watchesOfOneSet);
#endif

    // Names in any script arrive as they are spelt on the disk.
    const std::pair<const char*, const char*> renames[] = {{"top.txt", "moved.txt"},
                                                           {"Отчёт за год.txt", "报告 🎉.txt"}};
    for (const auto& [from, to] : renames) {
        SCOPED_TRACE(from);
        drive.MakeFile(from, 3);
        // Each step waits until the tree shows it before the next one touches the disk, so the
        // creation, the rename and the deletion are each seen on their own.
        EXPECT_TRUE(PumpUntil([&] { return Find(from) != kNoNode; }));
        NodeId top = Find(from);
        ASSERT_NE(top, kNoNode);
        ASSERT_TRUE(platform::RenameFile(P(from), P(to)));
        // Comparing with the earlier id proves that the change was taken as a rename; a removal
        // and a new addition would not be sure to give the same node.
        EXPECT_TRUE(PumpUntil([&] { return Find(to) == top; }));
        ASSERT_TRUE(platform::DeleteFileAt(P(to)));
        EXPECT_TRUE(PumpUntil([&] { return Find(to) == kNoNode; }));
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(IndexedDriveTest, AFolderOfAFewHundredFilesCopiedAtOnceArrivesWhole) {
    std::vector<std::string> area{drive.Root()};
    core.SetIndexingArea(false, &area);
    core.StartWatchers();
    ASSERT_TRUE(UpkeepOf(core).WatchThreads[drive.Letter() - 'A']->WaitReady(std::chrono::seconds(10)));
    constexpr int kFiles = 300;
    // No hand-offs run during this loop, so the changes pile up until PumpUntil starts, and none
    // may be lost meanwhile.
    for (int i = 0; i < kFiles; ++i) drive.MakeFile("copy" + std::to_string(i) + ".txt", 100);
    auto indexed = [&] {
        int n = 0;
        for (int i = 0; i < kFiles; ++i) n += Find("copy" + std::to_string(i) + ".txt") != kNoNode;
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] { return indexed() == kFiles; })) << indexed() << " of " << kFiles;
}

TEST_F(IndexedDriveTest, AWatcherThatCannotOpenItsDriveSaysWhyOnTheMainThread) {
    TWatchThread watcher(core, 'Y');  // no such drive
    // The message is handed to the main thread, so it can arrive only while the hand-offs are
    // being run. The thread is then expected to end without being told to stop.
    EXPECT_TRUE(PumpUntil([&] { return !host.messages.empty(); }));
    EXPECT_TRUE(PumpUntil([&] { return watcher.Finished(); }));
}

// Changes handed to the main thread never meet a save that reads the tree:
// the handing thread waits for it, and the change lands once it is done.
class ChangeDuringSave final : public TreeChangerThread {
public:
    ChangeDuringSave(TCore& core, std::string path) : core_(core), path_(std::move(path)) {}
    // The thread has to be stopped here and not in the base class, whose destructor runs after
    // path_ and done are gone, although Execute uses both.
    ~ChangeDuringSave() override { StopAndWait(); }
    std::atomic<bool> done{false};
    // This needs no atomic of its own: it is written before done is set and read after done has
    // been seen.
    bool metSave = false;

protected:
    void Execute() override {
        SynchronizeChange(core_, [&] {
            // The state is sampled inside the change itself, at the moment the tree is about to be
            // edited, not when the change was requested.
            metSave = core_.SaveInProgress();
            core_.AddNode(path_, nullptr);
        });
        done = true;
    }

private:
    TCore& core_;
    std::string path_;
};

TEST_F(IndexedDriveTest, AChangeHandedOverDuringASaveLandsAfterIt) {
    // Enough items that the save is still writing when the change comes.
    NodeId docs = Find("Docs\\");
    ASSERT_NE(docs, kNoNode);
    for (int i = 0; i < 200000; ++i) {
        core.Tree.AppendChild(docs, core.Tree.NewNode("bulk" + std::to_string(i), {0, 1, 1, 1, kKindFile}));
    }
    // The file is made before the save starts, so it is already on the disk whenever the change is
    // let through.
    drive.MakeFile("Docs\\late.txt", 1);
    core.StartSaveDB();
    ChangeDuringSave changer(core, P("Docs\\late.txt"));
    changer.Start();
    // The hand-off needs the main thread, so the test has to keep running the calls; simply
    // waiting for done would hang.
    EXPECT_TRUE(PumpUntil([&] { return changer.done.load(); }));
    EXPECT_FALSE(changer.metSave);
    EXPECT_NE(Find("Docs\\late.txt"), kNoNode);
    EXPECT_TRUE(core.WaitForSave());
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace zq
