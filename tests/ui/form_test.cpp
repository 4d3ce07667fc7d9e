// Forms: creation, styles, placement, show/hide hooks, modal loops and the
// keys the dialog manager routes to buttons.
#include "platform/failure_log.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zq::ui {
namespace {

using test::PressKey;
using test::PumpUntil;

// A form that counts its hooks.
class HookForm : public Form {
public:
    // A designated default argument serves tests that do not care about the class name; the others
    // pass their own options. The hooks run from Create and later calls, after construction, so
    // the overrides below are in place and the counters already start from zero.
    explicit HookForm(FormOptions o = {.className = "ZqTestHookForm", .caption = "Hooks"}) : Form(std::move(o)) {}
    int shows = 0, hides = 0, activations = 0, firstActivations = 0, creates = 0;
    // Public so that a test can change the answer of OnClose between two Close calls on the same
    // form.
    CloseAction closeAction = CloseAction::Hide;

protected:
    void OnCreate() override { ++creates; }
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }
    void OnActivate(bool first) override {
        ++activations;
        // Adds one only when the form reports a first activation, so firstActivations can never
        // exceed activations.
        firstActivations += first ? 1 : 0;
    }
    CloseAction OnClose() override { return closeAction; }
};

// The wizard's shape: a default Next button, a Cancel button that answers
// Escape, and an "&Extra" button with a mnemonic.
class ButtonsForm : public Form {
public:
    // The members below are built before this body runs, so the setters act on finished controls.
    // No window exists yet at that point: the tests call Create afterwards, and what is set here
    // has to carry over to the real windows.
    ButtonsForm() : Form({.className = "ZqTestButtons", .caption = "Buttons", .clientWidth = 300, .clientHeight = 80}) {
        next.SetDefault(true);
        next.onClick = [this] { ++nextClicks; };
        cancel.SetCancel(true);
        cancel.onClick = [this] { ++cancelClicks; };
        // Besides running onClick, a click on this button gives the form a result. That ends a
        // modal loop with Cancel, or hides a form that was shown without one.
        cancel.SetModalResult(ModalResult::Cancel);
        extra.onClick = [this] { ++extraClicks; };
    }
    Edit text{*this, {10, 10, 170, 21}};
    Button next{*this, {10, 40, 80, 24}, "&Next >"};
    Button cancel{*this, {100, 40, 80, 24}, "&Cancel"};
    Button extra{*this, {190, 40, 80, 24}, "&Extra"};
    int nextClicks = 0, cancelClicks = 0, extraClicks = 0;
};

TEST(Form, CreatesAHiddenWindowOfTheGivenClassAndCaption) {
    HookForm form({.className = "TKelm", .caption = "Zephyrquill", .clientWidth = 200, .clientHeight = 120});
    ASSERT_TRUE(form.Create()) << form.CreateError();
    EXPECT_FALSE(form.IsVisible());
    // FindWindowA also finds hidden top-level windows, so the match proves the class and caption
    // reached Windows while the form is still not shown.
    EXPECT_EQ(FindWindowA("TKelm", "Zephyrquill"), form.Handle());
    EXPECT_EQ(Form::FromHandle(form.Handle()), &form);
    // The requested size is that of the client area, so any frame and caption must be added around
    // 200 x 120, not taken out of it.
    EXPECT_EQ(form.ClientWidth(), 200);
    EXPECT_EQ(form.ClientHeight(), 120);
    EXPECT_EQ(form.creates, 1);
    // Created once: a second Create changes nothing.
    HWND first = form.Handle();
    EXPECT_TRUE(form.Create());
    EXPECT_EQ(form.Handle(), first);
    EXPECT_EQ(form.creates, 1);
}

TEST(Form, SecondFormOfTheSameClassRegistersItOnlyOnce) {
    // Both forms take the default class name. Windows refuses to register the same name twice in
    // one module, so the second Create succeeds only if the form copes with a class that is
    // already there.
    HookForm a, b;
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    EXPECT_NE(a.Handle(), b.Handle());
}

TEST(Form, ReportsTheErrorOfAFailedCreation) {
    // Class names are limited to 256 characters: registration fails, and the
    // error is the one it gave, not a later call's.
    HookForm form({.className = std::string(300, 'x'), .caption = "bad"});
    EXPECT_FALSE(form.Create());
    EXPECT_NE(form.CreateError(), 0u);
    EXPECT_FALSE(form.Created());
    // OnCreate must not run when there is no window, since an override may rely on the handle.
    EXPECT_EQ(form.creates, 0);
}

