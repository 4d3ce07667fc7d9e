// The drop source's answers, the drag that the result views start, and real
// drags through the system's drag loop into a drop target of our own.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/transfer/com_object.h"
#include "app/transfer/file_drop.h"
#include "app/transfer/ole_session.h"
#include "shellext/common/module_count.h"
#include "tests/app/transfer/transfer_test_util.h"
#include "ui/test_doubles.h"

namespace zq::app {
namespace {


// Drags files at two depths. With a lambda in place of the drag loop, the data object, the allowed
// effects and the handling of results and exceptions are checked without any input. With the
// system's loop, DragFiles blocks the test's thread until the drag ends, so the button release or
// Esc comes from inside the target's DragOver, and a second thread sends it if that never happens.
// The button has to be down before such a drag starts, and OLE has to be up before a window can be
// registered as a target.
constexpr DWORD kCopyMoveLink = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// --- TFileDropSource -------------------------------------------------------

TEST(FileDropSource, QueryContinueDragFollowsEscAndTheButtons) {
    struct Case {
        const char* name;
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    };
    // Esc wins over a held button. Without Esc, a held left or right button keeps the drag going.
    // The middle button, Shift and Ctrl do not count as holding, so with those alone the answer is
    // a drop.
    const Case cases[] = {
        {"Esc", TRUE, 0, DRAGDROP_S_CANCEL},
        {"Esc with the left button held", TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {"Esc with the right button held", TRUE, MK_RBUTTON, DRAGDROP_S_CANCEL},
        {"left button held", FALSE, MK_LBUTTON, S_OK},
        {"right button held", FALSE, MK_RBUTTON, S_OK},
        {"left button held with Shift and Ctrl", FALSE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, S_OK},
        {"both buttons held", FALSE, MK_LBUTTON | MK_RBUTTON, S_OK},
        {"no button", FALSE, 0, DRAGDROP_S_DROP},
        {"the middle button only", FALSE, MK_MBUTTON, DRAGDROP_S_DROP},
        {"Shift and Ctrl only", FALSE, MK_SHIFT | MK_CONTROL, DRAGDROP_S_DROP},
    };
    ComPtr<IDropSource> source(new TFileDropSource);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected);
    }
}

TEST(FileDropSource, GiveFeedbackLeavesMovesToThePointersShape) {
    struct Case {
        DWORD effect;
        HRESULT expected;
    };
    // The system's cursors are expected for an effect that is exactly none, copy, link or scroll.
    // A combination gets S_OK even without the move bit, as the last row shows with scroll and
    // copy together.
    const Case cases[] = {
        {DROPEFFECT_NONE, DRAGDROP_S_USEDEFAULTCURSORS},
        {DROPEFFECT_COPY, DRAGDROP_S_USEDEFAULTCURSORS},
        {DROPEFFECT_LINK, DRAGDROP_S_USEDEFAULTCURSORS},
        {DROPEFFECT_SCROLL, DRAGDROP_S_USEDEFAULTCURSORS},
        {DROPEFFECT_MOVE, S_OK},
        {DROPEFFECT_COPY | DROPEFFECT_MOVE, S_OK},
        {kCopyMoveLink, S_OK},
        {DROPEFFECT_SCROLL | DROPEFFECT_COPY, S_OK},
    };
    ComPtr<IDropSource> source(new TFileDropSource);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        EXPECT_EQ(source->GiveFeedback(c.effect), c.expected);
    }
}

// --- DragFiles with a loop of the test's own -------------------------------

// The paths a data object gives as CF_HDROP, read the way a target reads them.
std::vector<std::string> DroppedPaths(IDataObject* data) {
    // An lindex of -1 asks for the whole content, and TYMED_HGLOBAL asks for it as a global memory
    // block, whose handle is also the HDROP passed on below.
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // A failed request gives an empty list, so the caller's comparison with its paths fails in the
    // ordinary way.
    if (FAILED(data->GetData(&format, &medium))) return {};
    std::vector<std::string> paths = test::QueryDropPaths(static_cast<HDROP>(medium.hGlobal));
    // The paths have been copied into strings by now; the HDROP is no longer valid after this
    // call.
    ReleaseStgMedium(&medium);
    return paths;
}

