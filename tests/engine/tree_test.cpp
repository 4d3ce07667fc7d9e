// The index tree: paths, lookups and single-item updates.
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

// Of the five facts the first is the ScoreBias, the second the UsedTime and the fourth the size; a
// folder has size 0 and a drive -1.
NodeFacts Folder() { return {0, 0, 0, 0, kKindFolder}; }
NodeFacts File(int32_t size) { return {0, 45000.5, 44000.25, size, kKindFile}; }
NodeFacts Drive() { return {0, 0, 0, -1, kKindFixedDrive}; }

// C:\Windows\System32\notepad.exe, C:\Windows\win.ini, D:\ with a folder.
class TreeTest : public ::testing::Test {
public:
    NodeId Add(NodeId parent, std::string_view name, NodeFacts facts) {
        // NewNode makes a node that hangs nowhere yet; AppendChild puts it at the end of the
        // parent's list. SetUp works from the top down, so a parent exists before its children and
        // the ids rise within a list.
        NodeId n = core.Tree.NewNode(name, facts);
        core.AppendChild(parent, n);
        return n;
    }
    void SetUp() override {
        c = Add(TCore::Root, "C:", Drive());
        windows = Add(c, "Windows", Folder());
        system32 = Add(windows, "System32", Folder());
        notepad = Add(system32, "notepad.exe", File(68608));
        winIni = Add(windows, "win.ini", File(92));
        d = Add(TCore::Root, "D:", Drive());
        data = Add(d, "Data", Folder());
    }

    RecordingHost host;
    TCore core{"db.dat", host};
    // These fields are public because the FindNode table forms pointers such as
    // &TreeTest::windows, which a test class derived from this one may not do for a protected
    // member.
    NodeId c{}, windows{}, system32{}, notepad{}, winIni{}, d{}, data{};
};

TEST_F(TreeTest, GetPathGivesFoldersAndDrivesATrailingBackslash) {
    EXPECT_EQ(core.GetPath(notepad), "C:\\Windows\\System32\\notepad.exe");
    EXPECT_EQ(core.GetPath(system32), "C:\\Windows\\System32\\");
    EXPECT_EQ(core.GetPath(c), "C:\\");
    EXPECT_EQ(core.GetPath(TCore::Root), "");
}

TEST_F(TreeTest, FindNodeIgnoresCaseAndTheTrailingBackslash) {
    struct Case {
        const char* path;
        NodeId TreeTest::*expected;  // nullptr: none
    };
    // The last rows must match nothing: an empty path gives no node rather than the root, a
    // doubled backslash leaves an empty part that no name equals, and a lone backslash finds
    // nothing either.
    const Case cases[] = {
        {"C:\\WINDOWS\\", &TreeTest::windows},
        {"c:\\windows", &TreeTest::windows},
        {"C:\\Windows\\System32\\NOTEPAD.EXE", &TreeTest::notepad},
        {"C:\\", &TreeTest::c},
        {"C:", &TreeTest::c},
        {"d:\\data\\", &TreeTest::data},
        {"", nullptr},
        {"C:\\\\Windows", nullptr},
        {"C:\\Windows\\missing.txt", nullptr},
        {"E:\\", nullptr},
        {"\\", nullptr},
    };
    for (const Case& tc : cases) {
        NodeId expected = tc.expected ? this->*tc.expected : kNoNode;
        EXPECT_EQ(core.FindNode(tc.path), expected) << tc.path;
    }
}

TEST_F(TreeTest, FindNodeTakesTheFirstOfTwoNamesThatDifferOnlyInCase) {
    // The path looked up is spelt like neither child, so both match once case is ignored and their
    // place in the list decides.
    NodeId upper = Add(data, "Report.doc", File(1));
    Add(data, "report.DOC", File(2));
    EXPECT_EQ(core.FindNode("D:\\Data\\REPORT.doc"), upper);
}

