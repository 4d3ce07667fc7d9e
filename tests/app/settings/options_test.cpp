// options.ini: key order, defaults, number rules, the area and web sections.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/config.h"
#include "app/settings/options.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_util.h"

namespace zq::app {
namespace {

// Each test gets its own scratch folder and a path in it. dir must stay declared before ini,
// because members are initialized in order of declaration and ini's initializer calls dir.File. No
// options.ini exists until a test writes one.
class OptionsFile : public ::testing::Test {
protected:
    test::ScratchDir dir;
    std::string ini = dir.File("options.ini");
};

// Compares the whole list, so an extra, missing or moved key fails. An empty folder list still
// writes Count but no FolderN key, and the web addresses are not written at all, so a new file has
// no Web section.
TEST_F(OptionsFile, FreshFileHasTheKeysInTableOrder) {
    ASSERT_TRUE(WriteOptions(ini, Options{}, '.'));
    std::vector<std::string> want = {
        "Common/RunMinimized", "Common/Pinned", "Common/ReindexingDaysDelta", "Common/FirstTimeShow",
        "Common/IndexRemovables", "Common/Indexed", "Common/FileDetails", "Common/Startup",
        "Common/LastReindex", "Common/BlockInTaskBar", "Common/KelmPinned", "Common/MinimizeWarning",
        "Troubleshooting/DisableWatch", "Troubleshooting/DisableBackgroundReindexing",
        "Troubleshooting/DisableAutosaving", "Troubleshooting/DisableSavingOnExit",
        "Troubleshooting/DisableContextMenu", "Troubleshooting/DisableCatchUp", "IndexingArea/AreaAll", "IndexingArea/Count",
        "SearchBox/Hotkey", "SearchBox/HotkeyClash"};
    EXPECT_EQ(test::IniKeysInOrder(test::ReadFile(ini)), want);
}

// A missing key and an empty value mean different things for the hotkey: without the key, or
// without the whole file content, the default applies, while "Hotkey=" is kept as an empty string.
// Treating both alike would turn the hotkey back on at the next start.
TEST_F(OptionsFile, TheSearchBoxHotkeyIsTheDefaultOnlyWhenTheKeyIsMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Ctrl+Alt+Space"},
        {"[SearchBox]\r\n", "Ctrl+Alt+Space"},
        {"[SearchBox]\r\nHotkey=\r\n", ""},  // none: the user turned it off
        {"[SearchBox]\r\nHotkey=Shift+Win+F\r\n", "Shift+Win+F"},
    };
    for (const auto& [text, hotkey] : cases) {
        test::WriteFile(ini, text);
        EXPECT_EQ(ReadOptions(ini, '.').SearchBoxHotkey, hotkey) << text;
    }
}

TEST_F(OptionsFile, MissingFileAndMissingKeysGiveTheDefaults) {
    // The pass without a file has to come first, since the file written in the second pass stays
    // on disk. That second file has the right section but only an unknown key, so each key must
    // fall back by itself.
    for (bool fileExists : {false, true}) {
        if (fileExists) test::WriteFile(ini, "[Common]\r\nUnrelated=5\r\n");
        Options o = ReadOptions(ini, '.');
        Options d;
        EXPECT_EQ(o.RunMinimized, 1);
        EXPECT_EQ(o.Pinned, 0);
        EXPECT_EQ(o.ReindexingDaysDelta, 7);
        EXPECT_EQ(o.FirstTimeShow, 0);
        EXPECT_EQ(o.IndexRemovables, 1);
        EXPECT_EQ(o.Indexed, 0);
        EXPECT_EQ(o.FileDetails, 1);
        EXPECT_EQ(o.Startup, 1);
        EXPECT_EQ(o.LastReindex, 0);
        EXPECT_EQ(o.BlockInTaskBar, 1);
        EXPECT_EQ(o.KelmPinned, 0);
        EXPECT_EQ(o.MinimizeWarning, 0);
        EXPECT_EQ(o.DisableWatch + o.DisableBackgroundReindexing + o.DisableAutosaving + o.DisableSavingOnExit +
                      o.DisableContextMenu,
                  0);
        EXPECT_EQ(o.AreaAll, 1);
        EXPECT_TRUE(o.AreaFolders.empty());
        EXPECT_EQ(o.HomePage, kDefaultHomePage);
        EXPECT_EQ(o.SupportPage, kDefaultSupportPage);
        EXPECT_EQ(o.ProductPage, kDefaultProductPage);
    }
}

// Every value set here differs from its default, so a key that is left out by the writer or by the
// reader shows up as the default and fails its check.
TEST_F(OptionsFile, EverySettingSurvivesAWriteAndARead) {
    Options o;
    o.RunMinimized = 0;
    o.Pinned = 1;
    o.ReindexingDaysDelta = 3;
    o.FirstTimeShow = 1;
    o.IndexRemovables = 0;
    o.Indexed = 2;
    o.FileDetails = 0;
    o.Startup = 0;
    // A quarter fraction is exact in binary, so the value can be compared with plain equality
    // after its trip through text.
    o.LastReindex = 39448.75;
    o.BlockInTaskBar = 0;
    o.KelmPinned = 1;
    o.MinimizeWarning = 1;
    o.DisableWatch = 1;
    o.DisableBackgroundReindexing = 1;
    o.DisableAutosaving = 1;
    // Neither this 5 nor the 2 in Indexed may be reduced to 0 or 1: the settings are kept as
    // integers, not as yes or no.
    o.DisableSavingOnExit = 5;
    o.DisableContextMenu = 1;
    o.AreaAll = 0;
    o.AreaFolders = {"C:\\Data\\", "D:\\"};
    // Writer and reader get the same separator, here the comma, so LastReindex is in the file as
    // 39448,75.
    ASSERT_TRUE(WriteOptions(ini, o, ','));
    Options r = ReadOptions(ini, ',');
    EXPECT_EQ(r.RunMinimized, 0);
    EXPECT_EQ(r.Pinned, 1);
    EXPECT_EQ(r.ReindexingDaysDelta, 3);
    EXPECT_EQ(r.FirstTimeShow, 1);
    EXPECT_EQ(r.IndexRemovables, 0);
    EXPECT_EQ(r.Indexed, 2);
    EXPECT_EQ(r.FileDetails, 0);
    EXPECT_EQ(r.Startup, 0);
    EXPECT_EQ(r.LastReindex, 39448.75);
    EXPECT_EQ(r.BlockInTaskBar, 0);
    EXPECT_EQ(r.KelmPinned, 1);
    EXPECT_EQ(r.MinimizeWarning, 1);
    EXPECT_EQ(r.DisableWatch, 1);
    EXPECT_EQ(r.DisableBackgroundReindexing, 1);
    EXPECT_EQ(r.DisableAutosaving, 1);
    EXPECT_EQ(r.DisableSavingOnExit, 5);
    EXPECT_EQ(r.DisableContextMenu, 1);
    EXPECT_EQ(r.AreaAll, 0);
    EXPECT_EQ(r.AreaFolders, o.AreaFolders);
}

// The text must be one signed decimal number as a whole, with blanks allowed around it but not
// inside. Anything else gives the default 7, a value that no valid row uses, so a fallback cannot
// be mistaken for a parsed number. 2147483648 is one above the largest int and must give 7, not
// wrap round to a negative number.
TEST_F(OptionsFile, IntegersThatAreNotDecimalNumbersReadAsTheDefault) {
    struct Case {
        const char* text;
        int want;
    } cases[] = {
        {"3", 3},   {" 12 ", 12}, {"-2", -2},  {"+4", 4},    {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"", 7},    {"abc", 7},   {"12abc", 7}, {"1.5", 7},  {"0x10", 7},  {"$10", 7},   {"2147483648", 7},
        {"99999999999999999999", 7}, {"-", 7}, {"1 2", 7},
    };
    for (const Case& c : cases) {
        test::WriteFile(ini, std::string("[Common]\r\nReindexingDaysDelta=") + c.text + "\r\n");
        EXPECT_EQ(ReadOptions(ini, '.').ReindexingDaysDelta, c.want) << "text '" << c.text << "'";
    }
}

TEST_F(OptionsFile, LastReindexUsesTheGivenDecimalSeparator) {
    Options o;
    o.LastReindex = 39448.5;
    for (char sep : {',', '.'}) {
        WriteOptions(ini, o, sep);
        // The raw text is checked too, because a round trip alone would also pass if writer and
        // reader both ignored the separator. With a comma the text is 39448,5.
        EXPECT_EQ(test::IniValue(test::ReadFile(ini), "LastReindex"), std::string("39448") + sep + "5");
        EXPECT_EQ(ReadOptions(ini, sep).LastReindex, 39448.5);
    }
    struct Case {
        const char* text;
        double want;
    } cases[] = {
        {"39448,25", 39448.25}, {"39448.25", 39448.25}, {"40000", 40000}, {"0", 0},
        {"yesterday", 0},       {"1,2,3", 0},            {"1e999", 0},     {"", 0}, {"39448,25x", 0},
    };
    // All rows are read with the comma as separator, yet a single point is accepted as well, so a
    // file written under another setting still reads. Trailing text or a second separator rejects
    // the whole value, and 1e999, too large for a double, gives 0 instead of infinity.
    for (const Case& c : cases) {
        test::WriteFile(ini, std::string("[Common]\r\nLastReindex=") + c.text + "\r\n");
        EXPECT_EQ(ReadOptions(ini, ',').LastReindex, c.want) << "text '" << c.text << "'";
    }
}

// The first write leaves Folder1 to Folder3, the second needs only Folder1. Writing over the keys
// in use is not enough: the surplus ones have to go.
TEST_F(OptionsFile, AShorterFolderListLeavesNoFolderOfTheLongerOne) {
    Options o;
    o.AreaFolders = {"C:\\A\\", "C:\\B\\", "C:\\C\\"};
    WriteOptions(ini, o, '.');
    o.AreaFolders = {"D:\\Only\\"};
    WriteOptions(ini, o, '.');
    EXPECT_EQ(ReadOptions(ini, '.').AreaFolders, o.AreaFolders);
    // Looks at the text itself, since a reader that stops at Count=1 would not notice a leftover
    // Folder2.
    EXPECT_EQ(test::IniText(test::ReadFile(ini)).find("Folder2"), std::string::npos);
}

TEST_F(OptionsFile, ANewFileIsUnicodeAndAnOlderOneIsReadAndKeptInItsCodePage) {
    // Written new: the UTF-16LE mark first, so that every later write keeps
    // names in any script.
    Options o;
    o.AreaFolders = {"C:\\Отчёты\\", "D:\\报告\\", "E:\\emoji 🎉\\"};
    ASSERT_TRUE(WriteOptions(ini, o, '.'));
    const std::string bytes = test::ReadFile(ini);
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the two mark bytes.
    EXPECT_EQ(bytes.rfind("\xFF\xFE", 0), 0u);
    EXPECT_EQ(ReadOptions(ini, '.').AreaFolders, o.AreaFolders);
    EXPECT_EQ(test::IniValue(bytes, "Folder2"), "D:\\报告\\");
    ASSERT_TRUE(WritePlacement(ini, {40, 50}));
    EXPECT_EQ(ReadOptions(ini, '.').AreaFolders, o.AreaFolders) << "a second writer keeps the form";

    // Written by an older version in the Western code page: read as it is.
    const std::string old = dir.File("old options.ini");
    // Byte 0xE9 is é in the Western code page, and the reader must hand it back in the same
    // encoding as the names from a Unicode file. The hex escape ends at the backslash after it; a
    // hex digit there would be taken into the escape.
    test::WriteFile(old, "[IndexingArea]\r\nAreaAll=0\r\nCount=1\r\nFolder1=C:\\Caf\xe9\\\r\n");
    EXPECT_EQ(ReadOptions(old, '.').AreaFolders, (std::vector<std::string>{"C:\\Café\\"}));
    // Both names use only letters the Western code page has, so they can be written back without
    // changing the form of the file.
    o.AreaFolders = {"C:\\Café\\", "D:\\Ärger\\"};
    ASSERT_TRUE(WriteOptions(old, o, '.'));
    EXPECT_EQ(test::ReadFile(old).rfind("[", 0), 0u) << "no mark put before an older file";
    EXPECT_EQ(ReadOptions(old, '.').AreaFolders, o.AreaFolders);
}

// An empty SupportPage counts as not set and gives the default, unlike an empty hotkey, which is
// kept.
TEST_F(OptionsFile, WebAddressesComeFromTheWebSectionWhenSet) {
    test::WriteFile(ini, "[Web]\r\nHomePage=http://home.test/\r\nSupportPage=\r\n");
    Options o = ReadOptions(ini, '.');
    EXPECT_EQ(o.HomePage, "http://home.test/");
    EXPECT_EQ(o.SupportPage, kDefaultSupportPage);
    // SaveOptions leaves the section alone.
    WriteOptions(ini, o, '.');
    EXPECT_EQ(ReadOptions(ini, '.').HomePage, "http://home.test/");
}

TEST_F(OptionsFile, OnlyWebAddressesAreTakenFromTheWebSection) {
    // The shell opens what is here: another user or a program that could
    // write options.ini must not get a program started through it.
    const struct {
        const char* value;
        bool taken;
    } cases[] = {
        {"https://example.test/help", true},
        {"HTTP://Example.test/", true},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"\\\\server\\share\\evil.exe", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http://a.test/ C:\\evil.exe", false},
        {"ftp://files.test/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        test::WriteFile(ini, std::string("[Web]\r\nSupportPage=") + c.value + "\r\n");
        // Only http and https pass, in upper or lower case, with something after the slashes and
        // no blank in the address. A refused value gives the default, not an empty string, and an
        // accepted one comes back exactly as typed, capitals included.
        EXPECT_EQ(ReadOptions(ini, '.').SupportPage, c.taken ? c.value : kDefaultSupportPage);
    }
}

// The decision rests on the host alone, compared by whole labels and without regard to case, port
// or a final dot. That is why a host that merely ends in the same letters as an example name is
// real, as is one with a further country label, and why an example name in the query does not
// matter.
TEST(WebAddress, OnlyAnAddressBeyondTheExampleNamesIsReal) {
    const struct {
        const char* address;
        bool real;
    } cases[] = {
        {kDefaultHomePage, false},
        {kDefaultProductPage, false},
        {kDefaultSupportPage, false},
        {"", false},
        {"https://example.com/", false},
        {"http://WWW.Example.NET:8080/x", false},
        {"https://docs.example.org./", false},
        {"https://shop.example/", false},
        {"https://nowhere.invalid/", false},
        {"C:\\Windows\\notepad.exe", false},
        {"https://zephyrquill.test/support/", true},
        {"http://counterexample.com/", true},
        {"https://example.com.au/", true},
        {"https://www.example-shop.org/?q=example.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsRealWebAddress(c.address), c.real);
    }
}

TEST_F(OptionsFile, GarbageFilesReadAsDefaults) {
    std::string junk;
    // 131 is odd, so every run of 256 steps gives each byte value once. The 4096 bytes hold all
    // values 16 times, NUL and line breaks included.
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    const std::string files[] = {
        junk,
        "[Common]\r\nIndexed=1\r\nIndexed=banana\r\n[IndexingArea]\r\nCount=999999999\r\nFolder1=C:\\x\\\r\n",
        "[IndexingArea]\r\nCount=-5\r\nAreaAll=zero\r\n",
        std::string("[Common]\r\nStartup=") + std::string(100000, '9') + "\r\n",
    };
    for (const std::string& f : files) {
        test::WriteFile(ini, f);
        Options o = ReadOptions(ini, '.');
        EXPECT_EQ(o.Startup, 1);
        EXPECT_EQ(o.AreaAll, 1);
        // The second file claims 999999999 folders but has one, so the list may not grow with
        // Count. A negative Count gives no folders.
        EXPECT_LE(o.AreaFolders.size(), 1u);
    }
}

}  // namespace
}  // namespace zq::app
