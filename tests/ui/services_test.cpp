// Timers, message boxes, the input box, the shell calls and their test
// stand-ins.
#include "platform/failure_log.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/shell.h"
#include "ui/test_doubles.h"
#include "ui/timer.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zq::ui {
namespace {

using test::PumpUntil;

// Exercises timers, dialogs and shell calls, both the real ones and their scripted doubles. A real
// box blocks its caller in a message loop of its own, so a test arms a timer first, and the tick
// finds the box, reads it and answers it while the call is still waiting. ScriptedDialogs and
// RecordingShell become what CurrentDialogs and CurrentShell return as soon as they are
// constructed, so the tests of the real boxes create none. Where a timer has to tick, time is
// passed by pumping messages and not by sleeping.
TEST(Timer, TicksWhileEnabledAndAOneShotStopsItself) {
    int ticks = 0, shots = 0;
    Timer repeating(20, [&] { ++ticks; });
    Timer oneShot(20);
    oneShot.onTimer = [&] {
        ++shots;
        // Stopping from within its own handler is what makes this a one-shot; left alone it would
        // tick again every 20 ms.
        oneShot.Stop();
    };
    EXPECT_FALSE(repeating.Enabled());  // timers start stopped
    PumpMessagesFor(80);
    EXPECT_EQ(ticks, 0);

    repeating.Start();
    oneShot.Start();
    // Waits for a count and not for a fixed time, so a slow machine only makes the test longer, up
    // to 2 seconds.
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 2000));
    // Another five intervals of 20 ms go by, enough for a one-shot that did not stop to show a
    // second tick.
    PumpMessagesFor(100);
    EXPECT_EQ(shots, 1);
    EXPECT_FALSE(oneShot.Enabled());

    repeating.Stop();
    // Gives a tick that was already on its way at Stop time to arrive, so that it is not taken for
    // one that came later.
    PumpMessagesFor(20);
    int stoppedAt = ticks;
    PumpMessagesFor(100);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(Timer, DestroyedTimersNeverTick) {
    int ticks = 0;
    {
        Timer t(10, [&] { ++ticks; });
        t.Start();
    }
    // Six intervals of 10 ms pass, so a system timer left running by the destructor would have its
    // chance to tick.
    PumpMessagesFor(60);
    EXPECT_EQ(ticks, 0);
}

TEST(Timer, ChangingTheIntervalKeepsItRunning) {
    int ticks = 0;
    Timer t(5000, [&] { ++ticks; });
    t.Start();
    // Under the old interval the first tick would come after 5000 ms, so one within the 2000 ms
    // allowed below can only come from the new interval.
    t.SetInterval(10);
    EXPECT_TRUE(t.Enabled());
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 1; }, 2000));
}