TEST_F(TreeTest, NamesKeepTheirSpellingWhateverTheirCharacters) {
    // One literal is split before "code" because a hex escape takes in all the hex digits that
    // follow it, and c is one.
    const std::string names[] = {"plain.txt", "Readme.TXT", "MiXeD 123_x", "\xc3\x9c" "n\xc3\xaf" "code Doc.doc",
                                 "a", "ALLCAPS", "x\xe2\x82\xac.pdf", std::string(255, 'Q'),
                                 // whole 16-byte chunks and one byte more
                                 "ExactlySixteen.b", "ThirtyTwoCharactersLong_Name.TXT", "ThirtyTwoCharactersLong_Name.TXT2",
                                 // the bytes either side of each run of letters; 7, 8 and 9 bytes
                                 "@AZ[`az{", "Seven.A", "EightB.C", "Nine_D.EF",
                                 // 8-bit text after a whole word of 7-bit text, and at the very end
                                 "UpperCase\xc3\x89t\xc3\xa9", "ABCDEFGH\xc3\x89", "Tail\xe9"};
    std::string scratch;
    for (const std::string& name : names) {
        NodeId n = Add(data, name, File(0));
        EXPECT_EQ(core.Tree.Name(n), name);
        EXPECT_EQ(core.Tree.LowerName(n), platform::LowerCase(name));
        EXPECT_EQ(core.Tree.CasedName(n, scratch), name);
        // For the name "a" a length of 3 runs past the end; substr cuts it to what there is, and
        // CasedPrefix has to agree.
        for (size_t length : {size_t{0}, size_t{3}, name.size()}) {
            EXPECT_EQ(core.Tree.CasedPrefix(n, length, scratch), name.substr(0, length)) << name;
        }
        const std::string key = platform::LowerCase(name);
        for (size_t i = 0; i < key.size(); ++i) {
            // Lower-casing can change the number of bytes, and then position i of the key no
            // longer belongs to position i of the name. In that case the byte of the lower-case
            // key is expected.
            EXPECT_EQ(core.Tree.SpeltByte(n, i), key.size() == name.size() ? name[i] : key[i]) << name << " at " << i;
        }
        uint32_t sum = 0;
        for (unsigned char byte : name) sum += byte;
        EXPECT_EQ(core.Tree.NameByteSum(n), sum) << name;  // the duplicate key's sum, of the name as spelt
    }
}

TEST_F(TreeTest, AChildrenListIsInIdOrderUntilAnAppendOrARawChangeBreaksIt) {
    // Searches trust the flag to order a folder's children by id without
    // reading its list: it may be false for a list in order, never true
    // for one out of order.
    struct Case {
        const char* what;
        void (*change)(IndexTree& tree, NodeId folder, NodeId first, NodeId second);
        bool inOrder;
    };
    const Case cases[] = {
        {"appended as made", [](IndexTree&, NodeId, NodeId, NodeId) {}, true},
        {"a node moved to the end", [](IndexTree& t, NodeId f, NodeId first, NodeId) {
             // This leaves an empty slot, second, first: the id appended is lower than the one
             // before it.
             t.EmptyChildSlot(f, first);
             t.AppendChild(f, first);
         }, false},
        {"the last slot emptied, then an append", [](IndexTree& t, NodeId f, NodeId, NodeId second) {
             // The list ends as first, an empty slot, later. Its ids do rise, yet the flag is
             // expected to drop: the slot just before the new child holds no id to compare with.
             t.EmptyChildSlot(f, second);
             t.AppendChild(f, t.NewNode("later", File(1)));
         }, false},
        {"an emptied slot within, then an append", [](IndexTree& t, NodeId f, NodeId first, NodeId) {
             // Here the last slot still holds second, and the new node was made after it, so the
             // ids are seen to rise and the flag stays.
             t.EmptyChildSlot(f, first);
             t.AppendChild(f, t.NewNode("later", File(1)));
         }, true},
        {"raw access", [](IndexTree& t, NodeId f, NodeId, NodeId) { t.MutableChildren(f); }, false},
        {"taken and made again", [](IndexTree& t, NodeId f, NodeId first, NodeId second) {
             t.TakeChildren(f);
             t.AppendChild(f, second);
             t.AppendChild(f, first);
         }, false},
    };
    for (const Case& tc : cases) {
        const NodeId folder = Add(data, tc.what, Folder());
        const NodeId first = Add(folder, "first", File(1)), second = Add(folder, "second", File(2));
        tc.change(core.Tree, folder, first, second);
        EXPECT_EQ(core.Tree.ChildrenInIdOrder(folder), tc.inOrder) << tc.what;
    }
    EXPECT_TRUE(core.Tree.ChildrenInIdOrder(notepad));  // no list
    // A copy is made in list order, with ids handed out as it goes.
    IndexTree source;
    const NodeId folder = source.NewNode("Folder", Folder());
    for (const char* name : {"c", "b", "a"}) source.AppendChild(folder, source.NewNode(name, File(1)));
    EXPECT_TRUE(core.Tree.ChildrenInIdOrder(core.Tree.CopySubtree(source, folder)));
}

