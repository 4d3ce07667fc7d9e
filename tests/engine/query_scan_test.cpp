// The name-pool scan that most queries take against the plain walk: random
// trees, edited until the pool holds stale names, and random queries of
// every form must give the same results in the same order both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/name_scan.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::RecordingHost;

const char* const kStems[] = {"Report", "report", "Annual Report", "Budget", "photo", "IMG_", "Notes",
                              "garden notes", "Mountain", "\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9",
                              "na\xc3\xafve", "x", "a", "my photos", ".hidden", "Work", "TAXES", "plan",
                              "Prefetch", "MyPort", "setup.exe"};
const char* const kExts[] = {"", "", "", ".doc", ".txt", ".jpg", ".lnk", ".LNK", ".final copy", ".reports", ".DOC"};
// "x\\a" is a keyword query whose text runs across folder names in paths.
const TStringsArray kKeywordSets[] = {{"Work"}, {"My Photos", "trip"}, {"taxes"}, {"work", "Garden"}, {"annual report"},
                                      {"x\\a"}};

class Fuzz {
public:
    explicit Fuzz(uint32_t seed) : rng_(seed) {}

    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

    std::string Name() {
        std::string name = Pick(kStems);
        if (Chance(0.5)) name += (Chance(0.5) ? " " : "_") + std::to_string(Below(30));
        if (Chance(0.2)) name = std::string(Pick(kStems)) + name;
        return name + Pick(kExts);
    }

private:
    std::mt19937 rng_;
};

class QueryScanTest : public ::testing::Test {
protected:
    NodeId Add(NodeId parent, const std::string& name, uint8_t kind) {
        // Few sizes and times, so that mask queries meet duplicates; some
        // times lie in the last weeks, half a day off every recency step.
        const int32_t size = kind == kKindFile ? static_cast<int32_t>(fuzz.Below(4)) * 100 : 0;
        const DateTime used = fuzz.Chance(0.3) ? now - 0.5 - static_cast<DateTime>(fuzz.Below(40))
                                               : static_cast<DateTime>(fuzz.Below(5));
        const auto bias = static_cast<int8_t>(fuzz.Chance(0.1) ? -8 : 0);
        NodeId n = core.Tree.NewNode(name, {bias, used, 0.5, size, kind});
        core.Tree.AppendChild(parent, n);
        if (fuzz.Chance(0.04)) core.Tree.SetKeywords(n, fuzz.Pick(kKeywordSets));
        return n;
    }

    void Grow(size_t items) {
        for (size_t i = 0; i < items; ++i) {
            const NodeId parent = folders[fuzz.Below(folders.size())];
            if (core.Tree.Node(parent).flags & TDBTRecord::kFlagFree) continue;
            const bool folder = fuzz.Chance(0.2);
            const NodeId n = Add(parent, fuzz.Name(), folder ? kKindFolder : kKindFile);
            (folder ? folders : files).push_back(n);
        }
    }

    // An empty tree, then a random one of `seed`.
    void Build(uint32_t seed) {
        core.Tree.Clear();
        folders = {TCore::Root};
        files.clear();
        fuzz = Fuzz(seed);
        folders.push_back(Add(TCore::Root, "C:", kKindFixedDrive));
        folders.push_back(Add(TCore::Root, "D:", kKindFixedDrive));
        folders.push_back(Add(TCore::Root, "E:", kKindRemovableDrive));
        Grow(1500);
    }

    // Any live node, folders more often; kNoNode when none is left.
    NodeId SomeNode() {
        for (int tries = 0; tries < 50; ++tries) {
            const auto& from = fuzz.Chance(0.6) ? folders : files;
            const NodeId n = from[fuzz.Below(from.size())];
            if (n > TCore::Root + 3 && !(core.Tree.Node(n).flags & TDBTRecord::kFlagFree) &&
                core.FindNode(core.GetPath(n)) == n) {
                return n;
            }
        }
        return kNoNode;
    }