TEST(Form, BorderStylesGiveTheirWindowStyles) {
    struct Case {
        BorderStyle border;
        bool closeBox;
        // All bits of want must be set and all bits of notWant clear. A zero mask checks nothing,
        // because 0 equals 0 for whatever style the window has.
        DWORD want, notWant;
        DWORD wantEx, notWantEx;
    };
    const Case cases[] = {
        {BorderStyle::Single, true, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_THICKFRAME | WS_MAXIMIZEBOX, 0,
         WS_EX_TOOLWINDOW},
        {BorderStyle::Dialog, true, WS_CAPTION | WS_SYSMENU, WS_MINIMIZEBOX | WS_THICKFRAME, WS_EX_DLGMODALFRAME, 0},
        {BorderStyle::Sizeable, true, WS_THICKFRAME | WS_CAPTION, 0, 0, WS_EX_TOOLWINDOW},
        {BorderStyle::None, true, WS_POPUP, WS_CAPTION | WS_THICKFRAME | WS_BORDER, 0, 0},
        {BorderStyle::ToolWindow, true, WS_CAPTION, WS_MINIMIZEBOX, WS_EX_TOOLWINDOW, 0},
        // The instruction windows: a caption but no close box.
        {BorderStyle::Single, false, WS_CAPTION, WS_SYSMENU, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.border));
        // Every case shares one class name, so the differences must come from the styles given to
        // each window and not from the class. The form goes out of scope at the end of each pass.
        HookForm form({.className = "ZqTestBorders", .border = c.border, .closeBox = c.closeBox});
        ASSERT_TRUE(form.Create());
        DWORD style = static_cast<DWORD>(GetWindowLongPtrA(form.Handle(), GWL_STYLE));
        DWORD ex = static_cast<DWORD>(GetWindowLongPtrA(form.Handle(), GWL_EXSTYLE));
        // Compared with the whole mask, not just tested for nonzero: WS_CAPTION is WS_BORDER and
        // WS_DLGFRAME together, so a window with a bare border would otherwise pass as one with a
        // caption.
        EXPECT_EQ(style & c.want, c.want);
        EXPECT_EQ(style & c.notWant, 0u);
        EXPECT_EQ(ex & c.wantEx, c.wantEx);
        EXPECT_EQ(ex & c.notWantEx, 0u);
        // This style lets the dialog manager step into the children of a window when it moves the
        // focus with Tab, whatever the border.
        EXPECT_TRUE(ex & WS_EX_CONTROLPARENT);
    }
}

TEST(Form, CentresItselfInTheWorkAreaWhenShown) {
    HookForm form({.className = "ZqTestCentre", .clientWidth = 301, .clientHeight = 151,
                   .position = FormPosition::DesktopCenter});
    ASSERT_TRUE(form.Create());
    // Moves the window into the corner first, so the test passes only if the centring happens on
    // showing and not just on creation.
    form.SetPosition(0, 0);
    form.ShowInactive();
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT r = form.WindowRect();
    // The sum of two opposite edges is twice the centre, which avoids halves. One unit is left for
    // rounding: a window 307 wide in a work area from 0 to 1920 goes to 806, its edges add up to
    // 806 + 1113 = 1919, and 1920 - 1919 is 1.
    EXPECT_LE(std::abs((r.left + r.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) - (work.top + work.bottom)), 1);
    form.Hide();
}

TEST(Form, DesignedPositionStaysWhereItWasPut) {
    // An uneven spot near the corner, so that centring or a default placement by Windows would
    // hardly give the same numbers.
    HookForm form({.className = "ZqTestDesigned", .left = 37, .top = 41, .position = FormPosition::Designed});
    ASSERT_TRUE(form.Create());
    form.ShowInactive();
    RECT r = form.WindowRect();
    EXPECT_EQ(r.left, 37);
    EXPECT_EQ(r.top, 41);
    form.Hide();
}

