// The results tree under the pointer and the keys: the view command, nodes
// found gone pruned on contact, dragging the selection out, opening a
// result, the shell's menu and the clipboard keys.
#include "app/results/results_pane.h"

#include <windows.h>
#include <windowsx.h>

#include "app/results/result_actions.h"
#include "app/transfer/file_drop.h"
#include "app/viewer/details_popup.h"
#include "platform/failure_log.h"
#include "ui/shell.h"

namespace zq::app {

// ViewMode is set before SaveOptions and ReRun, so both calls run with the tree mode already in
// place.
void ResultsPane::TreeViewActionExecute() {
    ToolBar1.SetChecked(kTreeView, true);
    ResultList.Hide();
    ResultTreeView.Show();
    details_.HideViewer();
    ViewMode = QuerySettings::kTreeView;
    host_.SaveOptions();
    host_.ReRun();
}

// Returns true only when the message is used up here, with result filled in. False lets the tree's
// own handling follow, so a mouse press is noted as a possible drag start and still reaches the
// tree.
bool ResultsPane::TreeViewMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        TreeViewMouseDown(p);
        return false;
    case WM_MOUSEMOVE:
        TreeViewMouseMove(p, wp);
        return false;
    case WM_LBUTTONDBLCLK:
        TreeViewDblClick();
        return false;  // the tree still opens or closes the node
    case WM_CONTEXTMENU: {
        // A menu asked for from the keyboard arrives with lp as -1 and no pointer position, so the
        // selected node's rectangle is passed along as well.
        const RECT caret = ResultTreeView.NodeRect(TreeView_GetSelection(ResultTreeView.Handle()));
        TreeViewContextPopup(MenuRequestPoint(ResultTreeView.Handle(), lp, caret));
        result = 0;
        return true;
    }
    case WM_KEYDOWN:
        if (TreeViewKeyDown(static_cast<UINT>(wp))) {
            result = 0;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ResultsPane::TreeViewMouseDown(POINT p) { DragStart = p; }

void ResultsPane::TreeViewMouseMove(POINT p, WPARAM keys) {
    try {
        // A node whose file or folder is gone leaves the tree on contact.
        if (ui::TreeView::Node node = ResultTreeView.NodeAt(p)) {
            // The node is not used again after the deletion; the drag code below reads the
            // selection afresh.
            if (!PathExists(ResultTree.PathOf(node))) ResultTreeView.Delete(node);
        }
        if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return;
        const int dx = p.x - DragStart.x, dy = p.y - DragStart.y;
        // The squared distance from the press decides: one pixel straight sideways gives 1 and is
        // ignored, one pixel diagonally gives 1 + 1 = 2 and starts the drag.
        if (dx * dx + dy * dy < 2) return;
        std::vector<std::string> paths;
        for (ui::TreeView::Node node : ResultTreeView.Selection()) {
            // Null for a node that is a location and not a result. Such nodes, and results marked
            // Missing, are dragged only if their path is a folder that exists now.
            const TResult* r = ResultTree.ResultOf(node);
            if (r && !r->Missing) {
                paths.push_back(r->Path);
            } else {
                const std::string folder = ResultTree.NodePath(node);
                if (IsExistingFolder(folder)) paths.push_back(folder);
            }
        }
        if (!paths.empty()) DragFiles(paths);
    } catch (...) {
        platform::LogSwallowedFailure("TreeViewMouseMove");
    }
}

void ResultsPane::TreeViewDblClick() {
    try {
        const std::vector<ui::TreeView::Node>& selection = ResultTreeView.Selection();
        if (selection.empty()) return;
        const TResult* r = ResultTree.ResultOf(selection.back());
        if (!r) return;  // a location: the tree opens or closes it
        OpenResultPath(*host_.Engine(), window_.Handle(), r->Path, 1);
        // Reached only if opening did not throw, so a failed attempt that throws is logged and not
        // counted as a use.
        host_.ResultUsed();
    } catch (...) {
        platform::LogSwallowedFailure("TreeViewDblClick");
    }
}

void ResultsPane::TreeViewContextPopup(POINT p) {
    try {
        const ui::TreeView::Node node = ResultTreeView.NodeAt(p);
        if (!node || ResultTreeView.Selection().size() != 1) return;
        POINT screen = p;
        // NodeAt works with the tree's client coordinates, while the shell menu needs screen
        // coordinates, so a copy is converted.
        ClientToScreen(ResultTreeView.Handle(), &screen);
        const TResult* r = ResultTree.ResultOf(node);
        const std::string path = r ? r->Path : ResultTree.NodePath(node);
        if (r && !PathExists(path)) return;
        ui::CurrentShell().ContextMenu(window_.Handle(), path, screen);
    } catch (...) {
        platform::LogSwallowedFailure("TreeViewContextPopup");
    }
}

// Entries that no longer exist are skipped, so the list can be shorter than the selection, or
// empty.
std::vector<std::string> ResultsPane::SelectedTreePaths() const {
    std::vector<std::string> paths;
    for (ui::TreeView::Node node : ResultTreeView.Selection()) {
        std::string path = ResultTree.PathOf(node);
        if (PathExists(path)) paths.push_back(std::move(path));
    }
    return paths;
}

bool ResultsPane::TreeViewKeyDown(UINT vk) {
    if (!OnlyCtrlHeld() || (vk != 'C' && vk != 'X')) return false;
    // The return value decides whether TreeViewMessage swallows the key or passes it on to the
    // tree.
    return FilesToClipboard(SelectedTreePaths(), vk == 'X');
}

}  // namespace zq::app
