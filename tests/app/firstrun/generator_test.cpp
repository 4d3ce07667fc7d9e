// The indexing wizard in-process: its Cancel questions, a build to the end,
// a cancelled build, and a whole first run that leaves a loaded index.
#include <gtest/gtest.h>

#include <set>

#include "app/firstrun/aphorisms.h"
#include "ui/application.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_util.h"

namespace zq::test {
namespace {

using Kind = ui::ScriptedDialogs::Kind;

// Stands between the build and the wizard: forwards everything and runs
// `during` at the first moment the build lets messages run.
class BuildSpy final : public IndexingObserver {
public:
    explicit BuildSpy(IndexingObserver& wizard) : wizard_(wizard) {}
    bool ProgressVisible() override { return wizard_.ProgressVisible(); }
    void ShowIndexingPath(std::string_view prefix, std::string_view path) override {
        ++paths;
        wizard_.ShowIndexingPath(prefix, path);
    }
    void SetProgressPosition(int position) override { wizard_.SetProgressPosition(position); }
    void SetTrayHint(const std::string& hint) override {
        // Kept here because the tray icon's own hint is back to the program's name once the build
        // is over.
        lastHint = hint;
        wizard_.SetTrayHint(hint);
    }
    void ProcessPendingMessages() override {
        // The hook is emptied before it is called, so it runs once per assignment, even if it lets
        // messages run itself and the build comes through here again.
        if (during) std::exchange(during, nullptr)();
        // Forwarded after the hook, so a message that the hook posts can be dispatched within this
        // same call.
        wizard_.ProcessPendingMessages();
    }
    std::function<void()> during;
    int paths = 0;
    std::string lastHint;

private:
    IndexingObserver& wizard_;
};

// Gives each test a small tree on T: and a wizard whose build can be interrupted. A test sets
// spy->during, clicks Next, and the hook then runs in the middle of the build, on the same thread
// and inside that click.
class GeneratorTest : public AppTest {
protected:
    GeneratorTest() {
        // The build covers one folder of the test drive T: only.
        sample.MakeFile("Sample\\Docs\\report.doc", 100);
        sample.MakeFile("Sample\\Docs\\letter.txt", 10);
        sample.MakeFile("Sample\\Music\\song.mp3", 1000);
        sample.MakeFile("Sample\\readme.txt", 5);
        // The counterexample: it lies on the indexed drive but outside the chosen folder, so it
        // must not appear in the index.
        sample.MakeFile("Outside\\skipped.txt", 5);
        WriteOptionsText("[IndexingArea]\r\nAreaAll=0\r\nCount=1\r\nFolder1=T:\\Sample\\\r\n");
    }

    // Starts the program, shows the wizard without a modal loop and routes
    // the build through the spy.
    app::Program& StartWizard(bool firstRun, std::vector<std::string> args = {"/debug"}) {
        // Comes first because the spy wraps the new program's wizard. On a second call in one test
        // it also destroys the old program before the old spy is replaced below.
        app::Program& p = StartProgram(std::move(args));
        p.Kelm.FirstRunWizard = firstRun;
        spy = std::make_unique<BuildSpy>(p.Generator);
        p.Kelm.Core->SetIndexingObserver(spy.get());
        p.Kelm.Core->SetProgressDraw([] { return 0; });
        p.Generator.ShowInactive();
        return p;
    }

    // Drive T:, Sample, Docs, two files, Music, one file, readme.txt.
    static constexpr int64_t kItems = 8;