    // Renames, removals with and without their subtrees, subtrees held
    // aside while freed ids are handed out again and then put back, and a
    // drive replaced by a copy: every way a pool entry goes stale.
    void Edit() {
        for (int i = 0; i < 60; ++i) {
            const NodeId n = SomeNode();
            if (n == kNoNode) break;
            switch (fuzz.Below(4)) {
                case 0:
                    core.Tree.SetName(n, fuzz.Name());
                    break;
                case 1: {
                    NodeSnapshot snapshot;
                    core.RemoveNode(core.GetPath(n), fuzz.Chance(0.5), snapshot);
                    Grow(20);  // reuses the freed ids; the held children still name one as parent
                    const NodeId home = SomeNode();
                    if (home != kNoNode && core.Tree.Node(home).Kind != kKindFile && fuzz.Chance(0.5)) {
                        for (NodeId child : snapshot.Children) {
                            if (child != kNoNode) core.Tree.AppendChild(home, child);
                        }
                        snapshot.Children.clear();
                    }
                    core.DiscardSnapshot(snapshot);
                    break;
                }
                case 2:
                    core.Tree.ClearKeywords(n);
                    core.Tree.SetKeywords(n, fuzz.Pick(kKeywordSets));
                    break;
                default:
                    Grow(10);
            }
        }
        IndexTree other;
        NodeId copy = other.NewNode("D:", {0, 0, 0, -1, kKindFixedDrive});
        for (int i = 0; i < 30; ++i) {
            NodeId f = other.NewNode(fuzz.Name(), {0, 3, 0.5, 100, kKindFile});
            other.AppendChild(copy, f);
        }
        core.ReplaceDriveNode('D', other, copy);
    }

    // A piece of some live name, in any case.
    std::string Piece() {
        const NodeId n = SomeNode();
        if (n == kNoNode) return "report";
        std::string name = core.Tree.Name(n);
        const size_t from = fuzz.Below(name.size());
        return name.substr(from, 1 + fuzz.Below(6));
    }

    // Bytes straight from the name pool, case tails and neighbouring names
    // included: needles that only occur where a name scan must not count them.
    std::string PoolWindow() {
        const IndexTree::NameBlockView block = core.Tree.NameBlock(fuzz.Below(core.Tree.NameBlockCount()));
        if (block.bytes.size() < 8) return "x";
        const size_t from = fuzz.Below(block.bytes.size() - 7);
        std::string window(block.bytes.substr(from, 2 + fuzz.Below(6)));
        for (char& c : window) {
            if (c == ' ' || c == '"' || c == '\\' || c == '*' || c == '?' || c == '[' || c == '.') c = 'e';
        }
        return window;
    }

    std::string Query() {
        const std::string w = Piece(), v = Piece();
        const std::string ext = fuzz.Pick(kExts);
        switch (fuzz.Below(16)) {
            case 0: return w;
            case 1: return w + " " + v;
            case 2: return w + "  " + v;
            case 3: return " " + w;
            case 4: return w + ext;
            case 5: return std::string(ext.empty() ? ".doc" : ext);
            case 6: return w + "\\";
            case 7: return w + ext + "\\";
            case 8: {
                const NodeId n = SomeNode();
                return "\"" + (n == kNoNode ? w : core.Tree.Name(n)) + (fuzz.Chance(0.3) ? "\\" : "") + "\"";
            }
            case 9: return "\"" + w + "\\\"";
            case 10: return "*" + w + "*";
            case 11: return w + "*" + ext;
            case 12: return "?" + w.substr(1) + "*";
            case 13: return fuzz.Chance(0.5) ? "[a-m]*" + w : "*.txt";
            case 14: {
                const TStringsArray& set = fuzz.Pick(kKeywordSets);
                return set[fuzz.Below(set.size())] + (fuzz.Chance(0.3) ? " " + w : "");
            }
            default: return PoolWindow();
        }
    }

