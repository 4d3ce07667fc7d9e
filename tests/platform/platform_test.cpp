// The platform seam, the same expectations on both systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"

namespace zq::platform {
namespace {

using test::DriveKind;
using test::ScratchDir;
using test::TestDrive;

TEST(PlatformListing, ListsEveryEntryWithItsFacts) {
    TestDrive t(DriveKind::Fixed);
    t.MakeFile("a.txt", 7);
    t.MakeFolder("Sub");
    t.MakeFile("Sub\\inner.txt");

    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListFolder(t.Root(), [&](const DirEntry& e) {
        entries.push_back(e);
        return true;
    }));
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Sub");
    EXPECT_TRUE(entries[0].IsDirectory());
    EXPECT_EQ(entries[1].name, "a.txt");
    EXPECT_FALSE(entries[1].IsDirectory());
    EXPECT_EQ(entries[1].size, 7u);
    EXPECT_GT(entries[1].lastWriteTime, 125911584000000000ull);  // after 2000-01-01

    EXPECT_FALSE(ListFolder(t.Root() + "Missing\\", [](const DirEntry&) { return true; }));
}

TEST(PlatformListing, FindItemAndItemExists) {
    TestDrive t(DriveKind::Fixed);
    t.MakeFile("Docs\\Plan.txt", 3);
    DirEntry e;
    ASSERT_TRUE(FindItem(t.Root() + "Docs\\Plan.txt", e));
    EXPECT_EQ(e.name, "Plan.txt");
    EXPECT_EQ(e.size, 3u);
    ASSERT_TRUE(FindItem(t.Root() + "Docs", e));
    EXPECT_TRUE(e.IsDirectory());
    EXPECT_TRUE(ItemExists(t.Root() + "Docs\\"));
    EXPECT_TRUE(ItemExists(t.Root() + "Docs\\Plan.txt"));
    EXPECT_FALSE(ItemExists(t.Root() + "Docs\\Gone.txt"));
    EXPECT_FALSE(FindItem(t.Root() + "Docs\\Gone.txt", e));
}

TEST(PlatformDrives, TypesAndSizes) {
    TestDrive fixed(DriveKind::Fixed);
    TestDrive removable(DriveKind::Removable);
    TestDrive optical(DriveKind::Optical);
    TestDrive noMedia(DriveKind::NoMedia);
    EXPECT_EQ(GetDriveType(fixed.Letter()), DriveType::Fixed);
    EXPECT_EQ(GetDriveType(static_cast<char>(fixed.Letter() + 32)), DriveType::Fixed);  // lower case
    EXPECT_EQ(GetDriveType(removable.Letter()), DriveType::Removable);
    EXPECT_EQ(GetDriveType(optical.Letter()), DriveType::Optical);
    EXPECT_EQ(GetDriveType('Y'), DriveType::None);

    uint64_t total = 0, free = 0;
    EXPECT_TRUE(GetDriveSpace(fixed.Letter(), total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_FALSE(GetDriveSpace(noMedia.Letter(), total, free));  // and no dialog
    EXPECT_FALSE(GetDriveSpace('Y', total, free));
}

TEST(PlatformFiles, WriteReadCopyRenameDelete) {
    ScratchDir dir;
    const std::string a = dir.File("a.bin"), b = dir.File("b.bin"), c = dir.File("c.bin");
    std::string bytes("x\0y\r\n", 5);
    ASSERT_TRUE(WriteWholeFile(a, bytes));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(a, back));
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(WriteWholeFile(b, "old"));
    ASSERT_TRUE(CopyFileOver(a, b));
    ASSERT_TRUE(ReadWholeFile(b, back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(RenameFile(a, b));  // never over an existing file
    EXPECT_TRUE(RenameFile(a, c));
    EXPECT_FALSE(FileExists(a));
    EXPECT_TRUE(FileExists(c));
    EXPECT_TRUE(DeleteFileAt(c));
    EXPECT_TRUE(DeleteFileAt(c));  // already gone is fine
    EXPECT_FALSE(ReadWholeFile(c, back));
    EXPECT_FALSE(FileExists(dir.Path()));  // a folder is no file
}

TEST(PlatformFiles, FileWriterReportsAFileItCannotCreate) {
    ScratchDir dir;
    FileWriter w;
    EXPECT_FALSE(w.Open(dir.File("no-such-folder/x.bin")));
    EXPECT_FALSE(w.Write("a", 1));
    FileWriter big;
    ASSERT_TRUE(big.Open(dir.File("big.bin")));
    std::string chunk(3 << 20, 'z');  // larger than the buffer
    EXPECT_TRUE(big.Write("head", 4));
    EXPECT_TRUE(big.Write(chunk.data(), chunk.size()));
    EXPECT_TRUE(big.Close());
    std::string back;
    ASSERT_TRUE(ReadWholeFile(dir.File("big.bin"), back));
    EXPECT_EQ(back.size(), chunk.size() + 4);
    EXPECT_EQ(back.substr(0, 5), "headz");
}

TEST(PlatformTime, FileTimesBecomeLocalDaysSince1899) {
    // 2000-01-01 00:00 UTC is day 36526; local time moves it by the zone's
    // offset, a whole number of quarter hours within a day.
    const uint64_t y2k = 125911584000000000ull;
    double local = FileTimeToDateTime(y2k);
    double offsetMinutes = (local - 36526.0) * 1440.0;
    EXPECT_LE(std::fabs(offsetMinutes), 14 * 60.0);
    EXPECT_NEAR(std::fmod(std::fabs(offsetMinutes) + 0.001, 15.0), 0.0, 0.01);
    // One day of file time is exactly 1.0, and the time of day is the fraction.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(y2k + 864000000000ull) - local, 1.0);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(y2k + 432000000000ull) - local, 0.5);
}

TEST(PlatformTime, TheClockCanBeReplaced) {
    struct Fixed : Clock {
        DateTime Now() const override { return 45000.25; }
    } fixed;
    double before = Now();
    EXPECT_GT(before, 45000.0);  // the real clock: after 2023
    SetClock(&fixed);
    EXPECT_EQ(Now(), 45000.25);
    SetClock(nullptr);
    EXPECT_NE(Now(), 45000.25);
}

TEST(PlatformText, LowerCaseKeepsTheLength) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"ReadMe.TXT", "readme.txt"},
        {"C:\\Program Files\\", "c:\\program files\\"},
        {"123_-.!", "123_-.!"},
        {"", ""},
    };
    for (const Case& tc : cases) EXPECT_EQ(LowerCase(tc.in), tc.out);
#ifdef _WIN32
    EXPECT_EQ(LowerCase("\xC4\xD6\xDC"), "\xE4\xF6\xFC");  // code page 1252 umlauts
#else
    EXPECT_EQ(LowerCase("\xC3\x84rger"), "\xC3\xA4rger");  // UTF-8 umlaut
    EXPECT_EQ(LowerCase("\xC3"), "\xC3");                  // a cut sequence stays
#endif
}

TEST(PlatformText, Utf16RoundTrip) {
    const std::string ascii = "C:\\Docs\\My Photos\\a.jpg";
    EXPECT_EQ(FromUtf16(ToUtf16(ascii)), ascii);
    EXPECT_EQ(ToUtf16("abc"), u"abc");
    EXPECT_EQ(FromUtf16(u"\u00e9t\u00e9"), FromUtf16(ToUtf16(FromUtf16(u"\u00e9t\u00e9"))));
}

}  // namespace
}  // namespace zq::platform
