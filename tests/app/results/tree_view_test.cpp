// The results tree over a drive of real files: how it is built from the
// results, icons on expansion, pruning on contact, double-click, the shell's
// menu and the clipboard keys, driven with real messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/results/results_fixture.h"
#include "tests/app/transfer/clipboard_reader.h"
#include "tests/app/transfer/transfer_test_util.h"
#include "tests/support/test_util.h"

namespace zq::test {
namespace {

using Node = ui::TreeView::Node;
using ShellKind = ui::RecordingShell::Kind;

// Shared helpers for the tree tests. Input goes in as window messages to the tree control, and the
// outcome is read back from ResultTreeView for what is shown, from ResultTree for the result or
// path behind a node, and from the recording shell for what would have been launched.
class ResultTreeTest : public ResultsTest {
protected:
    // Tree view is switched on before the query runs, so the results go straight into the tree.
    app::TKelm& StartTree(const std::string& query) {
        app::TKelm& k = StartWithDrive().Kelm;
        k.Results.TreeViewActionExecute();
        k.Go(query, {}, "");
        return k;
    }
    // "T:" / "Documents" / "report small.txt" ...: every node shown, depth
    // first, indented by two spaces a level.
    std::vector<std::string> Outline(app::TKelm& k, Node parent = nullptr, int depth = 0) const {
        std::vector<std::string> lines;
        for (Node n : k.Results.ResultTreeView.Children(parent)) {
            // A trailing slash marks a node with no result behind it, a mere location on the way
            // to one. "  Archive/" is thus such a folder at depth 1, while a folder that was
            // itself found prints without the slash.
            lines.push_back(std::string(2 * depth, ' ') + k.Results.ResultTreeView.Text(n) +
                            (k.Results.ResultTree.ResultOf(n) ? "" : "/"));
            for (const std::string& l : Outline(k, n, depth + 1)) lines.push_back(l);
        }
        return lines;
    }
    // Walks the whole tree with an explicit stack and returns nullptr when no node matches. The
    // comparison is exact, so the final backslash matters: a location is looked up as
    // "T:\Documents", a folder that is a result as "T:\A\".
    Node Find(app::TKelm& k, const std::string& path) const {
        std::vector<Node> todo = k.Results.ResultTreeView.Children(nullptr);
        while (!todo.empty()) {
            Node n = todo.back();
            todo.pop_back();
            if (k.Results.ResultTree.PathOf(n) == path) return n;
            for (Node c : k.Results.ResultTreeView.Children(n)) todo.push_back(c);
        }
        return nullptr;
    }
    // A point in client coordinates, three pixels inside the node's left edge and halfway down its
    // row.
    POINT NodePoint(app::TKelm& k, Node n) const {
        RECT r = k.Results.ResultTreeView.NodeRect(n);
        return {r.left + 3, (r.top + r.bottom) / 2};
    }
    // SendMessage returns only after the window has handled the message, so a test can check the
    // effect on the next line. The point must be in client coordinates.
    void Send(app::TKelm& k, UINT msg, WPARAM wp, POINT p) {
        SendMessageA(k.Results.ResultTreeView.Handle(), msg, wp, MAKELPARAM(p.x, p.y));
    }
    // The button message takes client coordinates but WM_CONTEXTMENU takes screen ones, so the
    // point is converted between the two sends. Until ClientToScreen runs, the variable still
    // holds the client point.
    void RightClick(app::TKelm& k, Node n) {
        POINT screen = NodePoint(k, n);
        Send(k, WM_RBUTTONDOWN, MK_RBUTTON, screen);
        ClientToScreen(k.Results.ResultTreeView.Handle(), &screen);
        SendMessageA(k.Results.ResultTreeView.Handle(), WM_CONTEXTMENU,
                     reinterpret_cast<WPARAM>(k.Results.ResultTreeView.Handle()), MAKELPARAM(screen.x, screen.y));
    }
    // Counts what was recorded since the last shell.Clear(), so tests that check a second action
    // clear the record first.
    size_t ShellCalls(ShellKind kind) const {
        return static_cast<size_t>(std::count_if(shell.Calls().begin(), shell.Calls().end(),
                                                 [&](const auto& c) { return c.kind == kind; }));
    }
    // Plain concatenation: the relative part starts without a backslash.
    std::string T(const std::string& relative) const { return drive.Root() + relative; }
    // Results of the given paths (folders end with a backslash), named by
    // their last part, kept alive by `owned`.
    static std::vector<TResult*> MakeResults(app::TKelm& k, const std::vector<std::string>& paths,
                                             std::vector<std::unique_ptr<TResult>>& owned) {
        std::vector<TResult*> results;
        for (const std::string& path : paths) {
            auto r = std::make_unique<TResult>(k.Core.get());
            r->Path = path;
            // Drops a folder's closing backslash so that the last part can be cut out: "T:\A\"
            // becomes "T:\A" and is named "A", and "T:\A\x.txt" loses nothing and is named
            // "x.txt". A bare drive, "T:\", has three characters and becomes "T:", which has no
            // backslash left and is used whole.
            std::string item = path.size() > 3 ? path.substr(0, path.size() - (path.back() == '\\')) : path.substr(0, 2);
            r->Name = item.substr(item.rfind('\\') == std::string::npos ? 0 : item.rfind('\\') + 1);
            // The raw pointer is taken before the move empties r. It stays valid when the owning
            // vector grows, because only the unique_ptrs move, not the results.
            results.push_back(r.get());
            owned.push_back(std::move(r));
        }
        return results;
    }
};

TEST_F(ResultTreeTest, ResultsHangUnderTheirFoldersInListOrderAndTheViewReplacesTheList) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Results.SortAlgorithm = 1;  // by name, so that the list order is known
    k.Results.SortKey = 0;
    k.Results.SortOrder = 0;
    k.Results.TreeViewActionExecute();
    // By name the list runs northern region, large, medium, small. Archive therefore precedes
    // Documents, and 2006, whose first result is the medium report, falls between the two files
    // directly in Documents.
    k.Go("report", {}, "");
    EXPECT_EQ(k.Results.ViewMode, 4);
    EXPECT_TRUE(k.Results.ResultTreeView.Visible());
    EXPECT_FALSE(k.Results.ResultList.Visible());
    EXPECT_TRUE(k.Results.ToolBar1.ItemEnabled(app::ResultsPane::kTreeView));

