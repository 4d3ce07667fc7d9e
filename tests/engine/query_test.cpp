// Query parsing and matching over one fixture tree: the query forms, folder
// roots, keywords, masks and their duplicates, shortcut names, ApplyFilters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/wildcard.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::RecordingHost;

// The fixture tree, in walk order (folders marked with a slash):
//   C:
//     Docs/
//       Annual Report.doc   Report 2006.doc   Report.txt   plan.final copy
//       Budget.xls (keyword Work)   Holiday.jpg (keywords My Photos, trip)
//       Notepad.lnk   Backup.doc/ (a folder) with inner.txt
//     Reports/
//     Old/
//       reports (a file)   Notepad.LNK   my.reports/   Logs.txt/
//     A/a.txt (size 5, used day 10)   B/a.txt (size 5, used day 20)   C/a.txt (size 6)
//   D:
//     Work/
class QueryTest : public ::testing::Test {
protected:
    QueryTest() {
        NodeId c = Drive("C:");
        NodeId docs = Add(c, "Docs", kKindFolder);
        Add(docs, "Annual Report.doc", kKindFile, 100);
        Add(docs, "Report 2006.doc", kKindFile, 200);
        Add(docs, "Report.txt", kKindFile, 10);
        Add(docs, "plan.final copy", kKindFile, 7);
        core.Tree.SetKeywords(Add(docs, "Budget.xls", kKindFile, 30), {"Work"});
        core.Tree.SetKeywords(Add(docs, "Holiday.jpg", kKindFile, 40), {"My Photos", "trip"});
        Add(docs, "Notepad.lnk", kKindFile, 1);
        NodeId backup = Add(docs, "Backup.doc", kKindFolder);
        Add(backup, "inner.txt", kKindFile, 3);
        Add(c, "Reports", kKindFolder);
        NodeId old = Add(c, "Old", kKindFolder);
        Add(old, "reports", kKindFile, 11);
        Add(old, "Notepad.LNK", kKindFile, 2);
        Add(old, "my.reports", kKindFolder);
        Add(old, "Logs.txt", kKindFolder);
        Add(Add(c, "A", kKindFolder), "a.txt", kKindFile, 5, 10.0);
        Add(Add(c, "B", kKindFolder), "a.txt", kKindFile, 5, 20.0);
        Add(Add(c, "C", kKindFolder), "a.txt", kKindFile, 6, 15.0);
        Add(Drive("D:"), "Work", kKindFolder);
        core.Settings.DuplicatesMode = QuerySettings::kNone;  // results in walk order
    }

    NodeId Drive(const char* name) {
        NodeId d = core.Tree.NewNode(name, {0, 0, 0, -1, kKindFixedDrive});
        core.Tree.AppendChild(TCore::Root, d);
        return d;
    }
    NodeId Add(NodeId parent, const char* name, uint8_t kind, int32_t size = 0, DateTime used = 1.0) {
        NodeId n = core.Tree.NewNode(name, {0, used, 0.5, size, kind});
        core.Tree.AppendChild(parent, n);
        return n;
    }

    // Each result as its path, with "|" and the matched keyword when it has one.
    std::vector<std::string> Found() const {
        std::vector<std::string> out;
        for (const auto& r : core.Results) out.push_back(r->Path + (r->MatchedKeyword.empty() ? "" : "|" + r->MatchedKeyword));
        return out;
    }

    RecordingHost host;
    TCore core{"db.dat", host};
};

struct QueryCase {
    const char* query;
    const char* folder;
    std::vector<std::string> expected;  // in walk order
};