TEST(Form, ShowAndHideRunTheirHooksAndActivationKnowsTheFirstTime) {
    HookForm form;
    ASSERT_TRUE(form.Create());
    EXPECT_FALSE(form.WasActivated());
    form.Show();
    // The activation is waited for while messages are pumped, not expected as soon as Show
    // returns. The result of the wait is not looked at, because the counts checked below fail if
    // it never came.
    PumpUntil([&] { return form.activations > 0; }, 1000);
    EXPECT_TRUE(form.IsVisible());
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(form.activations, 1);
    EXPECT_EQ(form.firstActivations, 1);
    form.Hide();
    EXPECT_FALSE(form.IsVisible());
    EXPECT_EQ(form.hides, 1);
    form.Show();
    // The count is already 1 from the first show, so the wait must ask for more than 1; asking for
    // more than 0 would be true at once.
    PumpUntil([&] { return form.activations > 1; }, 1000);
    EXPECT_EQ(form.shows, 2);
    EXPECT_EQ(form.activations, 2);
    EXPECT_EQ(form.firstActivations, 1);  // only the first counts as first
    form.Hide();
}

TEST(Form, CloseBoxHidesUnlessTheFormSaysNo) {
    HookForm form;
    ASSERT_TRUE(form.Create());
    form.ShowInactive();
    // The refusal is tried first, while the form is visible, so the same form is still there to be
    // hidden by the second Close.
    form.closeAction = CloseAction::None;
    form.Close();
    EXPECT_TRUE(form.IsVisible());
    form.closeAction = CloseAction::Hide;
    form.Close();
    EXPECT_FALSE(form.IsVisible());
    EXPECT_TRUE(IsWindow(form.Handle()));  // hidden, never destroyed
}

TEST(Form, ShowModalReturnsTheResultATimerSets) {
    HookForm form;
    ASSERT_TRUE(form.Create());
    Timer timer(50);
    bool wasVisible = false;
    // ShowModal does not return until a result is set, so the timer is started before it and this
    // handler runs from inside its loop. The visible and modal states are noted here because both
    // are false again once ShowModal has returned.
    timer.onTimer = [&] {
        timer.Stop();
        wasVisible = form.IsVisible() && form.IsModal();
        form.SetModalResult(ModalResult::Ok);
    };
    timer.Start();
    EXPECT_EQ(form.ShowModal(), ModalResult::Ok);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(form.IsVisible());
    EXPECT_FALSE(form.IsModal());
    // Ending the loop hides the form exactly once, through the same hook as a plain Hide.
    EXPECT_EQ(form.hides, 1);
}

TEST(Form, ShowModalDisablesTheOtherWindowsUntilItEnds) {
    HookForm owner({.className = "ZqTestOwner", .caption = "Owner"});
    HookForm dialog({.className = "ZqTestDialog", .caption = "Dialog"});
    ASSERT_TRUE(owner.Create());
    ASSERT_TRUE(dialog.Create());
    owner.Show();
    Timer timer(50);
    // Both start as the opposite of what is expected, so the test fails if the handler never runs.
    bool ownerEnabled = true, dialogEnabled = false;
    timer.onTimer = [&] {
        timer.Stop();
        ownerEnabled = IsWindowEnabled(owner.Handle());
        dialogEnabled = IsWindowEnabled(dialog.Handle());
        dialog.Close();  // the close box of a modal form means Cancel
    };
    timer.Start();
    EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(dialogEnabled);
    // The owner must be enabled again by the time ShowModal returns, or it would ignore the mouse
    // and keyboard from then on.
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    owner.Hide();
}

TEST(Form, ModalResultOnAFormShownWithoutALoopHidesIt) {
    HookForm form;
    ASSERT_TRUE(form.Create());
    form.ShowInactive();
    // No loop is waiting to pick the result up, so setting it has to hide the form by itself.
    form.SetModalResult(ModalResult::Ok);
    EXPECT_FALSE(form.IsVisible());
}

TEST(Form, NestedModalFormsUnwindInOrder) {
    HookForm outer({.className = "ZqTestOuter"});
    HookForm inner({.className = "ZqTestInner"});
    ASSERT_TRUE(outer.Create());
    ASSERT_TRUE(inner.Create());
    ModalResult innerResult = ModalResult::None;
    // The sequence is: outer loop, start tick, inner loop, end tick. The end tick gives inner
    // Cancel, inner.ShowModal returns within the start handler, and only then does outer get Ok
    // and its loop finish.
    Timer start(30), end(30);
    start.onTimer = [&] {
        // Stopped before the inner loop begins, since that loop dispatches timers too and would
        // enter this handler again.
        start.Stop();
        // Must come before inner.ShowModal, which blocks this handler; started after it, the timer
        // that ends the inner loop would never run.
        end.Start();
        innerResult = inner.ShowModal();  // runs inside the outer loop
        outer.SetModalResult(ModalResult::Ok);
    };
    end.onTimer = [&] {
        end.Stop();
        inner.SetModalResult(ModalResult::Cancel);
    };
    start.Start();
    EXPECT_EQ(outer.ShowModal(), ModalResult::Ok);
    EXPECT_EQ(innerResult, ModalResult::Cancel);
}

