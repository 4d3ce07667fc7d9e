// The catch-up: which folders it lists again, what it changes in the index,
// the keywords it keeps, and how lost batches and changes made meanwhile
// are handled.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "tests/upkeep/upkeep_fixture.h"
#include "upkeep/upkeep.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/drive_map.h"
#endif

namespace zq {
namespace {

using test::IndexedDriveTest;
using test::PumpUntil;
using test::RecordChain;

// Runs catch-ups over a small drive and checks which folders are listed again and what then
// reaches the index. PlanCatchUp compares a skeleton of the index with the disk, and ApplyCatchUp
// puts the plan into the core along with what a ChangeJournal noted meanwhile. The earlier tests
// call both halves directly through Plan and Apply, so they can change things in between. The
// later ones start the real thread, which hands its results to the main thread, so they wait by
// pumping.
class CatchUpTest : public IndexedDriveTest {
public:
    // The tables' cases change the drive through these.
    using IndexedDriveTest::drive;
    using IndexedDriveTest::P;

protected:
    void SetUp() override {
        // Makes the test's thread the main thread, on which a catch-up puts its results into the
        // index.
        platform::InitMainThread();
        for (const char* folder : {"Docs", "Docs\\Sub", "Docs\\Sub\\Deeper", "Other", "Recycled"}) {
            drive.MakeFolder(folder);
        }
        drive.MakeFile("Docs\\a.txt", 10);
        drive.MakeFile("Docs\\Sub\\b.txt", 20);
        drive.MakeFile("Docs\\Sub\\Deeper\\c.txt", 30);
        drive.MakeFile("Recycled\\old.txt", 5);
        // Every folder last written an hour ago, long before the index saw
        // it (the root is listed every time, whatever its time).
        for (const char* folder : {"Docs", "Docs\\Sub", "Docs\\Sub\\Deeper", "Other", "Recycled"}) {
            // Comes after all the files are made, since making an entry in a folder sets that
            // folder's write time to now.
            SetWrittenAgo(folder, std::chrono::hours(1));
        }
        IndexDrive();
        // Keywords live in the index and not in the files, so a catch-up that simply replaced a
        // listed folder would lose them.
        core.Tree.SetKeywords(Find("Docs\\a.txt"), {"alpha"});
        core.Tree.SetKeywords(Find("Docs\\Sub\\b.txt"), {"beta"});
        // Two seconds ago is far later than the hour-old folders, yet earlier than any change a
        // test makes next, even if its write time is rounded down a little.
        since = FileTimeNow() - 2 * kFileTimeSecond;
    }

public:
    // P gives a path with a drive letter. Elsewhere than on Windows it has to be translated into
    // the host's path before the standard library can use it.
    std::filesystem::path Native(const std::string& relative) const {
#ifdef _WIN32
        return std::filesystem::path(P(relative));
#else
        return std::filesystem::path(platform::NativePath(P(relative)));
#endif
    }
    // A negative value puts the time in the future: -60 seconds is a minute from now.
    void SetWrittenAgo(const std::string& relative, std::chrono::seconds ago) {
#ifdef _WIN32
        // The library's own call cannot open a folder there.
        const uint64_t t = FileTimeNow() - static_cast<int64_t>(ago.count()) * static_cast<int64_t>(kFileTimeSecond);
        // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS, and the right to write
        // attributes is all that SetFileTime needs.
        HANDLE h = CreateFileA(P(relative).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative;
        FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft)) << relative;
        CloseHandle(h);
#else
        auto t = std::filesystem::file_time_type::clock::now() - ago;
        std::filesystem::last_write_time(Native(relative), t);
#endif
    }

protected:
    // The plan is made from a skeleton and the disk, so the index stays as it was until Apply
    // runs.
    CatchUpPlan Plan(uint64_t from) {
        CatchUpRule rule;
        rule.since = from;
        return PlanCatchUp(TakeSkeleton(core, drive.Letter()), rule);
    }
    std::set<std::string> Listed(const CatchUpPlan& plan) const {
        std::set<std::string> listed;
        for (const FolderListing& f : plan.folders) listed.insert(platform::LowerCase(f.path.substr(3)));
        return listed;
    }
    // Plans, copies the new subtrees in and applies, as the thread does.
    size_t CatchUp(const ChangeJournal& journal = {}) {
        CatchUpPlan plan = Plan(since);
        return Apply(plan, journal);
    }
    size_t Apply(CatchUpPlan& plan, const ChangeJournal& journal) {
        for (FolderListing& f : plan.folders) {
            for (ListedItem& item : f.items) {
                // A built subtree lives in the plan's own tree, where its id has a meaning that
                // core.Tree does not share, so it is copied over before the plan is applied.
                // kNoNode marks an item that brought no subtree.
                if (item.built != kNoNode) item.copied = core.Tree.CopySubtree(plan.built, item.built);
            }
        }
        std::vector<NodeId> unwanted;
        // Nodes that drop out are only collected in unwanted during this call; they are freed
        // afterwards, with SIZE_MAX so that no limit stops the freeing halfway.
        size_t changed = ApplyCatchUp(core, plan, journal, unwanted);
        core.Tree.FreeDetached(unwanted, SIZE_MAX);
        return changed;
    }
    bool Has(const std::string& relative) const { return Find(relative) != kNoNode; }
    // The fixture as SetUp leaves it, for the next case of a table.
    void Reset() {
        // The upkeep goes before the tree, because a catch-up thread it owns could still have work
        // to do on these nodes.
        core.Upkeep.reset();
        core.FreeSubtree(TCore::Root);
        // Only the contents are removed; the drive's root folder stays for SetUp to fill again.
        for (const auto& entry : std::filesystem::directory_iterator(Native(""))) std::filesystem::remove_all(entry);
        SetUp();
    }