// A handler that throws ends itself, never the program, and leaves a line
// in the log when one is set.
TEST(FailureLog, SwallowedHandlerFailuresAreLoggedOnlyWhenALogIsSet) {
    std::vector<std::string> lines;
    int ticks = 0;
    Timer failing(10, [&] {
        // Counted before the throw, so the test can see that the handler ran, and that it goes on
        // being called after a failure.
        ++ticks;
        throw std::runtime_error("disk gone");
    });
    failing.Start();
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }, 2000));
    EXPECT_TRUE(lines.empty());

    platform::SetFailureLog([&](std::string_view line) { lines.emplace_back(line); });
    // Only a tick from here on can reach the log, so the wait is for a new one and not for any
    // that was counted earlier.
    const int before = ticks;
    ASSERT_TRUE(PumpUntil([&] { return ticks > before; }, 2000));
    failing.Stop();
    // The log outlives this test while its callback holds lines by reference, so it has to be
    // taken away before lines is destroyed.
    platform::SetFailureLog(nullptr);
    ASSERT_FALSE(lines.empty());
    // The line names the place the exception was caught in, here the timer, and ends with the
    // exception's own text.
    EXPECT_EQ(lines[0], "failure dropped: timer: disk gone");
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryQuestion) {
    ScriptedDialogs dialogs;
    EXPECT_EQ(&CurrentDialogs(), &dialogs);
    dialogs.Answer(Answer::Yes);
    dialogs.Answer(Answer::No);
    dialogs.AnswerInput("holiday");
    // Inform asks nothing and so uses up no answer: Yes is still there for the first question and
    // No for the second.
    CurrentDialogs().Inform("done");
    EXPECT_EQ(CurrentDialogs().WarnYesNoCancel("sure?"), Answer::Yes);
    EXPECT_EQ(CurrentDialogs().ConfirmYesNo("really?"), Answer::No);
    std::string value = "old";
    EXPECT_TRUE(CurrentDialogs().InputBox("Keyword", "New keyword:", value));
    EXPECT_EQ(value, "holiday");
    EXPECT_EQ(dialogs.Unexpected(), 0);
    // Nothing scripted: the cautious answer, counted as unexpected.
    EXPECT_EQ(CurrentDialogs().WarnYesNoCancel("again?"), Answer::Cancel);
    // This box has no Cancel button, so its cautious answer is No.
    EXPECT_EQ(CurrentDialogs().ConfirmYesNo("again?"), Answer::No);
    EXPECT_FALSE(CurrentDialogs().InputBox("Keyword", "New keyword:", value));
    // A refused input box leaves the caller's string alone, so it still holds the text of the
    // earlier, accepted one.
    EXPECT_EQ(value, "holiday");
    EXPECT_EQ(dialogs.Unexpected(), 3);

    using K = ScriptedDialogs::Kind;
    // Unexpected calls are recorded as well: one Inform, two questions and one input box that were
    // scripted, then three without a script, make 7.
    ASSERT_EQ(dialogs.Calls().size(), 7u);
    EXPECT_EQ(dialogs.Calls()[0].kind, K::Inform);
    EXPECT_EQ(dialogs.Calls()[0].text, "done");
    EXPECT_EQ(dialogs.Calls()[1].kind, K::WarnYesNoCancel);
    EXPECT_EQ(dialogs.Calls()[2].kind, K::ConfirmYesNo);
    EXPECT_EQ(dialogs.Calls()[3].kind, K::InputBox);
    EXPECT_EQ(dialogs.Calls()[3].caption, "Keyword");
    EXPECT_EQ(dialogs.Calls()[3].text, "New keyword:");
}

TEST(ScriptedDialogs, GoingAwayPutsTheRealBoxesBack) {
    // Taken before a double exists, to be compared with what is current after the double is gone.
    Dialogs* real = &CurrentDialogs();
    {
        ScriptedDialogs dialogs;
        EXPECT_NE(&CurrentDialogs(), real);
    }
    EXPECT_EQ(&CurrentDialogs(), real);
}

// Answers the next message box of ours with a button, checking its caption.
struct BoxAnswerer {
    Timer timer{30};
    // The results below are filled in by the tick while the box is open, so they can be read once
    // the dialog call has returned.
    std::string caption;
    std::string text;
    bool hadYes = false, hadNo = false, hadCancel = false, topMost = false;

    // Only arms the timer, so it has to be called before the dialog it answers. The handler keeps
    // this, so the object must stay alive and in place until the box has closed.
    void Press(int id) {
        timer.onTimer = [this, id] {
            // This is the system's class for dialogs, message boxes among them. The search goes by
            // class alone, so the caption is kept for the test to compare.
            HWND box = FindWindowA("#32770", nullptr);
            if (!box || !IsWindowVisible(box)) return;
            // One Press answers one box: without this, later ticks would go on to press the button
            // again.
            timer.Stop();
            char buf[512] = {};
            GetWindowTextA(box, buf, sizeof(buf));
            caption = buf;
            // The message is the static control with the longest text.
            for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                GetWindowTextA(c, buf, sizeof(buf));
                // The text can only grow longer, never shorter, so each box needs a new
                // BoxAnswerer. Yes and No are passed over by their ids, whatever their labels say.
                if (strlen(buf) > text.size() && GetDlgCtrlID(c) != IDYES && GetDlgCtrlID(c) != IDNO) text = buf;
            }
            hadYes = GetDlgItem(box, IDYES) != nullptr;
            hadNo = GetDlgItem(box, IDNO) != nullptr;
            hadCancel = GetDlgItem(box, IDCANCEL) != nullptr;
            topMost = (GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            // Posted and not sent, so the handler returns to the box's own loop first and the box
            // closes from there, as after a real click.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
        };
        timer.Start();
    }
};

