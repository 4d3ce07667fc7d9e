// Zephyrquill.exe as a whole process keeps its index current: a file
// created, renamed and deleted at the top of the watched drive T:\ (the
// level at which Wine reports changes) shows in query results within a
// second, whatever the script of its name.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "platform/win32/wide.h"

#include "tests/app/program_fixture.h"

namespace zq::test {
namespace {

using UpkeepProcess = ProgramFixture;

// Sends `query` as the desk band does until the list holds `count` results,
// for at most one second; the count at the end.
LRESULT QueryUntil(HWND wnd, const std::string& query, LRESULT count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    LRESULT now = -2;
    do {
        if (!SendToMainWindow(CD_CMD_DeskBandQuery, query + "|300|900|*.*", nullptr, kPatient, nullptr)) return -3;
        now = std::max<LRESULT>(ListCount(wnd), 0);
        if (now == count) return now;
        Sleep(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

TEST_F(UpkeepProcess, AFileAtTheTopOfTheDriveIsFoundRenamedAndGoneWithinASecond) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(QueryUntil(wnd, "okapi", 0), 0);
    // The watcher of T: says in the log when the system records its changes.
    for (int i = 0; i < 200 && Log().find("\twatch_ready T\r\n") == std::string::npos; ++i) Sleep(50);
    ASSERT_NE(Log().find("\twatch_ready T\r\n"), std::string::npos);

    drive.MakeFile("okapi.txt", 4);
    EXPECT_EQ(QueryUntil(wnd, "okapi", 1), 1);
    ASSERT_TRUE(MoveFileA(Path("okapi.txt").c_str(), Path("gnuzebra.txt").c_str()));
    EXPECT_EQ(QueryUntil(wnd, "gnuzebra", 1), 1);
    EXPECT_EQ(QueryUntil(wnd, "okapi", 0), 0);
    ASSERT_TRUE(DeleteFileA(Path("gnuzebra.txt").c_str()));
    EXPECT_EQ(QueryUntil(wnd, "gnuzebra", 0), 0);
    EXPECT_TRUE(Answers(wnd));
    End(wnd);
}

TEST_F(UpkeepProcess, ANameRenamedOnDiskIsFollowedInEveryScript) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 200 && Log().find("\twatch_ready T\r\n") == std::string::npos; ++i) Sleep(50);
    ASSERT_NE(Log().find("\twatch_ready T\r\n"), std::string::npos);

    // At the top of the drive, the level at which Wine reports changes.
    drive.MakeFile("Доклад.txt", 4);
    EXPECT_EQ(QueryUntil(main, "ДОКЛАД", 1), 1);
    ASSERT_TRUE(MoveFileW(platform::Widen(Path("Доклад.txt")).c_str(),
                          platform::Widen(Path("Ελληνικά 🎉.txt")).c_str()));
    EXPECT_EQ(QueryUntil(main, "ελληνικά 🎉", 1), 1);
    EXPECT_EQ(QueryUntil(main, "доклад", 0), 0);
    End(main);
}

}  // namespace
}  // namespace zq::test