    // Folders come in the order their first result has in the list; a small
    // tree opens all the way.
    EXPECT_EQ(Outline(k), (std::vector<std::string>{
                              "T:/",
                              "  Archive/",
                              "    Customer Correspondence 2006/",
                              "      Quarterly Reviews/",
                              "        report for the northern region.doc",
                              "  Documents/",
                              "    report large.txt",
                              "    2006/",
                              "      report medium.txt",
                              "    report small.txt",
                          }));
    // Cutting after the last backslash gives the containing folder only because these results are
    // all files; a folder's path ends with a backslash and would come back whole.
    for (int i = 0; i < k.Results.ResultList.Count(); ++i) {
        const std::string path = k.Results.ResultList.ResultAt(i)->Path;
        Node n = Find(k, path);
        ASSERT_NE(n, nullptr) << path;
        // NodePath of the node's folder is the folder's path without a backslash.
        EXPECT_EQ(k.Results.ResultTree.NodePath(k.Results.ResultTreeView.Parent(n)) + "\\",
                  path.substr(0, path.rfind('\\') + 1));
    }

    // Back to a list view: the list shows, the tree hides.
    k.Results.View1ActionExecute();
    EXPECT_TRUE(k.Results.ResultList.Visible());
    EXPECT_FALSE(k.Results.ResultTreeView.Visible());
}

TEST_F(ResultTreeTest, AFolderFoundIsOneNodeThatAlsoHoldsWhatWasFoundInsideIt) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Results.TreeViewActionExecute();
    // The cases feed Build directly, without a query, so that the order of the paths is fixed. In
    // the outlines "A" without a slash means the node carries the folder's own result, even when a
    // file inside it came first and had already needed that node.
    struct Case {
        const char* what;
        std::vector<std::string> paths;  // in list order
        std::vector<std::string> outline;
    } const cases[] = {
        {"the folder first", {"T:\\A\\", "T:\\A\\x.txt"}, {"T:/", "  A", "    x.txt"}},
        {"the folder after its contents", {"T:\\A\\x.txt", "T:\\A\\"}, {"T:/", "  A", "    x.txt"}},
        {"the drive itself", {"T:\\", "T:\\y.txt"}, {"T:", "  y.txt"}},
        {"two folders of one name", {"T:\\A\\", "T:\\B\\A\\"}, {"T:/", "  A", "  B/", "    A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<TResult>> owned;
        std::vector<TResult*> results = MakeResults(k, c.paths, owned);
        k.Results.ResultTree.Build(results);
        EXPECT_EQ(Outline(k), c.outline);
        for (TResult* r : results) {
            Node n = Find(k, r->Path);
            ASSERT_NE(n, nullptr) << r->Path;
            EXPECT_EQ(k.Results.ResultTree.ResultOf(n), r);
        }
        // The results die with `owned` at the end of each round, so the tree lets go of its nodes
        // first.
        k.Results.ResultTree.Clear();
    }
}

TEST_F(ResultTreeTest, ATreeTallerThanTheViewOpensAtItsTop) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Results.TreeViewActionExecute();
    k.Show();
    std::vector<std::string> paths;
    // Twelve folders of ten files each: file 57 goes into "Folder 5". With the drive that makes
    // 133 rows when everything is open.
    for (int i = 0; i < 120; ++i) paths.push_back("T:\\Folder " + std::to_string(i / 10) + "\\file " + std::to_string(i) + ".txt");
    std::vector<std::unique_ptr<TResult>> owned;
    k.Results.ResultTree.Build(MakeResults(k, paths, owned));
    const HWND tree = k.Results.ResultTreeView.Handle();
    ASSERT_TRUE(k.Results.ResultTreeView.Visible());
    // Opened all the way, the tree holds more rows than the view shows.
    ASSERT_LT(static_cast<UINT>(TreeView_GetVisibleCount(tree)), TreeView_GetCount(tree));
    ASSERT_TRUE(k.Results.ResultTreeView.Expanded(k.Results.ResultTreeView.Children(nullptr).front()));
    // Opening branches can scroll a tree view, so the root being expanded is checked first and
    // then that it is still the top row.
    EXPECT_EQ(k.Results.ResultTreeView.FirstVisible(), k.Results.ResultTreeView.Children(nullptr).front());
    EXPECT_EQ(k.Results.ResultTreeView.Text(k.Results.ResultTreeView.FirstVisible()), "T:");
    k.Results.ResultTree.Clear();
}

TEST_F(ResultTreeTest, ExpandingADriveGivesEachChildFolderAnIconOfItsOwn) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Results.TreeViewActionExecute();
    k.Go("summary", {}, "");  // two results: T:\Documents\2006\ and T:\Archive\ hold them
    Node driveNode = k.Results.ResultTreeView.Children(nullptr).at(0);
    const std::vector<Node> folders = k.Results.ResultTreeView.Children(driveNode);
    ASSERT_EQ(folders.size(), 2u);
    const int before = k.Results.ResultTreeView.ImageCount();
    // A small tree is already open after the query, so the drive is closed first to give Expand
    // something to do.
    TreeView_Expand(k.Results.ResultTreeView.Handle(), driveNode, TVE_COLLAPSE);
    k.Results.ResultTreeView.Expand(driveNode);
    EXPECT_EQ(k.Results.ResultTreeView.ImageCount(), before + 2);  // appended at every expansion
    for (Node f : folders) {
        EXPECT_FALSE(k.Results.ResultTree.ResultOf(f));
        // Indexes below `before` belong to images that were there already, so an index from
        // `before` upwards is one added by this expansion.
        EXPECT_GE(k.Results.ResultTreeView.Image(f), before) << k.Results.ResultTreeView.Text(f);
    }
}