TEST(Win32Dialogs, WarningsAndConfirmationsHaveTheirButtonsAndTheApplicationTitle) {
    struct Case {
        bool warning;
        int press;
        Answer expected;
    };
    // Every button of both boxes is pressed once. The confirmation has no Cancel and therefore
    // only two rows.
    const Case cases[] = {
        {true, IDYES, Answer::Yes},
        {true, IDNO, Answer::No},
        {true, IDCANCEL, Answer::Cancel},
        {false, IDYES, Answer::Yes},
        {false, IDNO, Answer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        BoxAnswerer answerer;
        answerer.Press(c.press);
        Answer a = c.warning ? CurrentDialogs().WarnYesNoCancel("Are you sure?")
                             : CurrentDialogs().ConfirmYesNo("Really?");
        EXPECT_EQ(a, c.expected);
        EXPECT_EQ(answerer.caption, "Zephyrquill");
        EXPECT_TRUE(answerer.hadYes);
        EXPECT_TRUE(answerer.hadNo);
        // Cancel belongs to the warning alone, so the flag that picks the box is also the expected
        // value.
        EXPECT_EQ(answerer.hadCancel, c.warning);
    }
}

TEST(Win32Dialogs, QuestionsComeAboveAWindowPinnedOnTop) {
    // A question asked from the tray menu, with no window of ours active.
    Form pinned({.className = "ZqPinnedTest", .caption = "Pinned", .clientWidth = 200, .clientHeight = 100,
                 .topMost = true});
    ASSERT_TRUE(pinned.Create());
    // Puts the form among the topmost windows without activating it; a box lacking the topmost
    // style would open underneath.
    pinned.ShowInactive();
    BoxAnswerer answerer;
    answerer.Press(IDYES);
    EXPECT_EQ(CurrentDialogs().WarnYesNoCancel("Are you sure you want to exit?"), Answer::Yes);
    // The answer proves nothing about the order, since a posted click reaches a covered box too.
    // The style is what shows it.
    EXPECT_TRUE(answerer.topMost);
}

TEST(Win32Dialogs, InformationHasOnlyOk) {
    BoxAnswerer answerer;
    answerer.Press(IDOK);
    CurrentDialogs().Inform("Indexing is completed.");
    EXPECT_EQ(answerer.caption, "Zephyrquill");
    EXPECT_FALSE(answerer.hadYes);
    EXPECT_FALSE(answerer.hadCancel);
}

TEST(Win32Dialogs, InputBoxReturnsTheTypedTextOnOkOnly) {
    // Both runs type the same text and differ only in the closing key.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Timer timer(30);
        std::string caption;
        timer.onTimer = [&] {
            HWND box = FindWindowA("ZqInputBox", nullptr);
            if (!box || !IsWindowVisible(box)) return;
            timer.Stop();
            char buf[128] = {};
            GetWindowTextA(box, buf, sizeof(buf));
            caption = buf;
            HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
            SetWindowTextA(edit, "new value");
            // PressKey posts to the window that has the focus, so the edit must have it before the
            // key is sent.
            SetFocus(edit);
            // PressKey pumps messages itself, so the box may be gone when it returns; nothing here
            // may use box or edit afterwards.
            test::PressKey(ok ? VK_RETURN : VK_ESCAPE);
        };
        timer.Start();
        std::string value = "old value";
        EXPECT_EQ(CurrentDialogs().InputBox("Add keyword", "Keyword:", value), ok);
        EXPECT_EQ(value, ok ? "new value" : "old value");
        EXPECT_EQ(caption, "Add keyword");
    }
}