    TestDrive sample{DriveKind::Fixed};
    std::unique_ptr<BuildSpy> spy;
};

TEST_F(GeneratorTest, ShowingTheWizardStartsOnTheWelcomePage) {
    app::Program& p = StartWizard(true);
    app::TGenerator& g = p.Generator;
    EXPECT_EQ(g.Caption(), "Indexing Wizard");
    EXPECT_EQ(g.Label8.Text(), app::kWizardTitle);
    EXPECT_EQ(g.Label10.Text(), app::kWizardText);
    EXPECT_EQ(g.NextButton.Text(), "&Next >");
    EXPECT_EQ(g.CancelButton.Text(), "&Cancel");
    EXPECT_TRUE(g.CancelButton.IsCancel());
    EXPECT_TRUE(g.IndexingAreaLabel.Visible());
    EXPECT_FALSE(g.ProgressBar.Visible());
    EXPECT_EQ(g.AphorismLabel.Text(), "");
    EXPECT_FALSE(g.AphorismsTimer.Enabled());
    EXPECT_EQ(g.AphorismsTimer.Interval(), 15000u);
    EXPECT_EQ(g.KelmHide.Interval(), 100u);
}

// Covers three cancels: answered No, the wizard stays; answered Yes, it closes and the program
// stays unindexed; opened from the menu command, it closes without a question.
TEST_F(GeneratorTest, CancelOnTheWelcomePageAsksOnlyAtTheFirstRun) {
    app::Program& p = StartWizard(true);
    app::TGenerator& g = p.Generator;
    // Answers are queued before the click that asks for them. The fixture's destructor fails the
    // test for an answer left over as well as for a box without one.
    dialogs.Answer(ui::Answer::No);
    g.CancelButton.Click();
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].kind, Kind::ConfirmYesNo);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kCancelFirstRunQuestion);
    EXPECT_TRUE(g.IsVisible());

    dialogs.Answer(ui::Answer::Yes);
    g.CancelButton.Click();
    EXPECT_FALSE(g.IsVisible());
    EXPECT_TRUE(p.Kelm.Core->StopRequested);
    EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "0");

    // Opened by "Reindex Now...": closes at once.
    dialogs.Clear();
    // Set on purpose: with this flag Cancel asked in the first half of the test, so the empty call
    // list below shows that the menu command does not carry the first-run behaviour over.
    p.Kelm.FirstRunWizard = true;
    bool closed = false;
    driveModal = [&](ui::Form& form) {
        g.ShowInactive();
        g.CancelButton.Click();
        // Noted inside the hook, while the modal show is still running, so the wizard's closing is
        // put down to Cancel and not to what follows the show.
        closed = !g.IsVisible();
        return form.GetModalResult();
    };
    p.Kelm.Reindexnow1Click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(GeneratorTest, CompletedBuildReportsTheCountAndMarksTheProgramIndexed) {
    app::Program& p = StartWizard(false);
    app::TGenerator& g = p.Generator;
    // Carried out of the hook and checked after the build; if the hook never ran, the expectations
    // inside it would pass unnoticed, but this one would fail.
    bool sayingAtOnce = false;
    spy->during = [&] {
        sayingAtOnce = !g.AphorismLabel.Text().empty();
        EXPECT_TRUE(p.Kelm.IndexingNow);
        EXPECT_FALSE(p.Kelm.BackupTimer.Enabled());
        EXPECT_FALSE(g.NextButton.Enabled());
        EXPECT_FALSE(g.IndexingAreaLabel.Visible());
        EXPECT_TRUE(g.ProgressBar.Visible());
    };
    // The whole build runs inside this click, so the lines after it see the finished page.
    g.NextButton.Click();

    EXPECT_TRUE(sayingAtOnce);
    EXPECT_GT(spy->paths, 0);
    EXPECT_EQ(spy->lastHint.rfind("Indexing... ", 0), 0u);
    EXPECT_EQ(g.Label8.Text(), "Indexing is completed.");
    // The total includes the drive and the folders: T:, Sample, Docs and Music plus four files
    // make 8, although the label says "files".
    EXPECT_EQ(g.Label10.Text(), std::to_string(kItems) + " files are in the index now.");
    EXPECT_EQ(g.NextButton.Text(), "&Finish");
    EXPECT_TRUE(g.NextButton.Enabled());
    for (const ui::Control* c : std::vector<const ui::Control*>{&g.CancelButton, &g.IndexerLabel, &g.AuthorLabel,
                                                                &g.AphorismLabel, &g.ProgressBar}) {
        EXPECT_FALSE(c->Visible());
    }
    EXPECT_FALSE(p.Kelm.IndexingNow);
    EXPECT_FALSE(g.AphorismsTimer.Enabled());
    EXPECT_TRUE(p.Kelm.BackupTimer.Enabled());
    EXPECT_EQ(p.Kelm.TrayIcon.Hint(), "Zephyrquill");
    EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "1");
    EXPECT_TRUE(Exists(File("db.dat")));
    EXPECT_NE(p.Kelm.Core->FindNode("T:\\Sample\\Music\\song.mp3"), kNoNode);
    EXPECT_EQ(p.Kelm.Core->FindNode("T:\\Outside\\"), kNoNode);

    // The steps ran in order, the index read back from the file.
    std::string log = ReadFile(File("debug.log"));
    // Each search begins at the previous hit, so a step logged too early is not found. The tab
    // before and the line end after the key keep "generator_extensions" from matching
    // "generator_extensions_saved".
    size_t at = 0;
    for (const char* key : {"generator_start", "generator_generated", "SaveDB_End", "generator_saved",
                            "generator_extensions", "generator_extensions_saved", "generator_options_saved",
                            "LoadDB_End", "generator_db_loaded", "generator_extensions_loaded",
                            "generator_watches_activated", "generator_removables_indexed", "generator_end"}) {
        size_t found = log.find(std::string("\t") + key + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    g.NextButton.Click();  // Finish
    EXPECT_FALSE(g.IsVisible());
    // Showing it again starts over, the link to the area included.
    g.ShowInactive();
    EXPECT_EQ(g.Label8.Text(), app::kWizardTitle);
    EXPECT_TRUE(g.IndexingAreaLabel.Visible());
    EXPECT_TRUE(g.AuthorLabel.Visible());
}

TEST_F(GeneratorTest, TheFinishedPageGivesFinishTheFocus) {
    app::Program& p = StartWizard(false);
    // Show and the foreground call are needed here, where other tests use ShowInactive: only an
    // active window can hold the focus. GetFocus sees the button because the program runs on the
    // test's own thread.
    p.Generator.Show();
    ui::BringToForeground(p.Generator.Handle());
    p.Generator.NextButton.Click();
    ASSERT_EQ(p.Generator.NextButton.Text(), "&Finish");
    EXPECT_EQ(GetFocus(), p.Generator.NextButton.Handle()) << "Enter would do nothing";
}

TEST_F(GeneratorTest, AQueryRefusedDuringTheBuildLeavesNoResultsWindowOverTheWizard) {
    app::Program& p = StartWizard(false);
    spy->during = [&] {
        // The main window is made visible first, so finding it hidden at the end shows that the
        // refused query took it away again.
        p.Kelm.RestoreShowAndForeground();  // as a query from a search box shows it
        p.Kelm.Go("report", {}, "");
    };
    p.Generator.NextButton.Click();
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kIndexingNowMessage);
    EXPECT_FALSE(p.Kelm.IsVisible());
}

