// The program's own search box: the hotkey text, the box opened by its
// hotkey in the running Zephyrquill.exe with the results above it, the
// history it shares with the desk band, a hotkey taken by another program
// told once, and the tray click that opens the box where no desk band is.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "app/search_box.h"
#include "platform/win32/wide.h"
#include "ui/screenshot.h"
#include "tests/app/program_fixture.h"

namespace zq::test {
namespace {

TEST(Hotkeys, TextNamesModifiersAndAKey) {
    struct Case {
        const char* text;
        UINT modifiers;  // 0: not a hotkey
        UINT key;
    };
    const Case cases[] = {
        {"Ctrl+Alt+Space", MOD_CONTROL | MOD_ALT, VK_SPACE},
        {"shift + win + f", MOD_SHIFT | MOD_WIN, 'F'},
        {"Control+F12", MOD_CONTROL, VK_F12},
        {"Alt+7", MOD_ALT, '7'},
        {"Ctrl+Alt+F25", 0, 0},
        {"Space", 0, 0},  // a key alone would take every program's typing
        {"Ctrl++Space", 0, 0},
        {"Hyper+Space", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<app::Hotkey> hotkey = app::ParseHotkey(c.text);
        ASSERT_EQ(hotkey.has_value(), c.modifiers != 0);
        if (!hotkey) continue;
        EXPECT_EQ(hotkey->modifiers, c.modifiers);
        EXPECT_EQ(hotkey->key, c.key);
    }
}

class SearchBoxProcess : public ProgramFixture {
protected:
    void SetUp() override {
        drive.MakeFile("Data\\Docs\\Отчёт за год.txt", 10);
        ProgramFixture::SetUp();
        DeleteFileA(History().c_str());
    }
    void TearDown() override { DeleteFileA(History().c_str()); }
    // The box's history, in the user's roaming data folder (moved with the
    // rest by the fixture).
    static std::string History() { return DataFolderScope::Places().roaming + "WisketDesktopBand.history"; }
    HWND OpenBox(HWND main) {
        PostMessageA(main, WM_HOTKEY, app::SearchBox::kHotkeyId, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_SPACE));
        HWND box = nullptr;
        PumpUntil([&] { return (box = WindowOf(pid_, "TZqSearchBox")) && IsWindowVisible(box); });
        return box;
    }
    static HWND EditOf(HWND box) {
        HWND combo = FindWindowExA(box, nullptr, "ComboBox", nullptr);
        return combo ? FindWindowExA(combo, nullptr, "Edit", nullptr) : nullptr;
    }
};

TEST_F(SearchBoxProcess, TheHotkeyOpensTheBoxAndEnterListsTheResultsAboveIt) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    RECT boxRect{}, work{};
    GetWindowRect(box, &boxRect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(boxRect.bottom, work.bottom);  // above the taskbar
    EXPECT_GT(boxRect.left, (work.left + work.right) / 2);  // at the tray's end

    HWND edit = EditOf(box);
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("report"));
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) && ListCount(main) == 3; }));
    // The box went away with the focus; the desk band's history has the query.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(box); }));
    EXPECT_EQ(ReadFile(History()), "\xEF\xBB\xBF" "report\r\n");

    // Once more: the results stand on the box.
    box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    SendMessageA(EditOf(box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("plan"));
    PostMessageA(EditOf(box), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) && ListCount(main) == 1; }));
    RECT results{};
    GetWindowRect(main, &results);
    POINT corner{0, 0};
    ClientToScreen(box, &corner);
    EXPECT_EQ(results.bottom, corner.y);
    // Beside the tray the results would leave the screen: they end at its edge.
    const LONG width = results.right - results.left;
    EXPECT_EQ(results.left, std::min<LONG>(corner.x - 12, GetSystemMetrics(SM_CXVIRTUALSCREEN) - width));
    EXPECT_EQ(ReadFile(History()), "\xEF\xBB\xBF" "plan\r\nreport\r\n");

    // Opened again: the history is in its list.
    box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    HWND combo = FindWindowExA(box, nullptr, "ComboBox", nullptr);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    PumpUntil([] { return false; }, 300);
    GetWindowRect(box, &boxRect);
    RECT shot{boxRect.left - 360, boxRect.top - 420, boxRect.right + 4, boxRect.bottom + 4};
    const std::string shots = WinePath(ZQ_SCREENSHOT_DIR_UNIX);
    CreateDirectoryA(shots.c_str(), nullptr);
    EXPECT_TRUE(ui::SaveScreenImage(shot, shots + "\\search_box.png"));
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    PostMessageA(EditOf(box), WM_KEYDOWN, VK_ESCAPE, 0);  // Escape hides it
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(box); }));
    End(main);
}

