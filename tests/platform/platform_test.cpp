// Behaviour of the platform seam that both builds share, checked on real
// test drives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_drive.h"

namespace zq::platform {
namespace {

using test::DriveKind;
using test::TestDrive;

// Collects a listing into a map keyed by name, so that tests can look entries up without depending
// on the order in which ListFolder visits them. The result of ListFolder goes to ok when the
// caller passes one; without it, a failed listing looks the same as an empty folder.
std::map<std::string, DirEntry> ListAll(const std::string& folder, bool* ok = nullptr) {
    std::map<std::string, DirEntry> out;
    bool listed = ListFolder(folder, [&](const DirEntry& e) {
        out[e.name] = e;
        // True asks for the next entry; see StopsWhenTheVisitorSaysSo for the other answer.
        return true;
    });
    if (ok) *ok = listed;
    return out;
}

TEST(ListFolderTest, YieldsEachEntryWithItsFacts) {
    TestDrive drive(DriveKind::Fixed);
    drive.MakeFile("a.txt", 3);
    // Creates Sub on the way, which is the third direct child counted below. inner.bin must not
    // show up in the root's listing, as ListFolder does not descend.
    drive.MakeFile("Sub\\inner.bin", 10);
    drive.MakeFile("empty.dat");

    bool ok = false;
    auto entries = ListAll(drive.Root(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 3u) << "only the direct children, no . or ..";

    const DirEntry& a = entries.at("a.txt");
    EXPECT_FALSE(a.IsDirectory());
    EXPECT_EQ(a.size, 3u);
    EXPECT_NE(a.lastWriteTime, 0u);
    EXPECT_NE(a.creationTime, 0u);
    EXPECT_NE(a.lastAccessTime, 0u);
    EXPECT_EQ(entries.at("empty.dat").size, 0u);

    const DirEntry& sub = entries.at("Sub");
    EXPECT_TRUE(sub.IsDirectory());
    EXPECT_FALSE(sub.IsHidden());

    auto inner = ListAll(drive.Root() + "Sub\\");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner.at("inner.bin").size, 10u);
}

TEST(ListFolderTest, StopsWhenTheVisitorSaysSo) {
    TestDrive drive(DriveKind::Fixed);
    for (const char* name : {"1", "2", "3", "4"}) drive.MakeFile(name);
    int seen = 0;
    // The visitor answers 1 < 2, true, for the first entry and 2 < 2, false, for the second, so
    // two of the four files are seen. Stopping early is the visitor's choice and not a failure,
    // hence the true result.
    EXPECT_TRUE(ListFolder(drive.Root(), [&](const DirEntry&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
}

// On Windows the root of a drive has no . and .. entries, so a search in an empty one finds
// nothing at all. That has to be told apart from a folder that cannot be listed.
TEST(ListFolderTest, EmptyFolderAndEmptyRootListNothing) {
    TestDrive drive(DriveKind::Fixed);
    bool ok = false;
    EXPECT_TRUE(ListAll(drive.Root(), &ok).empty());
    EXPECT_TRUE(ok) << "an empty drive root is still a folder";
    drive.MakeFolder("Empty");
    EXPECT_TRUE(ListAll(drive.Root() + "Empty\\", &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(ListFolderTest, FailsForWhatCannotBeListed) {
    TestDrive drive(DriveKind::Fixed);
    drive.MakeFile("file.txt");
    TestDrive noMedia(DriveKind::NoMedia);
    for (const std::string& folder : {drive.Root() + "Missing\\", drive.Root() + "Missing\\Deeper\\",
                                      noMedia.Root()}) {
        // Starts as the opposite of what is expected, so a listing that wrongly succeeds cannot
        // hide behind the initial value.
        bool ok = true;
        EXPECT_TRUE(ListAll(folder, &ok).empty()) << folder;
        EXPECT_FALSE(ok) << folder;
    }
}

TEST(FindItemTest, ReadsOneItemsFacts) {
    TestDrive drive(DriveKind::Fixed);
    std::string file = drive.MakeFile("Docs\\Report.doc", 42);
    DirEntry entry;
    ASSERT_TRUE(FindItem(file, entry));
    EXPECT_EQ(entry.name, "Report.doc");
    EXPECT_EQ(entry.size, 42u);
    EXPECT_FALSE(entry.IsDirectory());

    // The same entry is filled again, so the name and attributes left from the file must be
    // overwritten.
    ASSERT_TRUE(FindItem(drive.Root() + "Docs", entry));
    EXPECT_EQ(entry.name, "Docs");
    EXPECT_TRUE(entry.IsDirectory());

    EXPECT_FALSE(FindItem(drive.Root() + "Docs\\Gone.doc", entry));
    // Report.doc would match this mask, so a lookup that passed the path to a pattern search
    // unchecked would wrongly find it.
    EXPECT_FALSE(FindItem(drive.Root() + "Docs\\*.doc", entry)) << "a mask is not an item";
}

// Both ways to read an item must give the same facts, since callers may compare one with the
// other. The last access time is left out because a file system may change it between the two
// reads.
TEST(FindItemTest, AgreesWithTheListing) {
    TestDrive drive(DriveKind::Fixed);
    drive.MakeFile("x.bin", 1234);
    // Copied out with auto, because the map is a temporary that dies at the end of this statement
    // and a reference into it would dangle.
    auto listed = ListAll(drive.Root()).at("x.bin");
    DirEntry found;
    ASSERT_TRUE(FindItem(drive.Root() + "x.bin", found));
    EXPECT_EQ(found.attributes, listed.attributes);
    EXPECT_EQ(found.size, listed.size);
    EXPECT_EQ(found.lastWriteTime, listed.lastWriteTime);
    EXPECT_EQ(found.creationTime, listed.creationTime);
}

TEST(ItemExistsTest, FilesFoldersAndRoots) {
    TestDrive drive(DriveKind::Fixed);
    drive.MakeFile("Docs\\a.txt");
    TestDrive noMedia(DriveKind::NoMedia);
    // A folder counts with or without its trailing separator, while a drive root without a medium
    // and the empty path do not exist.
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {drive.Root(), true},
        {drive.Root() + "Docs", true},
        {drive.Root() + "Docs\\", true},
        {drive.Root() + "Docs\\a.txt", true},
        {drive.Root() + "Docs\\b.txt", false},
        {drive.Root() + "Other\\", false},
        {noMedia.Root(), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemExists(c.path), c.exists) << "'" << c.path << "'";
    EXPECT_TRUE(FileExists(drive.Root() + "Docs\\a.txt"));
    EXPECT_FALSE(FileExists(drive.Root() + "Docs")) << "a folder is not a file";
}

// 5 << 30 is 5368709120, which is 1 in the high 32 bits and 1073741824 in the low ones. Code that
// dropped the high part would report 1 GiB. Both FindItem and the listing are checked, as each
// hands out a size.
TEST(TestDriveTest, SparseFileReportsItsFullSize) {
    TestDrive drive(DriveKind::Fixed);
    const uint64_t size = 5ull << 30;  // beyond 32 bits: the high part must survive
    std::string path = drive.MakeSparseFile("big.iso", size);
    DirEntry entry;
    ASSERT_TRUE(FindItem(path, entry));
    EXPECT_EQ(entry.size, size);
    EXPECT_EQ(ListAll(drive.Root()).at("big.iso").size, size);
}

// ---------------------------------------------------------------------------

TEST(WholeFileTest, WriteThenReadBack) {
    TestDrive drive(DriveKind::Fixed);
    std::string path = drive.Root() + "data.bin";
    // The length is given because the constructor from a bare pointer would stop at the embedded
    // NUL and keep only the first of the six bytes.
    std::string data("a\0b\r\n\xff", 6);  // bytes, not text: no translation
    ASSERT_TRUE(WriteWholeFile(path, data));
    // Filled beforehand, so a read that appends to the string instead of replacing its content is
    // caught. Reading the empty file below checks the same for zero bytes.
    std::string back = "stale";
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, data);

    ASSERT_TRUE(WriteWholeFile(path, "")) << "an existing file is replaced";
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, "");

    back = "stale";
    EXPECT_FALSE(ReadWholeFile(drive.Root() + "missing.bin", back));
    EXPECT_FALSE(WriteWholeFile(drive.Root() + "No\\Such\\Folder\\x.bin", "x"));
}

// Everything written is also appended to expected, and the file is compared with it at the end.
// Lost, repeated or reordered bytes at a flush would show there.
TEST(FileWriterTest, PiecesAcrossTheBufferArriveInOrder) {
    TestDrive drive(DriveKind::Fixed);
    std::string path = drive.Root() + "pieces.bin";
    std::string expected;
    FileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.IsOpen());
    // The refused second Open must leave the first file untouched, as the writes that follow still
    // go to it.
    EXPECT_FALSE(writer.Open(path)) << "already open";
    // Small pieces that straddle buffer flushes, then one larger than the buffer.
    for (int i = 0; i < 400000; ++i) {
        // Pieces grow from 2 bytes ("0,") to 7 ("399999,"), 2688890 bytes in all, so their ends
        // fall at changing offsets in the buffer.
        std::string piece = std::to_string(i) + ",";
        expected += piece;
        ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
    }
    // 3145728 bytes in one call. The different first and last letters reveal a piece that is cut
    // at either end or written at the wrong place.
    std::string big(3 << 20, 'z');
    big[0] = 'A';
    big.back() = 'Z';
    expected += big;
    ASSERT_TRUE(writer.Write(big.data(), big.size()));
    // A small piece after the large one must land behind it, whichever way the large one reached
    // the file.
    expected += "end";
    ASSERT_TRUE(writer.Write("end", 3));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Close()) << "nothing left to close";
    EXPECT_FALSE(writer.Write("x", 1)) << "closed";

    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back.size(), expected.size());
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two strings of nearly
    // 6 MB each.
    EXPECT_TRUE(back == expected);
}

// After a failed Open the writer behaves as one that was never opened: it takes no data and has
// nothing to close.
TEST(FileWriterTest, OpenFailsWhereNoFileCanBe) {
    TestDrive drive(DriveKind::Fixed);
    FileWriter writer;
    EXPECT_FALSE(writer.Open(drive.Root() + "Missing\\x.bin"));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_FALSE(writer.Close());
}

TEST(FileWriterTest, DestructorClosesTheFile) {
    TestDrive drive(DriveKind::Fixed);
    std::string path = drive.Root() + "abandoned.bin";
    {
        // The inner block ends the writer's life without a Close. On Windows a handle left open
        // could block the replacing and deleting below.
        FileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        ASSERT_TRUE(writer.Write("abc", 3));
    }
    // Closed: it can be replaced and deleted now.
    EXPECT_TRUE(WriteWholeFile(path, "new"));
    EXPECT_TRUE(DeleteFileAt(path));
    EXPECT_FALSE(ItemExists(path));
}

// OpenReplacing writes to the target's path plus kTemporarySuffix, and only a successful Close
// puts that file in the target's place. A reader therefore finds either the old content or the
// complete new one. Unlike after a plain Open, destroying the writer without Close throws the new
// content away.
TEST(FileWriterTest, AReplacingWriterChangesTheTargetOnlyWhenClosed) {
    TestDrive drive(DriveKind::Fixed);
    const std::string path = drive.Root() + "index.dat";
    const std::string temporary = path + kTemporarySuffix;
    ASSERT_TRUE(WriteWholeFile(path, "old"));
    std::string back;
    {
        FileWriter writer;
        ASSERT_TRUE(writer.OpenReplacing(path));
        ASSERT_TRUE(writer.Write("new, longer", 11));
        ASSERT_TRUE(ReadWholeFile(path, back));
        EXPECT_EQ(back, "old") << "while the new content is written";
        EXPECT_TRUE(FileExists(temporary));
    }
    // Abandoned: the old content stays and the temporary file is gone.
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, "old");
    EXPECT_FALSE(ItemExists(temporary));

    FileWriter writer;
    ASSERT_TRUE(writer.OpenReplacing(path));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, "new");
    EXPECT_FALSE(ItemExists(temporary));