TEST_F(GeneratorTest, CancelDuringABuildAnsweredNoLetsItFinish) {
    app::Program& p = StartWizard(true);
    dialogs.Answer(ui::Answer::No);
    // A direct click: the question is asked and answered while the build waits further up the
    // stack, and the build then resumes.
    spy->during = [&] { p.Generator.CancelButton.Click(); };
    p.Generator.NextButton.Click();
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kCancelBuildQuestion);
    // The full count of 8 shows that the interruption cost no item.
    EXPECT_EQ(p.Generator.Label10.Text(), std::to_string(kItems) + " files are in the index now.");
    EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "1");
}

TEST_F(GeneratorTest, CancelDuringABuildAnsweredYesLeavesTheSettingsAlone) {
    app::Program& p = StartWizard(false);
    // The whole text is compared later, so a change to any setting would show, not just one to
    // "Indexed".
    const std::string before = OptionsText();
    dialogs.Answer(ui::Answer::Yes);
    // A real click, queued: it reaches the wizard only because the build lets
    // pending messages run.
    spy->during = [&] { PostMessageA(p.Generator.CancelButton.Handle(), BM_CLICK, 0, 0); };
    p.Generator.NextButton.Click();
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kCancelBuildQuestion);
    EXPECT_FALSE(p.Generator.IsVisible());
    EXPECT_FALSE(p.Kelm.IndexingNow);
    EXPECT_EQ(OptionsText(), before);
    // No index had been completed before, so there is nothing on disk to keep; the rebuild test
    // further down covers the other case.
    EXPECT_FALSE(Exists(File("db.dat")));
    EXPECT_EQ(p.Generator.Label8.Text(), app::kWizardTitle);
    EXPECT_FALSE(p.Generator.AphorismsTimer.Enabled());
    EXPECT_TRUE(p.Kelm.BackupTimer.Enabled());
    EXPECT_EQ(p.Kelm.TrayIcon.Hint(), "Zephyrquill");
    EXPECT_EQ(p.Kelm.Core->FindNode("T:\\"), kNoNode);  // the only drive was not finished
}

