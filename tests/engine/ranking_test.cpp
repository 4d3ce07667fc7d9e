// Scoring, the custom sorts, grouping and merging of duplicates, and the
// use histories.
#include <tuple>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core.h"
#include "platform/failure_log.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::DriveKind;
using test::RecordingHost;
using test::TestDrive;

constexpr DateTime kNow = 40000.5;  // a fixed "now" for recency
// DateTime counts days, so a minute is 1/1440 of one; the score table writes 4 seconds as 4.0 /
// 86400 in the same unit.
constexpr double kMinute = 1.0 / 1440;

class FixedClock final : public platform::Clock {
public:
    DateTime Now() const override { return kNow; }
};

class RankingTest : public ::testing::Test {
protected:
    // SetClock gives back the clock it replaces. TearDown must put that one back, because the
    // installed pointer leads to clock_, a member that is gone once the test object is destroyed.
    void SetUp() override { previous_ = platform::SetClock(&clock_); }
    void TearDown() override { platform::SetClock(previous_); }

    // Builds a result without Query or Hash; a test that needs one of these sets it itself. The
    // path alone decides between folder and file: a trailing backslash makes IsFolder true. The
    // check for an empty path comes first, since back() on an empty string is undefined.
    std::unique_ptr<TResult> Make(const std::string& name, const std::string& path, int64_t size = 1,
                                  DateTime used = 0) {
        auto r = std::make_unique<TResult>(&core);
        r->Name = name;
        r->Path = path;
        r->Size = size;
        r->UsedTime = used;
        r->IsFolder = !path.empty() && path.back() == '\\';
        return r;
    }

    // Runs FillList and gives the names in list order.
    std::vector<std::string> Listed() {
        struct Names final : ResultList {
            std::vector<std::string> names;
            void AddItem(const std::string& text, TResult*) override { names.push_back(text); }
        } list;
        // FillList also leaves core.Results in the listed order, which Group relies on when it
        // reads the results back after this call.
        core.FillList(list);
        return list.names;
    }

    FixedClock clock_;
    const platform::Clock* previous_ = nullptr;
    RecordingHost host;
    TCore core{"db.dat", host};
};

struct ScoreCase {
    const char* what;
    const char* query;
    const char* name;
    const char* path;
    DateTime used;  // 0: never
    int8_t bias;
    const char* keyword;
    int expected;
};