TEST_F(TreeTest, RemoveNodeLeavesAnEmptyElementAndHandsTheChildrenToTheSnapshot) {
    core.Tree.SetKeywords(windows, {"os"});
    NodeSnapshot snap;
    // With false the children stay alive although their parent is gone, and the snapshot's list is
    // what still leads to them.
    core.RemoveNode("C:\\Windows\\", false, snap);

    ASSERT_TRUE(snap.valid);
    EXPECT_EQ(snap.Name, "Windows");
    EXPECT_EQ(snap.Kind, kKindFolder);
    EXPECT_EQ(snap.Keywords, TStringsArray{"os"});
    ASSERT_EQ(snap.Children.size(), 2u);
    EXPECT_EQ(snap.Children[0], system32);
    ASSERT_EQ(core.Tree.Children(c).size(), 1u);
    // Emptying the slot instead of closing the gap keeps the places of any other children, so code
    // that walks a child list must expect kNoNode in it.
    EXPECT_EQ(core.Tree.Children(c)[0], kNoNode);
    EXPECT_EQ(core.FindNode("C:\\Windows\\"), kNoNode);

    // Re-attaching the children elsewhere keeps them usable.
    NodeId moved = Add(data, "Moved", Folder());
    for (NodeId child : snap.Children) core.AppendChild(moved, child);
    // The children now hang from Moved; clearing the snapshot's list leaves the tree as their
    // single holder.
    snap.Children.clear();
    EXPECT_EQ(core.FindNode("D:\\Data\\Moved\\System32\\notepad.exe"), notepad);
}

TEST_F(TreeTest, RemoveNodeWithFreeChildrenAndOfAMissingPath) {
    NodeSnapshot snap;
    core.RemoveNode("C:\\Nowhere\\", true, snap);
    EXPECT_FALSE(snap.valid);
    core.RemoveNode("c:\\windows", true, snap);
    ASSERT_TRUE(snap.valid);
    EXPECT_TRUE(snap.Children.empty());
    // Eight nodes less Windows, System32, notepad.exe and win.ini. With true the whole subtree is
    // freed, not just the direct children.
    EXPECT_EQ(core.Tree.LiveNodes(), 4u);  // root, C:, D:, Data
}

TEST_F(TreeTest, ReplaceDriveNodeKeepsThePlaceAmongTheDrives) {
    IndexTree built;
    NodeId newC = built.NewNode("C:", Drive());
    NodeId folder = built.NewNode("Fresh", Folder());
    built.AppendChild(newC, folder);
    built.SetKeywords(folder, {"new"});

    // built is a separate tree with ids of its own, so the drive comes over as a copy under an id
    // of core.Tree. That is why place 0 is checked by its path, while D: must keep its id.
    core.ReplaceDriveNode('C', built, newC);
    auto drives = core.Tree.Children(TCore::Root);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(core.GetPath(drives[0]), "C:\\");
    EXPECT_EQ(drives[1], d);
    NodeId fresh = core.FindNode("C:\\Fresh\\");
    ASSERT_NE(fresh, kNoNode);
    EXPECT_EQ(*core.Tree.Keywords(fresh), TStringsArray{"new"});
    EXPECT_EQ(core.FindNode("C:\\Windows\\"), kNoNode);

    // Letter case matters, and a letter without a drive replaces nothing.
    core.ReplaceDriveNode('d', built, newC);
    core.ReplaceDriveNode('E', built, newC);
    EXPECT_EQ(core.Tree.Children(TCore::Root)[1], d);
}

TEST_F(TreeTest, DetachDriveNodeLeavesAnEmptyElement) {
    // FindNode accepts a drive letter in either case, but this function compares it exactly, so
    // the call must leave D: attached.
    core.DetachDriveNode('d');  // case matters
    EXPECT_NE(core.FindNode("D:\\"), kNoNode);
    core.DetachDriveNode('D');
    auto drives = core.Tree.Children(TCore::Root);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1], kNoNode);
    EXPECT_EQ(core.FindNode("D:\\Data\\"), kNoNode);
}