TEST_F(GeneratorTest, ExitDuringABuildWaitsForTheBuildToStop) {
    app::Program& p = StartWizard(false);
    dialogs.Answer(ui::Answer::Yes);
    spy->during = [&] {
        // Exit is called from inside the build, which still uses Core further up the stack. Core
        // may go, and the end be counted, only after the build has unwound, hence 0 here and 1
        // after the click.
        p.Kelm.Exit1Click();
        EXPECT_TRUE(p.Kelm.Core);  // still in use by the build
        EXPECT_EQ(ended, 0);
    };
    p.Generator.NextButton.Click();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(p.Kelm.Core);
    // No build has completed, so the next start must not take the program for indexed.
    EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "0");
}

TEST_F(GeneratorTest, ARebuildStoppedByCancelOrExitKeepsTheCompleteIndex) {
    const char* const items[] = {"T:\\Sample\\Docs\\report.doc", "T:\\Sample\\Docs\\letter.txt",
                                 "T:\\Sample\\Music\\song.mp3", "T:\\Sample\\readme.txt"};
    for (bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "Exit" : "Cancel");
        // A complete index, then "Reindex Now..." stopped at its first folder.
        app::Program& p = StartWizard(false);
        // Three clicks on one button: this one builds the complete index, the next is Finish and
        // closes the wizard, and the one after ShowInactive starts the rebuild.
        p.Generator.NextButton.Click();
        ASSERT_EQ(p.Generator.NextButton.Text(), "&Finish");
        p.Generator.NextButton.Click();
        p.Generator.ShowInactive();
        dialogs.Answer(ui::Answer::Yes);
        // Set only now because the hook runs once; set earlier, it would stop the first build
        // instead of the rebuild.
        spy->during = [&] {
            if (byExit) p.Kelm.Exit1Click();
            else PostMessageA(p.Generator.CancelButton.Handle(), BM_CLICK, 0, 0);
        };
        p.Generator.NextButton.Click();
        // After Cancel the program is still running, so the index in memory is checked, then the
        // autosave and a normal exit must leave it whole on disk. After Exit, Core is already
        // gone.
        if (!byExit) {
            ASSERT_TRUE(p.Kelm.Core);
            for (const char* item : items) EXPECT_NE(p.Kelm.Core->FindNode(item), kNoNode) << item;
            p.Kelm.BackupTimerTimer();  // the autosave
            dialogs.Answer(ui::Answer::Yes);
            p.Kelm.Exit1Click();
        }
        ASSERT_FALSE(p.Kelm.Core);
        EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "1");

        // Replaces the program, so p is no longer valid. StartInTray writes its small index, which
        // holds only drive Q:, when db.dat is missing; the lookups on T: would then fail.
        app::Program& next = StartInTray();
        ASSERT_TRUE(next.Kelm.Core);
        for (const char* item : items) EXPECT_NE(next.Kelm.Core->FindNode(item), kNoNode) << item;
        dialogs.Answer(ui::Answer::Yes);
        next.Kelm.Exit1Click();
        // The second pass has to build an index of its own instead of finding the one from the
        // first.
        platform::DeleteFileAt(File("db.dat"));
        platform::DeleteFileAt(File("db.debug"));
    }
}