// A sum shows where the points come from: "Port Scanner.exe" gets 3 because the name begins with
// the query and 3 for .exe. ReportPort gets 0 for the name, as its first hit follows a lower-case
// e and the later one at the capital P does not count, then 1 for the second hit in the path.
// "aaa" holds "aa" at 0 and at 1, hence + 1. The query "zz" occurs in none of its rows' names,
// which leaves just the effect under test.
const ScoreCase kScoreCases[] = {
    // Name points for the query "port".
    {"equal, all lower case", "port", "port", "C:\\x\\port", 0, 0, "", 4},
    {"equal but mixed case", "port", "Port", "C:\\x\\Port", 0, 0, "", 3},
    {"begins with it", "port", "Port Scanner.exe", "C:\\x\\Port Scanner.exe", 0, 0, "", 3 + 3},
    {"space before", "port", "My Port.txt", "C:\\x\\My Port.txt", 0, 0, "", 2},
    {"underscore before", "port", "my_port.txt", "C:\\x\\my_port.txt", 0, 0, "", 2},
    {"lower before upper", "port", "MyPort.txt", "C:\\x\\MyPort.txt", 0, 0, "", 2},
    {"lower before lower", "port", "Myport.txt", "C:\\x\\Myport.txt", 0, 0, "", 0},
    {"first occurrence inside a word", "port", "ReportPort.doc", "C:\\x\\ReportPort.doc", 0, 0, "", 0 + 1},  // twice in the path
    {"inside a word", "port", "Airport.doc", "C:\\x\\Airport.doc", 0, 0, "", 0},
    {"absent", "port", "Harbour.doc", "C:\\x\\Harbour.doc", 0, 0, "", 0},
    // Repeated occurrence in the path, overlaps counted.
    {"three in the path", "port", "port.txt", "C:\\port\\port\\port.txt", 0, 0, "", 3 + 2},
    {"five or more in the path", "port", "port.txt", "C:\\portport\\portport\\port.txt", 0, 0, "", 3 + 4},
    {"overlapping", "aa", "aaa", "C:\\aaa", 0, 0, "", 3 + 1},
    // Recency.
    {"3 days ago", "zz", "a.txt", "C:\\a.txt", kNow - 3, 0, "", 1},
    {"10 days ago", "zz", "a.txt", "C:\\a.txt", kNow - 10, 0, "", 0},
    {"2 minutes ago", "zz", "a.txt", "C:\\a.txt", kNow - 2 * kMinute, 0, "", 2},
    {"4 minutes ago", "zz", "a.txt", "C:\\a.txt", kNow - 4 * kMinute, 0, "", 1},
    {"30 seconds ago", "zz", "a.txt", "C:\\a.txt", kNow - kMinute / 2, 0, "", 2},
    {"4 seconds ago", "zz", "a.txt", "C:\\a.txt", kNow - 4.0 / 86400, 0, "", 2},
    {"2 minutes ahead", "zz", "a.txt", "C:\\a.txt", kNow + 2 * kMinute, 0, "", 2},
    {"40 days ago", "zz", "a.txt", "C:\\a.txt", kNow - 40, 0, "", 0},
    // Folders, keywords, bias, prefetch.
    {"a folder", "zz", "Docs", "C:\\Docs\\", 0, 0, "", 1},
    {"a drive", "zz", "C:", "C:\\", 0, 0, "", 1},
    {"a matched keyword", "zz", "a.txt", "C:\\a.txt", 0, 0, "zz", 5},
    {"hidden", "zz", "a.txt", "C:\\a.txt", 0, -8, "", -8},
    {"prefetch", "zz", "X.pf", "C:\\Windows\\Prefetch\\X.pf", 0, 0, "", -5},
    {"a shortcut", "zz", "Notepad.LNK", "C:\\Notepad.LNK", 0, 0, "", 4},
    {"an empty query occurs nowhere", "", "a", "C:\\a", 0, 0, "", 0},
};

TEST_F(RankingTest, ComputeScore) {
    for (const ScoreCase& c : kScoreCases) {
        auto r = Make(c.name, c.path, 1, c.used);
        r->Query = c.query;
        r->ScoreBias = c.bias;
        r->MatchedKeyword = c.keyword;
        core.ComputeScore(*r);
        EXPECT_EQ(r->Score, c.expected) << c.what;
    }
}

TEST_F(RankingTest, OpenedFilesGainThreeWhateverTheirCase) {
    // The query occurs nowhere and .txt earns nothing with an empty ExtHistory, so the 3 can come
    // only from this entry, which differs from the path in the case of both folder and file name.
    core.FilesHistory = {"c:\\docs\\A.TXT"};
    auto r = Make("a.txt", "C:\\Docs\\a.txt");
    r->Query = "zz";
    core.ComputeScore(*r);
    EXPECT_EQ(r->Score, 3);
}

TEST_F(RankingTest, ExtensionBonus) {
    struct Case {
        int uses;  // history entries for the extension
        const char* ext;
        const char* name;
        int expected;
    };
    // With an empty history .exe gives 3 and .lnk gives 4; one recorded use of .exe brings it down
    // to 1, since the count then decides. The count works in steps: 1 and 5 uses give 1, 6 give 2,
    // 11 give 3 and 16 give 4. The extension has to match whole, so 16 uses of .doc do nothing for
    // a.docx, while .PDF matches .pdf.
    const Case cases[] = {
        {12, ".pdf", "Manual.PDF", 3}, {0, ".pdf", "Setup.exe", 3}, {0, ".pdf", "Notepad.LNK", 4},
        {0, ".pdf", "Notepad", 0},     {1, ".exe", "Setup.exe", 1}, {5, ".doc", "a.doc", 1},
        {6, ".doc", "a.doc", 2},       {11, ".doc", "a.doc", 3},    {16, ".doc", "a.doc", 4},
        {16, ".doc", "a.docx", 0},
    };
    for (const Case& c : cases) {
        core.ExtHistory.assign(static_cast<size_t>(c.uses), TExtRecord{c.ext, 1.0});
        EXPECT_EQ(core.ExtensionBonus(c.name), c.expected) << c.uses << " " << c.ext << " " << c.name;
    }
}