// Single-item updates read the item from a real drive.
class TreeOnDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The letter is known only at run time and is taken from the disk, so that the disk's
        // paths match the index. Docs is made in both places: AddNode looks for the parent in the
        // tree and for the item on the drive.
        drive_ = core.Tree.NewNode(std::string{disk.Letter(), ':'}, Drive());
        core.AppendChild(TCore::Root, drive_);
        docs_ = core.Tree.NewNode("Docs", Folder());
        core.AppendChild(drive_, docs_);
        disk.MakeFolder("Docs");
    }
    TestDrive disk{DriveKind::Fixed};
    RecordingHost host;
    TCore core{"db.dat", host};
    NodeId drive_{}, docs_{};
};

TEST_F(TreeOnDriveTest, AddNodeAddsAFileOrFolderBelowAnIndexedParent) {
    std::string file = disk.MakeFile("Docs\\Plan.txt", 5);
    std::string folder = disk.MakeFolder("Docs\\Sub");
    core.AddNode(file);
    core.AddNode(folder);
    NodeId f = core.FindNode(file);
    ASSERT_NE(f, kNoNode);
    EXPECT_EQ(core.Tree.Node(f).Kind, kKindFile);
    EXPECT_EQ(core.Tree.Node(f).FileSize(), 5);
    EXPECT_EQ(core.Tree.Name(f), "Plan.txt");
    EXPECT_GT(core.Tree.Node(f).UsedTime, 36526.0);  // after 2000
    NodeId sub = core.FindNode(folder);
    ASSERT_NE(sub, kNoNode);
    EXPECT_EQ(core.Tree.Node(sub).Kind, kKindFolder);

    // Already indexed: nothing changes.
    core.AddNode(file);
    EXPECT_EQ(core.Tree.Children(docs_).size(), 2u);
}

TEST_F(TreeOnDriveTest, AddNodeIgnoresMissingItemsAndUnindexedParents) {
    std::string deep = disk.MakeFile("Other\\deep.txt");
    // The file exists on disk, but its folder Other has no node, and AddNode does not add missing
    // parents on the way.
    core.AddNode(deep);                                       // parent not indexed
    core.AddNode(disk.Root() + "Docs\\ghost.txt");            // not on disk
    EXPECT_EQ(core.FindNode(deep), kNoNode);
    EXPECT_TRUE(core.Tree.Children(docs_).empty());
}

TEST_F(TreeOnDriveTest, RefreshNodeRereadsFactsAndKeepsKeywords) {
    std::string file = disk.MakeFile("Docs\\grow.log", 1);
    core.AddNode(file);
    // The id is taken before the refresh and read after it, so the node must be updated in place.
    // Keywords are set in the tree and not read from the disk; a node made afresh would lose them.
    NodeId n = core.FindNode(file);
    core.Tree.SetKeywords(n, {"Work"});
    disk.MakeFile("Docs\\grow.log", 300);
    core.RefreshNode(file);
    EXPECT_EQ(core.Tree.Node(n).FileSize(), 300);
    EXPECT_EQ(*core.Tree.Keywords(n), TStringsArray{"Work"});
}