    std::string Folder() {
        switch (fuzz.Below(4)) {
            case 0: {
                const NodeId n = SomeNode();
                return n == kNoNode ? "" : core.GetPath(n);
            }
            case 1: return "Z:\\Nowhere\\";
            default: return "";
        }
    }

    // Every field a query fills, result by result.
    std::vector<std::string> Results() const {
        std::vector<std::string> out;
        for (const auto& r : core.Results) {
            std::string line = r->Path + "|" + r->Name + "|" + r->MatchedKeyword + "|" + std::to_string(r->Hash) + "|" +
                               std::to_string(r->Size) + "|" + std::to_string(r->UsedTime) + "|" +
                               (r->IsFolder ? "d" : "f") + "|" + r->Query;
            for (const std::string& k : r->Keywords) line += "|" + k;
            out.push_back(line);
        }
        return out;
    }

    // Histories that give points to some of the tree's paths and extensions.
    void SetHistories() {
        core.FilesHistory.clear();
        core.ExtHistory.clear();
        for (int i = 0; i < 6; ++i) {
            const NodeId n = SomeNode();
            if (n == kNoNode) continue;
            std::string path = core.GetPath(n);
            if (fuzz.Chance(0.5)) path = platform::LowerCase(path);
            core.FilesHistory.push_back(path);
        }
        const char* const exts[] = {".doc", ".txt", ".jpg", ".exe", ".final copy"};
        for (int i = 0, uses = static_cast<int>(fuzz.Below(30)); i < uses; ++i) {
            core.ExtHistory.push_back({fuzz.Pick(exts), 1.0});
        }
    }

    // Opens the first result and sixteen text files (+1), or forgets them
    // again (-1): between a search and its list, the scores must follow.
    void ChangeHistories(int step) {
        if (step < 0) {
            core.FilesHistory.pop_back();
            core.ExtHistory.resize(core.ExtHistory.size() - 16);
            return;
        }
        core.FilesHistory.push_back(core.Results.empty() ? "" : core.GetPath(core.Results.Record(0).node));
        core.ExtHistory.insert(core.ExtHistory.end(), 16, {".txt", 2.0});
    }

    // What FillList hands over: every result's fields and score, in order.
    struct Listed final : ResultList {
        void AddItem(const std::string& text, TResult* r) override {
            lines.push_back(text + "|" + r->Path + "|" + r->MatchedKeyword + "|" + std::to_string(r->Score));
        }
        std::vector<std::string> lines;
    };

    std::vector<std::string> Fill() {
        Listed list;
        core.FillList(list);
        return list.lines;
    }

    // The list's scores are those the plain rule gives each whole result,
    // and with the heuristic order and no grouping the list is the search's
    // order stably sorted by them.
    void CheckScoresAndOrder(const std::vector<std::string>& searched) {
        std::vector<int32_t> scores;
        for (const auto& r : core.Results) {
            const int32_t listed = r->Score;
            r->Score = 0;
            core.ComputeScore(*r);
            ASSERT_EQ(r->Score, listed) << r->Path;
            scores.push_back(listed);
        }
        if (core.Settings.SortAlgorithm != 0 || core.Settings.DuplicatesMode == QuerySettings::kGroup) return;
        const std::vector<std::string> listed = Results();
        std::multimap<std::string, int32_t> scoreOf;
        for (size_t i = 0; i < listed.size(); ++i) scoreOf.emplace(listed[i], scores[i]);
        std::vector<std::pair<int32_t, std::string>> expected;
        for (const std::string& line : searched) expected.emplace_back(-scoreOf.find(line)->second, line);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(expected.size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i) ASSERT_EQ(listed[i], expected[i].second) << "place " << i;
    }