TEST_F(ResultTreeTest, AFolderDeletedOutsideLeavesTheTreeWhenThePointerReachesIt) {
    app::TKelm& k = StartTree("report");
    Node deep = Find(k, T("Archive\\Customer Correspondence 2006\\Quarterly Reviews"));
    ASSERT_NE(deep, nullptr);
    const std::string file = T("Archive\\Customer Correspondence 2006\\Quarterly Reviews\\report for the northern region.doc");
    // The file goes first because RemoveDirectoryA only removes an empty folder.
    ASSERT_TRUE(platform::DeleteFileAt(file));
    ASSERT_TRUE(RemoveDirectoryA(T("Archive\\Customer Correspondence 2006\\Quarterly Reviews").c_str()));
    // The node's point is worked out before the message is sent. Afterwards the node is gone, so
    // `deep` must not be used again; the checks below search by path. The parent folder still
    // exists on disk and keeps its node.
    Send(k, WM_MOUSEMOVE, 0, NodePoint(k, deep));
    EXPECT_EQ(Find(k, T("Archive\\Customer Correspondence 2006\\Quarterly Reviews")), nullptr);
    EXPECT_EQ(Find(k, file), nullptr);
    EXPECT_NE(Find(k, T("Archive\\Customer Correspondence 2006")), nullptr);
}