TEST_F(RankingTest, CustomSorts) {
    // Each case must start from the same unsorted list, because Listed() reorders core.Results and
    // the order before the sort shows wherever two results compare equal.
    auto fill = [&] {
        core.Results.clear();
        core.Results.push_back(Make("b.txt", "C:\\b.txt", 10, 10.0));
        core.Results.push_back(Make("Docs", "C:\\Docs\\", 0, 12.0));
        core.Results.push_back(Make("A.doc", "C:\\A.doc", 30, 10.4));
        core.Results.push_back(Make("c.doc", "C:\\c.doc", 20, 9.0));
        core.Results.push_back(Make("Music", "C:\\Music\\", 0, 1.0));
    };
    struct Case {
        int key;
        int order;
        std::vector<std::string> expected;
    };
    // Ties keep the fill order in both directions: Docs and Music share size 0, and b.txt at 10.0
    // and A.doc at 10.4 share a time, as 0.4 days rounds to 0. The list for order 1 is therefore
    // not simply the list for order 0 read backwards.
    const Case cases[] = {
        {0, 0, {"A.doc", "b.txt", "c.doc", "Docs", "Music"}},
        {0, 1, {"Music", "Docs", "c.doc", "b.txt", "A.doc"}},
        {1, 0, {"A.doc", "c.doc", "b.txt", "Docs", "Music"}},  // largest first
        {1, 1, {"Docs", "Music", "b.txt", "c.doc", "A.doc"}},
        // By type: folders together under "000folder" (the C locale puts "." first).
        {2, 0, {"A.doc", "c.doc", "b.txt", "Docs", "Music"}},
        // By time, most recent first; 10.0 and 10.4 are less than half a day apart.
        {3, 0, {"Docs", "b.txt", "A.doc", "c.doc", "Music"}},
        {3, 1, {"Music", "c.doc", "b.txt", "A.doc", "Docs"}},
    };
    core.Settings.SortAlgorithm = 1;
    for (const Case& c : cases) {
        core.Settings.SortKey = c.key;
        core.Settings.SortOrder = c.order;
        fill();
        EXPECT_EQ(Listed(), c.expected) << "key " << c.key << " order " << c.order;
    }
}

TEST_F(RankingTest, HeuristicOrderIgnoresSortOrder) {
    core.Settings.SortOrder = 1;
    core.Results.push_back(Make("zz low.txt", "C:\\zz low.txt"));
    core.Results.push_back(Make("zz.exe", "C:\\zz.exe"));  // 3 for .exe, 3 for the name
    core.Results.push_back(Make("my zz.txt", "C:\\my zz.txt"));
    // ComputeScore is not called here: Listed() scores the results on its way, using this query.
    // That gives 6 for zz.exe, 3 for the name beginning with zz and 2 for zz after a space; if
    // SortOrder counted, the list would come out reversed.
    for (auto& r : core.Results) r->Query = "zz";
    EXPECT_EQ(Listed(), (std::vector<std::string>{"zz.exe", "zz low.txt", "my zz.txt"}));
}