    void CompareQueries(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string query = Query(), folder = Folder();
            core.Settings.DuplicatesMode = static_cast<int>(fuzz.Below(3));
            core.Settings.ViewMode = fuzz.Chance(0.2) ? QuerySettings::kTreeView : 1;
            core.Settings.SortAlgorithm = fuzz.Chance(0.2) ? 1 : 0;
            core.Settings.SortKey = static_cast<int>(fuzz.Below(4));
            core.Settings.SortOrder = static_cast<int>(fuzz.Below(2));
            if (fuzz.Chance(0.3)) SetHistories();
            const bool historyChanges = fuzz.Chance(0.1);  // between the search and the list
            SCOPED_TRACE("query [" + query + "] folder [" + folder + "]");
            // The walk's results, made whole before the list: scored by
            // the plain rule, result by result.
            core.NamePrefilter = false;
            core.WalkSplitNodes = SIZE_MAX;
            core.Search(query, folder);
            const std::vector<std::string> walked = Results();
            if (historyChanges) ChangeHistories(+1);
            const std::vector<std::string> walkedList = Fill();
            if (historyChanges) ChangeHistories(-1);
            // The same walk shared by two threads, however small the tree.
            core.WalkSplitNodes = 0;
            core.Search(query, folder);
            ASSERT_EQ(Results(), walked) << "shared walk";
            core.Search(query, folder);
            if (historyChanges) ChangeHistories(+1);
            ASSERT_EQ(Fill(), walkedList) << "shared walk";
            if (historyChanges) ChangeHistories(-1);
            core.NamePrefilter = true;
            core.Search(query, folder);
            ASSERT_EQ(Results(), walked);
            // Listed straight after the search: the lean records' scores.
            core.Search(query, folder);
            if (historyChanges) ChangeHistories(+1);
            ASSERT_EQ(Fill(), walkedList);
            CheckScoresAndOrder(walked);
            if (historyChanges) ChangeHistories(-1);
            hits += walked.size();
        }
    }

    Fuzz fuzz{1};
    const DateTime now = platform::Now();
    RecordingHost host;
    TCore core{"db.dat", host};
    std::vector<NodeId> folders{TCore::Root}, files;
    size_t hits = 0;
};

TEST_F(QueryScanTest, SameResultsAsTheWalk) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Build(seed);
        CompareQueries(150);
        Edit();
        CompareQueries(300);
        Edit();
        Edit();
        CompareQueries(300);
    }
    EXPECT_GT(hits, 1000u);  // the queries found things to compare
    EXPECT_TRUE(host.messages.empty());
}

// Best first: a query in too many names for the scan to list keeps only
// the top of the whole list, in its order, and counts all it found; a
// query the scan lists, and the orders and views that need every result,
// search whole.
TEST_F(QueryScanTest, BestFirstKeepsTheTopOfTheWholeListAndCountsTheRest) {
    Build(7);
    Grow(30000);
    // Files without an "e" in their names that match "e" as a keyword.
    for (int i = 0; i < 300; ++i) {
        const NodeId n = files[fuzz.Below(files.size())];
        if (core.Tree.LowerName(n).find('e') == std::string_view::npos) core.Tree.SetKeywords(n, {"E"});
    }
    SetHistories();
    core.Settings.DuplicatesMode = QuerySettings::kNone;  // the first look merges nothing
    auto whole = [&](const std::string& query) {
        core.BestFirst = 0;
        core.Search(query, "");
        EXPECT_EQ(core.BestFirstOf, 0u);
        return Fill();
    };
    for (const char* query : {"e", "o", "r"}) {
        for (const size_t split : {size_t{SIZE_MAX}, size_t{0}}) {
            core.WalkSplitNodes = split;
            const std::vector<std::string> all = whole(query);
            ASSERT_GT(all.size(), 8000u);  // past what the scan lists
            for (const size_t best : {size_t{1}, size_t{37}, size_t{2000}}) {
                SCOPED_TRACE(std::string(query) + " best " + std::to_string(best) + " split " + std::to_string(split));
                core.BestFirst = best;
                core.Search(query, "");
                EXPECT_EQ(core.BestFirstOf, all.size());
                EXPECT_EQ(Fill(), std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(best)));
            }
        }
    }
    // Keyword matches keep their keyword in the first look.
    core.BestFirst = 2000;
    core.Search("e", "");
    size_t byKeyword = 0;
    for (const auto& r : core.Results) byKeyword += r->MatchedKeyword == "e";
    EXPECT_GT(byKeyword, 0u);

    // Searched whole: a word the scan lists, a mask, and what needs all.
    struct Case {
        const char* name;
        const char* query;
        int sortAlgorithm, viewMode, duplicates;
    };
    const Case wholeCases[] = {
        {"listed by the scan", "mountain", 0, 1, QuerySettings::kNone},
        {"mask", "*e*", 0, 1, QuerySettings::kNone},
        {"custom order", "e", 1, 1, QuerySettings::kNone},
        {"tree view", "e", 0, QuerySettings::kTreeView, QuerySettings::kNone},
        {"grouped duplicates", "e", 0, 1, QuerySettings::kGroup},
    };
    for (const Case& c : wholeCases) {
        SCOPED_TRACE(c.name);
        core.Settings.SortAlgorithm = c.sortAlgorithm;
        core.Settings.ViewMode = c.viewMode;
        core.Settings.DuplicatesMode = c.duplicates;
        const std::vector<std::string> all = whole(c.query);
        core.BestFirst = 10;
        core.Search(c.query, "");
        EXPECT_EQ(core.BestFirstOf, 0u);
        EXPECT_EQ(Fill(), all);
    }
}

