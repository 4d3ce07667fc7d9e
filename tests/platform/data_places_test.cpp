// Where a user's data goes: the user's own folders, one exchange folder per
// logon session, and the variable that moves everything into one folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/data_places.h"
#include "tests/support/test_util.h"

namespace zq::platform {
namespace {

#ifdef _WIN32
// A macro and not a constant, because the tables paste it between string literals, and only
// literals join at compile time.
#define SEP "\\"
#else
#define SEP "/"
#endif

// ComposeDataPlaces works from plain arguments, so Windows-style paths can be fed to it in either
// build. In the wanted results SEP stands only where the function adds a separator of its own.
TEST(DataPlacesTest, ComposedFromTheUsersFoldersOrTheMovedOne) {
    struct Case {
        const char* what;
        const char* moved;
        const char* local;
        const char* roaming;
        uint32_t session;
        DataPlaces want;
    };
    const Case cases[] = {
        {"the user's folders", "", "C:\\Users\\ann\\AppData\\Local", "C:\\Users\\ann\\AppData\\Roaming", 1,
         {"C:\\Users\\ann\\AppData\\Local" SEP "Zephyrquill" SEP, "C:\\Users\\ann\\AppData\\Roaming" SEP "Zephyrquill" SEP,
          "C:\\Users\\ann\\AppData\\Local" SEP "Zephyrquill" SEP "Session1" SEP}},
        {"another session of the same user", "", "L\\", "R\\", 7,
         {"L\\Zephyrquill" SEP, "R\\Zephyrquill" SEP, "L\\Zephyrquill" SEP "Session7" SEP}},
        {"moved: everything in one folder, whatever the user's folders", "D:\\Portable\\data", "L", "R", 2,
         {"D:\\Portable\\data" SEP, "D:\\Portable\\data" SEP, "D:\\Portable\\data" SEP "Session2" SEP}},
        {"moved to a folder given with its separator", "T:\\u1\\", "", "", 0,
         {"T:\\u1\\", "T:\\u1\\", "T:\\u1\\Session0" SEP}},
        {"no profile: no places, never the working folder", "", "", "", 1, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataPlaces got = ComposeDataPlaces(c.moved, c.local, c.roaming, c.session);
        EXPECT_EQ(got.local, c.want.local);
        EXPECT_EQ(got.roaming, c.want.roaming);
        EXPECT_EQ(got.exchange, c.want.exchange);
    }
}

TEST(DataPlacesTest, TheVariableMovesThisProcesssPlaces) {
    test::ScratchDir dir;
    const std::string moved = dir.File("moved");
#ifdef _WIN32
    _putenv_s(kDataFolderVariable, moved.c_str());
#else
    setenv(kDataFolderVariable, moved.c_str(), 1);
#endif
    DataPlaces places = UserDataPlaces();
#ifdef _WIN32
    // An empty value removes the variable on Windows, as unsetenv does elsewhere, so later tests
    // in this process do not inherit the move.
    _putenv_s(kDataFolderVariable, "");
#else
    unsetenv(kDataFolderVariable);
#endif
    EXPECT_EQ(places.local, moved + SEP);
    EXPECT_EQ(places.roaming, moved + SEP);
    // 7 is the length of "Session". The number after it depends on the logon session, so only the
    // prefix is compared.
    EXPECT_EQ(places.exchange.substr(0, places.local.size() + 7), places.local + "Session");

    // Unset, the places are the user's own and not the moved folder.
    DataPlaces own = UserDataPlaces();
    EXPECT_NE(own.local, places.local);
}

TEST(DataPlacesTest, MakeFoldersCreatesTheMissingParents) {
    test::ScratchDir dir;
    const std::string deep = dir.File("a" SEP "b" SEP "c" SEP);
    ASSERT_TRUE(MakeFolders(deep));
    EXPECT_TRUE(test::Exists(dir.File("a" SEP "b" SEP "c")));
    EXPECT_TRUE(MakeFolders(deep)) << "an existing folder is fine";

    // A plain file in the way must fail both as the last part of the path and as a parent.
    test::WriteFile(dir.File("file"), "x");
    EXPECT_FALSE(MakeFolders(dir.File("file"))) << "a file is no folder";
    EXPECT_FALSE(MakeFolders(dir.File("file" SEP "below")));
}

}  // namespace
}  // namespace zq::platform