TEST_F(RankingTest, CompareResultsByItself) {
    auto a = Make("a", "C:\\a", 5, 10.0), b = Make("b", "C:\\b", 9, 10.6);
    a->Score = 1;
    b->Score = 7;
    EXPECT_GT(core.CompareResults(*a, *b), 0);  // higher score first
    core.Settings.SortAlgorithm = 1;
    core.Settings.SortKey = 3;
    EXPECT_GT(core.CompareResults(*a, *b), 0);  // 0.6 days rounds to 1
    b->UsedTime = 10.5;
    EXPECT_EQ(core.CompareResults(*a, *b), 0);  // 0.5 rounds to even
    core.Settings.SortKey = 1;
    core.Settings.SortOrder = 1;
    EXPECT_LT(core.CompareResults(*a, *b), 0);
    // Sizes past 32 bits: neither wrapped negative nor cut to their low bits.
    constexpr int64_t kGiB = int64_t{1} << 30;
    // 5 GiB less 3 GiB is 2 GiB, one more than the largest 32-bit int, so a difference held in an
    // int would turn negative. Cut to its low 32 bits, 5 GiB would read as 1 GiB and lose against
    // 3. SortKey 1 and SortOrder 1 still hold from above.
    for (auto [sizeA, sizeB, sign] : {std::tuple{1 * kGiB, 3 * kGiB, -1}, {5 * kGiB, 3 * kGiB, 1}, {3 * kGiB, 2 * kGiB, 1}}) {
        a->Size = sizeA;
        b->Size = sizeB;
        const int r = core.CompareResults(*a, *b);
        EXPECT_EQ((r > 0) - (r < 0), sign) << sizeA << " against " << sizeB;
    }
}

// The grouping as written: for every i, pull every later duplicate of result
// i (sizes 0 and -1 excepted) in front of it.
std::vector<std::string> GroupLiterally(std::vector<std::pair<std::string, int32_t>> items) {
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (items[i] == items[j] && items[j].second != 0 && items[j].second != -1) {
                // Moving item j to i pushes those between them one place right, so j + 1 is still
                // the next unread one. Take A0 x1 A2 y3 A4, numbered by starting place: the pass i
                // = 0 gives A4 A2 A0 x1 y3, then i = 1 pulls A0 in front of A2, giving A4 A0 A2 x1
                // y3. That is the 40213 expected in the stated examples.
                auto moved = items[j];
                items.erase(items.begin() + static_cast<long>(j));
                items.insert(items.begin() + static_cast<long>(i), moved);
            }
        }
    }
    std::vector<std::string> out;
    for (auto& [name, size] : items) out.push_back(name + "/" + std::to_string(size));
    return out;
}

class GroupingTest : public RankingTest {
protected:
    // Results in the given order (by time, most recent first), then grouped.
    std::vector<std::string> Group(const std::vector<std::pair<std::string, int32_t>>& items) {
        core.Settings.SortAlgorithm = 1;
        core.Settings.SortKey = 3;
        core.Settings.DuplicatesMode = QuerySettings::kGroup;
        core.Results.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            // The times fall by two days per item, well over the half day within which two times
            // compare equal, so the time sort keeps the order given. The index becomes the folder
            // name and tells equal copies apart.
            core.Results.push_back(Make(items[i].first, "C:\\" + std::to_string(i) + "\\" + items[i].first,
                                        items[i].second, 1000.0 - 2.0 * static_cast<double>(i)));
        }
        Listed();
        std::vector<std::string> out;
        for (auto& r : core.Results) out.push_back(r->Name + "/" + std::to_string(r->Size));
        return out;
    }
};

TEST_F(GroupingTest, TheStatedExamples) {
    // Which copy is which shows in the path's folder number.
    auto folders = [&] {
        std::string s;
        for (auto& r : core.Results) s += r->Path.substr(3, 1);
        return s;
    };
    Group({{"A", 7}, {"x", 1}, {"A", 7}, {"y", 2}, {"A", 7}});
    EXPECT_EQ(folders(), "40213");  // A3, A1, A2, x, y
    Group({{"A", 7}, {"x", 1}, {"A", 7}});
    EXPECT_EQ(folders(), "201");  // A2, A1, x
    // None of these paths ends in a backslash, so IsFolder is false here; the sizes 0 and -1 alone
    // keep the items in place.
    Group({{"A", 0}, {"x", 1}, {"A", 0}, {"D", -1}, {"D", -1}});
    EXPECT_EQ(folders(), "01234");  // folders and drives never move
}

TEST_F(GroupingTest, AgreesWithTheLiteralGrouping) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::pair<std::string, int32_t>> items;
        // Up to 13 items drawn from three names and four sizes, 12 pairs in all, make duplicates
        // frequent. n can also be 0, the empty list.
        const size_t n = rng() % 14;
        for (size_t i = 0; i < n; ++i) {
            static const int32_t sizes[] = {0, -1, 5, 6};
            items.push_back({std::string(1, static_cast<char>('a' + rng() % 3)), sizes[rng() % 4]});
        }
        // Both sides give name and size only, so two equal copies changing places would go
        // unnoticed here; the stated examples check that by folder number.
        EXPECT_EQ(Group(items), GroupLiterally(items)) << "round " << round;
    }
}

