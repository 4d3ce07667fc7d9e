// The running program keeps its index current: watchers over the test
// drives, removable and optical media at start and on device-change
// messages, and the background reindex driven by its timer.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/settings/options.h"
#include "platform/thread.h"
#include "tests/app/app_fixture.h"
#include "tests/support/process_run_win32.h"
#include "tests/support/test_util.h"
#include "upkeep/upkeep.h"

namespace zq::test {
namespace {

// Runs the program's window messages (the watchers' hand-offs among them)
// until `done` holds or `limit` has passed.
bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class UpkeepAppTest : public AppTest {
protected:
    UpkeepAppTest() {
        drive.MakeFile("Docs\\report.txt", 10);
        removable.MakeFile("Card\\photo.jpg", 20);
        optical.MakeFile("Disc\\setup.exe", 30);
    }
    // An index of T:\ alone (the area is T:\ too, so that the prefix's C:
    // is neither watched nor rebuilt), with a keyword on Docs\report.txt.
    void WriteDriveIndex(const std::string& moreOptions = "") {
        {
            RecordingHost host;
            TCore core(File("db.dat"), host);
            NodeId t = core.Tree.NewNode("T:", {0, 0, 0, -1, kKindFixedDrive});
            core.Tree.Node(t).Parent = TCore::Root;
            core.ScanFolder("T:\\", t, false);
            core.AppendChild(TCore::Root, t);
            core.Tree.SetKeywords(core.FindNode("T:\\Docs\\report.txt"), {"quarterly"});
            ASSERT_TRUE(core.SaveDB());
        }
        WriteOptionsText("[Common]\r\nIndexed=1\r\n" + moreOptions +
                         "[IndexingArea]\r\nAreaAll=0\r\nCount=1\r\nFolder1=T:\\\r\n");
    }
    std::vector<std::string> Query(app::Program& p, const std::string& query) {
        p.Kelm.Core->Search(query, "");
        std::vector<std::string> paths;
        for (const auto& r : p.Kelm.Core->Results) paths.push_back(r->Path);
        return paths;
    }
    NodeId Find(app::Program& p, const std::string& path) { return p.Kelm.Core->FindNode(path); }
    LRESULT SendVolumeChange(app::Program& p, WPARAM event, DWORD mask, WORD flags) {
        DEV_BROADCAST_VOLUME v{};
        v.dbcv_size = sizeof v;
        v.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        v.dbcv_unitmask = mask;
        v.dbcv_flags = flags;
        return SendMessageA(p.Kelm.Handle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&v));
    }

    TestDrive drive{DriveKind::Fixed};
    TestDrive removable{DriveKind::Removable};
    TestDrive optical{DriveKind::Optical};
    TestDrive noMedia{DriveKind::NoMedia};
};

constexpr DWORD Bit(char letter) { return 1u << (letter - 'A'); }

TEST_F(UpkeepAppTest, AFileCreatedRenamedAndDeletedAtTheTopOfTReachesQueriesWithinASecond) {
    WriteDriveIndex("IndexRemovables=0\r\n");
    app::Program& p = StartInTray();
    ASSERT_TRUE(UpkeepOf(*p.Kelm.Core).WatchThreads['T' - 'A']->WaitReady(std::chrono::seconds(10)));
    using std::chrono::milliseconds;

    drive.MakeFile("zebrafile.txt");
    EXPECT_TRUE(PumpMessagesUntil([&] { return Query(p, "zebrafile").size() == 1; }, milliseconds(1000)));
    ASSERT_TRUE(MoveFileA("T:\\zebrafile.txt", "T:\\okapifile.txt"));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Query(p, "okapifile") == std::vector<std::string>{"T:\\okapifile.txt"}; },
                                  milliseconds(1000)));
    EXPECT_TRUE(Query(p, "zebrafile").empty());
    ASSERT_TRUE(DeleteFileA("T:\\okapifile.txt"));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Query(p, "okapifile").empty(); }, milliseconds(1000)));
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(UpkeepAppTest, WatchersAreNotStartedWhenSwitchedOffOrOnWindows9x) {
    for (bool nineX : {false, true}) {
        win9x = nineX;
        WriteDriveIndex(nineX ? "" : "[Troubleshooting]\r\nDisableWatch=1\r\n[Common]\r\n");
        app::Program& p = StartInTray();
        auto& watchers = UpkeepOf(*p.Kelm.Core).WatchThreads;
        EXPECT_TRUE(std::all_of(watchers.begin(), watchers.end(), [](auto& w) { return w == nullptr; })) << nineX;
        program.reset();
    }
}