// Where duplicates merge, the list holds results of one score in the
// order of their duplicate keys: the first look is the top of that list.
// Names and sizes here are all different, so that nothing merges.
TEST_F(QueryScanTest, BestFirstWhereDuplicatesMergeKeepsTheTopOfTheMergedList) {
    const NodeId c = core.Tree.NewNode("C:", {0, 0, 0, -1, kKindFixedDrive});
    core.Tree.AppendChild(TCore::Root, c);
    for (int i = 0; i < 12000; ++i) {
        const DateTime used = i % 5 == 0 ? now - 2 - i % 7 : 40000;
        core.Tree.AppendChild(c, core.Tree.NewNode("memo " + std::to_string(i) + ".txt", {0, used, 0.5, 1000 + i, kKindFile}));
    }
    core.Settings.DuplicatesMode = QuerySettings::kMerge;
    for (const size_t split : {size_t{SIZE_MAX}, size_t{0}}) {
        core.WalkSplitNodes = split;
        core.BestFirst = 0;
        core.Search("m", "");
        const std::vector<std::string> all = Fill();
        ASSERT_EQ(all.size(), 12000u);
        for (const size_t best : {size_t{1}, size_t{300}, size_t{5000}}) {
            SCOPED_TRACE("best " + std::to_string(best) + " split " + std::to_string(split));
            core.BestFirst = best;
            core.Search("m", "");
            EXPECT_EQ(core.BestFirstOf, all.size());
            EXPECT_EQ(Fill(), std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(best)));
        }
    }
}

TEST_F(QueryScanTest, KeywordsPastWhatARecordNumbersKeepTheirTextInTheSharedWalk) {
    // A query of 300 words, each some file's keyword: past the 254th
    // keyword met, results carry their keyword whole. Both threads' parts
    // meet keywords of both kinds, and the joined list must read as the
    // one walk's.
    const NodeId c = Add(TCore::Root, "C:", kKindFixedDrive);
    std::string query;
    for (int i = 0; i < 300; ++i) {
        const NodeId folder = Add(c, "folder " + std::to_string(i), kKindFolder);
        const std::string keyword = "kw" + std::to_string(i);
        core.Tree.SetKeywords(Add(folder, "file " + std::to_string(i) + ".txt", kKindFile), {keyword});
        query += (i ? " " : "") + keyword;
    }
    core.NamePrefilter = false;
    std::vector<std::string> lists[2];
    for (const size_t splitFrom : {size_t{SIZE_MAX}, size_t{0}}) {
        SCOPED_TRACE(splitFrom);
        core.WalkSplitNodes = splitFrom;
        core.Search(query, "");
        ASSERT_EQ(core.Results.size(), 300u);
        for (const auto& r : core.Results) {
            ASSERT_EQ(r->Keywords.size(), 1u);
            EXPECT_EQ(r->MatchedKeyword, r->Keywords[0]) << r->Path;
        }
        core.Search(query, "");
        lists[splitFrom == 0] = Fill();
    }
    EXPECT_EQ(lists[0], lists[1]);
}