TEST_F(ResultTreeTest, TheShellMenuComesForOneSelectedNodeAndNeverForThree) {
    app::TKelm& k = StartTree("report");
    Node docs = Find(k, T("Documents"));
    ASSERT_NE(docs, nullptr);
    // No left click comes before this: a right click on an unselected node is enough to get the
    // menu for it.
    RightClick(k, docs);
    ASSERT_EQ(ShellCalls(ShellKind::ContextMenu), 1u);
    EXPECT_EQ(shell.Calls().back().target, T("Documents"));

    shell.Clear();
    Node small = Find(k, T("Documents\\report small.txt"));
    Node large = Find(k, T("Documents\\report large.txt"));
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON, NodePoint(k, small));
    Send(k, WM_LBUTTONUP, 0, NodePoint(k, small));
    // The plain click selects one node, and each press with MK_CONTROL adds another, making three.
    // The right click then lands on a node within that selection.
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, NodePoint(k, large));
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, NodePoint(k, docs));
    ASSERT_EQ(k.Results.ResultTreeView.Selection().size(), 3u);
    RightClick(k, large);
    EXPECT_EQ(ShellCalls(ShellKind::ContextMenu), 0u);
}

TEST_F(ResultTreeTest, DoubleClickingAResultOpensItAndALocationOnlyOpensTheBranch) {
    RegisteredExtension txt(".txt");
    app::TKelm& k = StartTree("report");
    Node small = Find(k, T("Documents\\report small.txt"));
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON, NodePoint(k, small));
    Send(k, WM_LBUTTONUP, 0, NodePoint(k, small));
    // Windows sends a double-click as down, up, then WM_LBUTTONDBLCLK in place of the second down,
    // and the test follows that order.
    Send(k, WM_LBUTTONDBLCLK, MK_LBUTTON, NodePoint(k, small));
    ASSERT_EQ(ShellCalls(ShellKind::Open), 1u);  // ".txt" is registered
    EXPECT_EQ(shell.Calls().back().target, T("Documents\\report small.txt"));
    EXPECT_EQ(k.Core->ExtHistory.size(), 1u);

    shell.Clear();
    Node docs = Find(k, T("Documents"));
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON, NodePoint(k, docs));
    Send(k, WM_LBUTTONUP, 0, NodePoint(k, docs));
    // The small tree opened fully after the query, so Documents starts out expanded and the
    // double-click toggles it shut, with no shell call of any kind.
    Send(k, WM_LBUTTONDBLCLK, MK_LBUTTON, NodePoint(k, docs));
    EXPECT_TRUE(shell.Calls().empty());
    EXPECT_FALSE(k.Results.ResultTreeView.Expanded(docs));  // the tree closed it
}

TEST_F(ResultTreeTest, SwitchingToTheTreeHidesThePopupAndRunsTheQueryAgain) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Show();
    k.Go("summary", {}, "");
    const RECT r = k.WindowRect();
    ASSERT_TRUE(k.Details.OpenViewer(*k.Results.ResultList.ResultAt(0), POINT{r.left + 100, r.top + 150}, false));
    ASSERT_TRUE(k.Details.ViewerVisible());
    // No Go follows here, unlike in the other tests, so the nodes found below can only come from
    // the switch itself running the query again.
    k.Results.TreeViewActionExecute();
    EXPECT_FALSE(k.Details.ViewerVisible());
    EXPECT_EQ(k.Results.ViewMode, 4);
    EXPECT_NE(Find(k, T("Archive\\summary.xls")), nullptr);  // the query ran again, into the tree
}

TEST_F(ResultTreeTest, CtrlCOnAFolderNodePutsTheFolderWithoutItsBackslashOnTheClipboard) {
    app::TKelm& k = StartTree("report");
    Node docs = Find(k, T("Documents"));
    ASSERT_NE(docs, nullptr);
    Send(k, WM_LBUTTONDOWN, MK_LBUTTON, NodePoint(k, docs));
    Send(k, WM_LBUTTONUP, 0, NodePoint(k, docs));
    PressWithCtrl(k.Results.ResultTreeView.Handle(), 'C');
    const auto block = ClipboardBytes(CF_HDROP);
    ASSERT_TRUE(block.has_value());
    // A CF_HDROP block starts with a 20-byte DROPFILES header, followed by the paths. Of the two
    // nulls, the first ends the path and the second ends the list, so a closing backslash or a
    // second path would make the comparison fail.
    EXPECT_EQ(block->substr(20), WideBytes(T("Documents") + std::string(2, '\0')));
}

}  // namespace
}  // namespace zq::test
