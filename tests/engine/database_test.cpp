// The engine's files: exact bytes, round trips, recovery and bad data.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/core.h"
#include "engine/database_format.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::Exists;
using test::ReadFile;
using test::RecordingHost;
using test::ScratchDir;
using test::WriteFile;

// Bytes from hex text; spaces are for the eye only.
std::string Hex(std::initializer_list<const char*> parts) {
    std::string hex;
    for (const char* p : parts) hex += p;
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char ch : hex) {
        if (ch == ' ') continue;
        value = value * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (ch | 32) - 'a' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

const std::string kOldDbDat = Hex({
    "01000000",                                   // root: 1 entry
    "02000000 433a", "00",                        // "C:", bias 0
    "0000000000000000 0000000000000000",          // used, created
    "ffffffff 03 00000000",                       // size -1, kind 3, no keywords
    "01000000",                                   // C: has 1 child
    "04000000 446f6373", "00",                    // "Docs"
    "000000000000f83f 000000000000f43f",          // 1.5, 1.25
    "00000000 02",                                // size 0, folder
    "01000000 04000000 576f726b",                 // keywords: "Work"
    "02000000",                                   // Docs: 2 children (the gap is gone)
    "05000000 496e6e6572", "f8",                  // "Inner", bias -8
    "0000000000000040 000000000000e03f",          // 2.0, 0.5
    "00000000 02 00000000",                       // size 0, folder, no keywords
    "01000000",                                   // Inner: 1 child
    "05000000 612e747874", "00",                  // "a.txt"
    "0000000000000840 0000000000000440",          // 3.0, 2.5
    "0a000000 01",                                // size 10, file
    "02000000 09000000 4d792050686f746f73 01000000 78",  // "My Photos", "x"
    "00000000",                                   // a file's empty node list
    "02000000 2e68", "f8",                        // ".h", bias -8
    "0000000000001040 0000000000001040",          // 4.0, 4.0
    "000000c0 01 00000000 00000000",              // size 3 GiB as 32 bits, file, no keywords, no children
});

const std::string kOldAttributesDat = Hex({
    "08000000 433a5c446f63735c",                          // C:\Docs\ (folder)
    "01000000 04000000 576f726b",                         // Work
    "13000000 433a5c446f63735c496e6e65725c612e747874",    // C:\Docs\Inner\a.txt
    "02000000 09000000 4d792050686f746f73 01000000 78",   // My Photos, x
});

const std::string kOldExtDat = Hex({
    "02000000",
    "04000000 2e646f63 000000000000f83f",  // .doc 1.5
    "04000000 2e706466 0000000000000040",  // .pdf 2.0
});

const char kOldFilesHistory[] = "C:\\Docs\\a.txt\r\nD:\\x.doc\r\n";

// The fixture tree, and the bytes it must save to.
//   C:\                      drive
//     Docs\                  keyword Work
//       Inner\               hidden (-8)
//         a.txt              keywords "My Photos", "x"
//       (empty element: gone.txt removed)
//       .h                   hidden file, 3 GiB
//   R:\ removable drive with a keyworded file: never saved
const std::string kDbDat = std::string(kFileMark) + Hex({
    "01000000",                                   // root: 1 entry
    "02000000 433a", "00",                        // "C:", bias 0
    "0000000000000000 0000000000000000",          // used, created
    "ffffffffffffffff 03 00000000",               // size -1, kind 3, no keywords
    "01000000",                                   // C: has 1 child
    "04000000 446f6373", "00",                    // "Docs"
    "000000000000f83f 000000000000f43f",          // 1.5, 1.25
    "0000000000000000 02",                        // size 0, folder
    "01000000 04000000 576f726b",                 // keywords: "Work"
    "02000000",                                   // Docs: 2 children (the gap is gone)
    "05000000 496e6e6572", "f8",                  // "Inner", bias -8
    "0000000000000040 000000000000e03f",          // 2.0, 0.5
    "0000000000000000 02 00000000",               // size 0, folder, no keywords
    "01000000",                                   // Inner: 1 child
    "05000000 612e747874", "00",                  // "a.txt"
    "0000000000000840 0000000000000440",          // 3.0, 2.5
    "0a00000000000000 01",                        // size 10, file
    "02000000 09000000 4d792050686f746f73 01000000 78",  // "My Photos", "x"
    "00000000",                                   // a file's empty node list
    "02000000 2e68", "f8",                        // ".h", bias -8
    "0000000000001040 0000000000001040",          // 4.0, 4.0
    "000000c000000000 01 00000000 00000000",      // size 3 GiB, file, no keywords, no children
});

const std::string kAttributesDat = std::string(kFileMark) + kOldAttributesDat;
const std::string kExtDat = std::string(kFileMark) + kOldExtDat;
const std::string kFilesHistory = std::string(kTextMark) + kOldFilesHistory;

class DatabaseTest : public ::testing::Test {
protected:
    void BuildFixture() { BuildFixture(core); }
    static void BuildFixture(TCore& core) {
        auto add = [&](NodeId parent, std::string_view name, NodeFacts f) {
            NodeId n = core.Tree.NewNode(name, f);
            core.AppendChild(parent, n);
            return n;
        };
        NodeId c = add(TCore::Root, "C:", {0, 0, 0, -1, kKindFixedDrive});
        NodeId docs = add(c, "Docs", {0, 1.5, 1.25, 0, kKindFolder});
        core.Tree.SetKeywords(docs, {"Work"});
        NodeId inner = add(docs, "Inner", {-8, 2.0, 0.5, 0, kKindFolder});
        NodeId a = add(inner, "a.txt", {0, 3.0, 2.5, 10, kKindFile});
        core.Tree.SetKeywords(a, {"My Photos", "x"});
        add(docs, "gone.txt", {0, 1, 1, 1, kKindFile});
        add(docs, ".h", {-8, 4.0, 4.0, int64_t{3} << 30, kKindFile});
        NodeSnapshot snap;
        core.RemoveNode("C:\\Docs\\gone.txt", true, snap);
        NodeId r = add(TCore::Root, "R:", {0, 0, 0, -1, kKindRemovableDrive});
        NodeId onStick = add(r, "stick.txt", {0, 1, 1, 1, kKindFile});
        core.Tree.SetKeywords(onStick, {"usb"});
    }

    // Everything the files keep of a tree, one node a line, depth first.
    static std::string Describe(const TCore& c) {
        std::ostringstream out;
        std::vector<NodeId> pending{TCore::Root};
        while (!pending.empty()) {
            NodeId n = pending.back();
            pending.pop_back();
            if (n != TCore::Root) {
                const TDBTRecord& r = c.Tree.Node(n);
                out << c.GetPath(n) << " " << int(r.ScoreBias) << " " << r.UsedTime << " " << r.CreatedTime << " "
                    << r.FileSize() << " " << int(r.Kind);
                if (auto* kw = c.Tree.Keywords(n)) {
                    for (auto& k : *kw) out << " [" << k << "]";
                }
                out << " children=" << c.Tree.Children(n).size() << "\n";
            }
            auto kids = c.Tree.Children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                if (*it != kNoNode) pending.push_back(*it);
            }
        }
        return out.str();
    }

    static constexpr char kExpectedTree[] =
        "C:\\ 0 0 0 -1 3 children=1\n"
        "C:\\Docs\\ 0 1.5 1.25 0 2 [Work] children=2\n"
        "C:\\Docs\\Inner\\ -8 2 0.5 0 2 children=1\n"
        "C:\\Docs\\Inner\\a.txt 0 3 2.5 10 1 [My Photos] [x] children=0\n"
        "C:\\Docs\\.h -8 4 4 3221225472 1 children=0\n";

    std::string DbDat() const { return dir.File("db.dat"); }
    std::string DbDebug() const { return dir.File("db.debug"); }

    ScratchDir dir;
    RecordingHost host;
    TCore core{dir.File("db.dat"), host};
};