TEST(RecordingShell, RecordsOpensHiddenStartsAndAnswersTheFolderBrowser) {
    RecordingShell shell;
    EXPECT_EQ(&CurrentShell(), &shell);
    // Used up by the first BrowseForFolder. The second finds nothing queued and returns an empty
    // string.
    shell.AnswerFolder("D:\\Music\\");
    CurrentShell().Open("C:\\Program Files\\Zephyrquill\\Help\\Help.chm", "");
    CurrentShell().StartHidden("regsvr32.exe", "/u \"C:\\Zq\\WisketContextMenu.dll\"");
    EXPECT_EQ(CurrentShell().BrowseForFolder(nullptr, "Please select directory or drive to add", "C:\\"), "D:\\Music\\");
    EXPECT_EQ(CurrentShell().BrowseForFolder(nullptr, "again", "C:\\"), "");
    using K = RecordingShell::Kind;
    ASSERT_EQ(shell.Calls().size(), 4u);
    EXPECT_EQ(shell.Calls()[0].kind, K::Open);
    EXPECT_EQ(shell.Calls()[1].kind, K::StartHidden);
    // A start keeps the program in target and its arguments in detail, unchanged, quotes included.
    EXPECT_EQ(shell.Calls()[1].target, "regsvr32.exe");
    EXPECT_EQ(shell.Calls()[1].detail, "/u \"C:\\Zq\\WisketContextMenu.dll\"");
    EXPECT_EQ(shell.Calls()[2].kind, K::BrowseForFolder);
    // For the folder browser target holds the title and detail the folder it was told to start in.
    EXPECT_EQ(shell.Calls()[2].target, "Please select directory or drive to add");
    EXPECT_EQ(shell.Calls()[2].detail, "C:\\");
}

TEST(Shell, FolderBrowserStartsAtTheInitialFolderAndReturnsTheChoice) {
    Timer timer(100);
    std::string title;
    timer.onTimer = [&] {
        HWND box = FindWindowA("#32770", nullptr);
        if (!box || !IsWindowVisible(box)) return;
        timer.Stop();
        // Its title text sits in a static control of the dialog.
        char buf[256] = {};
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            GetWindowTextA(c, buf, sizeof(buf));
            // Other children of the dialog have texts too, so only the one containing this word is
            // kept as the title.
            if (std::string(buf).find("select") != std::string::npos) title = buf;
        }
        // No folder is picked before OK, so the folder returned can only be the one the dialog
        // started in.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    };
    timer.Start();
    // The path goes in with a trailing backslash and, as the last check shows, comes back without
    // one.
    std::string chosen = BrowseForFolder(nullptr, "Please select directory or drive to add", "C:\\windows\\");
    EXPECT_EQ(title, "Please select directory or drive to add");
    // Wine gives the folder's name as the file system spells it.
    EXPECT_STRCASEEQ(chosen.c_str(), "C:\\windows");
}

TEST(Shell, StartsAProgramHiddenWithoutWaiting) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // GetTempPathA ends its result with a backslash, so the name can be appended directly.
    std::string marker = std::string(tmp) + "zq_started.txt";
    // A marker left by an earlier run would satisfy the wait below at once.
    DeleteFileA(marker.c_str());
    // The path is quoted because the temporary folder's name may contain spaces.
    ASSERT_TRUE(StartHiddenProcess("cmd.exe", "/c echo started > \"" + marker + "\""));
    // The start does not wait for the program, so the file may appear well after the call has
    // returned.
    EXPECT_TRUE(PumpUntil([&] { return GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));
    DeleteFileA(marker.c_str());
    EXPECT_FALSE(StartHiddenProcess("C:\\no\\such\\program.exe", ""));
}

TEST(Shell, ProgramFolderIsTheFolderOfTheExe) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    // With a start of 0 rfind can match only at the beginning, so this tests for a prefix, letter
    // case included.
    EXPECT_EQ(std::string(exe).rfind(folder, 0), 0u);
}

}  // namespace
}  // namespace zq::ui