TEST_F(QueryScanTest, AFolderOfManyItemsIsSharedInPiecesAndComesOutInOrder) {
    // One folder of 20,000 items among a few small ones: the shared walk
    // cuts it into pieces, which must join in the folder's order, and
    // nothing of the last list may come along.
    const NodeId c = Add(TCore::Root, "C:", kKindFixedDrive);
    for (int i = 0; i < 3; ++i) Add(Add(c, "small " + std::to_string(i), kKindFolder), fuzz.Name(), kKindFile);
    const NodeId big = Add(c, "big", kKindFolder);
    for (int i = 0; i < 20000; ++i) Add(big, fuzz.Name(), fuzz.Chance(0.1) ? kKindFolder : kKindFile);
    core.NamePrefilter = false;
    core.Settings.DuplicatesMode = QuerySettings::kNone;
    for (const char* query : {"e", "report", "*.doc"}) {
        SCOPED_TRACE(query);
        core.WalkSplitNodes = SIZE_MAX;
        core.Search(query, "");
        const std::vector<std::string> walked = Results();
        EXPECT_GT(walked.size(), 1000u);
        Fill();  // leaves the listed order in the set's other buffer
        core.WalkSplitNodes = 0;
        core.Search(query, "");
        EXPECT_EQ(Results(), walked);
    }
}

TEST_F(QueryScanTest, AnAbandonedSharedWalkEndsWithAPartOfTheResultsAndSaysSo) {
    const NodeId c = Add(TCore::Root, "C:", kKindFixedDrive);
    for (int f = 0; f < 40; ++f) {
        const NodeId folder = Add(c, "folder " + std::to_string(f), kKindFolder);
        for (int i = 0; i < 500; ++i) Add(folder, fuzz.Name(), kKindFile);
    }
    core.NamePrefilter = false;
    core.Settings.DuplicatesMode = QuerySettings::kNone;
    core.WalkSplitNodes = 0;
    core.Search("e", "");
    const std::vector<std::string> whole = Results();
    ASSERT_GT(whole.size(), 1000u);
    EXPECT_FALSE(core.SearchAbandoned);

    // How much the other thread has walked by then is up to the scheduler:
    // the search gives a part of the whole, in the whole's order, and says
    // it was abandoned once the question was answered yes.
    struct Case {
        const char* what;
        int answersNo;  // before the first yes; -1: never yes
    };
    for (const Case& tc : {Case{"never", -1}, Case{"at once", 0}, Case{"after a few runs", 3}}) {
        SCOPED_TRACE(tc.what);
        int asked = 0;
        bool saidYes = false;
        core.AbandonSearch = [&] {
            saidYes = tc.answersNo >= 0 && asked >= tc.answersNo;
            ++asked;
            return saidYes;
        };
        core.Search("e", "");
        const std::vector<std::string> got = Results();
        EXPECT_EQ(core.SearchAbandoned, saidYes);
        if (tc.answersNo < 0) {
            EXPECT_EQ(got, whole);
        }
        // Once abandoned, nothing more is asked.
        if (saidYes) {
            EXPECT_EQ(asked, tc.answersNo + 1);
        }
        if (tc.answersNo == 0) {
            EXPECT_TRUE(saidYes);
        }
        size_t at = 0;
        for (const std::string& r : got) {
            while (at < whole.size() && whole[at] != r) ++at;
            ASSERT_LT(at, whole.size()) << "not in the whole's order: " << r;
        }
    }
    // Abandoning stops no later search.
    core.AbandonSearch = nullptr;
    core.Search("e", "");
    EXPECT_EQ(Results(), whole);
    EXPECT_FALSE(core.SearchAbandoned);
}