const QueryCase kQueryCases[] = {
    // A word: names containing it, folders included.
    {"report", "",
     {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Report.txt", "C:\\Reports\\",
      "C:\\Old\\reports", "C:\\Old\\my.reports\\"}},
    {"report ", "",  // a trailing space adds no word
     {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Report.txt", "C:\\Reports\\",
      "C:\\Old\\reports", "C:\\Old\\my.reports\\"}},
    {"annual report", "", {"C:\\Docs\\Annual Report.doc"}},
    {"annual  report", "", {}},  // two spaces make an empty word, which occurs nowhere
    {" report", "", {}},
    // Name and extension; the extension alone.
    {"report.doc", "", {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc"}},
    {".doc", "", {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Backup.doc\\"}},
    {"REPORT.DOC", "", {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc"}},
    {"plan.final copy", "", {"C:\\Docs\\plan.final copy"}},
    // Folder-only: no extension in the name, no files.
    {"reports\\", "", {"C:\\Reports\\"}},
    {"report.doc\\", "", {"C:\\Reports\\"}},  // the extension is ignored
    // Exact names, any case.
    {"\"annual report.doc\"", "", {"C:\\Docs\\Annual Report.doc"}},
    {"\"annual report\"", "", {}},
    {"\"backup.doc\"", "", {"C:\\Docs\\Backup.doc\\"}},  // folders are taken too
    {"\"reports\\\"", "", {"C:\\Reports\\"}},             // exact and folder-only
    {"\"my.reports\\\"", "", {}},                          // exact folder with an extension: none
    {"\"reports\"\\", "", {}},  // the quotes stay when the backslash comes last
    // Empty after the quotes: nothing, and no message.
    {"\"\"", "", {}},
    {"\"", "", {}},
    {"", "", {}},
    // Keywords: without regard to case, the matched word carried.
    {"work", "", {"C:\\Docs\\Budget.xls|work", "D:\\Work\\"}},
    {"budget work", "", {"C:\\Docs\\Budget.xls|work"}},
    {"work.xls", "", {"C:\\Docs\\Budget.xls|work"}},
    {"work.doc", "", {}},          // the extension still has to fit
    {"\"work\"", "", {"D:\\Work\\"}},  // exact queries ignore keywords
    {"trip my", "", {"C:\\Docs\\Holiday.jpg|trip"}},
    // A keyword with a space is found by the whole stem, and wins.
    {"my photos", "", {"C:\\Docs\\Holiday.jpg|my photos"}},
    {"MY PHOTOS", "", {"C:\\Docs\\Holiday.jpg|my photos"}},
    {"trip photos", "", {"C:\\Docs\\Holiday.jpg|trip"}},
    {"photos", "", {}},
    {"my  photos", "", {}},
    // Folder roots: only below, never the folder itself.
    {"doc", "C:\\Docs\\",
     {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Backup.doc\\"}},
    {"doc", "c:\\docs", {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Backup.doc\\"}},
    {"reports\\", "C:\\Nowhere\\", {"C:\\Reports\\"}},  // unknown folder: everywhere
    {"work", "D:\\", {"D:\\Work\\"}},
    // Masks: whole names, folders too, sets and negation (every copy of
    // a.txt: the fixture merges nothing).
    {"*.txt", "",
     {"C:\\Docs\\Report.txt", "C:\\Docs\\Backup.doc\\inner.txt", "C:\\Old\\Logs.txt\\", "C:\\A\\a.txt",
      "C:\\B\\a.txt", "C:\\C\\a.txt"}},
    {"report*.doc", "", {"C:\\Docs\\Report 2006.doc"}},
    {"?eport.txt", "", {"C:\\Docs\\Report.txt"}},
    {"[!a]*.doc", "", {"C:\\Docs\\Report 2006.doc", "C:\\Docs\\Backup.doc\\"}},
    {"[a-c]*.do?", "", {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Backup.doc\\"}},
    {"*.txt\\", "", {"C:\\Docs\\Report.txt", "C:\\Docs\\Backup.doc\\inner.txt", "C:\\Old\\Logs.txt\\",
                     "C:\\A\\a.txt", "C:\\B\\a.txt", "C:\\C\\a.txt"}},  // folder-only plays no part
    {"*[", "", {}},  // an unclosed bracket: nothing
};

TEST_F(QueryTest, QueryForms) {
    for (const QueryCase& c : kQueryCases) {
        core.Search(c.query, c.folder);
        EXPECT_EQ(Found(), c.expected) << "query [" << c.query << "] folder [" << c.folder << "]";
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(QueryTest, ParsedState) {
    core.Search("\"Plan.Final Copy\\\"", "");
    EXPECT_TRUE(core.Query.Exact);
    EXPECT_TRUE(core.Query.FolderOnly);
    EXPECT_FALSE(core.Query.MaskMode);
    EXPECT_EQ(core.Query.Text, "plan.final copy");
    EXPECT_EQ(core.Query.Ext, ".final copy");
    EXPECT_EQ(core.Query.Words, (std::vector<std::string>{"plan"}));

    core.Search("a  b c ", "");
    EXPECT_EQ(core.Query.Words, (std::vector<std::string>{"a", "", "b", "c"}));
    EXPECT_EQ(core.Query.Ext, "");

    core.Search("x.y\\z", "");  // a backslash after the dot: no extension
    EXPECT_EQ(core.Query.Ext, "");
    EXPECT_EQ(core.Query.Words, (std::vector<std::string>{"x.y\\z"}));

    core.Search("*.txt", "");
    EXPECT_TRUE(core.Query.MaskMode);
    EXPECT_EQ(core.Query.Ext, ".txt");
}

TEST_F(QueryTest, MaskDuplicatesMergeOnlyWhereMergingIsChosen) {
    core.Search("a.txt", "");  // not a mask: every copy
    EXPECT_EQ(core.ResultCount(), 3u);

    // Merged into the later-used copy in a list with merging on; every
    // copy with "Don't merge or group", with grouping, and in the tree.
    const std::vector<std::string> merged = {"C:\\B\\a.txt", "C:\\C\\a.txt"};
    const std::vector<std::string> all = {"C:\\A\\a.txt", "C:\\B\\a.txt", "C:\\C\\a.txt"};
    struct Case {
        int duplicates, view;
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {
        {QuerySettings::kMerge, 1, merged},
        {QuerySettings::kNone, 1, all},
        {QuerySettings::kGroup, 2, all},
        {QuerySettings::kMerge, QuerySettings::kTreeView, all},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << "duplicates " << tc.duplicates << ", view " << tc.view);
        core.Settings.DuplicatesMode = tc.duplicates;
        core.Settings.ViewMode = tc.view;
        core.Search("a.tx?", "");
        std::vector<std::string> found = Found();
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, tc.expected);
    }
    core.Settings.DuplicatesMode = QuerySettings::kMerge;
    core.Settings.ViewMode = 1;
    core.Search("a.tx?", "");
    ASSERT_EQ(Found(), merged);
    EXPECT_EQ(core.Results[0]->UsedTime, 20.0);
}

TEST_F(QueryTest, MaskDuplicatesMergeAcrossManyNames) {
    // Three folders of the same 300 names: the newer copies of equal size
    // replace the older ones where they first stood; another size is
    // another file.
    const NodeId drive = Drive("E:");
    const NodeId older = Add(drive, "Older", kKindFolder), newer = Add(drive, "Newer", kKindFolder),
                 resized = Add(drive, "Resized", kKindFolder);
    constexpr int kNames = 300;
    auto shot = [](int i) { return "Shot" + std::to_string(i) + ".png"; };
    for (int i = 0; i < kNames; ++i) Add(older, shot(i).c_str(), kKindFile, 50, 1.0);
    for (int i = 0; i < kNames; ++i) Add(newer, shot(i).c_str(), kKindFile, 50, 2.0);
    for (int i = 0; i < kNames; i += 100) Add(resized, shot(i).c_str(), kKindFile, 51, 3.0);
    core.Settings.DuplicatesMode = QuerySettings::kMerge;
    core.Search("shot*.png", "E:");
    std::vector<std::string> expected;
    for (int i = 0; i < kNames; ++i) expected.push_back("E:\\Newer\\" + shot(i));
    for (int i = 0; i < kNames; i += 100) expected.push_back("E:\\Resized\\" + shot(i));
    std::vector<std::string> found = Found();
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(QueryTest, MaskDuplicatesTheWalkMissesMergeAfterIt) {
    // Results are looked up by the node's name but kept under the name
    // they show: two copies of Go.lnk both stay through the walk, and
    // merge afterwards like the empty files, which the walk never merges.
    const NodeId drive = Drive("F:");
    const NodeId one = Add(drive, "One", kKindFolder), two = Add(drive, "Two", kKindFolder),
                 three = Add(drive, "Three", kKindFolder);
    Add(one, "Go.lnk", kKindFile, 7, 1.0);
    Add(two, "Go.lnk", kKindFile, 7, 2.0);
    Add(two, "e.txt", kKindFile, 0, 1.0);
    Add(three, "e.txt", kKindFile, 0, 2.0);
    Add(three, "Pic.png", kKindFile, 9, 1.0);
    core.Settings.DuplicatesMode = QuerySettings::kMerge;
    core.Search("*", "F:");
    EXPECT_EQ(Found(), (std::vector<std::string>{"F:\\One\\", "F:\\Two\\Go.lnk", "F:\\Two\\", "F:\\Three\\e.txt",
                                                 "F:\\Three\\", "F:\\Three\\Pic.png"}));
}

TEST_F(QueryTest, MaskDuplicatesLeaveFoldersAlone) {
    // Folders have size 0: every matching folder is its own result.
    NodeId e = Add(core.FindNode("C:\\A\\"), "Logs.txt", kKindFolder);
    (void)e;
    core.Search("logs.*", "");
    EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\Old\\Logs.txt\\", "C:\\A\\Logs.txt\\"}));
}

TEST_F(QueryTest, ResultFields) {
    core.Search("notepad", "");
    ASSERT_EQ(core.ResultCount(), 2u);
    const TResult& lnk = *core.Results[0];
    EXPECT_EQ(lnk.Name, "Notepad");  // ".lnk" in lower case goes
    EXPECT_EQ(lnk.Path, "C:\\Docs\\Notepad.lnk");
    EXPECT_EQ(core.Results[1]->Name, "Notepad.LNK");
    EXPECT_FALSE(lnk.IsFolder);
    EXPECT_EQ(lnk.Size, 1);
    EXPECT_EQ(lnk.Query, "notepad");
    EXPECT_EQ(lnk.Hash, 0);  // no merge mode, no hash
    EXPECT_EQ(lnk.Score, 0);
    EXPECT_EQ(lnk.Core, &core);

    core.Search("holiday", "");
    ASSERT_EQ(core.ResultCount(), 1u);
    EXPECT_EQ(core.Results[0]->Keywords, (TStringsArray{"My Photos", "trip"}));
    EXPECT_EQ(core.Results[0]->CreatedTime, 0.5);

    core.Search("reports\\", "");
    EXPECT_TRUE(core.Results[0]->IsFolder);
}

TEST_F(QueryTest, MergeModeHashesAndMergesAfterTheWalk) {
    core.Settings.DuplicatesMode = QuerySettings::kMerge;
    core.Search("a.txt", "");
    // Sum of the bytes of "a.txt" is 97+46+116+120+116 = 495.
    ASSERT_EQ(core.ResultCount(), 2u);
    EXPECT_EQ(core.Results[0]->Hash, 495 * 6);  // higher hash first
    EXPECT_EQ(core.Results[1]->Path, "C:\\B\\a.txt");
    EXPECT_EQ(core.Results[1]->Hash, 495 * 5);

    // The tree view merges nothing and computes no hash.
    core.Settings.ViewMode = QuerySettings::kTreeView;
    core.Search("a.txt", "");
    EXPECT_EQ(core.ResultCount(), 3u);
    EXPECT_EQ(core.Results[0]->Hash, 0);
}

TEST_F(QueryTest, ApplyFiltersKeepsFoldersAndMatchingFiles) {
    struct Case {
        std::vector<std::string> masks;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> all = {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc",
                                          "C:\\Docs\\Report.txt", "C:\\Reports\\", "C:\\Old\\reports",
                                          "C:\\Old\\my.reports\\"};
    const Case cases[] = {
        {{"*.doc", "*.txt"},
         {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Report.txt", "C:\\Reports\\",
          "C:\\Old\\my.reports\\"}},
        {{"*.*"}, all},  // only as the first entry
        {{}, all},
        {{"*.txt", "*.*"},
         {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Docs\\Report.txt", "C:\\Reports\\",
          "C:\\Old\\my.reports\\"}},
        {{"*.DOC"}, {"C:\\Docs\\Annual Report.doc", "C:\\Docs\\Report 2006.doc", "C:\\Reports\\",
                     "C:\\Old\\my.reports\\"}},
        // A malformed mask matches nothing; the others still work.
        {{"*[", "*.txt"}, {"C:\\Docs\\Report.txt", "C:\\Reports\\", "C:\\Old\\my.reports\\"}},
        {{"*[doc"}, {"C:\\Reports\\", "C:\\Old\\my.reports\\"}},
    };
    for (const Case& c : cases) {
        core.Search("report", "");
        core.ApplyFilters(&c.masks);
        EXPECT_EQ(Found(), c.expected) << ::testing::PrintToString(c.masks);
    }
    core.Search("report", "");
    core.ApplyFilters(nullptr);
    EXPECT_EQ(Found(), all);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NE(std::find(host.debugKeys.begin(), host.debugKeys.end(), "KW_BadMask:*[doc"), host.debugKeys.end());
}

TEST_F(QueryTest, ShortcutNamesAreMatchedAsStored) {
    // The mask sees the stored name; the result shows it without ".lnk".
    core.Search("*.lnk", "");
    ASSERT_EQ(core.ResultCount(), 2u);
    EXPECT_EQ(core.Results[0]->Name, "Notepad");
    EXPECT_EQ(core.Results[1]->Name, "Notepad.LNK");
}

TEST_F(QueryTest, StrangeQueriesNeverFail) {
    const std::string queries[] = {"\\",     "\\\\",  ".",     "..",    "*",      "?",    "[",     "]",
                                   "[!",     "[]",    "[!]",   "\"*\"", ":",      "a:b.c", "\"\\\"", "*\\",
                                   "\xff\xfe", "  ",  "\t",    "*.*",   "[z-a]*", "***",  std::string(5000, 'a'),
                                   std::string(300, '*') + "x"};
    for (const std::string& q : queries) {
        core.Search(q, "");
        core.Search(q, "C:\\Docs\\");
        std::vector<std::string> masks = {q};
        core.ApplyFilters(&masks);
    }
    EXPECT_TRUE(host.messages.empty());
    core.Search("*", "");
    EXPECT_EQ(core.ResultCount(), 25u);  // every item: the fixture merges nothing
}

struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
};

const MaskCase kMaskCases[] = {
    {"*", "", true},
    {"*", "anything.at all", true},
    {"", "", true},
    {"", "a", false},
    {"a?", "a", false},
    {"a?", "ab", true},
    {"?", "\xc3\xa9", true},          // one character of two bytes in UTF-8
    {"?", "\xf0\x9f\x8e\x89", true},  // and of four
    {"??", "e\xcc\x81", false},        // a letter and its combining accent are one
    {"*.TXT", "notes.txt", true},
    {"*.txt", "NOTES.TXT", true},
    {"*.txt", "notes.txt.bak", false},
    {"a*b*c", "aXbYbZc", true},
    {"a*b*c", "aXbYbZcd", false},
    {"*ab", "aab", true},
    {"img_*.jpg", "IMG_0042.JPG", true},  // a literal, a star, a literal
    {"img_*.jpg", "img_.jpg", true},
    {"img_*.jpg", "img.jpg", false},
    {"ab*ba", "aba", false},  // the two ends do not share a character
    {"ab*ba", "abba", true},
    {"img_*.jpg", "img_1.jpg.bak", false},
    {"a*b", "a\xc3\xa9" "b", true},
    {"*a*a*", "banana", true},
    {"[abc]x", "bx", true},
    {"[abc]x", "dx", false},
    {"[a-c]x", "Bx", true},
    {"[A-C]x", "bx", true},
    {"[!a-c]x", "bx", false},
    {"[!a-c]x", "dx", true},
    {"[-a]x", "-x", true},  // a dash at either end stands for itself
    {"[a-]x", "-x", true},
    {"[]x", "x", false},   // an empty set matches no character
    {"[!]x", "yx", true},  // and its negation any one
    {"[a]", "", false},
    {"[*]", "*", true},
    {"*[", "a[", false},  // unclosed: matches nothing
    {"[", "[", false},
};

TEST(WildcardTest, Masks) {
    for (const MaskCase& c : kMaskCases) {
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << "mask [" << c.mask << "] name [" << c.name << "]";
    }
}


// Names in several scripts, each stored as the file system spells it; the
// walk and the name scan must both find each by part of its name typed in
// any case and either normal form.
//   E:
//     Отчёт за год.txt   报告.txt   Ελληνικά.txt   emoji 🎉 party.txt
//     Cafe + U+0301.doc (decomposed, as copied from a Mac)   Crème.txt
//     One/Äpfel (size 9)   Two/äpfel (size 9)   ａbc.txt (full-width a, size 3)   abc.txt (size 3)
class NamesInEveryScriptTest : public QueryTest {
protected:
    NamesInEveryScriptTest() {
        NodeId e = Drive("E:");
        for (const char* name : {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 \xD0\xB3\xD0\xBE\xD0\xB4.txt",
                                 "\xE6\x8A\xA5\xE5\x91\x8A.txt",
                                 "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt",
                                 "emoji \xF0\x9F\x8E\x89 party.txt", "Cafe\xCC\x81.doc", "Cr\xC3\xA8me.txt"}) {
            Add(e, name, kKindFile, 1);
        }
        Add(Add(e, "One", kKindFolder), "\xC3\x84pfel", kKindFile, 9);
        Add(Add(e, "Two", kKindFolder), "\xC3\xA4pfel", kKindFile, 9);
        Add(e, "\xEF\xBD\x81" "bc.txt", kKindFile, 3);
        Add(e, "abc.txt", kKindFile, 3);
        core.Settings.DuplicatesMode = QuerySettings::kMerge;
    }
};

TEST_F(NamesInEveryScriptTest, FoundByPartOfTheNameInAnyCaseAndForm) {
    const std::string russian = "E:\\\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 \xD0\xB3\xD0\xBE\xD0\xB4.txt";
    const std::string greek = "E:\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt";
    const std::string cafe = "E:\\Cafe\xCC\x81.doc";
    const QueryCase cases[] = {
        {"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82", "", {russian}},                      // отчёт
        {"\xD0\x9E\xD0\xA2\xD0\xA7\xD0\x81\xD0\xA2", "", {russian}},                      // ОТЧЁТ
        {"\xD0\xBE\xD1\x82\xD1\x87\xD0\xB5\xCC\x88\xD1\x82", "", {russian}},              // ё typed as е + U+0308
        {"\xD0\xBE\xD1\x82\xD1\x87\xD0\xB5\xD1\x82", "", {}},                              // е without the mark
        {"\xE6\x8A\xA5", "", {"E:\\\xE6\x8A\xA5\xE5\x91\x8A.txt"}},                         // 报
        {"\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", "", {greek}},  // ελληνικά
        {"\xCE\x95\xCE\x9B\xCE\x9B\xCE\x97\xCE\x9D\xCE\x99\xCE\x9A\xCE\x86", "", {greek}},  // ΕΛΛΗΝΙΚΆ
        {"\xF0\x9F\x8E\x89", "", {"E:\\emoji \xF0\x9F\x8E\x89 party.txt"}},
        {"caf\xC3\xA9", "", {cafe}},             // é typed, e + U+0301 stored
        {"CAF\xC3\x89.doc", "", {cafe}},
        {"cr\x65\xCC\x80me", "", {"E:\\Cr\xC3\xA8me.txt"}},  // e + U+0300 typed, è stored
        {"\"caf\xC3\xA9.doc\"", "", {cafe}},
        {"caf?.doc", "", {cafe}},                 // one letter, however it is stored
        // Both kept, in the order of their duplicate keys (merging is on).
        {"\xC3\xA4pfel", "", {"E:\\Two\\\xC3\xA4pfel", "E:\\One\\\xC3\x84pfel"}},
        // The full-width letter is a letter of its own: two names, neither
        // merged into the other.
        {"bc.txt", "", {"E:\\\xEF\xBD\x81" "bc.txt", "E:\\abc.txt"}},
        {"abc", "", {"E:\\abc.txt"}},
        {"\xEF\xBC\xA1" "bc", "", {"E:\\\xEF\xBD\x81" "bc.txt"}},
    };
    for (const bool scan : {false, true}) {
        core.NamePrefilter = scan;
        for (const QueryCase& c : cases) {
            core.Search(c.query, c.folder);
            EXPECT_EQ(Found(), c.expected) << "query [" << c.query << "] scan " << scan;
        }
    }
    // Shown and listed as spelt.
    core.Search("\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82", "");
    ASSERT_EQ(core.ResultCount(), 1u);
    EXPECT_EQ(core.Results[0]->Name, "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 \xD0\xB3\xD0\xBE\xD0\xB4.txt");
}

}  // namespace
}  // namespace zq