TEST_F(RankingTest, MergeKeepsTheMostRecentlyUsedCopy) {
    const double times[][3] = {{5, 9, 7}, {9, 5, 7}, {5, 7, 9}, {4, 4, 4}};
    const char* survivors[] = {"C:\\2\\setup.exe", "C:\\1\\setup.exe", "C:\\3\\setup.exe", "C:\\3\\setup.exe"};
    for (size_t t = 0; t < 4; ++t) {
        core.Results.clear();
        core.Results.push_back(Make("other.exe", "C:\\other.exe", 40));
        for (int i = 0; i < 3; ++i) {
            core.Results.push_back(Make("setup.exe", "C:\\" + std::to_string(i + 1) + "\\setup.exe", 40, times[t][i]));
        }
        core.Results.push_back(Make("Setup.exe", "C:\\4\\Setup.exe", 40, 99));  // case matters
        for (auto& r : core.Results) {
            uint32_t sum = 0;
            for (unsigned char ch : r->Name) sum += ch;
            // The merge needs Hash, so it is set by hand: the byte sum of the name times the size,
            // which is 40 for all results here. "Setup.exe" sums to 32 less than "setup.exe", so
            // the two hashes differ by 1280.
            r->Hash = static_cast<int32_t>(sum * 40u);
        }
        core.MergeDuplicates();
        std::vector<std::string> paths;
        for (auto& r : core.Results) paths.push_back(r->Path);
        EXPECT_EQ(paths.size(), 3u);
        EXPECT_NE(std::find(paths.begin(), paths.end(), survivors[t]), paths.end()) << t;
        EXPECT_NE(std::find(paths.begin(), paths.end(), "C:\\4\\Setup.exe"), paths.end());
    }
}