TEST_F(QueryScanTest, AQueryWithABackslashCountsItsRepeatsAcrossFolderNames) {
    // Below C:\x\a\x\a\ the query x\a occurs twice in every path, each
    // time across two names: both found by their keyword, scored as the
    // plain rule scores their whole paths, by the scan and by the walk.
    NodeId at = Add(TCore::Root, "C:", kKindFixedDrive);
    for (const char* name : {"x", "a", "x", "a"}) at = Add(at, name, kKindFolder);
    const NodeId found[] = {Add(at, "f.txt", kKindFile), Add(at, "x", kKindFolder)};
    for (NodeId n : found) core.Tree.SetKeywords(n, {"x\\a"});
    for (const bool scan : {false, true}) {
        SCOPED_TRACE(scan ? "scan" : "walk");
        core.NamePrefilter = scan;
        core.Search("x\\a", "");
        const std::vector<std::string> searched = Results();
        ASSERT_EQ(searched.size(), 2u);
        core.Search("x\\a", "");  // listed straight away: the lean records' scores
        Fill();
        CheckScoresAndOrder(searched);
        EXPECT_GE(core.Results[0]->Score, 5 + 1);  // the keyword, and two repeats
    }
}

TEST_F(QueryScanTest, EveryScanWidthFindsJustTheNodesWhoseNamesHoldTheNeedle) {
    // Needles of every length from a few bytes to whole names, so that both
    // ends of the wide comparisons and the byte-wise tail all meet hits, in
    // a pool with stale names and case tails between the current ones.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        Build(seed);
        Edit();
        Edit();
        for (int q = 0; q < 200; ++q) {
            const NodeId some = SomeNode();
            std::string needle = q % 3 == 0 ? PoolWindow() : q % 3 == 1 || some == kNoNode ? Piece() : core.Tree.Name(some);
            needle = platform::LowerCase(needle);
            if (needle.empty()) continue;
            std::vector<NodeId> expected;
            for (NodeId id = 0; id < core.Tree.NodeIdLimit(); ++id) {
                if (!(core.Tree.Node(id).flags & TDBTRecord::kFlagFree) &&
                    core.Tree.LowerName(id).find(needle) != std::string_view::npos) {
                    expected.push_back(id);
                }
            }
            for (const ScanWidth width : {ScanWidth::k1, ScanWidth::k16, WidestScan()}) {
                std::vector<NodeId> found;
                ASSERT_EQ(NodesNamedWith(core.Tree, needle, SIZE_MAX, found, width), ScanOutcome::kFound);
                std::sort(found.begin(), found.end());
                ASSERT_EQ(found, expected) << needle << " width " << static_cast<int>(width);
            }
        }
    }
}

