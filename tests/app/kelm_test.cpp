// TKelm in-process: start-up and its edge cases, the first run, options and
// autorun, the menu and its commands, the switches, the timers, shutdown.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "app/config.h"
#include "app/settings/registry.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_util.h"

namespace zq::test {
namespace {

using Words = std::vector<std::string>;

using app::SwitchId;
using Kind = ui::ScriptedDialogs::Kind;

// Stands in for the platform clock while it exists: the constructor installs this object and keeps
// what SetClock returns, and the destructor installs that again. Two of these must therefore be
// destroyed in reverse order of creation, as local variables are.
class FixedClock : public platform::Clock {
public:
    explicit FixedClock(platform::DateTime now) : now_(now) { previous_ = platform::SetClock(this); }
    ~FixedClock() override { platform::SetClock(previous_); }
    platform::DateTime Now() const override { return now_; }
    void Set(platform::DateTime now) { now_ = now; }

private:
    platform::DateTime now_;
    const platform::Clock* previous_;
};

// The whole part counts days and the fraction is the part of a day, so .25 is 6 of 24 hours. The
// number is exact in binary, which matters because tests compare it with EXPECT_EQ and not with a
// tolerance.
constexpr platform::DateTime kStartTime = 45000.25;  // 2023-03-15 06:00

using KelmTest = AppTest;

// ---------------------------------------------------------------------------
// Start-up

TEST_F(KelmTest, FirstStartShowsTheWindowAndWritesOptionsAtOnce) {
    // Has to be in place before the program is made, since the LastReindex checked at the end is
    // taken from the clock during start-up.
    FixedClock clock(kStartTime);
    app::Program& p = MakeProgram();
    EXPECT_TRUE(p.Kelm.TrayIconStartup());
    std::string text = OptionsText();
    ASSERT_FALSE(text.empty());
    std::vector<std::string> order = IniKeysInOrder(text);
    // Guards the at(8) and at(16) below: index 16 needs 17 keys, and at() would throw on a shorter
    // list.
    ASSERT_GE(order.size(), 17u);
    EXPECT_EQ(order.front(), "Common/RunMinimized");
    EXPECT_EQ(order.at(8), "Common/LastReindex");
    EXPECT_EQ(order.at(16), "Troubleshooting/DisableContextMenu");
    EXPECT_EQ(IniValue(text, "FirstTimeShow"), "1");
    // Read back through ReadOptions because the number's text in the file depends on the user's
    // decimal separator.
    EXPECT_EQ(app::ReadOptions(File("options.ini"), app::UserDecimalSeparator()).LastReindex, kStartTime);
}

TEST_F(KelmTest, APinnedWindowIsOnTopFromTheStart) {
    WriteOptionsText("[Common]\r\nKelmPinned=1\r\n");
    app::Program& p = StartInTray();
    // Checked straight after a tray start and again after the window is brought forward, so that
    // showing it can't drop the style unnoticed.
    EXPECT_TRUE(GetWindowLongPtrA(p.Kelm.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    p.Kelm.RestoreShowAndForeground();
    EXPECT_TRUE(GetWindowLongPtrA(p.Kelm.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(KelmTest, TheSortingAndDuplicatesDialogsShowTheProgramsIcon) {
    app::Program& p = StartInTray();
    for (ui::Form* dialog : {static_cast<ui::Form*>(&p.Sorting), static_cast<ui::Form*>(&p.Duplicates)}) {
        ASSERT_TRUE(dialog->Created());
        // WM_GETICON answers with an icon set on the window itself. A dialog relying on its window
        // class's icon would give null here.
        const HICON own = reinterpret_cast<HICON>(SendMessageA(dialog->Handle(), WM_GETICON, ICON_BIG, 0));
        EXPECT_NE(own, nullptr) << dialog->Caption();
    }
}

TEST_F(KelmTest, IndexedAndDbDatDecideShowingLoadingAndTheFirstRun) {
    // Each row is one start. The window stays hidden only when db.dat exists and Indexed is
    // neither absent nor 0. Loading is stricter and wants exactly 1 with the file present, so
    // Indexed=2 with db.dat starts hidden and loads nothing.
    struct Case {
        const char* indexed;  // nullptr: no options.ini
        bool dbDat;
        bool shown;
        bool loaded;
    } cases[] = {
        {nullptr, false, true, false}, {"0", true, true, false}, {"1", false, true, false},
        {"2", true, false, false},     {"1", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Indexed=") + (c.indexed ? c.indexed : "none") + " db.dat " +
                     (c.dbDat ? "present" : "missing"));
        // The previous row's program goes first, so that the files deleted next are no longer in
        // its hands and the new one sees just what this row writes.
        program.reset();
        DeleteFileA(File("options.ini").c_str());
        DeleteFileA(File("db.dat").c_str());
        DeleteFileA(File("db.debug").c_str());
        if (c.indexed) WriteOptionsText(std::string("[Common]\r\nIndexed=") + c.indexed + "\r\n");
        if (c.dbDat) WriteSmallIndex();
        modalShown.clear();

        app::Program& p = MakeProgram();
        EXPECT_EQ(p.Start(false), c.shown);
        EXPECT_EQ(p.Kelm.IsVisible(), c.shown);
        // The loaded drive; media in the test's removable drives come on top.
        auto drives = p.Kelm.Core->Tree.Children(TCore::Root);
        // Counts fixed drives alone, because whatever sits in the machine's removable drives would
        // make a plain child count differ from one computer to another.
        EXPECT_EQ(std::count_if(drives.begin(), drives.end(),
                                [&](NodeId n) { return p.Kelm.Core->Tree.Node(n).Kind == kKindFixedDrive; }),
                  c.loaded ? 1 : 0);
        EXPECT_EQ(IniValue(OptionsText(), "FirstTimeShow"), "1");
        p.Kelm.FormActivate();
        // The flag ends up set in every row, even for a hidden window. What tells the rows apart
        // is whether the four first-run windows were shown.
        EXPECT_TRUE(p.Kelm.FirstRunWizard);
        EXPECT_EQ(modalShown.size(), c.shown ? 4u : 0u);
    }
}

TEST_F(KelmTest, LastReindexOfZeroBecomesTheTimeOfLoading) {
    FixedClock clock(kStartTime);
    // Two spellings of the same time and two that count as zero. With a comma as the separator,
    // 44000.5 written with a point must still be read as 44000.5, while text that is no number
    // becomes 0 and so the clock's time.
    for (const char* stored : {"0", "44000,5", "44000.5", "garbage"}) {
        WriteOptionsText(std::string("[Common]\r\nLastReindex=") + stored + "\r\n");
        app::Program& p = MakeProgram();
        // Set between making the program and loading, so that LoadOptions parses with a known
        // separator whatever the machine's locale is.
        p.env.decimalSeparator = ',';
        p.Kelm.LoadOptions();
        bool zero = std::string(stored) == "0" || std::string(stored) == "garbage";
        EXPECT_EQ(p.Kelm.Opts.LastReindex, zero ? kStartTime : 44000.5) << stored;
    }
}

TEST_F(KelmTest, FirstRunShowsTheFourWindowsInOrderThenHidesTheWindow) {
    app::Program& p = StartProgram();
    p.Kelm.FormActivate();
    // modalShown records class names in the order of the modal shows, so this checks the sequence
    // as well as the set.
    EXPECT_EQ(modalShown, (std::vector<std::string>{"TFormDeskbar", "TFormToolbar", "TTutorial", "TGenerator"}));
    EXPECT_TRUE(p.Generator.KelmHide.Enabled());
    EXPECT_TRUE(dialogs.Calls().empty());
    // The handler is called directly instead of waiting for the timer to fire. It works once: it
    // stops its own timer and hides the main window.
    p.Generator.KelmHideTimer();
    EXPECT_FALSE(p.Generator.KelmHide.Enabled());
    EXPECT_FALSE(p.Kelm.IsVisible());
    // Later activations do nothing.
    modalShown.clear();
    p.Kelm.FormActivate();
    EXPECT_TRUE(modalShown.empty());
}

TEST_F(KelmTest, FirstRunOnWindows9xWarnsAndShortensTheReindexDelta) {
    // Must be set before the program starts, so that the start and the first activation both see
    // the older system.
    win9x = true;
    app::Program& p = StartProgram();
    p.Kelm.FormActivate();
    ASSERT_FALSE(dialogs.Calls().empty());
    EXPECT_EQ(dialogs.Calls()[0].text, app::kWin9xMessage);
    EXPECT_EQ(IniValue(OptionsText(), "ReindexingDaysDelta"), "1");
}

TEST_F(KelmTest, FirstRunRegistrySteps) {
    // Scratch keys under the current user, so the test leaves the real CD-ROM and desktop settings
    // alone.
    const std::string cd = keys.Sub("CDROM"), desk = keys.Sub("Desktop"), def = keys.Sub("Default");
    struct Case {
        const char* name;
        std::optional<DWORD> autoRun;  // nullopt: CDROM key with no AutoRun value; key absent when cdKey false
        bool cdKey;
        ui::Answer answer;
        bool asked;
        std::optional<DWORD> autoRunAfter;
        // False only where the CD-ROM key exists without an AutoRun value, which ends the steps
        // before the desktop keys are reached. A CD-ROM key that doesn't exist at all is no
        // obstacle to them.
        bool desktopsWritten;
    } cases[] = {
        {"no CDROM key", std::nullopt, false, ui::Answer::Yes, false, std::nullopt, true},
        {"autorun on", 1, true, ui::Answer::Yes, false, 1, true},
        {"autorun off, yes", 0, true, ui::Answer::Yes, true, 1, true},
        {"autorun off, no", 0, true, ui::Answer::No, true, 0, true},
        {"AutoRun value missing ends the steps", std::nullopt, true, ui::Answer::Yes, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three keys are rebuilt for each row. An AutoRun or timeout left by the row before
        // would otherwise pass for this row's result.
        RegDeleteTreeA(HKEY_CURRENT_USER, cd.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, desk.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, def.c_str());
        // The key and its value are created separately, so a row can have the key with no AutoRun
        // in it.
        if (c.cdKey) CreateKeyPath(cd);
        if (c.autoRun) SetDword(cd, "AutoRun", *c.autoRun);
        CreateKeyPath(desk);
        SetText(desk, "AutoEndTasks", "1");
        CreateKeyPath(def);
        SetText(def, "AutoEndTasks", "2");
        dialogs.Clear();
        if (c.asked) dialogs.Answer(c.answer);

        app::FirstRunKeys k{{HKEY_CURRENT_USER, cd}, {{HKEY_CURRENT_USER, desk}, {HKEY_CURRENT_USER, def}}};
        // Asks about autorun only when the value is 0, and turns it to 1 only on Yes. The desktop
        // keys are then written whichever answer was given.
        app::ApplyFirstRunRegistry(dialogs, k);

        EXPECT_EQ(dialogs.Calls().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.Calls()[0].text, app::kCdAutorunQuestion);
        }
        EXPECT_EQ(dialogs.Unexpected(), 0);
        EXPECT_EQ(GetDword(cd, "AutoRun"), c.autoRunAfter);
        // "1" becomes "0" when the desktop step runs and stays as it was when the steps ended
        // early.
        EXPECT_EQ(GetText(desk, "AutoEndTasks"), c.desktopsWritten ? "0" : "1");
        EXPECT_EQ(GetText(def, "AutoEndTasks"), "2");  // only "1" is changed
        EXPECT_EQ(GetDword(desk, "WaitToKillAppTimeout"),
                  c.desktopsWritten ? std::optional<DWORD>(100000) : std::nullopt);
        EXPECT_EQ(GetDword(def, "WaitToKillAppTimeout"),
                  c.desktopsWritten ? std::optional<DWORD>(100000) : std::nullopt);
    }
}

TEST_F(KelmTest, FirstRunRegistryStopsAtAValueThatIsNotText) {
    const std::string desk = keys.Sub("Desktop"), def = keys.Sub("Default");
    CreateKeyPath(desk);
    // Stored as a DWORD where the step expects text. That key then gets no timeout, and neither
    // does the one listed after it, although nothing is wrong with that one.
    SetDword(desk, "AutoEndTasks", 1);
    CreateKeyPath(def);
    app::ApplyFirstRunRegistry(dialogs, {{HKEY_CURRENT_USER, keys.Sub("none")},
                                         {{HKEY_CURRENT_USER, keys.Sub("missing")},
                                          {HKEY_CURRENT_USER, desk},
                                          {HKEY_CURRENT_USER, def}}});
    EXPECT_EQ(GetDword(desk, "WaitToKillAppTimeout"), std::nullopt);
    EXPECT_EQ(GetDword(def, "WaitToKillAppTimeout"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Autorun

TEST_F(KelmTest, AutorunValueIsWrittenWhenMissingAndLeftAloneOtherwise) {
    const std::string run = keys.Sub("Run");
    // An empty before or after means the value doesn't exist. Startup=1 fills in a missing value
    // and adds quotes to this program's own path, but leaves a path to another place alone.
    // Startup=0 removes the value whatever it points to.
    struct Case {
        const char* startup;
        std::optional<std::string> before;
        std::optional<std::string> after;
    } cases[] = {
        {"1", std::nullopt, "\"" + folder + "Zephyrquill.exe\""},
        {"1", "C:\\Elsewhere\\zq.exe", "C:\\Elsewhere\\zq.exe"},
        // An older version's unquoted value of this program is quoted.
        {"1", folder + "Zephyrquill.exe", "\"" + folder + "Zephyrquill.exe\""},
        {"1", "\"" + folder + "Zephyrquill.exe\"", "\"" + folder + "Zephyrquill.exe\""},
        {"0", "C:\\Elsewhere\\zq.exe", std::nullopt},
        {"0", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Removes the value and not the key: the key has to stay, because turning autorun on
        // doesn't create it.
        RegDeleteKeyValueA(HKEY_CURRENT_USER, run.c_str(), app::kRunValue);
        if (c.before) SetText(run, app::kRunValue, *c.before);
        WriteOptionsText(std::string("[Common]\r\nStartup=") + c.startup + "\r\n");
        app::Program& p = MakeProgram();
        // Loading the options is itself what brings the registry value into line with Startup; no
        // command is clicked here.
        p.Kelm.LoadOptions();
        EXPECT_EQ(GetText(run, app::kRunValue), c.after) << "Startup=" << c.startup;
        EXPECT_EQ(p.Kelm.Autorun1->Checked(), std::string(c.startup) == "1");
    }
}

TEST_F(KelmTest, AutorunNeverCreatesTheRunKey) {
    app::SetAutoRun(true, "C:\\zq.exe", {HKEY_CURRENT_USER, keys.Sub("NoSuchKey")});
    HKEY key = nullptr;
    // Opening must fail: had SetAutoRun created the key on its way to writing the value, this call
    // would succeed.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, keys.Sub("NoSuchKey").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(KelmTest, AutorunCommandTogglesStartupAndTheValue) {
    app::Program& p = StartInTray();
    const std::string run = keys.Sub("Run");
    // The two toggles below only make sense from a checked start: the first click then removes the
    // value and the second writes it back, quoted.
    ASSERT_TRUE(p.Kelm.Autorun1->Checked());
    p.Kelm.Autorun1Click();
    EXPECT_FALSE(p.Kelm.Autorun1->Checked());
    EXPECT_EQ(IniValue(OptionsText(), "Startup"), "0");
    EXPECT_EQ(GetText(run, app::kRunValue), std::nullopt);
    p.Kelm.Autorun1Click();
    EXPECT_EQ(IniValue(OptionsText(), "Startup"), "1");
    EXPECT_EQ(GetText(run, app::kRunValue), "\"" + folder + "Zephyrquill.exe\"");
}

TEST_F(KelmTest, FileDetailsCommandTogglesItsKey) {
    app::Program& p = StartInTray();
    // The first click gives 0, which shows that the option is on at the start; the second brings
    // back 1 and the check mark.
    p.Kelm.Displaydetailedfileinformation1Click();
    EXPECT_EQ(IniValue(OptionsText(), "FileDetails"), "0");
    p.Kelm.Displaydetailedfileinformation1Click();
    EXPECT_EQ(IniValue(OptionsText(), "FileDetails"), "1");
    EXPECT_TRUE(p.Kelm.Displaydetailedfileinformation1->Checked());
}

// ---------------------------------------------------------------------------
// Menu

TEST_F(KelmTest, MenuHasItsCommandsInOrderWithImagesAndSeparators) {
    app::Program& p = StartInTray();
    ui::PopupMenu& m = p.Kelm.MainMenu;
    std::vector<std::string> top;
    // Separators are entered as "-", so the expected list fixes the grouping of the commands as
    // well as their order. The first caption reads "Show Results" because the program was started
    // in the tray with its window hidden.
    for (int i = 0; i < m.Count(); ++i) top.push_back(m.At(i).IsSeparator() ? "-" : m.At(i).Caption());
    EXPECT_EQ(top, (std::vector<std::string>{"Show Results", "Search Box\tCtrl+Alt+Space", "Options", "-",
                                             "Quick Start Tour...",
                                             "Advanced Help...", "Support", "Visit Our Website", "About...", "-",
                                             "Exit"}));
    // Image numbers are set per item and don't follow the position: the tour is the fifth entry
    // and uses image 2.
    EXPECT_EQ(m.At(0).ImageIndex(), 0);
    EXPECT_EQ(m.Find("Quick Start Tour...")->ImageIndex(), 2);
    EXPECT_EQ(m.Find("Advanced Help...")->ImageIndex(), 3);
    std::vector<std::string> options;
    ui::MenuItem& optionsMenu = *m.Find("Options");
    for (int i = 0; i < optionsMenu.Count(); ++i) options.push_back(optionsMenu.At(i).Caption());
    EXPECT_EQ(options, (std::vector<std::string>{"Show...", "Run...", "Troubleshooting", "Search Box Key...",
                                                 "Set Indexing Area...", "Reindex Now..."}));
    ui::MenuItem& troubleshooting = optionsMenu.At(2);
    // Ends the test here if the count is off, since the loop below takes the items by position.
    ASSERT_EQ(troubleshooting.Count(), 6);
    // The submenu follows kSwitches entry for entry, so reordering that table reorders the menu,
    // and a switch added to it also changes the count of 6 above.
    for (size_t i = 0; i < app::kSwitches.size(); ++i) {
        EXPECT_EQ(troubleshooting.At(static_cast<int>(i)).Caption(), app::kSwitches[i].caption);
    }
}

// The maker's pages open only once a real address is set: at the example
// addresses the items are greyed and choosing them opens nothing.
TEST_F(KelmTest, WebPageItemsLeadOnlyToRealAddresses) {
    struct Case {
        const char* web;  // the [Web] section's lines
        bool supportReal;
        bool homeReal;
    };
    const Case cases[] = {
        {"", false, false},
        {"SupportPage=https://help.zq.test/\r\n", true, false},
        {"SupportPage=https://help.zq.test/\r\nHomePage=https://zq.test/\r\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.web);
        WriteOptionsText(std::string("[Web]\r\n") + c.web);
        app::Program& p = StartInTray();
        EXPECT_EQ(p.Kelm.MainMenu.Find("Support")->Enabled(), c.supportReal);
        EXPECT_EQ(p.Kelm.MainMenu.Find("Visit Our Website")->Enabled(), c.homeReal);
        // The recording shell is shared by all the rows, so pages opened by an earlier one must
        // not count for this one.
        shell.Clear();
        // The handlers are called directly, past the greyed menu items, so each has to check its
        // address itself.
        p.Kelm.Support1Click();
        p.Kelm.Visitourwebsite1Click();
        std::vector<std::string> opened;
        for (const auto& call : shell.Calls()) opened.push_back(call.target);
        // Built in the order of the two clicks, support before home page, because the comparison
        // depends on order.
        std::vector<std::string> expected;
        if (c.supportReal) expected.push_back("https://help.zq.test/");
        if (c.homeReal) expected.push_back("https://zq.test/");
        EXPECT_EQ(opened, expected);
    }
}

TEST_F(KelmTest, ShowResultsHidesAndShowsTheWindowAndKeepsItsCaption) {
    app::Program& p = StartProgram();
    ASSERT_TRUE(p.Kelm.IsVisible());
    // The caption names what the next click will do, so it says Hide while the window is visible.
    EXPECT_EQ(p.Kelm.N11->Caption(), "Hide Zephyrquill");
    p.Kelm.N11Click();
    EXPECT_FALSE(p.Kelm.IsVisible());
    EXPECT_EQ(p.Kelm.N11->Caption(), "Show Results");
    p.Kelm.N11Click();
    EXPECT_TRUE(p.Kelm.IsVisible());
    EXPECT_EQ(p.Kelm.N11->Caption(), "Hide Zephyrquill");
}

TEST_F(KelmTest, HelpWebAndAboutCommandsOpenTheirTargets) {
    WriteOptionsText("[Web]\r\nSupportPage=http://support.test/\r\nHomePage=http://home.test/\r\n");
    app::Program& p = StartInTray();
    p.Kelm.Advancedhelp1Click();
    p.Kelm.Support1Click();
    p.Kelm.Visitourwebsite1Click();
    ASSERT_EQ(shell.Calls().size(), 3u);
    EXPECT_EQ(shell.Calls()[0].target, folder + "Help\\Help.chm");
    // The help file is passed with an empty detail, while a web page is opened with the verb
    // "open".
    EXPECT_EQ(shell.Calls()[0].detail, "");
    EXPECT_EQ(shell.Calls()[1].target, "http://support.test/");
    EXPECT_EQ(shell.Calls()[1].detail, "open");
    EXPECT_EQ(shell.Calls()[2].target, "http://home.test/");
    p.Kelm.About1Click();
    EXPECT_TRUE(p.About.IsVisible());
    // The link in the About box leads to the same address as the Support command, so one setting
    // serves both.
    p.About.SupportLink.Click();
    EXPECT_EQ(shell.Calls().back().target, "http://support.test/");
    p.About.OkButton.Click();
    EXPECT_FALSE(p.About.IsVisible());
}

TEST_F(KelmTest, TheAboutBoxShowsOnlyLinksWithARealAddress) {
    // Home page: the built-in placeholder; product page: an example name.
    WriteOptionsText("[Web]\r\nProductPage=https://www.example.com/product\r\nSupportPage=https://support.test/\r\n");
    app::Program& p = StartInTray();
    p.Kelm.About1Click();
    ASSERT_TRUE(p.About.IsVisible());
    EXPECT_FALSE(p.About.HomePageLink.Visible());
    EXPECT_FALSE(p.About.ProductLink.Visible());
    EXPECT_TRUE(p.About.SupportLink.Visible());
    p.About.OkButton.Click();

    // Changed in memory only, with the program still running. The link appearing on the next About
    // shows that the box works out its links each time it opens and not once at start-up.
    p.Kelm.Opts.HomePage = "https://zephyrquill.test/";
    p.Kelm.About1Click();
    EXPECT_TRUE(p.About.HomePageLink.Visible());
    EXPECT_EQ(p.About.HomePageLink.Text(), "zephyrquill.test");
    p.About.OkButton.Click();
}

TEST_F(KelmTest, ReindexNowClearsTheFirstRunFlagAndShowsTheWizard) {
    app::Program& p = StartInTray();
    // Set by hand so that the command has something to clear; a reindex chosen from the menu must
    // not run the wizard as a first run.
    p.Kelm.FirstRunWizard = true;
    p.Kelm.Reindexnow1Click();
    EXPECT_FALSE(p.Kelm.FirstRunWizard);
    EXPECT_EQ(modalShown, std::vector<std::string>{"TGenerator"});
}

// ---------------------------------------------------------------------------
// Troubleshooting switches

TEST_F(KelmTest, SwitchesAskOnlyWhenCheckedAndChangeOnlyOnYes) {
    for (const app::SwitchDef& def : app::kSwitches) {
        SCOPED_TRACE(def.caption);
        // Every switch starts from the default options, not from the mark that the previous one
        // saved.
        DeleteFileA(File("options.ini").c_str());
        app::Program& p = StartInTray();
        ui::MenuItem* item = p.Kelm.SwitchItem(def.id);
        // Reads the file afresh on each call, through the switch's pointer to its option, so the
        // checks see what was really saved and not what the program holds in memory.
        auto stored = [&] {
            return app::ReadOptions(File("options.ini"), app::UserDecimalSeparator()).*def.key;
        };
        // Refusals are compared with this value, read from the file at the start, so they must
        // leave the key exactly as it was.
        const int initial = stored();
        ASSERT_FALSE(item->Checked());
        for (ui::Answer refuse : {ui::Answer::No, ui::Answer::Cancel}) {
            dialogs.Clear();
            dialogs.Answer(refuse);
            item->Click();
            ASSERT_EQ(dialogs.Calls().size(), 1u);
            EXPECT_EQ(dialogs.Calls()[0].kind, Kind::WarnYesNoCancel);
            EXPECT_EQ(dialogs.Calls()[0].text, def.question);
            EXPECT_FALSE(item->Checked());
            EXPECT_EQ(stored(), initial);
        }
        // Matters for the context menu switch, which runs a program when it changes: a refusal
        // must not start it.
        EXPECT_TRUE(shell.Calls().empty());

        dialogs.Clear();
        dialogs.Answer(ui::Answer::Yes);
        item->Click();
        // Yes brings a second box: the question comes first, then the confirmation that the change
        // was made.
        ASSERT_EQ(dialogs.Calls().size(), 2u);
        EXPECT_EQ(dialogs.Calls()[1].kind, Kind::Inform);
        EXPECT_EQ(dialogs.Calls()[1].text, def.confirmation);
        EXPECT_TRUE(item->Checked());
        EXPECT_EQ(stored(), def.checkedValue);

        dialogs.Clear();
        // Clearing the mark asks nothing, so no answer is queued and no box may appear.
        item->Click();
        EXPECT_TRUE(dialogs.Calls().empty());
        EXPECT_FALSE(item->Checked());
        EXPECT_EQ(stored(), def.uncheckedValue);

        // A restart shows the mark the file says.
        dialogs.Answer(ui::Answer::Yes);
        item->Click();
        // Replaces the running program. The item taken above belongs to the earlier one and must
        // not be used after this.
        app::Program& again = StartInTray();
        EXPECT_TRUE(again.Kelm.SwitchItem(def.id)->Checked());
        // The context menu switch has recorded its runs by now, and they would fail the next
        // switch's check that nothing was started.
        shell.Clear();
    }
}

TEST_F(KelmTest, ContextMenuSwitchRunsRegsvr32WithTheQuotedDllPath) {
    // A regsvr32.exe planted beside the program or in the working folder is
    // never the one that runs: the system's is named by its full path.
    WriteFile(folder + "regsvr32.exe", "planted");
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    app::Program& p = StartInTray();
    const std::string dll = "\"" + folder + "WisketContextMenu.dll\"";
    // One answer is enough for two clicks: the first checks the item and asks, the second clears
    // it without asking.
    dialogs.Answer(ui::Answer::Yes);
    p.Kelm.DisableExplorerContextMenuExtension1Click();
    p.Kelm.DisableExplorerContextMenuExtension1Click();
    ASSERT_EQ(shell.Calls().size(), 2u);
    EXPECT_EQ(shell.Calls()[0].kind, ui::RecordingShell::Kind::StartHidden);
    EXPECT_EQ(shell.Calls()[0].target, std::string(system) + "\\regsvr32.exe");
    EXPECT_EQ(shell.Calls()[1].target, shell.Calls()[0].target);
    // Checking the item unregisters the DLL with /u, and clearing it registers the DLL again with
    // the path alone. The quotes keep a folder name with spaces in one argument.
    EXPECT_EQ(shell.Calls()[0].detail, "/u " + dll);
    EXPECT_EQ(shell.Calls()[1].detail, dll);
    EXPECT_EQ(IniValue(OptionsText(), "DisableContextMenu"), "0");
}

TEST_F(KelmTest, CheckMarksFollowTheStoredKeysExactly) {
    // A mark needs the exact value: 1 for the Disable keys and 0 for IndexRemovables, whose sense
    // is reversed. Any other number, such as 2, leaves the item unchecked.
    struct Case {
        const char* line;
        SwitchId id;
        bool checked;
    } cases[] = {
        {"[Troubleshooting]\r\nDisableWatch=1", SwitchId::Watch, true},
        {"[Troubleshooting]\r\nDisableWatch=2", SwitchId::Watch, false},
        {"[Troubleshooting]\r\nDisableSavingOnExit=1", SwitchId::SavingOnExit, true},
        {"[Common]\r\nIndexRemovables=0", SwitchId::Removables, true},
        {"[Common]\r\nIndexRemovables=2", SwitchId::Removables, false},
        {"[Troubleshooting]\r\nDisableContextMenu=1", SwitchId::ContextMenu, true},
    };
    for (const Case& c : cases) {
        WriteOptionsText(std::string(c.line) + "\r\n");
        app::Program& p = MakeProgram();
        p.Kelm.LoadOptions();
        EXPECT_EQ(p.Kelm.SwitchItem(c.id)->Checked(), c.checked) << c.line;
    }
}

// ---------------------------------------------------------------------------
// Timers

TEST_F(KelmTest, BackupTimerSavesUnlessAutosavingIsDisabled) {
    // Only 1 turns autosaving off; 2 is no valid "on" for the switch and saves just as 0 does.
    for (const char* disabled : {"1", "0", "2"}) {
        WriteOptionsText(std::string("[Troubleshooting]\r\nDisableAutosaving=") + disabled + "\r\n");
        WriteSmallIndex();
        app::Program& p = StartInTray({"/debug"});
        EXPECT_TRUE(p.Kelm.BackupTimer.Enabled());
        // In milliseconds: 1800000 is 30 minutes.
        EXPECT_EQ(p.Kelm.BackupTimer.Interval(), 1800000u);
        p.Kelm.Core->AddAttribute(u"Q:\\a.txt", "Backup");  // only a save keeps it
        p.Kelm.BackupTimerTimer();
        // The save runs on its own thread.
        EXPECT_TRUE(p.Kelm.Core->WaitForSave());
        bool saves = std::string(disabled) != "1";
        std::string log = ReadFile(File("debug.log"));
        // The tab before and the line break after the name make sure a whole log entry is matched,
        // not part of a longer one.
        EXPECT_EQ(log.find("\tautosave_db\r\n") != std::string::npos, saves) << disabled;
        EXPECT_EQ(SavedKeywords("Q:\\a.txt"), saves ? Words{"Backup"} : Words{}) << disabled;
        program.reset();
        DeleteFileA(File("debug.log").c_str());
    }
}

TEST_F(KelmTest, ReindexCheckStopsItsTimerOnceMoreWholeDaysThanTheDeltaHavePassed) {
    // Days count as whole days and must exceed the delta of 7: 8.0 is due, while 7 days and 23
    // hours is cut to 7 and is not. A last reindex 9 days in the future is due as well, since the
    // distance counts and not its sign. With background reindexing disabled the timer still stops.
    struct Case {
        double daysAgo;
        const char* disabled;
        bool due;
    } cases[] = {
        {8.0, "0", true}, {7.0 + 23.0 / 24, "0", false}, {7.0, "0", false}, {-9.0, "0", true}, {8.0, "1", true},
    };
    FixedClock clock(kStartTime);
    for (const Case& c : cases) {
        WriteOptionsText("[Common]\r\nReindexingDaysDelta=7\r\nLastReindex=" +
                         app::FormatDateTime(kStartTime - c.daysAgo, app::UserDecimalSeparator()) +
                         "\r\n[Troubleshooting]\r\nDisableBackgroundReindexing=" + c.disabled + "\r\n");
        app::Program& p = StartInTray();
        ASSERT_TRUE(p.Kelm.ReindexCheckTimer.Enabled());
        p.Kelm.ReindexCheckTimerTimer();
        // The stopped timer is the sign that the check found a reindex due; otherwise it keeps
        // running and will check again.
        EXPECT_EQ(p.Kelm.ReindexCheckTimer.Enabled(), !c.due) << c.daysAgo << " days, disabled " << c.disabled;
    }
}

// A plain TEST without the fixture, since the placement is worked out from the numbers alone and
// needs no program or window.
TEST(PopupPlacement, StaysBesideTheWindowInsideItsMonitorsWorkArea) {
    const RECT first{0, 0, 1280, 1024};
    const RECT second{1280, 40, 2560, 1024};  // right of the first, its taskbar on top
    struct Case {
        const char* what;
        RECT window;
        // Distance from the window's top to the popup's top, before that is fitted into the work
        // area: 100 + 30 gives 130.
        int offset;
        RECT work;
        int left;
        int top;
    } cases[] = {
        {"right side, room below", {100, 100, 471, 400}, 30, first, 471, 130},
        {"too near the right edge: left side", {800, 100, 1171, 400}, 30, first, 600, 130},
        {"bottom kept 20 px above the work area's", {100, 700, 471, 1000}, 200, first, 471, 704},
        {"second monitor, room on the right", {1400, 100, 1771, 400}, 30, second, 1771, 130},
        {"second monitor, near its right edge", {2100, 100, 2471, 400}, 30, second, 1900, 130},
        {"second monitor, top kept below its taskbar", {1400, 0, 1771, 300}, 0, second, 1771, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The popup is 200 by 300. Beside a window ending at 471 it starts there, but at 1171 it
        // would reach 1371, past 1280, so it goes left to 800 - 200 = 600. In the third row 700 +
        // 200 + 300 passes 1024, so the top becomes 1024 - 20 - 300 = 704. In the last row a top
        // of 0 is raised to the work area's 40.
        app::PopupPlacement p = app::PlaceDetailsPopup(c.window, 200, 300, c.offset, c.work);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
    }
}

// ---------------------------------------------------------------------------
// Shutdown and logging

TEST_F(KelmTest, ExitAnsweredNoOrCancelSavesNothing) {
    app::Program& p = StartInTray({"/debug"});
    // Taken after the start, which writes the file itself, so any later difference could only come
    // from Exit.
    const std::string before = OptionsText();
    for (ui::Answer a : {ui::Answer::No, ui::Answer::Cancel}) {
        dialogs.Answer(a);
        p.Kelm.Exit1Click();
    }
    ASSERT_EQ(dialogs.Calls().size(), 2u);
    EXPECT_EQ(dialogs.Calls()[0].kind, Kind::WarnYesNoCancel);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kExitQuestion);
    EXPECT_EQ(OptionsText(), before);
    EXPECT_EQ(ReadFile(File("debug.log")).find("SaveDB"), std::string::npos);
    EXPECT_FALSE(Exists(File("files.history")));
    EXPECT_EQ(ended, 0);
    // The index must still be in memory, as the program goes on running after a refusal.
    EXPECT_TRUE(p.Kelm.Core);
}

TEST_F(KelmTest, ExitAnsweredYesSavesEverythingAndEnds) {
    app::Program& p = StartInTray({"/debug"});
    p.Kelm.Opts.MinimizeWarning = 1;  // changes only the shutdown saves
    p.Kelm.Core->AddAttribute(u"Q:\\a.txt", "Kept");
    dialogs.Answer(ui::Answer::Yes);
    p.Kelm.Exit1Click();
    EXPECT_EQ(ended, 1);
    // Closing releases the core, so from here on the results can only be read from the files.
    EXPECT_FALSE(p.Kelm.Core);
    EXPECT_EQ(IniValue(OptionsText(), "MinimizeWarning"), "1");
    EXPECT_TRUE(Exists(File("files.history")));
    EXPECT_TRUE(Exists(File("ext.dat")));
    EXPECT_EQ(SavedKeywords("Q:\\a.txt"), Words{"Kept"});
    std::string log = ReadFile(File("debug.log"));
    EXPECT_LT(log.find("Exit1Click"), log.find("Kelm_CloseWisket"));
}

TEST_F(KelmTest, EndOfSessionRunsCloseWisketAndLetsTheSessionEnd) {
    for (const char* savingOff : {"0", "1"}) {
        // Removed so that finding it later proves this pass wrote it, not the one before.
        DeleteFileA(File("files.history").c_str());
        WriteOptionsText(std::string("[Troubleshooting]\r\nDisableSavingOnExit=") + savingOff + "\r\n");
        WriteSmallIndex();
        ended = 0;
        app::Program& p = StartInTray({"/debug"});
        p.Kelm.Core->AddAttribute(u"Q:\\a.txt", "Kept");
        // SendMessage returns once the handler is done, so the shutdown can be checked on the next
        // line. TRUE tells Windows that the session may end.
        EXPECT_EQ(SendMessageA(p.Kelm.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(p.Kelm.Core);
        // Written in both passes: DisableSavingOnExit holds back the index but not the history.
        EXPECT_TRUE(Exists(File("files.history")));
        std::string log = ReadFile(File("debug.log"));
        EXPECT_LT(log.find("WMQueryEndSession"), log.find("Kelm_CloseWisket"));
        const bool saves = std::string(savingOff) == "0";
        EXPECT_EQ(SavedKeywords("Q:\\a.txt"), saves ? Words{"Kept"} : Words{}) << savingOff;
        program.reset();
        DeleteFileA(File("debug.log").c_str());
    }
}

TEST_F(KelmTest, DebugLogWritesOnlyWithTheDebugSwitch) {
    // None of these turns logging on: the switch is matched with its case and its slash, and it
    // counts only as the first argument.
    for (auto args : {std::vector<std::string>{}, {"/DEBUG"}, {"-debug"}, {"x", "/debug"}}) {
        app::Program& p = StartInTray(args);
        EXPECT_FALSE(p.Kelm.DebugFlag);
        dialogs.Answer(ui::Answer::Yes);
        // Runs the whole shutdown, which does write entries under /debug, before checking that no
        // log file has appeared.
        p.Kelm.Exit1Click();
        EXPECT_FALSE(Exists(File("debug.log")));
    }
    app::Program& p = StartInTray({"/debug"});
    EXPECT_TRUE(p.Kelm.DebugFlag);
    dialogs.Answer(ui::Answer::Yes);
    p.Kelm.Exit1Click();
    std::string log = ReadFile(File("debug.log"));
    EXPECT_NE(log.find("\tExit1Click\r\n"), std::string::npos);
    EXPECT_NE(log.find("\tSaveDB_End\r\n"), std::string::npos);
}

TEST_F(KelmTest, AnIndexThatCannotBeLoadedEndsTheProgramMarkedNotIndexed) {
    WriteOptionsText("[Common]\r\nIndexed=1\r\n");
    // The length is given because the data holds zero bytes: 4 bytes and the 7 letters make 11.
    // Without it the string would end after the first byte.
    WriteFile(File("db.dat"), std::string("\x05\x00\x00\x00garbage", 11));
    StartProgram();
    EXPECT_EQ(terminated, 1);
    // With 0 stored the next start shows the window and doesn't try to load the same file again.
    EXPECT_EQ(IniValue(OptionsText(), "Indexed"), "0");
    ASSERT_FALSE(dialogs.Calls().empty());
    EXPECT_EQ(dialogs.Calls()[0].text, messages::kLoadFailed);
}

// ---------------------------------------------------------------------------
// Indexing area dialog

TEST_F(KelmTest, IndexingAreaDialogShowsStoresAndOffersAReindexFromTheMenuOnly) {
    WriteOptionsText("[IndexingArea]\r\nAreaAll=0\r\nCount=1\r\nFolder1=C:\\Data\\\r\n");
    app::Program& p = StartInTray();
    app::TIndexingAreaForm& f = p.IndexingArea;

    p.Kelm.IndexingArea1Click();
    EXPECT_TRUE(f.IsVisible());
    // Index 1 is the choice of listed folders and 0 is everything, the reverse of the AreaAll
    // values stored in the file.
    EXPECT_EQ(f.AreaRadioGroup.ItemIndex(), 1);
    EXPECT_EQ(f.FoldersList.Items(), std::vector<std::string>{"C:\\Data\\"});
    EXPECT_TRUE(f.AddButton.Enabled());
    // Filling the controls from the options must not count as a change, or OK would offer a
    // reindex each time.
    EXPECT_FALSE(f.Changed());

    // The chosen folder is queued before the click. It has no closing backslash; the dialog adds
    // one, as the saved list below shows.
    shell.AnswerFolder("D:\\Music");
    f.AddButton.Click();
    ASSERT_EQ(shell.Calls().size(), 1u);
    EXPECT_EQ(shell.Calls()[0].target, app::kBrowseTitle);
    EXPECT_EQ(shell.Calls()[0].detail, "C:\\");
    EXPECT_TRUE(f.Changed());

    dialogs.Answer(ui::Answer::Yes);
    // Set so that the check after OK can tell that accepting the offer clears it, just as the
    // Reindex Now command does.
    p.Kelm.FirstRunWizard = true;
    f.OkButton.Click();
    EXPECT_FALSE(f.IsVisible());
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].text, app::kReindexOffer);
    EXPECT_EQ(modalShown, std::vector<std::string>{"TGenerator"});
    EXPECT_FALSE(p.Kelm.FirstRunWizard);
    app::Options saved = app::ReadOptions(File("options.ini"), app::UserDecimalSeparator());
    EXPECT_EQ(saved.AreaAll, 0);
    EXPECT_EQ(saved.AreaFolders, (std::vector<std::string>{"C:\\Data\\", "D:\\Music\\"}));
    // OK passes the new area to the running core as well as to the file, so the added folder is
    // allowed without a restart.
    EXPECT_FALSE(p.Kelm.Core->IndexAll);
    EXPECT_TRUE(p.Kelm.Core->AreaAllows("D:\\Music\\x.mp3\\"));

    // From the wizard's link: no offer. Unchanged from the menu: no offer.
    dialogs.Clear();
    p.Generator.IndexingAreaLabelClick();
    f.AreaRadioGroup.SetItemIndex(0);
    // Called by hand after the selection is set; it is this handler that greys the Add button when
    // everything is to be indexed.
    f.RadioGroupClick();
    EXPECT_FALSE(f.AddButton.Enabled());
    f.OkButton.Click();
    // Opened again from the menu with nothing changed, the other case in which OK must stay
    // silent.
    p.Kelm.IndexingArea1Click();
    f.OkButton.Click();
    EXPECT_TRUE(dialogs.Calls().empty());
    EXPECT_TRUE(p.Kelm.Core->IndexAll);
    EXPECT_EQ(IniValue(OptionsText(), "AreaAll"), "1");
}

TEST_F(KelmTest, IndexingAreaCancelKeepsTheSettings) {
    app::Program& p = StartInTray();
    // Read after the start, since starting the program writes options.ini itself.
    const std::string before = OptionsText();
    p.IndexingArea.ShowFromMenu();
    p.IndexingArea.AreaRadioGroup.SetItemIndex(1);
    p.IndexingArea.RadioGroupClick();
    p.IndexingArea.CancelButton.Click();
    EXPECT_FALSE(p.IndexingArea.IsVisible());
    EXPECT_EQ(OptionsText(), before);
}

// ---------------------------------------------------------------------------
// Tour and instruction windows

TEST_F(KelmTest, TourWalksItsSevenPages) {
    app::Program& p = StartInTray();
    app::TTutorial& t = p.Tutorial;
    p.Kelm.Quickstarttour1Click();
    ASSERT_TRUE(t.IsVisible());
    EXPECT_EQ(t.CurrentPage(), app::TTutorial::Intro);
    EXPECT_FALSE(t.BackButton.Enabled());
    // Six clicks lead from page 0 to page 6. The button's text is checked before each click, so
    // "&Next >" holds on every page but the last, where it becomes "&Finish".
    for (int page = 1; page < app::TTutorial::kPageCount; ++page) {
        EXPECT_EQ(t.NextButton.Text(), "&Next >");
        t.NextButton.Click();
        EXPECT_EQ(t.CurrentPage(), page);
        EXPECT_TRUE(t.BackButton.Enabled());
    }
    EXPECT_EQ(t.NextButton.Text(), "&Finish");
    EXPECT_EQ(t.PageLabels(app::TTutorial::Final).front()->Text(), "Thank you for your choice!");
    EXPECT_EQ(t.PageLabels(app::TTutorial::Final).back()->Text(), app::kTourFinalWarning);
    // Going back from the last page must turn Finish into Next again. Of the two clicks that
    // follow, the first returns to the last page and the second closes the tour.
    t.BackButton.Click();
    EXPECT_EQ(t.NextButton.Text(), "&Next >");
    t.NextButton.Click();
    t.NextButton.Click();
    EXPECT_FALSE(t.IsVisible());

    p.Kelm.Quickstarttour1Click();
    // The window is reused, so showing it again has to go back to the first page.
    EXPECT_EQ(t.CurrentPage(), app::TTutorial::Intro);
    // Skip asks before closing: No leaves the tour open and Yes closes it.
    dialogs.Answer(ui::Answer::No);
    t.SkipButton.Click();
    EXPECT_TRUE(t.IsVisible());
    dialogs.Answer(ui::Answer::Yes);
    t.SkipButton.Click();
    EXPECT_FALSE(t.IsVisible());
    EXPECT_EQ(dialogs.Calls().at(0).text, app::kSkipQuestion);
}

TEST_F(KelmTest, InstructionWindowsHaveNoCloseBoxAndCloseWithOk) {
    app::Program& p = StartInTray();
    for (app::InstructionForm* f : {static_cast<app::InstructionForm*>(&p.Deskbar),
                                    static_cast<app::InstructionForm*>(&p.Toolbar)}) {
        // Without WS_SYSMENU the title bar has no close box, which leaves the OK button as the way
        // out.
        EXPECT_EQ(GetWindowLongA(f->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
        EXPECT_EQ(f->ImportantLabel.Text(), app::kImportantLine);
        EXPECT_EQ(f->ImportantLabel.TextColor(), RGB(255, 0, 0));
        EXPECT_EQ(f->OkButton.GetModalResult(), ui::ModalResult::Ok);
        // A real modal show that the OK button ends.
        PostMessageA(f->OkButton.Handle(), BM_CLICK, 0, 0);
        // The click was posted, not sent, so it waits in the queue until the modal loop inside
        // ShowModal picks it up. Sent directly, it would be handled before the window was shown,
        // and this call would then wait for a click that never comes.
        EXPECT_EQ(f->ShowModal(), ui::ModalResult::Ok);
        EXPECT_FALSE(f->IsVisible());
    }
    EXPECT_EQ(p.Deskbar.Caption(), "Activating Deskbar...");
    EXPECT_EQ(p.Toolbar.Caption(), "Activating Explorer Toolbar...");
}

}  // namespace
}  // namespace zq::test