TEST_F(TreeOnDriveTest, HiddenItemsAddedOneByOneLoseFour) {
#ifdef _WIN32
    // On Windows an attribute hides the file, elsewhere a leading dot in the name does; both must
    // lead to the same bias.
    std::string file = disk.MakeFile("Docs\\secret.txt");
    ASSERT_TRUE(disk.SetHidden("Docs\\secret.txt"));
#else
    std::string file = disk.MakeFile("Docs\\.secret");
#endif
    core.AddNode(file);
    NodeId n = core.FindNode(file);
    ASSERT_NE(n, kNoNode);
    EXPECT_EQ(core.Tree.Node(n).ScoreBias, -4);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The copy a drive swap makes: names in every stored form, facts, keywords
// and child order come over; empty elements do not.
TEST(CopySubtreeTest, CopiesNamesFactsKeywordsAndOrder) {
    IndexTree from;
    NodeId drive = from.NewNode("C:", {0, 0, 0, -1, kKindFixedDrive});
    const char* names[] = {"lower.txt", "MixedCase.TXT", "Caf\xc3\xa9 \xc3\x89T\xc3\x89", "gone"};
    std::vector<NodeId> kids;
    for (const char* name : names) {
        kids.push_back(from.NewNode(name, {-4, 45000.5, 44000.25, 1234, kKindFile}));
        from.AppendChild(drive, kids.back());
    }
    from.SetKeywords(kids[1], {"one", "two"});
    (*from.MutableChildren(drive))[3] = kNoNode;

    IndexTree to;
    // Without the filler the ids in both trees could agree by luck. With it, an id carried over
    // unchanged points at the wrong node, which the Parent check below would show.
    to.NewNode("filler", {0, 0, 0, 0, kKindFolder});  // the copy starts elsewhere in the pool
    NodeId copy = to.CopySubtree(from, drive);
    auto copied = to.Children(copy);
    // The source list has four slots, the last of them emptied, so three children arrive and their
    // places close up to 0, 1 and 2.
    ASSERT_EQ(copied.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(to.Name(copied[i]), names[i]);
        EXPECT_EQ(to.LowerName(copied[i]), from.LowerName(kids[i]));
        EXPECT_EQ(to.Node(copied[i]).Parent, copy);
        EXPECT_EQ(to.Node(copied[i]).FileSize(), 1234);
        EXPECT_EQ(to.Node(copied[i]).ScoreBias, -4);
        EXPECT_EQ(to.Node(copied[i]).UsedTime, 45000.5);
    }
    // A node without keywords gives a null pointer, not an empty list, so a caller has to test the
    // result before using it.
    EXPECT_EQ(to.Keywords(copied[0]), nullptr);
    EXPECT_EQ(*to.Keywords(copied[1]), (TStringsArray{"one", "two"}));
    EXPECT_EQ(to.FindChild(copy, "mixedcase.txt"), copied[1]);
}

// A folder large enough to get a lookup index: every lookup must still give
// the first matching child as the list stands after each kind of change.
TEST(LargeFolderLookupTest, FindChildFollowsEveryChangeOfTheList) {
    RecordingHost host;
    TCore core{"db.dat", host};
    IndexTree& t = core.Tree;
    NodeId folder = t.NewNode("Big", {0, 0, 0, 0, kKindFolder});
    t.AppendChild(TCore::Root, folder);
    std::vector<NodeId> kids;
    for (int i = 0; i < 200; ++i) {
        kids.push_back(t.NewNode("file" + std::to_string(i) + ".txt", {0, 0, 0, 1, kKindFile}));
        t.AppendChild(folder, kids.back());
    }
    // By this lookup the folder has its index; from here on a change has to show in the index as
    // well as in the list.
    EXPECT_EQ(t.FindChild(folder, "file150.txt"), kids[150]);
    EXPECT_EQ(t.FindChild(folder, "nothing"), kNoNode);

    // Appended after the index was made; a second child differing in case.
    NodeId late = t.NewNode("Late.txt", {0, 0, 0, 1, kKindFile});
    t.AppendChild(folder, late);
    NodeId lateUpper = t.NewNode("LATE.TXT", {0, 0, 0, 1, kKindFile});
    t.AppendChild(folder, lateUpper);
    EXPECT_EQ(t.FindChild(folder, "late.txt"), late);

    // Removing the first of the two exposes the second.
    NodeSnapshot snap;
    core.RemoveNode("Big\\Late.txt", false, snap);
    EXPECT_EQ(t.FindChild(folder, "late.txt"), lateUpper);
    // The 200 files fill slots 0 to 199, so late sat at 200 and lateUpper stays at 201. The slot
    // is emptied and nothing moves up.
    EXPECT_EQ(t.Children(folder)[200], kNoNode);

    // A rename is found by its new name only.
    t.SetName(kids[10], "renamed.txt");
    EXPECT_EQ(t.FindChild(folder, "renamed.txt"), kids[10]);
    EXPECT_EQ(t.FindChild(folder, "file10.txt"), kNoNode);

    // A raw change of the list.
    (*t.MutableChildren(folder))[20] = kNoNode;
    // A write through the raw list does not say which slot changed, yet the lookup must not return
    // the child from its earlier state.
    EXPECT_EQ(t.FindChild(folder, "file20.txt"), kNoNode);
    // After an append, a removal, a rename and a raw write, an untouched child is still found,
    // here by a full path in another case.
    EXPECT_EQ(core.FindNode("big\\file199.txt"), kids[199]);
}

}  // namespace
}  // namespace zq