TEST_F(QueryScanTest, APoolOfManyBlocksScannedOnTwoThreadsGivesWhatOneThreadDoes) {
    // Long names, so that the pool spans several blocks and the second
    // thread has blocks to take; some renamed, so that stale names lie in
    // every block. Each needle must find the same nodes either way, and
    // give up past the same limit.
    const NodeId c = Add(TCore::Root, "C:", kKindFixedDrive);
    std::vector<NodeId> nodes;
    for (int i = 0; i < 40000; ++i) {
        std::string name;
        while (name.size() < 180) name += fuzz.Name() + " ";
        nodes.push_back(Add(c, name + std::to_string(i), kKindFile));
    }
    for (int i = 0; i < 2000; ++i) core.Tree.SetName(nodes[fuzz.Below(nodes.size())], fuzz.Name());
    ASSERT_GE(core.Tree.NameBlockCount(), 6u);
    for (const char* needle : {"report", "img_", "x", "notes_2", "ports.doc", "\xc3\xa9t\xc3\xa9", "zzz"}) {
        SCOPED_TRACE(needle);
        std::vector<NodeId> alone, shared;
        ASSERT_EQ(NodesNamedWith(core.Tree, needle, SIZE_MAX, alone, WidestScan(), SIZE_MAX), ScanOutcome::kFound);
        ASSERT_EQ(NodesNamedWith(core.Tree, needle, SIZE_MAX, shared, WidestScan(), 0), ScanOutcome::kFound);
        std::sort(alone.begin(), alone.end());
        std::sort(shared.begin(), shared.end());
        EXPECT_EQ(shared, alone);
        if (alone.empty()) continue;
        shared.clear();
        EXPECT_EQ(NodesNamedWith(core.Tree, needle, alone.size(), shared, WidestScan(), 0), ScanOutcome::kFound);
        EXPECT_EQ(shared.size(), alone.size());
        shared.clear();
        EXPECT_EQ(NodesNamedWith(core.Tree, needle, alone.size() - 1, shared, WidestScan(), 0), ScanOutcome::kGaveUp);
    }

    // A newer search waiting: the scan stops before its next block, on one
    // thread or two, and asks nothing more.
    struct Case {
        const char* what;
        int answersNo;  // before the first yes; -1: never yes
        size_t shareFrom;
    };
    for (const Case& tc : {Case{"never", -1, 0}, Case{"at once", 0, 0}, Case{"after two blocks", 2, 0},
                           Case{"after two blocks, alone", 2, SIZE_MAX}}) {
        SCOPED_TRACE(tc.what);
        int asked = 0;
        auto abandon = [&] { return tc.answersNo >= 0 && asked++ >= tc.answersNo; };
        std::vector<NodeId> found;
        const ScanOutcome outcome = NodesNamedWith(core.Tree, "report", SIZE_MAX, found, WidestScan(), tc.shareFrom,
                                                   abandon);
        EXPECT_EQ(outcome, tc.answersNo < 0 ? ScanOutcome::kFound : ScanOutcome::kAbandoned);
        if (tc.answersNo >= 0) {
            EXPECT_EQ(asked, tc.answersNo + 1);
        }
    }
    // Through a search: abandoned with nothing found, and the next one whole.
    core.Settings.DuplicatesMode = QuerySettings::kNone;
    core.Search("notes_2", "");
    const size_t whole = core.ResultCount();
    ASSERT_GT(whole, 0u);
    core.AbandonSearch = [] { return true; };
    core.Search("notes_2", "");
    EXPECT_TRUE(core.SearchAbandoned);
    EXPECT_EQ(core.ResultCount(), 0u);
    core.AbandonSearch = nullptr;
    core.Search("notes_2", "");
    EXPECT_FALSE(core.SearchAbandoned);
    EXPECT_EQ(core.ResultCount(), whole);
}

TEST_F(QueryScanTest, RenamedAndFreedNamesAreNotFound) {
    // Old names stay in the pool as garbage; only current names count.
    const NodeId c = Add(TCore::Root, "C:", kKindFixedDrive);
    const NodeId docs = Add(c, "Docs", kKindFolder);
    const NodeId renamed = Add(docs, "Quarterly.doc", kKindFile);
    Add(docs, "Yearly.doc", kKindFile);
    core.Tree.SetName(renamed, "Monthly.doc");
    NodeSnapshot snapshot;
    core.RemoveNode("C:\\Docs\\Yearly.doc", true, snapshot);
    struct Case {
        const char* query;
        size_t results;
    };
    const Case cases[] = {{"quarterly", 0}, {"yearly", 0}, {"monthly", 1}, {"ly.doc", 1}, {"\"quarterly.doc\"", 0}};
    for (const Case& k : cases) {
        core.Search(k.query, "");
        EXPECT_EQ(core.ResultCount(), k.results) << k.query;
    }
}

}  // namespace
}  // namespace zq