TEST(Form, EnterEscapeAndMnemonicsReachTheirButtons) {
    ButtonsForm form;
    ASSERT_TRUE(form.Create());
    form.Show();
    // The focus and the key presses that follow need the form to be the active window.
    PumpUntil([&] { return form.WasActivated(); }, 1000);

    // From a control that is no button, Enter goes to the default button.
    form.text.SetFocus();
    PressKey(VK_RETURN);
    EXPECT_EQ(form.nextClicks, 1);
    EXPECT_EQ(form.extraClicks, 0);

    // The focus is still in the edit control, so the mnemonic has to be found among the other
    // controls of the form.
    PressKey('E', true);  // Alt+E
    EXPECT_EQ(form.extraClicks, 1);

    PressKey(VK_ESCAPE);
    EXPECT_EQ(form.cancelClicks, 1);
    // Its modal result hides a form that was not shown modally.
    EXPECT_FALSE(form.IsVisible());
    // Cancel has just hidden the form, and the next key needs a visible one again.
    form.Show();

    // A disabled default button ignores Enter.
    form.next.SetEnabled(false);
    form.text.SetFocus();
    PressKey(VK_RETURN);
    // Still 1 from the first Enter: the second press must not add to it.
    EXPECT_EQ(form.nextClicks, 1);
    form.Hide();
}

TEST(Form, EscapeEndsAModalShowThroughTheCancelButton) {
    ButtonsForm form;
    ASSERT_TRUE(form.Create());
    Timer timer(50);
    timer.onTimer = [&] {
        timer.Stop();
        PressKey(VK_ESCAPE);
    };
    timer.Start();
    // The result comes from the Cancel button's own modal result; the click count below shows that
    // its handler ran as well, and once.
    EXPECT_EQ(form.ShowModal(), ModalResult::Cancel);
    EXPECT_EQ(form.cancelClicks, 1);
}

TEST(Form, KeyPreviewSeesKeysBeforeTheControls) {
    class PreviewForm : public Form {
    public:
        PreviewForm() : Form({.className = "ZqTestPreview", .keyPreview = true}) { cancel.SetCancel(true); }
        Button cancel{*this, {10, 10, 80, 24}, "Cancel"};
        int escapes = 0;

    protected:
        bool OnKeyDown(UINT vk, bool) override {
            // Returning false lets other keys go on to the controls; only Escape is counted and
            // swallowed.
            if (vk != VK_ESCAPE) return false;
            ++escapes;
            return true;  // the cancel button never sees it
        }
    } form;
    int cancels = 0;
    form.cancel.onClick = [&] { ++cancels; };
    ASSERT_TRUE(form.Create());
    form.Show();
    // The cancel button is both the focused control and the one that answers Escape, so either
    // route would raise cancels if the preview let the key through.
    form.cancel.SetFocus();
    PressKey(VK_ESCAPE);
    EXPECT_EQ(form.escapes, 1);
    EXPECT_EQ(cancels, 0);
    form.Hide();
}