    uint64_t since = 0;
};

TEST_F(CatchUpTest, OnlyFoldersWrittenSinceAreListedAgain) {
    struct Case {
        const char* what;
        std::function<void(CatchUpTest&)> change;
        std::set<std::string> listed;  // besides the drive root, always listed
        bool byIndexTimes = false;     // no time to list from: the index's times alone decide
    };
    const Case cases[] = {
        {"nothing changed", [](CatchUpTest&) {}, {}},
        {"a file made three folders down", [](CatchUpTest& t) { t.drive.MakeFile("Docs\\Sub\\Deeper\\new.txt"); },
         {"docs\\sub\\deeper\\"}},
        {"a file deleted", [](CatchUpTest& t) { platform::DeleteFileAt(t.P("Docs\\Sub\\b.txt")); }, {"docs\\sub\\"}},
        {"files made in a folder and in its subfolder, found by its parent's listing",
         [](CatchUpTest& t) {
             t.drive.MakeFile("Docs\\Sub\\n1.txt");
             t.drive.MakeFile("Docs\\Sub\\Deeper\\n2.txt");
         },
         {"docs\\sub\\", "docs\\sub\\deeper\\"}},
        {"a folder renamed",
         [](CatchUpTest& t) { platform::RenameFile(t.P("Docs\\Sub\\Deeper"), t.P("Docs\\Sub\\Lower")); },
         {"docs\\sub\\"}},
        {"written after the index saw it",
         [](CatchUpTest& t) { t.SetWrittenAgo("Other", -std::chrono::seconds(60)); }, {"other\\"}, true},
        {"written before the index saw it",
         [](CatchUpTest& t) { t.SetWrittenAgo("Other", std::chrono::seconds(60)); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once for the whole test and not once for each row, so every row
        // rebuilds the drive and the index itself.
        Reset();
        c.change(*this);
        std::set<std::string> expected = c.listed;
        // With the drive cut off the root's path is empty, and it is listed in every case.
        expected.insert("");
        // No write time is later than UINT64_MAX, so that limit picks no folder. Other dated a
        // minute ahead is then listed only because the index saw it earlier than that, and dated a
        // minute back it is not.
        EXPECT_EQ(Listed(Plan(c.byIndexTimes ? UINT64_MAX : since)), expected);
    }
}

TEST_F(CatchUpTest, ANewFolderIsListedWholeOnce) {
    drive.MakeFile("Docs\\Sub\\Deeper\\New\\Inner\\x.txt", 4);
    CatchUpPlan plan = Plan(since);
    // Among the folders the index knows only Deeper was written. New and Inner are unknown to it,
    // so they come along inside Deeper's listing and have no entry of their own.
    EXPECT_EQ(Listed(plan), (std::set<std::string>{"", "docs\\sub\\deeper\\"}));
    // The whole new subtree counts as one change, however many folders and files are in it.
    EXPECT_EQ(CatchUp(), 1u);
    EXPECT_TRUE(Has("Docs\\Sub\\Deeper\\New\\Inner\\x.txt"));
    EXPECT_TRUE(Has("Docs\\Sub\\Deeper\\c.txt"));
}

// Each change made while nothing watched, and what the index shows after.
TEST_F(CatchUpTest, ChangesReachTheIndexAndKeywordsStayAsTheWatcherKeepsThem) {
    struct Case {
        const char* what;
        std::function<void(CatchUpTest&)> change;
        std::vector<std::pair<std::string, std::vector<std::string>>> present;  // path, keywords
        std::vector<std::string> absent;
    };
    auto rename = [](const char* from, const char* to) {
        // Copies the two pointers, since the returned function runs long after rename has ended;
        // the string literals they point to last as long as the program.
        return [=](CatchUpTest& t) { ASSERT_TRUE(platform::RenameFile(t.P(from), t.P(to))); };
    };
    const Case cases[] = {
        {"a file renamed in its folder", rename("Docs\\a.txt", "Docs\\renamed.txt"),
         {{"Docs\\renamed.txt", {"alpha"}}}, {"Docs\\a.txt"}},
        {"a folder renamed", rename("Docs\\Sub", "Docs\\Moved"),
         {{"Docs\\Moved\\b.txt", {"beta"}}, {"Docs\\Moved\\Deeper\\c.txt", {}}}, {"Docs\\Sub"}},
        {"a file moved to another folder", rename("Docs\\Sub\\b.txt", "Other\\b.txt"),
         {{"Other\\b.txt", {"beta"}}, {"Docs\\a.txt", {"alpha"}}}, {"Docs\\Sub\\b.txt"}},
        {"a file deleted and another made",
         [](CatchUpTest& t) {
             platform::DeleteFileAt(t.P("Docs\\Sub\\Deeper\\c.txt"));
             t.drive.MakeFile("Docs\\Sub\\Deeper\\d.txt", 99);
         },
         {{"Docs\\Sub\\Deeper\\d.txt", {}}, {"Docs\\Sub\\b.txt", {"beta"}}}, {"Docs\\Sub\\Deeper\\c.txt"}},
        {"a folder made at depth three",
         [](CatchUpTest& t) { t.drive.MakeFile("Docs\\Sub\\Deeper\\Fresh\\f.txt"); },
         {{"Docs\\Sub\\Deeper\\Fresh\\f.txt", {}}, {"Docs\\a.txt", {"alpha"}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.change(*this);
        CatchUp();
        for (const auto& [path, words] : c.present) {
            EXPECT_TRUE(Has(path)) << path;
            // An empty list is compared too, so a file that is new must not pick up the keywords
            // of one that went away.
            EXPECT_EQ(KeywordsOf(path), words) << path;
        }
        for (const std::string& path : c.absent) EXPECT_FALSE(Has(path)) << path;
    }
}

TEST_F(CatchUpTest, WhatTheWatcherChangedAfterTheListingIsKept) {
    // There is one journal for each drive letter, with A at index 0.
    ChangeJournal& journal = UpkeepOf(core).Journals[drive.Letter() - 'A'];
    // Switched on by hand, as no catch-up thread runs here, and before the plan is made, so that
    // no change can fall between the listing and the journal.
    journal.active = true;
    drive.MakeFile("Docs\\listed.txt");
    drive.MakeFile("Docs\\Fresh\\first.txt");
    CatchUpPlan plan = Plan(since);  // sees listed.txt, a.txt and Fresh\first.txt
    // Meanwhile: a.txt deleted, late.txt made, and in the folder new to the
    // index a file made and one deleted; the watcher applies what it can.
    platform::DeleteFileAt(P("Docs\\a.txt"));
    drive.MakeFile("Docs\\late.txt");
    drive.MakeFile("Docs\\Fresh\\second.txt");
    platform::DeleteFileAt(P("Docs\\Fresh\\first.txt"));
    // Without a thread of its own the watcher applies records only when the test hands them over,
    // which fixes the order of events.
    TWatchThread watcher(core, drive.Letter(), TWatchThread::NoThread{});
    std::string chain = RecordChain({{kActionRemoved, u"Docs\\a.txt"},
                                     {kActionAdded, u"Docs\\late.txt"},
                                     {kActionAdded, u"Docs\\Fresh\\second.txt"},
                                     {kActionRemoved, u"Docs\\Fresh\\first.txt"}});
    // Docs is in the index, so late.txt goes in at once. The two records under Docs\Fresh find no
    // folder there and can take effect only once the plan has brought it.
    watcher.ApplyRecords(chain.data(), chain.size());
    ASSERT_TRUE(Has("Docs\\late.txt"));
    ASSERT_FALSE(Has("Docs\\Fresh\\second.txt"));  // no folder for it yet

    // The plan is older than these records. Taken alone it still has a.txt and Fresh\first.txt and
    // knows neither late.txt nor second.txt, so the journal has to overrule it on all four.
    Apply(plan, journal);
    EXPECT_TRUE(Has("Docs\\listed.txt"));
    EXPECT_TRUE(Has("Docs\\late.txt"));
    EXPECT_FALSE(Has("Docs\\a.txt"));
    EXPECT_TRUE(Has("Docs\\Fresh\\second.txt"));
    EXPECT_FALSE(Has("Docs\\Fresh\\first.txt"));
}

TEST_F(CatchUpTest, SeveralLostBatchesMakeOneCatchUpOfTheirDrive) {
    TWatchThread watcher(core, drive.Letter(), TWatchThread::NoThread{});
    drive.MakeFile("Docs\\Sub\\Deeper\\lost.txt");
    // Nothing is pumped between the three calls, so the first catch-up cannot have been put in
    // before the others are reported, and one run has to cover them all.
    for (int i = 0; i < 3; ++i) watcher.BatchLost();
    Upkeep& upkeep = UpkeepOf(core);
    ASSERT_NE(upkeep.CatchUpThread, nullptr);
    // The thread needs the main thread to put its result in, so a wait that did not pump would
    // never see it finish.
    EXPECT_TRUE(PumpUntil([&] { return upkeep.CatchUpThread->Finished(); }));
    EXPECT_EQ(upkeep.CatchUpsDone, 1u);
    EXPECT_TRUE(Has("Docs\\Sub\\Deeper\\lost.txt"));
    EXPECT_EQ(KeywordsOf("Docs\\a.txt"), std::vector<std::string>{"alpha"});
}

// Tells the test what the engine logs, as it logs it (on the main thread).
class HookHost final : public EngineHost {
public:
    void ShowMessage(const std::string&) override {}
    void IndexLost() override {}
    void DebugLog(std::string_view key) override {
        if (onLog) onLog(key);
    }
    // Called from inside the engine's own step, so a test can make a change at exactly that point.
    std::function<void(std::string_view)> onLog;
};

TEST_F(CatchUpTest, ABatchLostDuringACatchUpBringsOneMore) {
    HookHost hooked;
    // The host is given to a core when it is constructed, so hooking the log takes a second core
    // with an index file of its own.
    TCore other(scratch.File("other.dat"), hooked);
    NodeId t = other.Tree.NewNode(std::string{drive.Letter(), ':'}, {0, 0, 0, -1, kKindFixedDrive});
    other.Tree.Node(t).Parent = TCore::Root;
    // The scan fills the drive's node while it already knows its parent but is not yet among the
    // root's children; it is appended there once it is complete.
    other.ScanFolder(drive.Root(), t, false);
    other.AppendChild(TCore::Root, t);
    TWatchThread watcher(other, drive.Letter(), TWatchThread::NoThread{});
    int lostDuring = 0;
    hooked.onLog = [&](std::string_view key) {
        // In the step that puts the first catch-up in: a file made after its
        // listing, and a batch lost.
        if (key.rfind("catch_up_applied", 0) != 0 || lostDuring++ > 0) return;
        // The file exists before the loss is reported, so the catch-up that follows is bound to
        // find it in its listing.
        drive.MakeFile("Other\\during.txt");
        watcher.BatchLost();
    };
    watcher.BatchLost();
    Upkeep& upkeep = UpkeepOf(other);
    EXPECT_TRUE(PumpUntil([&] { return upkeep.CatchUpThread->Finished(); }));
    // Every catch_up_applied line raises the count. The first finds 0 and goes on to lose a batch,
    // the second finds 1 and returns at once, which leaves 2.
    EXPECT_EQ(lostDuring, 2);
    EXPECT_EQ(upkeep.CatchUpsDone, 2u);
    EXPECT_NE(other.FindNode(P("Other\\during.txt")), kNoNode);
}

TEST_F(CatchUpTest, StoppingDuringACatchUpWaitsAndLeavesTheIndexWhole) {
    drive.MakeFile("Docs\\Sub\\Deeper\\New\\n.txt");
    StartCatchUp(core, since);
    Upkeep& upkeep = UpkeepOf(core);
    ASSERT_NE(upkeep.CatchUpThread, nullptr);
    // No hand-off runs: the thread waits for the main thread, as it does
    // when the program ends while it works.
    core.Upkeep.reset();
    // A plan that was never put in must change nothing: the old files and their keywords are still
    // there.
    EXPECT_TRUE(Has("Docs\\a.txt"));
    EXPECT_EQ(KeywordsOf("Docs\\Sub\\b.txt"), std::vector<std::string>{"beta"});
    EXPECT_FALSE(Has("Docs\\Sub\\Deeper\\New"));  // stopped before it was put in
}

TEST_F(CatchUpTest, AWatcherSaysWhenItsWatchIsOpen) {
    TWatchThread watcher(core, drive.Letter());
    // A file made before the watch is open would go unnoticed, and no catch-up runs here to find
    // it later.
    ASSERT_TRUE(watcher.WaitReady(std::chrono::seconds(10)));
    drive.MakeFile("ready.txt");
    EXPECT_TRUE(PumpUntil([&] { return Has("ready.txt"); }));
    TWatchThread none(core, 'Y');  // no such drive: never ready
    EXPECT_FALSE(none.WaitReady(std::chrono::seconds(10)));
    // Lets the thread of the missing drive come to its end while messages are still being pumped,
    // before the watchers are destroyed.
    PumpUntil([&] { return none.Finished(); });
}

}  // namespace
}  // namespace zq