    // A folder in the target's place stays, and no temporary file is left.
    const std::string folder = drive.Root() + "Folder";
    drive.MakeFolder("Folder");
    FileWriter blocked;
    // Opening succeeds even though the target is a folder, because only the temporary file beside
    // it is created at this point. The conflict shows when Close tries to replace the target, so
    // callers must check the result of Close.
    ASSERT_TRUE(blocked.OpenReplacing(folder));
    ASSERT_TRUE(blocked.Write("x", 1));
    EXPECT_FALSE(blocked.Close());
    EXPECT_FALSE(ItemExists(folder + kTemporarySuffix));
    // Here the parent folder is missing, so the temporary file cannot be created and the failure
    // comes at opening already.
    EXPECT_FALSE(FileWriter().OpenReplacing(drive.Root() + "Missing\\x.bin"));
}

TEST(FileOpsTest, CopyReplacesTheTarget) {
    TestDrive drive(DriveKind::Fixed);
    std::string from = drive.Root() + "from.txt", to = drive.Root() + "to.txt";
    ASSERT_TRUE(WriteWholeFile(from, "new content"));
    // The old text is 19 bytes and the new one 11, so a copy that overwrote without truncating
    // would leave 8 old bytes at the end.
    ASSERT_TRUE(WriteWholeFile(to, "old, longer content"));
    EXPECT_TRUE(CopyFileOver(from, to));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(to, back));
    EXPECT_EQ(back, "new content");
    ASSERT_TRUE(ReadWholeFile(from, back));
    EXPECT_EQ(back, "new content");
    // A missing source must be noticed before the target is touched, and no temporary file may
    // remain.
    EXPECT_FALSE(CopyFileOver(drive.Root() + "missing.txt", to));
    ASSERT_TRUE(ReadWholeFile(to, back));
    EXPECT_EQ(back, "new content") << "a failed copy leaves the target";
    EXPECT_FALSE(ItemExists(to + kTemporarySuffix));
}