TEST(Form, TaskbarButtonComesAndGoesWithTheToolWindowStyle) {
    HookForm form({.className = "ZqTestTaskbar", .border = BorderStyle::None});
    ASSERT_TRUE(form.Create());
    form.ShowInactive();
    EXPECT_TRUE(form.HasTaskbarButton());
    // The taskbar takes up a style change on a shown window reliably only when the window is
    // hidden and shown again, so visibility is checked after the switch.
    form.SetTaskbarButton(false);
    EXPECT_FALSE(form.HasTaskbarButton());
    EXPECT_TRUE(GetWindowLongPtrA(form.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(form.IsVisible());  // a visible window stays visible
    form.SetTaskbarButton(true);
    EXPECT_TRUE(form.HasTaskbarButton());
    EXPECT_TRUE(GetWindowLongPtrA(form.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    form.Hide();
}

// Goes both ways, so that clearing the setting is tested as well as making it.
TEST(Form, TopMostFollowsTheSetting) {
    HookForm form;
    ASSERT_TRUE(form.Create());
    form.SetTopMost(true);
    EXPECT_TRUE(form.TopMost());
    form.SetTopMost(false);
    EXPECT_FALSE(form.TopMost());
}

TEST(Form, AnchoredControlsFollowAResize) {
    HookForm form({.className = "ZqTestAnchors", .clientWidth = 200, .clientHeight = 100,
                   .border = BorderStyle::Sizeable});
    Button grows(form, {10, 10, 100, 20}, "grows");
    Button sticks(form, {150, 70, 40, 20}, "sticks");
    // The client area grows by 60 x 30. Tied to both sides, this button keeps its left edge and
    // widens from 100 to 160; without a bottom anchor its height stays 20.
    grows.SetAnchors(kAnchorLeft | kAnchorTop | kAnchorRight);
    // Without left and top anchors it moves and keeps its size: 150 + 60 = 210 and 70 + 30 = 100.
    sticks.SetAnchors(kAnchorRight | kAnchorBottom);
    ASSERT_TRUE(form.Create());
    form.SetClientSize(260, 130);
    EXPECT_EQ(grows.GetBounds(), (Bounds{10, 10, 160, 20}));
    EXPECT_EQ(sticks.GetBounds(), (Bounds{210, 100, 40, 20}));
    RECT r;
    // Asks Windows where the button really is, so a form that only updated its own record of the
    // bounds would fail. The answer is in screen coordinates and has to be turned into client
    // ones.
    GetWindowRect(sticks.Handle(), &r);
    POINT p{r.left, r.top};
    ScreenToClient(form.Handle(), &p);
    EXPECT_EQ(p.x, 210);
    EXPECT_EQ(p.y, 100);
}

TEST(Form, AThrowingHandlerDoesNotEndTheProgram) {
    ButtonsForm form;
    // Takes the place of the counting handler that the constructor set.
    form.next.onClick = [] { throw std::runtime_error("handler failed"); };
    ASSERT_TRUE(form.Create());
    std::vector<std::string> logged;
    // The log function refers to the local vector, so it is removed before the vector dies, and
    // also before the first ASSERT below, which could leave the test early.
    platform::SetFailureLog([&](std::string_view line) { logged.emplace_back(line); });
    // Through the window procedure, as a real click arrives.
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(form.next.Id(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(form.next.Handle()));
    platform::SetFailureLog(nullptr);
    // The failure left a trace with its message, and the window still answers.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].ends_with(": handler failed")) << logged[0];
    EXPECT_TRUE(IsWindow(form.Handle()));
    DWORD_PTR answer = 0;
    // WM_NULL asks for nothing; a nonzero return just says that the window procedure took the
    // message.
    EXPECT_NE(SendMessageTimeoutA(form.Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0);
}

TEST(Application, BringToForegroundMakesTheWindowTheForegroundOne) {
    HookForm a({.className = "ZqTestFgA"});
    HookForm b({.className = "ZqTestFgB"});
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    a.Show();
    b.Show();
    ProcessMessages();
    // Form b was shown last, so bringing a forward is a real change and not a window that was in
    // front anyway.
    EXPECT_TRUE(BringToForeground(a.Handle()));
    EXPECT_EQ(GetForegroundWindow(), a.Handle());
    EXPECT_TRUE(BringToForeground(b.Handle()));
    EXPECT_EQ(GetForegroundWindow(), b.Handle());
    // The foreground lock time-out is what it was.
    DWORD before = 0, after = 0;
    SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &before, 0);
    // The foreground passes from b back to a, so the call has a switch to make between the two
    // readings. The time-out is a setting of the user's session, not of this process, so a changed
    // value would affect other programs.
    BringToForeground(a.Handle());
    SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &after, 0);
    EXPECT_EQ(before, after);
    a.Hide();
    b.Hide();
}

TEST(Application, ProcessMessagesRunsWhatIsWaiting) {
    HookForm form;
    ASSERT_TRUE(form.Create());
    int seen = 0;
    // WM_APP and up is the range for an application's private messages, so Windows itself sends
    // nothing that would raise the count.
    form.AddMessageHook([&](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_APP + 7) ++seen;
        return false;
    });
    PostMessageA(form.Handle(), WM_APP + 7, 0, 0);
    PostMessageA(form.Handle(), WM_APP + 7, 0, 0);
    // Posted messages wait in the queue until something fetches them. One call has to handle both,
    // not just the first.
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace zq::ui
