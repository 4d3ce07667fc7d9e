// Windows-only facts of the platform seam: real drive letters, the ANSI code
// page and the system clock. Runs under Wine on the drives that
// scripts/wine-env.sh maps.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"
#include "tests/support/test_drive.h"

namespace zq::platform {
namespace {

using test::DriveKind;
using test::TestDrive;

TEST(PlatformWin32Drives, TypesOfTheTestPrefix) {
    struct Case {
        char letter;
        DriveType type;
    } cases[] = {
        {'C', DriveType::Fixed},     {'P', DriveType::Fixed},   {'T', DriveType::Fixed},
        {'t', DriveType::Fixed},     {'R', DriveType::Removable}, {'O', DriveType::Optical},
        {'N', DriveType::Removable},  // no medium, still a removable drive
        {'Z', DriveType::None},       // unmapped on purpose: not the Linux root
        {'Q', DriveType::None},      {'1', DriveType::None},    {'\0', DriveType::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriveTypeOf(c.letter), c.type) << "letter '" << c.letter << "'";
    }
}

TEST(PlatformWin32Drives, SpaceOfADriveWithAndWithoutMedium) {
    uint64_t total = 0, free = 0;
    ASSERT_TRUE(GetDriveSpace('T', total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);

    // No "insert a disk" dialog may block here: a hang fails by timeout.
    for (char letter : {'N', 'Z', '1'}) {
        uint64_t t = 7, f = 7;
        EXPECT_FALSE(GetDriveSpace(letter, t, f)) << letter;
    }
}

TEST(PlatformWin32Drives, NoMediaDriveListsNothing) {
    TestDrive drive(DriveKind::NoMedia);
    EXPECT_EQ(DriveTypeOf(drive.Letter()), DriveType::Removable);
    int seen = 0;
    EXPECT_FALSE(ListFolder(drive.Root(), [&](const DirEntry&) { return ++seen, true; }));
    EXPECT_EQ(seen, 0);
}

TEST(PlatformWin32Listing, HiddenAndReadOnlyAttributes) {
    TestDrive drive(DriveKind::Fixed);
    drive.MakeFile("shown.txt");
    drive.MakeFile("secret.txt");
    drive.MakeFolder("Secret Folder");
    ASSERT_TRUE(drive.SetHidden("secret.txt"));
    ASSERT_TRUE(drive.SetHidden("Secret Folder"));
    ASSERT_TRUE(SetFileAttributesA((drive.Root() + "shown.txt").c_str(), FILE_ATTRIBUTE_READONLY));

    std::string hidden;
    uint32_t shownAttrs = 0;
    ASSERT_TRUE(ListFolder(drive.Root(), [&](const DirEntry& e) {
        if (e.IsHidden()) hidden += e.name + "|";
        if (e.name == "shown.txt") shownAttrs = e.attributes;
        return true;
    }));
    EXPECT_TRUE(hidden == "secret.txt|Secret Folder|" || hidden == "Secret Folder|secret.txt|") << hidden;
    EXPECT_TRUE(shownAttrs & kAttrReadOnly);
    EXPECT_FALSE(shownAttrs & kAttrHidden);
}

TEST(PlatformWin32Listing, EveryTestDriveLists) {
    for (DriveKind kind : {DriveKind::SecondFixed, DriveKind::Removable, DriveKind::Optical}) {
        TestDrive drive(kind);
        drive.MakeFile("on-" + std::string(1, drive.Letter()) + ".txt", 2);
        std::string names;
        EXPECT_TRUE(ListFolder(drive.Root(), [&](const DirEntry& e) {
            names += e.name;
            return true;
        }));
        EXPECT_EQ(names, "on-" + std::string(1, drive.Letter()) + ".txt");
    }
}

TEST(PlatformWin32Time, LocalNoonIsHalfADay) {
    // 2000-01-01 12:00 local time, whatever the machine's zone.
    SYSTEMTIME st = {2000, 1, 6, 1, 12, 0, 0, 0};
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    uint64_t ft = (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(ft), 36526.5);
}

TEST(PlatformWin32Time, SystemClockMatchesFileTimeOfNow) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    DateTime viaFileTime = FileTimeToDateTime((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    EXPECT_NEAR(Now(), viaFileTime, 2.0 / 86400);
}

// The tests below assume the Western European code page, the one of Wine's
// default locale and of the systems the program was made for.
class PlatformWin32Cp1252 : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetACP() != 1252) GTEST_SKIP() << "system code page is " << GetACP();
    }
};

TEST_F(PlatformWin32Cp1252, OldTextIsReadInTheCodePage) {
    EXPECT_EQ(AnsiToUtf8("\xC4rger \x80 \x8A"), "\xC3\x84rger \xE2\x82\xAC \xC5\xA0");  // Ärger € Š
}

// The seam's text is UTF-8 whatever the code page.
TEST(PlatformWin32Text, Utf16ConversionsAreUtf8) {
    EXPECT_EQ(ToUtf16("\xC3\x84rger \xE2\x82\xAC"), u"\u00C4rger \u20AC");
    EXPECT_EQ(FromUtf16(u"\u00C4rger \u20AC"), "\xC3\x84rger \xE2\x82\xAC");
    EXPECT_EQ(FromUtf16(u"\u4E00"), "\xE4\xB8\x80");
    EXPECT_EQ(FromUtf16(u"\U0001F389"), "\xF0\x9F\x8E\x89");
}

TEST(PlatformWin32Text, NamesInEveryScriptOnDisk) {
    TestDrive drive(DriveKind::Fixed);
    const std::vector<std::string> names = {
        "\xC3\x84pfel \xE2\x82\xAC.txt",             // Äpfel €.txt
        "\xE6\x8A\xA5\xE5\x91\x8A.txt",              // Chinese
        "emoji \xF0\x9F\x8E\x89 party.txt",          // beyond the basic plane
        "\xEF\xBD\x81" "bc.txt", "abc.txt",          // a full-width letter beside its ASCII one
    };
    for (const std::string& name : names) drive.MakeFile(name, 1);
    std::vector<std::string> listed;
    ASSERT_TRUE(ListFolder(drive.Root(), [&](const DirEntry& e) {
        listed.push_back(e.name);
        return true;
    }));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const std::string& name : names) {
        EXPECT_TRUE(ItemExists(drive.Root() + name)) << name;
        DirEntry entry;
        EXPECT_TRUE(FindItem(drive.Root() + name, entry)) << name;
        EXPECT_EQ(entry.name, name);
    }
    EXPECT_TRUE(ItemExists(drive.Root() + "\xC3\xA4PFEL \xE2\x82\xAC.txt")) << "names match without case";
}

// A shortcut named in another script, to a target named in another script:
// both paths cross the seam as UTF-8.
TEST(PlatformWin32Text, ShortcutsInEveryScript) {
    TestDrive drive(DriveKind::Fixed);
    const std::string target = drive.MakeFile("\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xF0\x9F\x8E\x89.txt", 1);
    const std::string link = drive.Root() + "\xE6\x8A\xA5\xE5\x91\x8A.lnk";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        IShellLinkW* made = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&made)),
                  S_OK);
        made->SetPath(Widen(target).c_str());
        IPersistFile* file = nullptr;
        ASSERT_EQ(made->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
        EXPECT_EQ(file->Save(Widen(link).c_str(), TRUE), S_OK);
        file->Release();
        made->Release();
    }
    EXPECT_EQ(ResolveShortcut(link), target);
    EXPECT_EQ(ResolveShortcut(drive.Root() + "missing.lnk"), "");
    CoUninitialize();
}

}  // namespace
}  // namespace zq::platform