TEST_F(UpkeepAppTest, MediaPresentAtStartAreIndexedAndTheEmptyDriveIsSkippedSilently) {
    WriteDriveIndex();
    app::Program& p = StartInTray();
    EXPECT_NE(Find(p, "R:\\Card\\photo.jpg"), kNoNode);
    EXPECT_NE(Find(p, "O:\\Disc\\setup.exe"), kNoNode);
    EXPECT_EQ(Find(p, "N:\\"), kNoNode);
    EXPECT_EQ(Query(p, "photo"), std::vector<std::string>{"R:\\Card\\photo.jpg"});
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(UpkeepAppTest, DeviceChangeMessagesMountAndDropTheHighestLetterWithTheMediaFlag) {
    struct Case {
        const char* what;
        const char* indexRemovables;
        bool atStart;          // R: and O: indexed at start
        bool handled;          // messages are acted on
    };
    const Case cases[] = {
        {"IndexRemovables=1", "1", true, true},
        {"IndexRemovables=2", "2", false, true},
        {"IndexRemovables=0", "0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDriveIndex(std::string("IndexRemovables=") + c.indexRemovables + "\r\n");
        app::Program& p = StartInTray();
        EXPECT_EQ(Find(p, "R:\\") != kNoNode, c.atStart);
        EXPECT_EQ(Find(p, "O:\\") != kNoNode, c.atStart);

        SendVolumeChange(p, DBT_DEVICEREMOVECOMPLETE, Bit('O') | Bit('R'), DBTF_MEDIA);
        EXPECT_EQ(Find(p, "R:\\"), kNoNode);  // the highest letter only
        EXPECT_EQ(Find(p, "O:\\") != kNoNode, c.atStart);

        SendVolumeChange(p, DBT_DEVICEARRIVAL, Bit('R'), 0);  // a new device, no media flag
        EXPECT_EQ(Find(p, "R:\\"), kNoNode);
        SendVolumeChange(p, DBT_DEVICEARRIVAL, Bit('N') | Bit('R'), DBTF_MEDIA);
        EXPECT_EQ(Find(p, "R:\\Card\\photo.jpg") != kNoNode, c.handled);
        SendVolumeChange(p, DBT_DEVICEARRIVAL, Bit('R'), DBTF_MEDIA);  // again: still one R:
        int drivesR = 0;
        for (NodeId n : p.Kelm.Core->Tree.Children(TCore::Root)) drivesR += n != kNoNode && p.Kelm.Core->Tree.Name(n) == "R:";
        EXPECT_EQ(drivesR, c.handled ? 1 : 0);
        EXPECT_TRUE(dialogs.Calls().empty());
        program.reset();
    }
}

class ReindexAppTest : public UpkeepAppTest {
protected:
    std::string LastReindexAgo(double days) {
        return "ReindexingDaysDelta=7\r\nLastReindex=" +
               app::FormatDateTime(platform::Now() - days, app::UserDecimalSeparator()) + "\r\n";
    }
    double StoredLastReindex() {
        return app::ReadOptions(File("options.ini"), app::UserDecimalSeparator()).LastReindex;
    }
};

TEST_F(ReindexAppTest, ADueCheckRebuildsTKeepsKeywordsDropsSystemFilesAndSaves) {
    WriteDriveIndex(LastReindexAgo(8) + "IndexRemovables=0\r\n");
    drive.MakeFile("Docs\\boot.sys");
    ASSERT_TRUE(SetFileAttributesA("T:\\Docs\\boot.sys", FILE_ATTRIBUTE_SYSTEM));
    drive.MakeFile("Docs\\Deep\\added.txt");  // below the top: no watcher sees it
    app::Program& p = StartInTray({"/debug"});
    // The index from before holds the system file and not the new one.
    p.Kelm.Core->AddNode("T:\\Docs\\boot.sys");
    ASSERT_NE(Find(p, "T:\\Docs\\boot.sys"), kNoNode);
    ASSERT_EQ(Find(p, "T:\\Docs\\Deep\\added.txt"), kNoNode);
    const double before = StoredLastReindex();

    p.Kelm.ReindexCheckTimerTimer();
    EXPECT_FALSE(p.Kelm.ReindexCheckTimer.Enabled());
    ASSERT_TRUE(PumpMessagesUntil([&] { return p.Kelm.ReindexCheckTimer.Enabled(); }, std::chrono::seconds(20)));

    EXPECT_NE(Find(p, "T:\\Docs\\Deep\\added.txt"), kNoNode);
    EXPECT_EQ(Find(p, "T:\\Docs\\boot.sys"), kNoNode);
    const TStringsArray* kw = p.Kelm.Core->Tree.Keywords(Find(p, "T:\\Docs\\report.txt"));
    ASSERT_NE(kw, nullptr);
    EXPECT_EQ(*kw, TStringsArray{"quarterly"});
    EXPECT_GT(StoredLastReindex(), before + 7);
    std::string log = ReadFile(File("debug.log"));
    for (const char* key : {"background reindex started", "ReindexingThread_ReplaceDrive", "SaveDB_End",
                            "background_reindex_end"}) {
        EXPECT_NE(log.find(std::string("\t") + key + "\r\n"), std::string::npos) << key;
    }
    // The saved index is the rebuilt one.
    program.reset();
    RecordingHost host;
    TCore saved(File("db.dat"), host);
    ASSERT_TRUE(saved.LoadDB());
    EXPECT_NE(saved.FindNode("T:\\Docs\\Deep\\added.txt"), kNoNode);
    ASSERT_NE(saved.Tree.Keywords(saved.FindNode("T:\\Docs\\report.txt")), nullptr);
}

TEST_F(ReindexAppTest, NothingStartsBeforeItIsDueOrWhenSwitchedOff) {
    struct Case {
        const char* what;
        double daysAgo;
        const char* disabled;
        bool timerStops;
    } cases[] = {
        {"7 days 23 hours", 7.0 + 23.0 / 24, "0", false},
        {"8 days, switched off", 8.0, "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDriveIndex(LastReindexAgo(c.daysAgo) + "[Troubleshooting]\r\nDisableBackgroundReindexing=" +
                        c.disabled + "\r\n");
        app::Program& p = StartInTray();
        p.Kelm.ReindexCheckTimerTimer();
        EXPECT_EQ(p.Kelm.ReindexCheckTimer.Enabled(), !c.timerStops);
        EXPECT_EQ(UpkeepOf(*p.Kelm.Core).ReindexThread, nullptr);
        program.reset();
    }
}

TEST_F(ReindexAppTest, ExitDuringAReindexWaitsForItAndKeepsLastReindex) {
    WriteDriveIndex(LastReindexAgo(8) + "IndexRemovables=0\r\n");
    app::Program& p = StartInTray();
    const double before = StoredLastReindex();
    p.Kelm.ReindexCheckTimerTimer();  // no messages run: the thread waits to swap T: in
    ASSERT_TRUE(test::WaitUntil([] { return platform::WaitingMainThreadCalls() > 0; }));
    p.Kelm.CloseWisket();
    EXPECT_EQ(p.Kelm.Core, nullptr);
    EXPECT_NEAR(StoredLastReindex(), before, 1e-6);
}

// A query another process sends while the background reindex scans is
// answered at once from the index as it was loaded. The scan is held in its
// first folder until the answer came; let go, it brings in what it found.
TEST_F(ReindexAppTest, AQueryFromAnotherProcessIsAnsweredFromTheLoadedIndexWhileTheScanRuns) {
    WriteDriveIndex(LastReindexAgo(8) + "IndexRemovables=0\r\n[Troubleshooting]\r\nDisableCatchUp=1\r\n");
    drive.MakeFile("Docs\\Deep\\report-draft.txt");  // below the top, made before the start: only a scan sees it
    app::Program& p = StartInTray();

    // The scan waits at its first folder until it may go on (or, should the
    // answer keep the test from saying so, for a minute). Shared with the thread, which may
    // outlive this body when an assertion ends it early.
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        bool waiting = false;
        bool goOn = false;
        bool Waiting() {
            std::lock_guard held(lock);
            return waiting;
        }
        void LetGo() {
            std::lock_guard held(lock);
            goOn = true;
            changed.notify_all();
        }
    };
    auto hold = std::make_shared<Hold>();
    struct LetGoAtTheEnd {
        std::shared_ptr<Hold> hold;
        ~LetGoAtTheEnd() { hold->LetGo(); }
    } letGo{hold};
    UpkeepOf(*p.Kelm.Core).BeforeReindexListing = [hold](const std::string&) {
        std::unique_lock held(hold->lock);
        hold->waiting = true;
        hold->changed.wait_for(held, std::chrono::minutes(1), [&] { return hold->goOn; });
        hold->waiting = false;
        hold->goOn = true;  // held once: the rest of the scan runs freely
    };
    auto listCount = [&] { return SendMessageW(p.Kelm.Results.ResultList.Handle(), LB_GETCOUNT, 0, 0); };
    // zqsend sends the query as the desk band does (WM_COPYDATA through
    // SendMessage) and ends once it has its answer; this thread, the
    // program's, runs its messages meanwhile.
    auto send = [&](const std::string& query) {
        return RunProgram(HostProgramPath(ZQ_ZQSEND_UNIX), "query " + query + " --at 300,900", File("zqsend.out"),
                          WhileRunning::RunMessages);
    };

    p.Kelm.ReindexCheckTimerTimer();
    ASSERT_TRUE(test::WaitUntil([&] { return hold->Waiting(); }));
    const ProcessRun during = send("report");
    EXPECT_EQ(during.exitCode, 0u) << during.out;
    EXPECT_TRUE(hold->Waiting()) << "the answer waited for the scan";
    EXPECT_TRUE(IsWindowVisible(p.Kelm.Handle()));
    EXPECT_EQ(listCount(), 1);  // T:\Docs\report.txt: the draft is not in the loaded index
    EXPECT_EQ(Find(p, "T:\\Docs\\Deep\\report-draft.txt"), kNoNode);

    hold->LetGo();
    ASSERT_TRUE(PumpMessagesUntil([&] { return p.Kelm.ReindexCheckTimer.Enabled(); }, std::chrono::seconds(20)));
    const ProcessRun after = send("report");
    EXPECT_EQ(after.exitCode, 0u) << after.out;
    EXPECT_EQ(listCount(), 2);
}

class CatchUpAppTest : public ReindexAppTest {
protected:
    bool Has(app::Program& p, const std::string& path) { return Find(p, path) != kNoNode; }
    std::vector<std::string> KeywordsOf(app::Program& p, const std::string& path) {
        NodeId n = Find(p, path);
        const TStringsArray* kw = n == kNoNode ? nullptr : p.Kelm.Core->Tree.Keywords(n);
        return kw ? std::vector<std::string>(kw->begin(), kw->end()) : std::vector<std::string>{};
    }
};

// The program indexes T:, ends; files and folders three levels down change
// while it is not running (where no watcher would see them under Wine
// anyway); at the next start the old index answers at once and the catch-up
// brings the changes in.
TEST_F(CatchUpAppTest, ChangesMadeWhileTheProgramWasNotRunningReachTheIndexAfterStart) {
    drive.MakeFile("Docs\\A\\B\\walrus.txt", 5);
    drive.MakeFile("Docs\\A\\B\\dodo.txt", 6);
    drive.MakeFile("Docs\\A\\B\\Nest\\egg.txt", 7);
    WriteDriveIndex(LastReindexAgo(2) + "IndexRemovables=0\r\n");
    {
        app::Program& p = StartInTray();
        p.Kelm.Core->Tree.SetKeywords(Find(p, "T:\\Docs\\A\\B\\walrus.txt"), {"tusk"});
        p.Kelm.Core->Tree.SetKeywords(Find(p, "T:\\Docs\\A\\B\\Nest\\egg.txt"), {"shell"});
        p.Kelm.CloseWisket();  // saves the index
        program.reset();
    }
    ASSERT_TRUE(MoveFileA("T:\\Docs\\A\\B\\walrus.txt", "T:\\Docs\\A\\B\\narwhal.txt"));
    ASSERT_TRUE(DeleteFileA("T:\\Docs\\A\\B\\dodo.txt"));
    ASSERT_TRUE(MoveFileA("T:\\Docs\\A\\B\\Nest", "T:\\Docs\\A\\B\\Roost"));
    drive.MakeFile("Docs\\A\\B\\Fresh\\puffin.txt");

    app::Program& p = StartInTray({"/debug"});
    const double lastReindex = StoredLastReindex();
    // At once, from the index as it was saved.
    EXPECT_EQ(Query(p, "dodo"), std::vector<std::string>{"T:\\Docs\\A\\B\\dodo.txt"});
    EXPECT_TRUE(Query(p, "puffin").empty());
    ASSERT_TRUE(p.Kelm.CatchUpTimer.Enabled());
    p.Kelm.CatchUpTimerTimer();  // the start-up delay is over
    EXPECT_FALSE(p.Kelm.CatchUpTimer.Enabled());
    ASSERT_TRUE(PumpMessagesUntil([&] { return UpkeepOf(*p.Kelm.Core).CatchUpsDone == 1; }, std::chrono::seconds(60)));

    EXPECT_EQ(Query(p, "puffin"), std::vector<std::string>{"T:\\Docs\\A\\B\\Fresh\\puffin.txt"});
    EXPECT_TRUE(Query(p, "dodo").empty());
    EXPECT_TRUE(Query(p, "walrus").empty());
    EXPECT_EQ(KeywordsOf(p, "T:\\Docs\\A\\B\\narwhal.txt"), std::vector<std::string>{"tusk"});
    EXPECT_EQ(KeywordsOf(p, "T:\\Docs\\A\\B\\Roost\\egg.txt"), std::vector<std::string>{"shell"});
    EXPECT_FALSE(Has(p, "T:\\Docs\\A\\B\\Nest\\"));
    EXPECT_EQ(KeywordsOf(p, "T:\\Docs\\report.txt"), std::vector<std::string>{"quarterly"});
    // Not a reindex: the eight-day date stays.
    EXPECT_EQ(p.Kelm.Opts.LastReindex, lastReindex);
    EXPECT_NEAR(StoredLastReindex(), lastReindex, 1e-9);
    EXPECT_NE(ReadFile(File("debug.log")).find("\tcatch_up_end T\r\n"), std::string::npos);
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(CatchUpAppTest, NoCatchUpWhenSwitchedOffOrJustReindexed) {
    struct Case {
        const char* what;
        std::string options;
        bool scheduled;
    };
    const Case cases[] = {
        {"on by default", LastReindexAgo(2), true},
        {"switched off", LastReindexAgo(2) + "[Troubleshooting]\r\nDisableCatchUp=1\r\n[Common]\r\n", false},
        {"reindexed two minutes ago", LastReindexAgo(2.0 / (24 * 60)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDriveIndex(c.options);
        app::Program& p = StartInTray();
        EXPECT_EQ(p.Kelm.CatchUpTimer.Enabled(), c.scheduled);
        EXPECT_EQ(UpkeepOf(*p.Kelm.Core).CatchUpThread, nullptr);
        program.reset();
    }
}

TEST_F(CatchUpAppTest, ExitDuringACatchUpWaitsForItAndKeepsTheIndex) {
    WriteDriveIndex(LastReindexAgo(2) + "IndexRemovables=0\r\n");
    drive.MakeFile("Docs\\Deep\\Deeper\\late.txt");
    app::Program& p = StartInTray();
    p.Kelm.CatchUpTimerTimer();  // no messages run: the thread waits for its first step
    ASSERT_NE(UpkeepOf(*p.Kelm.Core).CatchUpThread, nullptr);
    p.Kelm.CloseWisket();
    EXPECT_EQ(p.Kelm.Core, nullptr);
    program.reset();
    RecordingHost host;
    TCore saved(File("db.dat"), host);
    ASSERT_TRUE(saved.LoadDB());
    ASSERT_NE(saved.FindNode("T:\\Docs\\report.txt"), kNoNode);
    ASSERT_NE(saved.Tree.Keywords(saved.FindNode("T:\\Docs\\report.txt")), nullptr);
}

}  // namespace
}  // namespace zq::test
