// The move from the older layout, where one set of data files beside the
// program served every user, to a data folder of each user's own: a user's
// first start copies the set in, once, never the exchange files, the log or
// the web addresses, and the program folder stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/settings/migration.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_util.h"

namespace zq::test {
namespace {

// The error_code overload keeps a failed removal from throwing; a folder that isn't there yet, as
// before the first case, counts as nothing to remove.
void RemoveFolder(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Must be absent from the data folder when nothing is copied. options.ini is left out of the list
// because the already migrated case puts one there itself.
const char* const kOldDataFiles[] = {"db.dat", "db.debug", "attributes.dat", "files.history", "ext.dat"};
const char* const kNeverCopied[] = {"in.txt", "out.txt", "debug.log"};

// Sends the user's data to a folder apart from the program's, set in the constructor so that it
// holds before any test starts the program.
class MigrationTest : public AppTest {
protected:
    MigrationTest() { dataFolder = programDrive.Root() + "Users\\ann\\Zephyrquill\\"; }

    // Every file of the program folder and its bytes.
    std::map<std::string, std::string> ProgramFolderFiles() const {
        // Maps name to bytes, so comparing two of these maps catches a file added, removed or
        // changed. Subfolders are not entered, and a folder with no match gives an empty map.
        std::map<std::string, std::string> files;
        WIN32_FIND_DATAA fd{};
        HANDLE find = FindFirstFileA((folder + "*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) return files;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files[fd.cFileName] = ReadFile(File(fd.cFileName));
        } while (FindNextFileA(find, &fd));
        FindClose(find);
        return files;
    }
    std::string Data(const std::string& name) const { return dataFolder + name; }
    // The Q: drive of WriteSmallIndex is in the loaded index.
    bool IndexLoaded() const { return program && program->Kelm.Core && program->Kelm.Core->FindNode("Q:\\a.txt") != kNoNode; }
};

TEST_F(MigrationTest, TheFirstStartCopiesTheOldLayoutOnceAndLeavesTheProgramFolderAlone) {
    struct Case {
        const char* what;
        bool oldFiles;
        // The damaged one is built with its length, 4 + 7 = 11 bytes, because a plain literal
        // would end at its first zero byte.
        std::optional<std::string> oldDbDat;  // replaces the good one
        const char* oldWeb;                   // the old options.ini's [Web] section
        bool alreadyMigrated;
        // What the start finds.
        bool indexLoaded;
        bool windowShown;
    };
    const Case cases[] = {
        {"every file of the old layout", true, std::nullopt, "", false, true, false},
        {"a damaged db.dat: set aside, the copy loads", true, std::string("\x05\x00\x00\x00garbage", 11), "",
         false, true, false},
        {"[Web] naming a program is left behind", true, std::nullopt,
         "[Web]\r\nSupportPage=C:\\Windows\\System32\\calc.exe\r\nHomePage=https://elsewhere.test/\r\n", false, true,
         false},
        {"already migrated: nothing copied again", true, std::nullopt, "", true, false, true},
        {"no old files: a fresh start", false, std::nullopt, "", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing: the previous program is gone before both folders are
        // emptied, so no file of an earlier case can satisfy a later check.
        program.reset();
        RemoveFolder(dataFolder);
        for (const auto& [name, bytes] : ProgramFolderFiles()) DeleteFileA(File(name).c_str());
        modalShown.clear();
        if (c.oldFiles) {
            WriteSmallIndex();  // db.dat and db.debug
            // Only db.dat is overwritten. db.debug stays good, and the damaged case depends on it
            // to load the index.
            if (c.oldDbDat) WriteFile(File("db.dat"), *c.oldDbDat);
            WriteFile(File("attributes.dat"), "old keywords");
            WriteFile(File("files.history"), "Q:\\a.txt\r\n");
            WriteFile(File("ext.dat"), std::string(4, '\0'));
            // The [Web] text sits between two other sections, so dropping it has to stop at the
            // next header for X=40 to survive.
            WriteFile(File("options.ini"), std::string("[Common]\r\nIndexed=1\r\nStartup=0\r\n") + c.oldWeb +
                                               "[Placement]\r\nX=40\r\n");
            for (const char* name : kNeverCopied) WriteFile(File(name), "left behind");
        }
        // The user's own options.ini says Indexed=0 and has no X, so old options copied over it
        // would show.
        if (c.alreadyMigrated) {
            ASSERT_TRUE(platform::MakeFolders(dataFolder));
            WriteFile(Data("options.ini"), "[Common]\r\nIndexed=0\r\nStartup=0\r\n");
        }
        // Taken after the last write and before the start: it is both the proof that the program
        // folder is untouched and the source of the bytes expected in the copies.
        const auto before = ProgramFolderFiles();

        app::Program& p = StartProgram();
        EXPECT_EQ(IndexLoaded(), c.indexLoaded);
        EXPECT_EQ(p.Kelm.IsVisible(), c.windowShown);
        EXPECT_EQ(ProgramFolderFiles(), before) << "the program folder was written";
        for (const char* name : kNeverCopied) EXPECT_FALSE(Exists(Data(name))) << name;
        const std::string options = ReadFile(Data("options.ini"));
        if (c.oldFiles && !c.alreadyMigrated) {
            // These four arrive byte for byte. options.ini loses a section and db.dat may be
            // replaced, so both are checked separately.
            for (const char* name : {"attributes.dat", "files.history", "ext.dat", "db.debug"}) {
                EXPECT_EQ(ReadFile(Data(name)), before.at(name)) << name;
            }
            EXPECT_EQ(IniValue(options, "X"), "40") << "the old options came over";
            EXPECT_EQ(options.find("[Web]"), std::string::npos);
            // The defaults hold even where the old file named other addresses, so nothing from its
            // [Web] section reached the running options.
            EXPECT_EQ(p.Kelm.Opts.SupportPage, app::kDefaultSupportPage);
            EXPECT_EQ(p.Kelm.Opts.HomePage, app::kDefaultHomePage);
            if (c.oldDbDat) {
                // The damaged copy is kept under a new name with its bytes intact, and db.dat then
                // holds what db.debug held.
                EXPECT_EQ(ReadFile(Data("db.dat.bad")), *c.oldDbDat);
                EXPECT_EQ(ReadFile(Data("db.dat")), before.at("db.debug"));
            } else {
                EXPECT_EQ(ReadFile(Data("db.dat")), before.at("db.dat"));
            }
        } else {
            for (const char* name : kOldDataFiles) EXPECT_FALSE(Exists(Data(name))) << name;
            EXPECT_EQ(IniValue(options, "X"), "<missing>");
        }
        program.reset();
    }
}

// The name matches in any case and with spaces around it or inside the brackets, but [Web2] is
// another section and stays. A section ends at the next header or at the end of the text. A last
// line without a line break gains one: "B=2" comes out as "B=2\r\n".
TEST(WithoutWebSection, DropsThatSectionWhateverItsSpellingAndKeepsTheRest) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"[Common]\r\nA=1\r\n[Web]\r\nHomePage=x\r\n[Placement]\r\nX=1\r\n", "[Common]\r\nA=1\r\n[Placement]\r\nX=1\r\n"},
        {"[Common]\nA=1\n  [ web ]  \nHomePage=x\n", "[Common]\nA=1\n"},
        {"[WEB]\r\nSupportPage=y\r\n[Web2]\r\nB=2", "[Web2]\r\nB=2\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(app::WithoutWebSection(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zq::test