TEST(DragFiles, OffersThePathsInOrderForCopyMoveAndLink) {
    // Neither sorted nor uniform: sorting the list or trimming the folder's trailing backslash
    // would show in the comparisons below.
    const std::vector<std::string> paths = {"P:\\b.txt", "P:\\Docs\\", "C:\\a.txt"};
    ui::ScriptedDialogs dialogs;
    // Counts the calls of the lambda, because the expectations inside it would pass unnoticed if
    // it were never run.
    int runs = 0;
    HRESULT hr = DragFiles(paths, [&](IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
        ++runs;
        EXPECT_EQ(allowed, kCopyMoveLink);
        EXPECT_NE(effect, nullptr);
        EXPECT_EQ(DroppedPaths(data), paths);
        // The block carries the point (0,0) with the non-client flag.
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        EXPECT_EQ(data->GetData(&format, &medium), S_OK);
        // Compares the whole block, its size included. Each of the three paths has 8 characters,
        // so it takes 16 bytes and a 2-byte terminator; with the 20-byte header and the final
        // 2-byte terminator that makes 20 + 3 * 18 + 2 = 76 bytes.
        EXPECT_EQ(test::BlockBytes(medium.hGlobal), test::HDropBytes(0, 0, true, paths));
        ReleaseStgMedium(&medium);
        // The source is ours: it drops once the buttons are up.
        EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
        *effect = DROPEFFECT_MOVE;
        return DRAGDROP_S_DROP;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(hr, DRAGDROP_S_DROP);
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST(DragFiles, OnlyLackOfMemoryIsReported) {
    struct Case {
        const char* name;
        // Stands for the way the loop ends, by a returned result or by an exception. DragFiles has
        // to turn an exception into a result: bad_alloc becomes E_OUTOFMEMORY with a message, any
        // other one here E_UNEXPECTED without.
        std::function<HRESULT()> outcome;
        HRESULT expected;
        bool reported;
    };
    const Case cases[] = {
        {"dropped", [] { return DRAGDROP_S_DROP; }, DRAGDROP_S_DROP, false},
        {"cancelled", [] { return DRAGDROP_S_CANCEL; }, DRAGDROP_S_CANCEL, false},
        {"the loop could not start", [] { return E_UNEXPECTED; }, E_UNEXPECTED, false},
        {"the loop ran out of memory", [] { return E_OUTOFMEMORY; }, E_OUTOFMEMORY, true},
        {"memory ran out on our side", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, true},
        {"something else failed", []() -> HRESULT { throw std::runtime_error("x"); }, E_UNEXPECTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedDialogs dialogs;
        // Taken anew for each case, so that the check at the end compares a difference and does
        // not depend on objects that existed before.
        long before = shellext::ModuleObjectCount();
        HRESULT hr = DragFiles({"C:\\a.txt"}, [&](IDataObject*, IDropSource*, DWORD, DWORD*) { return c.outcome(); });
        EXPECT_EQ(hr, c.expected);
        if (c.reported) {
            // An ASSERT, because the next lines index the first call and must not run on an empty
            // list.
            ASSERT_EQ(dialogs.Calls().size(), 1u);
            EXPECT_EQ(dialogs.Calls()[0].kind, ui::ScriptedDialogs::Kind::Inform);
            EXPECT_EQ(dialogs.Calls()[0].text, "Out of memory");
        } else {
            EXPECT_TRUE(dialogs.Calls().empty());
        }
        // The source and the data object are gone whatever happened.
        EXPECT_EQ(shellext::ModuleObjectCount(), before);
    }
}

// --- Real drags into a drop target of our own ------------------------------

// A target that takes copies and records what it was offered and given.
class RecordingDropTarget final : public IDropTarget {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) noexcept override {
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        // COM requires the out pointer to be null when the interface is refused, hence the
        // assignment before this return.
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++refs; }
    // Never deletes: the target is a member or a local of the test. The count starts at 0, not 1,
    // so 0 means that nobody else holds a reference.
    STDMETHODIMP_(ULONG) Release() noexcept override { return --refs; }

    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) noexcept override {
        ++enters;
        // The effect is both input and output. What the source allows has to be saved before the
        // mask below narrows it to copy.
        allowed = *effect;
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) noexcept override {
        ++overs;
        *effect &= DROPEFFECT_COPY;
        // Runs after the count was raised, so a handler sees 1 on the first round.
        if (onOver) onOver();
        return S_OK;
    }
    STDMETHODIMP DragLeave() noexcept override {
        ++leaves;
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
        ++drops;
        // Read during the call, since the target keeps no reference to the data object.
        dropped = DroppedPaths(data);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

    // Forgets the last drag (the registration's reference stays).
    void Clear() {
        // A handler set by a test captures that test's locals by reference and must not outlive
        // them.
        onOver = nullptr;
        enters = overs = leaves = drops = 0;
        allowed = 0;
        dropped.clear();
    }

    std::function<void()> onOver;  // each DragOver: the drag went on
    ULONG refs = 0;
    int enters = 0, overs = 0, leaves = 0, drops = 0;
    DWORD allowed = 0;
    std::vector<std::string> dropped;
};

// The event goes into the system's input as a real click would. The movement fields stay zero, so
// the pointer remains where it is.
void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

void SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// Runs for the full time even when no message is waiting; the short sleep keeps it from spinning.
void PumpFor(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(5);
    }
}

// Lets go of every button and presses Esc if a drag is still running after
// a while, so that a broken drag fails the test instead of hanging it.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              // The predicate is checked before waiting too, so a drag that ended before this
              // thread got here is not missed. True means the drag is over; false means the 15
              // seconds have passed.
              if (wake_.wait_for(lock, std::chrono::seconds(15), [this] { return done_; })) return;
              fired = true;
              SendMouse(MOUSEEVENTF_LEFTUP);
              SendMouse(MOUSEEVENTF_RIGHTUP);
              SendKey(VK_ESCAPE, false);
              SendKey(VK_ESCAPE, true);
          }) {}
    ~Watchdog() {
        {
            // The lock ends with this block, before the join. Held any longer, it would keep the
            // thread from waking out of its wait, and the join would hang.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool fired = false;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    // Declared last, so that the mutex, the condition and the flags exist before the thread starts
    // to use them.
    std::thread thread_;
};

// A shown window in the middle of the screen with the recording target
// registered on it, the pointer resting over it.
class DragOut : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OleSession::Active());
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "ZqDropTargetTest";
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // The result is not checked: from the second test on, the class is already registered and
        // this call fails, while the window is still created from the first registration.
        RegisterClassA(&cls);
        window = CreateWindowExA(WS_EX_TOPMOST, cls.lpszClassName, "Drop here", WS_POPUP | WS_VISIBLE, 100, 100,
                                 200, 200, nullptr, nullptr, cls.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        SetFocus(window);
        ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
        // The window covers 100 to 299 both ways, so this is its centre. A drag begun here enters
        // the target without any mouse movement.
        SetCursorPos(200, 200);
        PumpFor(std::chrono::milliseconds(100));
    }
    void TearDown() override {
        // The window is still null when SetUp stopped early, as TearDown runs even then.
        if (window) {
            // Revoking gives back the reference that the registration holds, which the count below
            // relies on, and needs the window to exist still.
            RevokeDragDrop(window);
            DestroyWindow(window);
        }
        // Nothing of the drag keeps the target.
        EXPECT_EQ(target.refs, 0u);
    }

    // The first member, so it is built before SetUp registers the target and destroyed after the
    // target.
    OleSession ole;
    RecordingDropTarget target;
    HWND window = nullptr;
};