// POSIX rename() silently replaces an existing target, so the refusal cannot be taken for granted
// there. After a refused rename both files must still be in place.
TEST(FileOpsTest, RenameNeverReplaces) {
    TestDrive drive(DriveKind::Fixed);
    std::string a = drive.Root() + "a.txt", b = drive.Root() + "b.txt", c = drive.Root() + "c.txt";
    ASSERT_TRUE(WriteWholeFile(a, "A"));
    ASSERT_TRUE(WriteWholeFile(b, "B"));
    EXPECT_FALSE(RenameFile(a, b));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(b, back));
    EXPECT_EQ(back, "B");
    EXPECT_TRUE(FileExists(a));

    EXPECT_TRUE(RenameFile(a, c));
    EXPECT_FALSE(ItemExists(a));
    ASSERT_TRUE(ReadWholeFile(c, back));
    EXPECT_EQ(back, "A");
    EXPECT_FALSE(RenameFile(a, drive.Root() + "d.txt")) << "source gone";
}

// The result tells whether the file is absent afterwards, not whether this call removed it.
// Callers can repeat a delete, or aim it at a folder that does not exist, without handling a
// special case.
TEST(FileOpsTest, DeleteIsTrueWhenTheFileIsGone) {
    TestDrive drive(DriveKind::Fixed);
    std::string path = drive.MakeFile("doomed.txt", 5);
    EXPECT_TRUE(DeleteFileAt(path));
    EXPECT_FALSE(ItemExists(path));
    EXPECT_TRUE(DeleteFileAt(path)) << "already gone";
    EXPECT_TRUE(DeleteFileAt(drive.Root() + "No\\Folder\\x.txt")) << "never existed";
}