TEST_F(GeneratorTest, TheEndOfTheSessionDuringARebuildSavesEverythingBeforeItEnds) {
    app::Program& p = StartWizard(false);
    p.Generator.NextButton.Click();  // a complete index first
    p.Generator.NextButton.Click();
    // Removed after the complete build, so any of these files found in the hook was written by the
    // shutdown itself.
    for (const char* name : {"db.dat", "db.debug", "files.history", "ext.dat"}) platform::DeleteFileAt(File(name));
    p.Generator.ShowInactive();
    spy->during = [&] {
        // Sent, not posted: both calls return only after the window has handled the message, so
        // the checks that follow look at finished work.
        EXPECT_EQ(SendMessageA(p.Kelm.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        SendMessageA(p.Kelm.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        // Windows may end the process now: what the shutdown saves is on disk.
        const std::string options = OptionsText();
        EXPECT_EQ(IniValue(options, "Indexed"), "1");
        EXPECT_NE(IniValue(options, "X"), "<missing>");
        EXPECT_NE(IniValue(options, "Y"), "<missing>");
        EXPECT_TRUE(Exists(File("files.history")));
        EXPECT_TRUE(Exists(File("ext.dat")));
        RecordingHost host;
        // A second core loads the file on its own, which tests what is on disk and not what the
        // running program holds in memory.
        TCore saved(File("db.dat"), host);
        ASSERT_TRUE(saved.LoadDB());
        EXPECT_NE(saved.FindNode("T:\\Sample\\Music\\song.mp3"), kNoNode);
    };
    p.Generator.NextButton.Click();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(p.Kelm.Core);
}

TEST_F(GeneratorTest, AWholeFirstRunLeavesALoadedIndexForTheNextStart) {
    driveModal = [this](ui::Form& form) {
        // The hook runs for each modal form, so the wizard is picked out by its address and other
        // forms just return Ok. It goes through the member `program` because p does not exist yet
        // when the hook is made.
        if (&form == &program->Generator) {
            app::TGenerator& g = program->Generator;
            g.ShowInactive();
            // Builds the whole index before it returns; the second click is Finish.
            g.NextButton.Click();
            EXPECT_EQ(g.NextButton.Text(), "&Finish");
            g.NextButton.Click();
        }
        return ui::ModalResult::Ok;
    };
    app::Program& p = StartProgram();
    ASSERT_TRUE(p.Kelm.IsVisible());
    // Called directly, as nothing here activates the window; this is the step that brings up the
    // wizard.
    p.Kelm.FormActivate();
    EXPECT_EQ(modalShown.back(), "TGenerator");
    EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "1");
    EXPECT_NE(p.Kelm.Core->FindNode("T:\\Sample\\readme.txt"), kNoNode);
    dialogs.Answer(ui::Answer::Yes);
    p.Kelm.Exit1Click();

    // Emptied so that the last check sees only the second start, which finds an index, stays
    // hidden and must not offer the wizard again.
    modalShown.clear();
    app::Program& next = StartProgram();
    EXPECT_FALSE(next.Kelm.IsVisible());
    EXPECT_NE(next.Kelm.Core->FindNode("T:\\Sample\\Docs\\letter.txt"), kNoNode);
    next.Kelm.FormActivate();
    EXPECT_TRUE(modalShown.empty());
}

TEST(Aphorisms, NineteenDistinctSayingsWithAuthors) {
    std::set<std::string> sayings;
    for (const app::Aphorism& a : app::kAphorisms) {
        EXPECT_GT(std::string(a.saying).size(), 10u);
        EXPECT_FALSE(std::string(a.author).empty());
        sayings.insert(a.saying);
    }
    // The set keeps one of several equal sayings, so a repeat among nineteen entries would leave
    // 18 here.
    EXPECT_EQ(sayings.size(), 19u);
}

}  // namespace
}  // namespace zq::test