TEST_F(DatabaseTest, SaveWritesTheExactBytesOfEveryFile) {
    BuildFixture();
    core.FilesHistory = {"C:\\Docs\\a.txt", "D:\\x.doc"};
    core.ExtHistory = {{".doc", 1.5}, {".pdf", 2.0}};

    ASSERT_TRUE(core.SaveDB());
    core.SaveKeywords(dir.File("attributes.dat"));
    core.SaveHistory();

    EXPECT_EQ(ReadFile(DbDat()), kDbDat);
    EXPECT_EQ(ReadFile(DbDebug()), kDbDat);
    EXPECT_EQ(ReadFile(dir.File("attributes.dat")), kAttributesDat);
    EXPECT_EQ(ReadFile(dir.File("ext.dat")), kExtDat);
    EXPECT_EQ(ReadFile(dir.File("files.history")), kFilesHistory);
    for (const char* name : {"db.dat", "db.debug", "attributes.dat", "ext.dat", "files.history"}) {
        EXPECT_FALSE(Exists(dir.File(std::string(name) + platform::kTemporarySuffix))) << name;
    }
    EXPECT_EQ(host.debugKeys, (std::vector<std::string>{"SaveDB_Start", "SaveDB_End"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DatabaseTest, AnEmptyIndexIsTheMarkAndFourZeroBytes) {
    ASSERT_TRUE(core.SaveDB());
    EXPECT_EQ(ReadFile(DbDat()), std::string(kFileMark) + std::string(4, '\0'));
}

TEST_F(DatabaseTest, LoadGivesBackTheTreeWithoutGapsOrRemovableDrives) {
    WriteFile(DbDat(), kDbDat);
    ASSERT_TRUE(core.LoadDB());
    EXPECT_EQ(Describe(core), kExpectedTree);
    EXPECT_EQ(host.debugKeys, (std::vector<std::string>{"LoadDB_Start", "LoadDB_Loaded", "LoadDB_End"}));
    EXPECT_FALSE(core.LoadRetry);

    // A second load replaces the tree rather than adding to it.
    ASSERT_TRUE(core.LoadDB());
    EXPECT_EQ(Describe(core), kExpectedTree);
}

TEST_F(DatabaseTest, TheFileIsReadThroughAWindowOfAnySize) {
    // Fields that straddle the window's edge, and a keyword ("My Photos")
    // longer than the smallest windows, read straight past it.
    // Both forms: their fields fall differently across the edges.
    for (const std::string* bytes : {&kDbDat, &kOldDbDat}) {
        WriteFile(DbDat(), *bytes);
        for (size_t window : {8u, 9u, 13u, 22u, 23u, 26u, 30u, 64u}) {
            SCOPED_TRACE(window);
            platform::FileReader file;
            uint64_t size = 0;
            ASSERT_TRUE(file.Open(DbDat(), size));
            ASSERT_EQ(size, bytes->size());
            TCore loaded{dir.File("other.dat"), host};
            ByteReader in(file, size, window);
            ReadDatabase(loaded.Tree, TCore::Root, in);
            EXPECT_TRUE(in.AtEnd());
            EXPECT_EQ(Describe(loaded), kExpectedTree);
        }
    }
    // A file shorter than its size says (cut while being read) is truncated.
    for (size_t cut : {size_t{3}, size_t{40}, kDbDat.size() - 1}) {
        WriteFile(DbDat(), kDbDat);
        platform::FileReader file;
        uint64_t size = 0;
        ASSERT_TRUE(file.Open(DbDat(), size));
        std::filesystem::resize_file(DbDat(), cut);
        TCore loaded{dir.File("other.dat"), host};
        ByteReader in(file, size, 8);
        EXPECT_THROW(ReadDatabase(loaded.Tree, TCore::Root, in), FormatError) << cut;
    }
}

TEST_F(DatabaseTest, ABrokenOrMissingDbDatIsRecoveredSilentlyFromTheCopy) {
    WriteFile(DbDebug(), kDbDat);
    // Every cut of the file, and no file at all (the last case).
    for (size_t cut = 0; cut <= kDbDat.size(); ++cut) {
        if (cut == kDbDat.size()) platform::DeleteFileAt(DbDat());
        else WriteFile(DbDat(), kDbDat.substr(0, cut));
        ASSERT_TRUE(core.LoadDB()) << "cut at " << cut;
        EXPECT_EQ(Describe(core), kExpectedTree) << "cut at " << cut;
        EXPECT_EQ(ReadFile(DbDat()), kDbDat) << "cut at " << cut;
        EXPECT_FALSE(core.LoadRetry);
        // The file that failed is kept aside, replacing an older one.
        if (cut < kDbDat.size()) {
            EXPECT_EQ(ReadFile(DbDat() + ".bad"), kDbDat.substr(0, cut)) << "cut at " << cut;
        }
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.indexLost, 0);
}

TEST_F(DatabaseTest, WithoutAGoodCopyTheIndexIsDeclaredLost) {
    struct Case {
        const char* what;
        std::optional<std::string> dbDat;
        std::optional<std::string> dbDebug;
    };
    const std::string huge = Hex({"ffffff7f"});
    const Case cases[] = {
        {"neither file", std::nullopt, std::nullopt},
        {"cut db.dat, no copy", kDbDat.substr(0, 40), std::nullopt},
        {"both cut", kDbDat.substr(0, 40), kDbDat.substr(0, 20)},
        {"missing db.dat, bad copy", std::nullopt, Hex({"05000000"})},
        {"root count beyond the data", huge, std::nullopt},
        {"negative count", Hex({"ffffffff"}), std::nullopt},
        {"name length beyond the data", Hex({"01000000 ffffff7f 433a"}), std::nullopt},
        {"negative name length", Hex({"01000000 feffffff 433a"}), std::nullopt},
        {"keyword count beyond the data",
         Hex({"01000000 02000000 433a 00 0000000000000000 0000000000000000 ffffffff 03 ffffff7f 00000000"}),
         std::nullopt},
        {"child count beyond the data",
         Hex({"01000000 02000000 433a 00 0000000000000000 0000000000000000 ffffffff 03 00000000 ffffff0f"}),
         std::nullopt},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        RecordingHost h;
        TCore c(DbDat(), h);
        platform::DeleteFileAt(DbDat());
        platform::DeleteFileAt(DbDebug());
        if (tc.dbDat) WriteFile(DbDat(), *tc.dbDat);
        if (tc.dbDebug) WriteFile(DbDebug(), *tc.dbDebug);

        platform::DeleteFileAt(DbDat() + ".bad");
        EXPECT_FALSE(c.LoadDB());
        EXPECT_EQ(h.messages, std::vector<std::string>{messages::kLoadFailed});
        EXPECT_EQ(h.indexLost, 1);
        EXPECT_FALSE(Exists(DbDat()));
        // The user's damaged index is never deleted: it waits aside.
        if (tc.dbDat) {
            EXPECT_EQ(ReadFile(DbDat() + ".bad"), *tc.dbDat);
        }
        EXPECT_TRUE(c.Tree.Children(TCore::Root).empty());
    }
}

TEST_F(DatabaseTest, TheLoadFailureTextReadsAsTheUserSeesIt) {
    EXPECT_EQ(messages::kLoadFailed,
              "Critical error! Index database was not loaded. Now Zephyrquill will be terminated.\n\r"
              "Please restart it. Zephyrquill will automatically recover all necessary files.");
    EXPECT_EQ(messages::kSaveFailed,
              "Critical error! Index database was not saved. Now Zephyrquill will be terminated.\n\r"
              "Please restart it. Zephyrquill will automatically recover all necessary files.");
}

TEST_F(DatabaseTest, AFailedSaveFallsBackToTheLastGoodSave) {
    BuildFixture();
    WriteFile(DbDebug(), Hex({"00000000"}));
    platform::DeleteFileAt(DbDat());
    // db.dat cannot be created: a folder stands in its place.
    std::filesystem::create_directory(DbDat());
    EXPECT_FALSE(core.SaveDB());
    EXPECT_EQ(host.messages, std::vector<std::string>{messages::SaveKeepsFailing(DbDat())});
    EXPECT_EQ(host.indexLost, 0);
    EXPECT_EQ(ReadFile(DbDebug()), Hex({"00000000"}));
    std::filesystem::remove(DbDat());
}

TEST_F(DatabaseTest, AFailedSaveWithoutACopyDeclaresTheIndexLost) {
    BuildFixture();
    RecordingHost h;
    TCore c(dir.File("missing-folder/db.dat"), h);
    EXPECT_FALSE(c.SaveDB());
    EXPECT_EQ(h.messages, std::vector<std::string>{messages::kSaveFailed});
    EXPECT_EQ(h.indexLost, 1);
}

TEST_F(DatabaseTest, TheKeywordExportFollowsTheTreeUnlessThereIsNoIndex) {
    // A tree without drives (nothing loaded or built yet) keeps the stored
    // keywords for the build that gives them back; any other tree writes
    // what it holds, nothing included, so deleted keywords stay deleted.
    WriteFile(dir.File("attributes.dat"), kAttributesDat);
    core.SaveKeywords(dir.File("attributes.dat"));
    EXPECT_EQ(ReadFile(dir.File("attributes.dat")), kAttributesDat);

    BuildFixture();
    core.Tree.ClearKeywords(core.FindNode("C:\\Docs\\"));
    core.Tree.ClearKeywords(core.FindNode("C:\\Docs\\Inner\\a.txt"));
    core.SaveKeywords(dir.File("attributes.dat"));
    EXPECT_TRUE(Exists(dir.File("attributes.dat")));
    EXPECT_EQ(ReadFile(dir.File("attributes.dat")), kFileMark);  // the mark alone: no keyword

    // What a rebuild would give back: no keyword.
    core.Tree.SetKeywords(core.FindNode("C:\\Docs\\"), {"stale"});
    core.LoadKeywords(dir.File("attributes.dat"));
    EXPECT_EQ(*core.Tree.Keywords(core.FindNode("C:\\Docs\\")), TStringsArray{"stale"});
    EXPECT_FALSE(Exists(dir.File("attributes.dat1")));
}

TEST_F(DatabaseTest, LoadKeywordsSkipsGonePathsAndStopsAtABadRecord) {
    BuildFixture();
    core.Tree.ClearKeywords(core.FindNode("C:\\Docs\\"));
    core.Tree.ClearKeywords(core.FindNode("C:\\Docs\\Inner\\a.txt"));
    const std::string file = Hex({
        "0b000000 433a5c476f6e652e747874 01000000 01000000 67",  // C:\Gone.txt: not in the tree
        "08000000 433a5c444f43535c 01000000 03000000 6e6577",    // C:\DOCS\ -> "new"
        "13000000 433a5c446f63735c496e6e65725c612e747874",       // a.txt, then cut short
        "02000000 09000000 4d79",
    });
    WriteFile(dir.File("attributes.dat"), file);
    core.LoadKeywords(dir.File("attributes.dat"));
    EXPECT_EQ(*core.Tree.Keywords(core.FindNode("C:\\Docs\\")), TStringsArray{"new"});
    EXPECT_EQ(core.Tree.Keywords(core.FindNode("C:\\Docs\\Inner\\a.txt")), nullptr);
}

TEST_F(DatabaseTest, ATemporaryFileLeftByADeadSaveIsNeverRead) {
    // A save killed while writing leaves its temporary file cut short; the
    // files in place are the previous save, whole.
    BuildFixture();
    WriteFile(DbDat(), kDbDat);
    WriteFile(dir.File("db.dat1"), kDbDat.substr(0, 30));
    WriteFile(dir.File("attributes.dat"), kAttributesDat);
    WriteFile(dir.File("attributes.dat1"), kAttributesDat.substr(0, 20));
    WriteFile(dir.File("ext.dat"), kExtDat);
    WriteFile(dir.File("ext.dat1"), kExtDat.substr(0, 7));

    ASSERT_TRUE(core.LoadDB());
    EXPECT_EQ(Describe(core), kExpectedTree);
    core.Tree.ClearKeywords(core.FindNode("C:\\Docs\\"));
    core.LoadKeywords(dir.File("attributes.dat"));
    EXPECT_EQ(*core.Tree.Keywords(core.FindNode("C:\\Docs\\")), TStringsArray{"Work"});
    core.LoadHistory();
    EXPECT_EQ(core.ExtHistory.size(), 2u);

    // Without the stored file, a temporary one is not taken for it.
    platform::DeleteFileAt(dir.File("attributes.dat"));
    WriteFile(dir.File("attributes.dat1"), kAttributesDat);
    core.Tree.ClearKeywords(core.FindNode("C:\\Docs\\"));
    core.LoadKeywords(dir.File("attributes.dat"));
    EXPECT_EQ(core.Tree.Keywords(core.FindNode("C:\\Docs\\")), nullptr);
}

TEST_F(DatabaseTest, ASaveThatCannotFinishLeavesThePreviousFilesWhole) {
    BuildFixture();
    core.FilesHistory = {"C:\\new.txt"};
    const std::string oldDb = Hex({"00000000"});
    WriteFile(DbDat(), oldDb);
    WriteFile(DbDebug(), oldDb);
    WriteFile(dir.File("attributes.dat"), kAttributesDat);
    WriteFile(dir.File("files.history"), kFilesHistory);
    // No temporary file can be made: a folder stands at each such name.
    for (const char* name : {"db.dat1", "attributes.dat1", "files.history1"}) {
        std::filesystem::create_directory(dir.File(name));
    }
    EXPECT_FALSE(core.SaveDB());
    core.SaveKeywords(dir.File("attributes.dat"));
    core.SaveHistory();

    // Told once, however often the autosave fails again.
    const std::vector<std::string> toldOnce{messages::SaveKeepsFailing(DbDat())};
    EXPECT_EQ(host.messages, toldOnce);
    EXPECT_FALSE(core.SaveDB());
    EXPECT_EQ(host.messages, toldOnce);
    EXPECT_EQ(host.indexLost, 0);
    EXPECT_EQ(ReadFile(DbDat()), oldDb);
    EXPECT_EQ(ReadFile(DbDebug()), oldDb);
    EXPECT_EQ(ReadFile(dir.File("attributes.dat")), kAttributesDat);
    EXPECT_EQ(ReadFile(dir.File("files.history")), kFilesHistory);
    EXPECT_FALSE(Exists(dir.File("ext.dat")));  // not written after files.history failed

    // Once a save succeeds, a new run of failures is told again.
    std::filesystem::remove(dir.File("db.dat1"));
    ASSERT_TRUE(core.SaveDB());
    std::filesystem::create_directory(dir.File("db.dat1"));
    EXPECT_FALSE(core.SaveDB());
    EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(DatabaseTest, AFailedBackupCopyKeepsTheNewIndexAndSaysSo) {
    BuildFixture();
    const std::string oldDb = Hex({"00000000"});
    WriteFile(DbDebug(), oldDb);
    // db.debug cannot be replaced: its temporary name is taken by a folder.
    std::filesystem::create_directory(dir.File("db.debug1"));
    EXPECT_TRUE(core.SaveDB());
    EXPECT_EQ(ReadFile(DbDat()), kDbDat);
    EXPECT_EQ(ReadFile(DbDebug()), oldDb);
    EXPECT_EQ(host.messages, std::vector<std::string>{messages::kBackupFailed});
    EXPECT_EQ(host.indexLost, 0);

    RecordingHost h;
    TCore fresh(DbDat(), h);
    ASSERT_TRUE(fresh.LoadDB());
    EXPECT_EQ(Describe(fresh), kExpectedTree);
}

TEST_F(DatabaseTest, ASaveOnItsThreadWritesTheTreeAsItStoodWhenItStarted) {
    BuildFixture();
    core.StartSaveDB();
    // A change meanwhile waits for the save, then lands in the tree.
    core.AddAttribute(u"C:\\Docs\\.h", "late");
    EXPECT_FALSE(core.SaveInProgress());
    EXPECT_TRUE(core.WaitForSave());
    EXPECT_EQ(ReadFile(DbDat()), kDbDat);
    EXPECT_EQ(ReadFile(DbDebug()), kDbDat);

    ASSERT_TRUE(core.SaveDB());
    RecordingHost h;
    TCore fresh(DbDat(), h);
    ASSERT_TRUE(fresh.LoadDB());
    const TStringsArray* kw = fresh.Tree.Keywords(fresh.FindNode("C:\\Docs\\.h"));
    ASSERT_NE(kw, nullptr);
    EXPECT_EQ(*kw, TStringsArray{"late"});
}

TEST_F(DatabaseTest, SavesInARowNeverOverlapAndTheEngineFinishesTheLast) {
    {
        RecordingHost h;
        TCore c(DbDat(), h);
        BuildFixture(c);
        for (int i = 0; i < 3; ++i) c.StartSaveDB();
        // Ended with a save in progress: the files are still whole.
    }
    EXPECT_EQ(ReadFile(DbDat()), kDbDat);
    EXPECT_EQ(ReadFile(DbDebug()), kDbDat);
    EXPECT_FALSE(Exists(DbDat() + platform::kTemporarySuffix));
    EXPECT_FALSE(Exists(DbDebug() + platform::kTemporarySuffix));
}

TEST_F(DatabaseTest, AThreadWaitingForTheTreeWakesOnceBothFilesAreInPlace) {
    BuildFixture();
    core.StartSaveDB();
    std::string seenDb, seenDebug;
    std::thread waiter([&] {
        core.AwaitTreeFree();
        seenDb = ReadFile(DbDat());
        seenDebug = ReadFile(DbDebug());
    });
    waiter.join();
    EXPECT_TRUE(core.WaitForSave());
    EXPECT_EQ(seenDb, kDbDat);
    EXPECT_EQ(seenDebug, kDbDat);
}

// What a save's end shows reaches the host on the thread that started it,
// never on the save's own (the program's messages are windows).
TEST_F(DatabaseTest, TheEndOfASaveIsReportedOnTheMainThread) {
    class ThreadHost final : public EngineHost {
    public:
        void ShowMessage(const std::string& text) override {
            messages.push_back(text);
            onMain = onMain && std::this_thread::get_id() == main;
        }
        void IndexLost() override { onMain = onMain && std::this_thread::get_id() == main; }
        void DebugLog(std::string_view) override {}
        std::thread::id main = std::this_thread::get_id();
        std::vector<std::string> messages;
        bool onMain = true;
    };
    struct Case {
        const char* what;
        std::string db;
        bool blockBackup;
        const char* message;
        bool saved;
        bool collected;  // by CollectSave once the thread is done, else by WaitForSave
    };
    const Case cases[] = {
        {"backup copy fails", DbDat(), true, messages::kBackupFailed, true, false},
        {"nothing on disk and no save", dir.File("missing-folder/db.dat"), false, messages::kSaveFailed.c_str(), false,
         false},
        {"backup copy fails, collected", DbDat(), true, messages::kBackupFailed, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.blockBackup) std::filesystem::create_directory(dir.File("db.debug1"));
        ThreadHost h;
        TCore engine(c.db, h);
        BuildFixture(engine);
        engine.StartSaveDB();
        if (c.collected) {
            engine.AwaitTreeFree();
            bool collected = false;
            for (int i = 0; i < 5000 && !(collected = engine.CollectSave()); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(collected);
            EXPECT_TRUE(engine.CollectSave());  // nothing left to report
        } else {
            EXPECT_EQ(engine.WaitForSave(), c.saved);
        }
        EXPECT_EQ(h.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(h.onMain);
        if (c.blockBackup) std::filesystem::remove(dir.File("db.debug1"));
    }
}

TEST_F(DatabaseTest, HistoriesReadEveryLineBreakAndKeepWhatPrecedesBadData) {
    WriteFile(dir.File("files.history"), "C:\\a.txt\r\nC:\\b.txt\rC:\\c.txt\nC:\\d.txt");
    WriteFile(dir.File("ext.dat"), kOldExtDat.substr(0, kOldExtDat.size() - 3));
    core.ExtHistory = {{".old", 9}};
    core.LoadHistory();
    EXPECT_EQ(core.FilesHistory, (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt", "C:\\c.txt", "C:\\d.txt"}));
    ASSERT_EQ(core.ExtHistory.size(), 1u);
    EXPECT_EQ(core.ExtHistory[0].Ext, ".doc");
    EXPECT_EQ(core.ExtHistory[0].Time, 1.5);

    // Cut inside its entries: the whole ones stay, whatever the count says.
    for (size_t cut : {size_t{4 + 4 + 4 + 8}, size_t{4 + 4 + 4 + 8 + 5}, kOldExtDat.size() - 1}) {
        WriteFile(dir.File("ext.dat"), kOldExtDat.substr(0, cut));
        core.LoadHistory();
        ASSERT_EQ(core.ExtHistory.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(core.ExtHistory[0].Ext, ".doc");
    }

    // A count far beyond the data is no reason to allocate.
    WriteFile(dir.File("ext.dat"), Hex({"ffffff7f 04000000 2e646f63"}));
    core.LoadHistory();
    EXPECT_TRUE(core.ExtHistory.empty());
}

TEST_F(DatabaseTest, FilesOlderVersionsWroteLoadInEveryFormAndAreSavedInTheNew) {
    // The tree of the fixture in the old form, and the same tree saved anew:
    // both give the same tree.
    for (const std::string* bytes : {&kOldDbDat, &kDbDat}) {
        WriteFile(DbDat(), *bytes);
        RecordingHost h;
        TCore loaded(DbDat(), h);
        ASSERT_TRUE(loaded.LoadDB());
        EXPECT_EQ(Describe(loaded), kExpectedTree);
    }

    // Text in the ANSI code page (Windows-1252 here): "Café" with the
    // keyword "Küche", a 3 GB size kept as 32 bits (read back unsigned), a history
    // path with "é" and an extension with "€".
    WriteFile(DbDat(), Hex({
                           "01000000", "02000000 433a", "00", "0000000000000000 0000000000000000",
                           "ffffffff 03 00000000", "01000000",
                           "04000000 436166e9", "00", "000000000000f03f 000000000000f03f",  // "Caf\xE9"
                           "000000c0 01", "01000000 05000000 4bfc636865",                      // 3 GB; "K\xFCche"
                           "00000000",
                       }));
    WriteFile(dir.File("attributes.dat"), Hex({"07000000 433a5c436166e9", "01000000 04000000 80757270"}));
    WriteFile(dir.File("files.history"), "C:\\Caf\xE9\r\n");
    WriteFile(dir.File("ext.dat"), Hex({"01000000", "03000000 2e8078 000000000000f03f"}));
    const std::string cafe = "Caf\xC3\xA9", euro = "\xE2\x82\xAC";
    const std::string expected = "C:\\ 0 0 0 -1 3 children=1\nC:\\" + cafe + " 0 1 1 3221225472 1 [" + euro +
                                 "urp] children=0\n";
    ASSERT_TRUE(core.LoadDB());
    core.LoadKeywords(dir.File("attributes.dat"));
    core.LoadHistory();
    // attributes.dat's keyword replaces the one db.dat held.
    EXPECT_EQ(Describe(core), expected);
    EXPECT_EQ(core.FilesHistory, std::vector<std::string>{"C:\\" + cafe});
    ASSERT_EQ(core.ExtHistory.size(), 1u);
    EXPECT_EQ(core.ExtHistory[0].Ext, "." + euro + "x");
    EXPECT_NE(core.FindNode("C:\\CAF\xC3\x89"), kNoNode);

    // Saved in the new form, and loaded back unchanged.
    ASSERT_TRUE(core.SaveDB());
    core.SaveKeywords(dir.File("attributes.dat"));
    core.SaveHistory();
    for (const char* name : {"db.dat", "attributes.dat", "ext.dat"}) {
        EXPECT_TRUE(ReadFile(dir.File(name)).starts_with(kFileMark)) << name;
    }
    EXPECT_EQ(ReadFile(dir.File("files.history")), std::string(kTextMark) + "C:\\" + cafe + "\r\n");
    RecordingHost h;
    TCore again(DbDat(), h);
    ASSERT_TRUE(again.LoadDB());
    again.LoadKeywords(dir.File("attributes.dat"));
    again.LoadHistory();
    EXPECT_EQ(Describe(again), expected);
    EXPECT_EQ(again.FilesHistory, core.FilesHistory);
    ASSERT_EQ(again.ExtHistory.size(), 1u);
    EXPECT_EQ(again.ExtHistory[0].Ext, core.ExtHistory[0].Ext);
}

TEST_F(DatabaseTest, MissingHistoriesLeaveThemEmpty) {
    core.FilesHistory = {"x"};
    core.ExtHistory = {{".x", 1}};
    core.LoadHistory();
    EXPECT_TRUE(core.FilesHistory.empty());
    EXPECT_TRUE(core.ExtHistory.empty());
}

}  // namespace
}  // namespace zq
