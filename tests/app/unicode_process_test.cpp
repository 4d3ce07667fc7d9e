// Zephyrquill.exe as a whole process with names outside the ANSI code page
// (the prefix runs the Western one): a Cyrillic query typed into its own
// search box as Unicode finds its file and joins the history as typed, and a
// name renamed on disk into Greek and an emoji is followed by the watcher and
// found by a desk band's query.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "app/search_box.h"
#include "platform/win32/wide.h"
#include "tests/app/program_fixture.h"

namespace zq::test {
namespace {

class UnicodeProcess : public ProgramFixture {
protected:
    void SetUp() override {
        drive.MakeFile("Data\\Docs\\Отчёт за год.txt", 10);
        ProgramFixture::SetUp();
        DeleteFileW(platform::Widen(History()).c_str());
    }
    static std::string History() { return DataFolderScope::Places().roaming + "WisketDesktopBand.history"; }
    HWND OpenBox(HWND main) {
        PostMessageW(main, WM_HOTKEY, app::SearchBox::kHotkeyId, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_SPACE));
        HWND box = nullptr;
        PumpUntil([&] { return (box = WindowOf(pid_, "TZqSearchBox")) && IsWindowVisible(box); });
        return box;
    }
    static HWND EditOf(HWND box) {
        HWND combo = FindWindowExW(box, nullptr, L"ComboBox", nullptr);
        return combo ? FindWindowExW(combo, nullptr, L"Edit", nullptr) : nullptr;
    }
    // Sends `query` as the desk band does until the list holds `count`
    // results, for at most ten seconds; the count at the end.
    LRESULT QueryUntil(HWND wnd, const std::string& query, LRESULT count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        LRESULT now = -2;
        do {
            if (!SendToMainWindow(CD_CMD_DeskBandQuery, query + "|300|900|*.*", nullptr, kPatient, nullptr)) return -3;
            now = std::max<LRESULT>(ListCount(wnd), 0);
            if (now == count) return now;
            Sleep(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return now;
    }
};

TEST_F(UnicodeProcess, ACyrillicQueryTypedInTheBoxFindsItsFileAndIsKeptAsTyped) {
    ASSERT_EQ(GetACP(), 1252u) << "the prefix is meant to run the Western code page";
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND box = OpenBox(main);
    ASSERT_NE(box, nullptr);
    HWND edit = EditOf(box);
    ASSERT_NE(edit, nullptr);
    for (wchar_t c : std::wstring(L"отчёт")) PostMessageW(edit, WM_CHAR, c, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) && ListCount(main) == 1; }));
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(PumpUntil([&] { return ReadFile(History()).find("отчёт\r\n") != std::string::npos; }))
        << ReadFile(History());
    End(main);
}

TEST_F(UnicodeProcess, ANameRenamedOnDiskIsFollowedInEveryScript) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 200 && Log().find("\twatch_ready T\r\n") == std::string::npos; ++i) Sleep(50);
    ASSERT_NE(Log().find("\twatch_ready T\r\n"), std::string::npos);

    // At the top of the drive, the level at which Wine reports changes.
    drive.MakeFile("Отчёт.txt", 4);
    EXPECT_EQ(QueryUntil(main, "ОТЧЁТ.TXT", 1), 1);
    ASSERT_TRUE(MoveFileW(platform::Widen(Path("Отчёт.txt")).c_str(),
                          platform::Widen(Path("Ελληνικά 🎉.txt")).c_str()));
    EXPECT_EQ(QueryUntil(main, "ελληνικά 🎉", 1), 1);
    EXPECT_EQ(QueryUntil(main, "отчёт.txt", 0), 0);
    End(main);
}

}  // namespace
}  // namespace zq::test