TEST_F(RankingTest, MergeTakesEmptyFilesButNeverFolders) {
    struct Case {
        const char* what;
        std::vector<const char*> paths;  // "...\\" a folder, all named Same, size 0
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"two folders", {"C:\\1\\Same\\", "C:\\2\\Same\\"}, {"C:\\1\\Same\\", "C:\\2\\Same\\"}},
        {"two empty files", {"C:\\1\\Same", "C:\\2\\Same"}, {"C:\\2\\Same"}},
        // A folder between two equal files parts nothing.
        {"file, folder, file", {"C:\\1\\Same", "C:\\2\\Same\\", "C:\\3\\Same"}, {"C:\\3\\Same", "C:\\2\\Same\\"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        core.Results.clear();
        double used = 1;
        for (const char* path : tc.paths) {
            core.Results.push_back(Make("Same", path, 0, used++));
            // All results share one hash, folders included, so the hash cannot tell a folder from
            // a file of the same name and size; the merge has to look at the kind itself.
            core.Results.back()->Hash = 77;
        }
        core.MergeDuplicates();
        std::vector<std::string> paths;
        for (auto& r : core.Results) paths.push_back(r->Path);
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> expected = tc.kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
    }
}

class HistoryTest : public RankingTest {
protected:
    TestDrive fixed{DriveKind::Fixed};
};

TEST_F(HistoryTest, RecordFileUseKeepsTheNewestHundred) {
    const std::string file = fixed.MakeFile("a.txt");
    core.RecordFileUse(fixed.Root() + "missing.txt");
    core.RecordFileUse(fixed.Root());  // a folder is no file
    EXPECT_TRUE(core.FilesHistory.empty());
    // The oldest entry stands at the front and the newest at the back. The history is filled to
    // its limit of 100, so one more use must push out the front entry.
    core.FilesHistory.assign(100, "old");
    core.FilesHistory.front() = "oldest";
    core.RecordFileUse(file);
    ASSERT_EQ(core.FilesHistory.size(), 100u);
    EXPECT_EQ(core.FilesHistory.front(), "old");
    EXPECT_EQ(core.FilesHistory.back(), file);
}

TEST_F(HistoryTest, RecordExtensionUse) {
    const std::string doc = fixed.MakeFile("Report.DOC");
    const std::string bare = fixed.MakeFile("README");
    core.RecordExtensionUse(bare, 3.0);
    core.RecordExtensionUse(fixed.Root() + "gone.txt", 3.0);
    EXPECT_TRUE(core.ExtHistory.empty());
    core.ExtHistory.assign(100, TExtRecord{".old", 1.0});
    core.RecordExtensionUse(doc, 3.5);
    ASSERT_EQ(core.ExtHistory.size(), 100u);
    EXPECT_EQ(core.ExtHistory.back().Ext, ".doc");
    EXPECT_EQ(core.ExtHistory.back().Time, 3.5);
}

TEST_F(HistoryTest, SeedingTakesFixedDriveFilesAmongTheFirst101Entries) {
    TestDrive removable(DriveKind::Removable);
    // Names are lower case: the seeding looks the targets up lower-cased.
    const std::string pdf = fixed.MakeFile("manual.pdf");
    // The dot gives the folder what looks like an extension, so it has to be turned away for being
    // a folder, not for lacking one.
    fixed.MakeFolder("folder.d");
    const std::string onStick = removable.MakeFile("stick.doc");
    std::map<std::string, std::string> targets = {
        {"1.lnk", pdf},
        {"2.lnk", onStick},
        {"3.lnk", "\\\\server\\share\\x.doc"},
        {"4.lnk", fixed.Root() + "gone.doc"},
        {"5.lnk", fixed.Root() + "folder.d"},
        {"6.lnk", ""},
    };
    for (auto& [name, target] : targets) fixed.MakeFile("recent\\" + name, 4);
    std::string folder = fixed.Root() + "recent";
    core.SeedFromFolder(folder, [&](const std::string& link) {
        // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole string is
        // taken as the name. The count check that follows keeps operator[] from adding an entry
        // for an unknown name.
        std::string name = link.substr(link.find_last_of("\\/") + 1);
        return targets.count(name) ? targets[name] : std::string();
    });
    ASSERT_EQ(core.ExtHistory.size(), 1u);
    EXPECT_EQ(core.ExtHistory[0].Ext, ".pdf");
    platform::DirEntry facts;
    ASSERT_TRUE(platform::FindItem(pdf, facts));
    // The recorded time is the last access of the target file, not the moment of seeding.
    EXPECT_EQ(core.ExtHistory[0].Time, platform::FileTimeToDateTime(facts.lastAccessTime));

    // Entries after the 101st are never read.
    for (int i = 0; i < 110; ++i) fixed.MakeFile("many\\" + std::to_string(i) + ".lnk", 4);
    folder = fixed.Root() + "many";
    int asked = 0;
    core.SeedFromFolder(folder, [&](const std::string&) {
        ++asked;
        return pdf;
    });
    EXPECT_EQ(asked, 101);
    EXPECT_EQ(core.ExtHistory.size(), 100u);
}

TEST_F(HistoryTest, AFailingSeedLeavesATraceInTheFailureLog) {
    std::vector<std::string> lines;
    platform::SetFailureLog([&](std::string_view line) { lines.emplace_back(line); });
    // Declared after lines and so destroyed before it: the log's callback writes to lines through
    // a reference and has to be gone by the time lines is.
    struct Unset {
        ~Unset() { platform::SetFailureLog(nullptr); }
    } unset;
    fixed.MakeFile("recent\\1.lnk", 4);
    // An exception from the callback must not leave SeedFromFolder. It ends as a single log line
    // that names the function and carries the exception's text, and the history stays as it was.
    core.SeedFromFolder(fixed.Root() + "recent",
                        [](const std::string&) -> std::string { throw std::runtime_error("shortcut unreadable"); });
    EXPECT_TRUE(core.ExtHistory.empty());
    EXPECT_EQ(lines, std::vector<std::string>{"failure dropped: SeedFromFolder: shortcut unreadable"});
}

}  // namespace
}  // namespace zq