TEST_F(SearchBoxProcess, ResultsFollowTheTypingAndOnlyEnterKeepsTheQuery) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    HWND edit = EditOf(box);
    ASSERT_NE(edit, nullptr);
    auto type = [&](const std::string& text) {
        for (char c : text) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    };

    // Another process's control answers WM_GETTEXT, not GetWindowText.
    auto textOf = [&] {
        char text[64] = {};
        SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    // Every key typed is in, and the list shows `count` results.
    auto settled = [&](const std::string& text, LRESULT count) {
        return PumpUntil([&] { return textOf() == text && IsWindowVisible(main) && ListCount(main) == count; });
    };

    // One letter is shown too, without a word about its length.
    type("p");
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) && ListCount(main) > 0; }));
    EXPECT_EQ(WindowOf(pid_, "#32770"), nullptr);
    // Keys typed faster than the searches end with the last query's results,
    // the box still open with the focus.
    type("lan");
    ASSERT_TRUE(settled("plan", 1));
    for (int i = 0; i < 4; ++i) PostMessageA(edit, WM_CHAR, VK_BACK, 0);
    type("report");
    ASSERT_TRUE(settled("report", 3));
    EXPECT_TRUE(IsWindowVisible(box));
    // Nothing typed joined the history; Enter does.
    EXPECT_EQ(ReadFile(History()), "");
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(PumpUntil([&] { return ReadFile(History()) == "\xEF\xBB\xBF" "report\r\n"; }));
    EXPECT_EQ(ListCount(main), 3);
    // Enter gives the results the focus, as ever: the box goes.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(box); }));

    // Reopened, the last query is selected whole: typing replaces it.
    box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    edit = EditOf(box);
    DWORD start = 99, end = 99;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    type("plan");
    ASSERT_TRUE(settled("plan", 1));
    // Down goes into the list, which the box leaves to.
    PostMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(box); }));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(ReadFile(History()), "\xEF\xBB\xBF" "report\r\n");
    End(main);
}

TEST_F(SearchBoxProcess, ACyrillicQueryTypedInTheBoxFindsItsFileAndIsKeptAsTyped) {
    ASSERT_EQ(GetACP(), 1252u) << "the prefix is meant to run the Western code page";
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    HWND edit = EditOf(box);
    ASSERT_NE(edit, nullptr);
    // Sent, not posted: Wine passes a character posted to another process
    // through the ANSI code page ("?????"), which Windows does not.
    for (wchar_t c : std::wstring(L"отчёт")) SendMessageW(edit, WM_CHAR, c, 0);
    // Another process's control answers WM_GETTEXT, not GetWindowText.
    wchar_t typed[64] = {};
    ASSERT_TRUE(PumpUntil([&] {
        SendMessageW(edit, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(typed));
        return std::wstring(typed) == L"отчёт" && IsWindowVisible(main) && ListCount(main) == 1;
    })) << platform::Narrow(typed) << ", " << ListCount(main) << " listed";
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(PumpUntil([&] { return ReadFile(History()).find("отчёт\r\n") != std::string::npos; }))
        << ReadFile(History());
    End(main);
}

TEST_F(SearchBoxProcess, AHotkeyAnotherProgramHoldsIsToldOnce) {
    HWND holder = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, VK_SPACE));
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first start" : "second start");
        HWND main = Start();
        ASSERT_NE(main, nullptr);
        HWND told = nullptr;
        // Bounded look for a box that must not come the second time.
        PumpUntil([&] { return (told = WindowOf(pid_, "#32770")) != nullptr; }, first ? kWaitMs : 3000);
        EXPECT_EQ(told != nullptr, first);
        if (told) {
            EXPECT_TRUE(HasText(told, "Another program already uses Ctrl+Alt+Space, the key that opens the Zephyrquill "
                                      "search box. To choose another key, use Options, Search Box Key... in the menu "
                                      "of the Zephyrquill icon beside the clock."));
            PostMessageA(told, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(told); }));
        }
        End(main);
    }
    UnregisterHotKey(holder, 1);
    DestroyWindow(holder);
}

}  // namespace
}  // namespace zq::test
