// The tree control: its look, the selection of several nodes by Ctrl, Shift
// and the right button, expansion and deleting a subtree.
#include "ui/tree_view.h"
#include "ui_test_util.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq::ui {
namespace {

// Drives a TreeView with mouse and key messages and compares two records of its selection: the
// wrapper's list, in the order the nodes were chosen, and the selected state the control itself
// holds. SetUp builds one small tree with C: and its folders expanded, and the tests name its
// nodes by the handles kept in the fixture. Clicks are aimed with NodeRect, so a node must not lie
// under a collapsed parent when it is clicked.
class Sheet : public Form {
public:
    Sheet() : Form({.className = "ZqTestTreeSheet", .caption = "Sheet", .clientWidth = 300, .clientHeight = 300}) {}
};

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree object was constructed with the fixture, before the form had a window, so
        // Create has to come before the first node is added.
        form.Create();
        // C:  ( Docs ( a.txt, b.txt ), Music ( c.mp3 ) ), D:
        c = tree.Add(nullptr, "C:", 1);
        docs = tree.Add(c, "Docs", 2);
        a = tree.Add(docs, "a.txt", 3);
        b = tree.Add(docs, "b.txt", 4);
        music = tree.Add(c, "Music", 5);
        mp3 = tree.Add(music, "c.mp3", 6);
        // The extra argument marks a node that may get children later, though it has none yet; the
        // test of onExpanding adds one.
        d = tree.Add(nullptr, "D:", 7, true);
        // Parents come before their children, and every node gets a row of its own, without which
        // NodeRect would have no place to click.
        for (TreeView::Node n : {c, docs, music}) TreeView_Expand(tree.Handle(), n, TVE_EXPAND);
    }
    void Click(UINT msg, TreeView::Node node, WPARAM keys = 0) {
        RECT r = tree.NodeRect(node);
        // Aims 3 pixels inside the left edge of the node and halfway down its row. The message is
        // sent, so its effects are complete on return.
        SendMessageA(tree.Handle(), msg, keys, MAKELPARAM(r.left + 3, (r.top + r.bottom) / 2));
    }
    std::vector<std::string> Selected() const {
        std::vector<std::string> out;
        for (TreeView::Node n : tree.Selection()) out.push_back(tree.Text(n));
        return out;
    }
    // Asks the control and not the wrapper's list, so a difference between the two shows up.
    bool Marked(TreeView::Node n) const {
        return (TreeView_GetItemState(tree.Handle(), n, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    }

    Sheet form;
    TreeView tree{form, {0, 0, 300, 300}};
    TreeView::Node c{}, docs{}, a{}, b{}, music{}, mp3{}, d{};
};

TEST_F(TreeViewTest, HasNoBorderAnIndentOf19AndTextsThatCannotBeEdited) {
    const LONG_PTR style = GetWindowLongPtrA(tree.Handle(), GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrA(tree.Handle(), GWL_EXSTYLE);
    EXPECT_FALSE(style & (WS_BORDER | TVS_EDITLABELS));
    EXPECT_FALSE(ex & WS_EX_CLIENTEDGE);
    // Keeps the selection visible while another window has the focus.
    EXPECT_TRUE(style & TVS_SHOWSELALWAYS);
    EXPECT_EQ(SendMessageA(tree.Handle(), TVM_GETINDENT, 0, 0), 19);
    EXPECT_EQ(tree.ImageCount(), 0);
    EXPECT_EQ(tree.Text(tree.Parent(a)), "Docs");
    EXPECT_EQ(tree.Data(mp3), 6);
    // A null parent stands for the top level, listed in the order the nodes were added.
    EXPECT_EQ(tree.Children(nullptr), (std::vector<TreeView::Node>{c, d}));
}

TEST_F(TreeViewTest, NodesKeepNamesInAnyScriptExactly) {
    // No single-byte code page holds all of these names, so getting each one back exactly means
    // that the text is kept as Unicode.
    for (const char* name : {"Отчёт за год.txt", "报告.txt", "emoji 🎉 party.txt", "Ελληνικά\\"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tree.Text(tree.Add(nullptr, name, 0)), name);
    }
}

TEST_F(TreeViewTest, CtrlAndShiftClicksMakeASelectionOfSeveralNodesInTheOrderChosen) {
    struct Step {
        TreeView::Node* node;
        WPARAM keys;
        std::vector<std::string> selection;
    } const steps[] = {
        {&b, 0, {"b.txt"}},
        {&mp3, MK_CONTROL, {"b.txt", "c.mp3"}},
        {&docs, MK_CONTROL, {"b.txt", "c.mp3", "Docs"}},
        {&mp3, MK_CONTROL, {"b.txt", "Docs"}},         // a second Ctrl-click takes it out
        {&a, 0, {"a.txt"}},                             // a plain click starts again
        {&music, MK_SHIFT, {"a.txt", "b.txt", "Music"}},  // the visible run from the last plain click
    };
    for (const Step& s : steps) {
        // The steps build on each other, so their order counts. The left button is in the press
        // but not in the release, where it is already up and only Ctrl or Shift is still held.
        Click(WM_LBUTTONDOWN, *s.node, MK_LBUTTON | s.keys);
        SendMessageA(tree.Handle(), WM_LBUTTONUP, s.keys, 0);
        EXPECT_EQ(Selected(), s.selection);
    }
    // What is selected is drawn selected, and nothing else.
    for (TreeView::Node n : {c, docs, a, b, music, mp3, d}) {
        // A system tree view selects one node by itself, so further marks have to be set by the
        // wrapper. Both records must agree for all seven nodes.
        const bool inSelection = std::find(tree.Selection().begin(), tree.Selection().end(), n) != tree.Selection().end();
        EXPECT_EQ(Marked(n), inSelection) << tree.Text(n);
    }
}

TEST_F(TreeViewTest, ARightClickSelectsTheNodeUnlessItIsSelectedAlready) {
    Click(WM_LBUTTONDOWN, a, MK_LBUTTON);
    Click(WM_LBUTTONDOWN, mp3, MK_LBUTTON | MK_CONTROL);
    // The node is part of the selection, so both stay selected and a menu opened by the click can
    // act on the two together.
    Click(WM_RBUTTONDOWN, a, MK_RBUTTON);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"a.txt", "c.mp3"}));
    Click(WM_RBUTTONDOWN, music, MK_RBUTTON);
    EXPECT_EQ(Selected(), std::vector<std::string>{"Music"});
}