// ---------------------------------------------------------------------------

TEST(DateTimeTest, KnownDatesInLocalTimeArithmetic) {
    // The formula is linear in the local file time: one day is 864e9 ticks
    // and the difference of two conversions does not depend on the zone
    // (times chosen in the same month, away from any daylight-saving switch).
    const uint64_t jan1st2000 = 125911584000000000ull;  // 2000-01-01 00:00 UTC
    // 24 * 60 * 60 seconds of 10000000 ticks, each tick being 100 ns.
    const uint64_t day = 864000000000ull;
    // Three days minus one day gives 2.0. In the next check a quarter of a day, six hours, gives
    // 0.25. A shared zone offset cancels out in both.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(jan1st2000 + 3 * day) - FileTimeToDateTime(jan1st2000 + day), 2.0);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(jan1st2000 + day + day / 4) - FileTimeToDateTime(jan1st2000 + day),
                     0.25);
    // Within a day of 36526 (1899-12-30 + 36526 days = 2000-01-01), whatever the zone.
    DateTime d = FileTimeToDateTime(jan1st2000);
    // Zone offsets stay below 24 hours either way, so one day on each side is enough room.
    EXPECT_GT(d, 36525.0);
    EXPECT_LT(d, 36527.0);
}

class FixedClock final : public Clock {
public:
    // The half is noon. The value is exact in a double, so the test can compare it with EXPECT_EQ.
    DateTime Now() const override { return 45000.5; }
};