TEST_F(DragOut, TheTargetReceivesThePathsWhereTheButtonIsLetGo) {
    struct Case {
        const char* name;
        DWORD down, up;
    };
    const Case cases[] = {
        {"left button", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
        {"right button", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
    };
    // Covers a folder next to a file inside it, a drive root, two scripts beyond Latin, and an
    // emoji that takes two UTF-16 units.
    const std::vector<std::string> paths = {"P:\\Docs\\", "P:\\Docs\\report.txt", "C:\\",
                                            "P:\\Отчёт за год.txt", "P:\\报告\\emoji 🎉 party.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.Clear();
        ui::ScriptedDialogs dialogs;
        // Held over the target for a few rounds of the loop, then let go.
        target.onOver = [&] {
            // Tested for equality, so that a single release is sent even if more rounds follow
            // before the loop sees it.
            if (target.overs == 3) SendMouse(c.up);
        };
        // Pressed before the drag starts: with no button down, the source would answer with a drop
        // at its first question.
        SendMouse(c.down);
        Watchdog watchdog;
        HRESULT hr = DragFiles(paths);
        EXPECT_FALSE(watchdog.fired);
        EXPECT_EQ(hr, DRAGDROP_S_DROP);
        EXPECT_EQ(target.allowed, kCopyMoveLink);
        EXPECT_GE(target.overs, 3);
        EXPECT_EQ(target.drops, 1);
        EXPECT_EQ(target.dropped, paths);
        EXPECT_TRUE(dialogs.Calls().empty());
        // Lets the leftover input be handled before the next case presses its button.
        PumpFor(std::chrono::milliseconds(50));
    }
}

TEST_F(DragOut, EscCancelsWithNothingDropped) {
    ui::ScriptedDialogs dialogs;
    target.onOver = [&] {
        if (target.overs == 1) {
            SendKey(VK_ESCAPE, false);
            SendKey(VK_ESCAPE, true);
        }
    };
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    HRESULT hr;
    {
        // Lives for the drag alone; it is joined at the end of this block, before the test lets go
        // of the button itself.
        Watchdog watchdog;
        hr = DragFiles({"P:\\a.txt"});
        EXPECT_FALSE(watchdog.fired);
    }
    // Esc ended the drag with the button still down. Without this release, the next test would
    // start with it held.
    SendMouse(MOUSEEVENTF_LEFTUP);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(hr, DRAGDROP_S_CANCEL);
    EXPECT_EQ(target.enters, 1);
    // A cancelled drag has to tell the target that it left, in place of a drop.
    EXPECT_EQ(target.leaves, 1);
    EXPECT_EQ(target.drops, 0);
    EXPECT_TRUE(dialogs.Calls().empty());
}

// --- OLE for the program ---------------------------------------------------

TEST(OleSession, TheFirstSessionInitialisesAndTheLastEnds) {
    auto oleIsUp = [] {
        // Registering a drop target needs OLE on this thread.
        HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        RecordingDropTarget t;
        bool up = RegisterDragDrop(probe, &t) == S_OK;
        // The registration points to the local target, so it has to go before the lambda returns.
        if (up) RevokeDragDrop(probe);
        DestroyWindow(probe);
        return up;
    };
    // If OLE were already up on this thread, the checks below could not tell what the sessions
    // did.
    ASSERT_FALSE(oleIsUp());
    {
        OleSession outer;
        EXPECT_TRUE(OleSession::Active());
        EXPECT_TRUE(oleIsUp());
        {
            OleSession inner;
            EXPECT_TRUE(oleIsUp());
        }
        // The inner one did not take OLE down with it.
        EXPECT_TRUE(OleSession::Active());
        EXPECT_TRUE(oleIsUp());
    }
    EXPECT_FALSE(OleSession::Active());
    // Asks OLE itself as well as the session's own flag, since the flag alone would not show that
    // OLE was really shut down.
    EXPECT_FALSE(oleIsUp());
}

}  // namespace
}  // namespace zq::app