TEST_F(TreeViewTest, KeysMovingTheCaretLeaveOnlyTheNewNodeSelected) {
    Click(WM_LBUTTONDOWN, a, MK_LBUTTON);
    Click(WM_LBUTTONDOWN, mp3, MK_LBUTTON | MK_CONTROL);
    ::SetFocus(tree.Handle());
    // The Ctrl-click added c.mp3 but left the caret on a.txt, so Down leads to b.txt and not from
    // c.mp3 to D:.
    SendMessageA(tree.Handle(), WM_KEYDOWN, VK_DOWN, 1);  // from a.txt, the caret
    EXPECT_EQ(Selected(), std::vector<std::string>{"b.txt"});
    // The dropped node must lose its mark in the control as well as its place in the list.
    EXPECT_FALSE(Marked(mp3));
}

TEST_F(TreeViewTest, ExpandingRunsTheHandlerFirstSoChildrenCanBeAddedThen) {
    std::vector<std::string> expanded;
    tree.onExpanding = [&](TreeView::Node n) {
        expanded.push_back(tree.Text(n));
        // Adds only while D: is empty, so another expansion would not put the same child in twice.
        if (n == d && tree.Children(d).empty()) tree.Add(d, "late.txt", 8);
    };
    EXPECT_FALSE(tree.Expanded(d));
    tree.Expand(d);
    EXPECT_TRUE(tree.Expanded(d));
    ASSERT_EQ(tree.Children(d).size(), 1u);
    EXPECT_EQ(tree.Text(tree.Children(d)[0]), "late.txt");
    // A click on a collapsed node's button expands it through the tree itself.
    TreeView_Expand(tree.Handle(), music, TVE_COLLAPSE);
    const RECT r = tree.NodeRect(music);
    TVHITTESTINFO hit{};
    hit.pt.y = (r.top + r.bottom) / 2;
    // The button's place depends on the indent and the look of the control, so the row is probed
    // pixel by pixel from the left edge up to the node's text.
    for (hit.pt.x = 0; hit.pt.x < r.left; ++hit.pt.x) {
        if (TreeView_HitTest(tree.Handle(), &hit) == music && (hit.flags & TVHT_ONITEMBUTTON)) break;
    }
    // A scan that found nothing runs to the end and leaves x equal to r.left.
    ASSERT_LT(hit.pt.x, r.left) << "no expand button found";
    SendMessageA(tree.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(hit.pt.x, hit.pt.y));
    SendMessageA(tree.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(hit.pt.x, hit.pt.y));
    // SetUp expanded Music as well, but before the handler was set, and collapsing does not run
    // it, so each name appears once.
    EXPECT_EQ(expanded, (std::vector<std::string>{"D:", "Music"}));
}

TEST_F(TreeViewTest, DeletingANodeTakesItsSubtreeOutOfTheSelectionToo) {
    Click(WM_LBUTTONDOWN, a, MK_LBUTTON);
    Click(WM_LBUTTONDOWN, mp3, MK_LBUTTON | MK_CONTROL);
    // a.txt is not deleted by name but goes with its folder; if it stayed selected, the list would
    // hold a dead handle.
    tree.Delete(docs);
    EXPECT_EQ(Selected(), std::vector<std::string>{"c.mp3"});
    EXPECT_EQ(tree.Children(c), std::vector<TreeView::Node>{music});
    // Pictures come from the tree's own list, one appended per call.
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    // The same icon added twice gets two indices, 0 and 1; equal pictures are not merged.
    EXPECT_EQ(tree.AddImage(icon), 0);
    EXPECT_EQ(tree.AddImage(icon), 1);
    tree.SetImage(mp3, 1);
    EXPECT_EQ(tree.Image(mp3), 1);
}

}  // namespace
}  // namespace zq::ui