// SetClock returns the clock it displaces, which lets a caller put the earlier one back. The
// installed clock is used through its pointer, so it must be uninstalled before it goes out of
// scope; here that happens before fixed is destroyed.
TEST(ClockTest, InstalledClockAnswersUntilRestored) {
    DateTime system = Now();
    EXPECT_GT(system, 45000.0) << "after 2023";
    FixedClock fixed;
    const Clock* previous = SetClock(&fixed);
    EXPECT_EQ(Now(), 45000.5);
    EXPECT_EQ(SetClock(previous), &fixed);
    EXPECT_NE(Now(), 45000.5);
    // Null selects the system clock. One hour of tolerance, 1.0 / 24, leaves ample room for the
    // time the test itself takes.
    SetClock(nullptr);
    EXPECT_NEAR(Now(), system, 1.0 / 24);
}

TEST(TextTest, LowerCaseKeepsLengthAndOtherBytes) {
    // 13 counts the 11 visible characters, the NUL and the Z. The Z must become lower case too,
    // which fails if the text is handled as a C string.
    std::string mixed("Read ME.TXT\0Z", 13);
    std::string lower = LowerCase(mixed);
    EXPECT_EQ(lower, std::string("read me.txt\0z", 13)) << "past an embedded NUL too";
    LowerCaseInPlace(mixed);
    EXPECT_EQ(mixed, lower);
    EXPECT_EQ(LowerCase(""), "");
}

TEST(TextTest, AsciiCaseTests) {
    // @ and [ are the direct neighbours of A and Z in ASCII, and _ lies between the two alphabets,
    // so a range that is off by one or too wide is caught.
    struct Case {
        unsigned char c;
        bool upper, lower;
    } cases[] = {{'A', true, false}, {'Z', true, false}, {'a', false, true}, {'z', false, true},
                 {'0', false, false}, {'_', false, false}, {'@', false, false}, {'[', false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsUpperChar(c.c), c.upper) << c.c;
        EXPECT_EQ(IsLowerChar(c.c), c.lower) << c.c;
    }
}

TEST(TextTest, Utf16RoundTripOfAscii) {
    EXPECT_EQ(ToUtf16("C:\\Docs\\a.txt"), u"C:\\Docs\\a.txt");
    EXPECT_EQ(FromUtf16(u"C:\\Docs\\a.txt"), "C:\\Docs\\a.txt");
    EXPECT_EQ(ToUtf16(""), u"");
    EXPECT_EQ(FromUtf16(u""), "");
}

