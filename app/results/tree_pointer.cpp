// The results tree under the pointer and the keys: the view command, nodes
// found gone pruned on contact, dragging the selection out, opening a
// result, the shell's menu and the clipboard keys.
#include <windows.h>
#include <windowsx.h>

#include "app/kelm.h"
#include "app/results/result_actions.h"
#include "app/transfer/file_drop.h"
#include "platform/failure_log.h"
#include "ui/shell.h"

namespace zq::app {

void TKelm::TreeViewActionExecute() {
    ToolBar1.SetChecked(kTreeView, true);
    ResultList.Hide();
    ResultTreeView.Show();
    Details.HideViewer();
    ViewMode = QuerySettings::kTreeView;
    SaveOptions();
    ReRun();
}

bool TKelm::TreeViewMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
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

void TKelm::TreeViewMouseDown(POINT p) { DragStart = p; }

void TKelm::TreeViewMouseMove(POINT p, WPARAM keys) {
    try {
        // A node whose file or folder is gone leaves the tree on contact.
        if (ui::TreeView::Node node = ResultTreeView.NodeAt(p)) {
            if (!PathExists(ResultTree.PathOf(node))) ResultTreeView.Delete(node);
        }
        if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return;
        const int dx = p.x - DragStart.x, dy = p.y - DragStart.y;
        if (dx * dx + dy * dy < 2) return;
        std::vector<std::string> paths;
        for (ui::TreeView::Node node : ResultTreeView.Selection()) {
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

void TKelm::TreeViewDblClick() {
    try {
        const std::vector<ui::TreeView::Node>& selection = ResultTreeView.Selection();
        if (selection.empty()) return;
        const TResult* r = ResultTree.ResultOf(selection.back());
        if (!r) return;  // a location: the tree opens or closes it
        OpenResultPath(*Core, Handle(), r->Path, 1);
        ResultUsed();
    } catch (...) {
        platform::LogSwallowedFailure("TreeViewDblClick");
    }
}

void TKelm::TreeViewContextPopup(POINT p) {
    try {
        const ui::TreeView::Node node = ResultTreeView.NodeAt(p);
        if (!node || ResultTreeView.Selection().size() != 1) return;
        POINT screen = p;
        ClientToScreen(ResultTreeView.Handle(), &screen);
        const TResult* r = ResultTree.ResultOf(node);
        const std::string path = r ? r->Path : ResultTree.NodePath(node);
        if (r && !PathExists(path)) return;
        ui::CurrentShell().ContextMenu(Handle(), path, screen);
    } catch (...) {
        platform::LogSwallowedFailure("TreeViewContextPopup");
    }
}

std::vector<std::string> TKelm::SelectedTreePaths() const {
    std::vector<std::string> paths;
    for (ui::TreeView::Node node : ResultTreeView.Selection()) {
        std::string path = ResultTree.PathOf(node);
        if (PathExists(path)) paths.push_back(std::move(path));
    }
    return paths;
}

bool TKelm::TreeViewKeyDown(UINT vk) {
    if (!OnlyCtrlHeld() || (vk != 'C' && vk != 'X')) return false;
    return FilesToClipboard(SelectedTreePaths(), vk == 'X');
}

}  // namespace zq::app
