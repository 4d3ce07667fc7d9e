// The keyword store: the four operations, their log keys, and keywords
// carried across a whole-index build.
#include <gtest/gtest.h>

#include "engine/core.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::DriveKind;
using test::RecordingHost;
using test::ScratchDir;
using test::TestDrive;

// Drives the four keyword operations by path against a small hand-made tree, C: over Docs over
// Report.doc, and checks the outcome in the tree node, through GetAttributesList, in the host's
// log or by a search. The fixture's path and report name the same file, so a change made by path
// can be read back by node id. The build test does without the fixture: it indexes a test drive,
// because it needs files that a second build can find again.
class KeywordsTest : public ::testing::Test {
protected:
    KeywordsTest() {
        NodeId c = core.Tree.NewNode("C:", {0, 0, 0, -1, kKindFixedDrive});
        core.Tree.AppendChild(TCore::Root, c);
        NodeId docs = core.Tree.NewNode("Docs", {0, 0, 0, 0, kKindFolder});
        core.Tree.AppendChild(c, docs);
        report = core.Tree.NewNode("Report.doc", {0, 0, 0, 9, kKindFile});
        core.Tree.AppendChild(docs, report);
    }
    // The tree gives null for a node without keywords; an empty array stands in for it here, so
    // tests can compare without a null check.
    TStringsArray Keywords() const {
        const TStringsArray* kw = core.Tree.Keywords(report);
        return kw ? *kw : TStringsArray{};
    }

    RecordingHost host;
    // Must stay below host: members are constructed in order and destroyed in reverse, so the host
    // is there for the core's whole life.
    TCore core{"db.dat", host};
    NodeId report = kNoNode;
    const std::u16string path = u"C:\\Docs\\Report.doc";
};

TEST_F(KeywordsTest, AddDeleteModify) {
    core.AddAttribute(path, "a");
    core.AddAttribute(path, "b");
    core.AddAttribute(path, "a");  // twice is allowed
    EXPECT_EQ(Keywords(), (TStringsArray{"a", "b", "a"}));
    core.DeleteAttribute(path, "a");  // only the first goes
    EXPECT_EQ(Keywords(), (TStringsArray{"b", "a"}));
    core.ModifyAttribute(path, "a", "c");  // keeps its place
    EXPECT_EQ(Keywords(), (TStringsArray{"b", "c"}));
    core.DeleteAttribute(path, "B");  // case matters
    core.ModifyAttribute(path, "C", "x");
    core.DeleteAttribute(path, "none");
    EXPECT_EQ(Keywords(), (TStringsArray{"b", "c"}));
    core.DeleteAttribute(path, "b");
    core.DeleteAttribute(path, "c");
    // Asks the tree itself, since Keywords() would hide the difference between null and an empty
    // list. Removing the last keyword must drop the list and clear the node's flag.
    EXPECT_EQ(core.Tree.Keywords(report), nullptr);
    EXPECT_FALSE(core.Tree.Node(report).HasKeywords());
}

TEST_F(KeywordsTest, PathsIgnoreCaseAndTheTrailingBackslash) {
    core.AddAttribute(u"c:\\DOCS\\report.doc", "Work");
    core.AddAttribute(u"C:\\Docs", "Folder");
    std::vector<std::string> list = {"kept"};
    core.GetAttributesList(u"C:\\DOCS\\report.doc", list);  // appends
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "Work"}));
    // Needed because the call appends: without it "kept" and "Work" would still stand before
    // "Folder".
    list.clear();
    core.GetAttributesList(u"C:\\Docs\\", list);
    EXPECT_EQ(list, (std::vector<std::string>{"Folder"}));
}

TEST_F(KeywordsTest, UnknownItemsEndQuietly) {
    std::vector<std::string> list;
    // A missing file, an empty path, a lone backslash, a path that goes on below a file, and an
    // unpaired surrogate, which is not valid UTF-16.
    for (const std::u16string& p : {std::u16string(u"C:\\Nope.doc"), std::u16string(u""), std::u16string(u"\\"),
                                    std::u16string(u"C:\\Docs\\Report.doc\\x"), std::u16string(u"\xD800x")}) {
        core.GetAttributesList(p, list);
        core.AddAttribute(p, "k");
        core.DeleteAttribute(p, "k");
        core.ModifyAttribute(p, "k", "l");
    }
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Keywords().empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(KeywordsTest, DebugLogKeys) {
    std::vector<std::string> list;
    core.GetAttributesList(path, list);
    core.AddAttribute(path, "Work");
    core.ModifyAttribute(path, "Work", "Play");
    core.DeleteAttribute(path, "Play");
    // The whole list is compared, so each call must log exactly one key, in call order, with the
    // path first and then its keywords, joined by bars.
    EXPECT_EQ(host.debugKeys, (std::vector<std::string>{
                                  "KW_GetAttributesList:C:\\Docs\\Report.doc",
                                  "KW_AddAttribute:C:\\Docs\\Report.doc|Work",
                                  "KW_ModifyAttribute:C:\\Docs\\Report.doc|Work|Play",
                                  "KW_DeleteAttribute:C:\\Docs\\Report.doc|Play",
                              }));
}

TEST_F(KeywordsTest, AddedKeywordsAreFoundByTheNextQuery) {
    core.Settings.DuplicatesMode = QuerySettings::kNone;
    core.AddAttribute(path, "My Project");
    // The file's name holds no part of this text, so the hit can only come from the keyword. It
    // matches despite the case, and MatchedKeyword holds the lower-case form.
    core.Search("my project", "");
    ASSERT_EQ(core.ResultCount(), 1u);
    EXPECT_EQ(core.Results[0]->MatchedKeyword, "my project");
    core.ModifyAttribute(path, "My Project", "Other");
    core.Search("my project", "");
    EXPECT_EQ(core.ResultCount(), 0u);
}

TEST(KeywordsBuildTest, KeywordsSurviveABuildAtTheSamePathOnly) {
    ScratchDir dir;
    RecordingHost host;
    TCore core{dir.File("db.dat"), host};
    TestDrive t(DriveKind::Fixed);
    const std::string keep = t.MakeFile("keep.txt");
    const std::string moved = t.MakeFile("moved.txt");
    // The first build has to come before the keywords: adding one to a path not yet in the index
    // does nothing.
    core.IndexAllDrives();
    core.AddAttribute(platform::ToUtf16(keep), "Work");
    core.AddAttribute(platform::ToUtf16(moved), "Lost");
    // Renamed on the drive, not through the core, so the second build meets a path that had no
    // keywords.
    ASSERT_TRUE(platform::RenameFile(moved, t.Root() + "renamed.txt"));

    core.IndexAllDrives();
    std::vector<std::string> list;
    core.GetAttributesList(platform::ToUtf16(keep), list);
    EXPECT_EQ(list, (std::vector<std::string>{"Work"}));
    list.clear();
    core.GetAttributesList(platform::ToUtf16(t.Root() + "renamed.txt"), list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace zq