TEST(PlatformDrives, TypesAndSizes) {
    TestDrive fixed(DriveKind::Fixed);
    TestDrive removable(DriveKind::Removable);
    TestDrive optical(DriveKind::Optical);
    TestDrive noMedia(DriveKind::NoMedia);
    EXPECT_EQ(DriveTypeOf(fixed.Letter()), DriveType::Fixed);
    // Upper and lower case ASCII letters are 32 apart. The sum is an int, hence the cast back to
    // char.
    EXPECT_EQ(DriveTypeOf(static_cast<char>(fixed.Letter() + 32)), DriveType::Fixed);  // lower case
    EXPECT_EQ(DriveTypeOf(removable.Letter()), DriveType::Removable);
    EXPECT_EQ(DriveTypeOf(optical.Letter()), DriveType::Optical);
    EXPECT_EQ(DriveTypeOf('Y'), DriveType::None);

    // Only the successful call has its numbers checked. After a failure the test expects nothing
    // of total and free.
    uint64_t total = 0, free = 0;
    EXPECT_TRUE(GetDriveSpace(fixed.Letter(), total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_FALSE(GetDriveSpace(noMedia.Letter(), total, free));  // and no dialog
    EXPECT_FALSE(GetDriveSpace('Y', total, free));
}

// LowerCase makes a key for comparing names: it composes letters with their marks as well as
// lowering the case. The key can be shorter than the text: Cafe plus a combining acute is 6 bytes,
// and its key, with one composed letter, is 5. Bytes that are not valid UTF-8 stay as they are,
// while ASCII around them is still lowered.
TEST(TextTest, KeysOfNamesInEveryScript) {
    struct Case {
        const char* name;
        const char* text;
        const char* key;
    };
    // Some literals are split, as in "\x9F" "e", because a hex escape takes every hex digit that
    // follows it and would swallow the e.
    const Case cases[] = {
        {"ASCII", "MiXeD Case_1.TXT", "mixed case_1.txt"},
        {"Latin-1 letter", "\xC3\x84rger", "\xC3\xA4rger"},
        {"combining accent composes", "e\xCC\x81t\xC3\x89", "\xC3\xA9t\xC3\xA9"},
        {"combining accent after ASCII text", "Cafe\xCC\x81", "caf\xC3\xA9"},
        {"marks put in canonical order", "a\xCC\x81\xCC\xA3", "\xE1\xBA\xA1\xCC\x81"},  // acute then dot below
        {"angstrom sign", "\xE2\x84\xAB", "\xC3\xA5"},
        {"Cyrillic", "\xD0\x9E\xD1\x82\xD1\x87\xD0\x81\xD1\x82", "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82"},
        {"Greek final sigma", "\xCF\x82", "\xCF\x83"},
        {"Greek capital with tonos", "\xCE\x86", "\xCE\xAC"},
        {"sharp s stays one letter", "Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},
        {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
        {"full-width letter stays full-width", "\xEF\xBC\xA1" "bc", "\xEF\xBD\x81" "bc"},
        {"Chinese", "\xE6\x8A\xA5\xE5\x91\x8A", "\xE6\x8A\xA5\xE5\x91\x8A"},
        {"emoji beyond the basic plane", "\xF0\x9F\x8E\x89 Party", "\xF0\x9F\x8E\x89 party"},
        {"Hangul jamo compose", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"},
        {"Deseret capital", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
        {"a cut sequence stays", "\xC3", "\xC3"},
        {"a code page byte stays", "Tail\xE9", "tail\xE9"},
        {"a stray mark", "\xCC\x81" "A", "\xCC\x81" "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LowerCase(c.text), c.key);
        // Keying twice must change nothing, so a stored key can be passed through LowerCase again
        // and still match.
        EXPECT_EQ(LowerCase(c.key), c.key);  // a key is its own key
        std::string inPlace = c.text;
        LowerCaseInPlace(inPlace);
        EXPECT_EQ(inPlace, c.key);
    }
    // Two-byte letters must survive the trip through UTF-16 unchanged, which the ASCII round trip
    // above cannot show.
    EXPECT_EQ(FromUtf16(ToUtf16("\xC3\xA9t\xC3\xA9")), "\xC3\xA9t\xC3\xA9");
}

// ASCII reads the same in both builds. Other bytes depend on the system code page under Windows,
// so fixed results for them are checked only elsewhere. There \x80 becomes the euro sign, while
// \x81, which Windows-1252 leaves undefined, becomes the code point of the same number, U+0081.
TEST(TextTest, OldFilesTextFromTheAnsiCodePage) {
    EXPECT_EQ(AnsiToUtf8("C:\\Docs\\a.txt"), "C:\\Docs\\a.txt");
    EXPECT_EQ(AnsiToUtf8(""), "");
#ifndef _WIN32
    // Windows-1252, the bytes that differ from Latin-1 and those that do not.
    EXPECT_EQ(AnsiToUtf8("Caf\xE9 \x80 \x9F \x81 \xFF"),
              "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8 \xC2\x81 \xC3\xBF");
#endif
}

}  // namespace
}  // namespace zq::platform
