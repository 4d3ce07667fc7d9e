// The results window's side of the details popup and of the files menu:
// opening and placing the popup, keeping it beside the window, and the
// menu's three commands over the selection.
#include "engine/result.h"

#include "app/kelm.h"

#include "app/program.h"
#include "app/results/result_actions.h"
#include "app/transfer/clipboard_files.h"
#include "app/transfer/file_operations.h"
#include "platform/failure_log.h"
#include "platform/platform.h"
#include "ui/monitors.h"

namespace zq::app {
namespace {

// Where the popup goes beside `window`: inside the work area of the
// window's monitor, at the popup's size on that display.
PopupPlacement PlacePopup(const TViewer& viewer, const RECT& window, int viewerOffset) {
    const RECT popup = viewer.WindowRect();
    return PlaceDetailsPopup(window, popup.right - popup.left, popup.bottom - popup.top, viewerOffset,
                             ui::WorkAreaOf(window));
}

}  // namespace

bool TKelm::OpenViewer(const TResult& result, POINT pointer, bool fade) {
    TViewer& viewer = program_.Viewer;
    if (!Created() || !viewer.Created()) return false;
    try {
        viewer.ShowFile(result);
    } catch (...) {
        platform::LogSwallowedFailure("OpenViewer");
        return false;
    }
    if (fade) viewer.SetAlpha(100);
    const RECT window = WindowRect();
    const int left = PlacePopup(viewer, window, 0).left;
    const RECT popup = viewer.WindowRect();
    const int top = pointer.y - (popup.bottom - popup.top) / 2;
    ViewerOffset = top - window.top;
    viewer.SetPosition(left, top);
    if (GetActiveWindow() == Handle()) viewer.ShowInactive();
    FocusResults();
    return true;
}

void TKelm::FollowWithViewer() {
    try {
        TViewer& viewer = program_.Viewer;
        if (!Created() || !viewer.Created()) return;
        const PopupPlacement p = PlacePopup(viewer, WindowRect(), ViewerOffset);
        const RECT now = viewer.WindowRect();
        if (now.left != p.left || now.top != p.top) viewer.SetPosition(p.left, p.top);
    } catch (...) {
        platform::LogSwallowedFailure("FollowWithViewer");
        // A tick that fails leaves the popup where it is.
    }
}

void TKelm::FocusResults() {
    if (!Created() || !IsVisible()) return;
    SetForegroundWindow(Handle());
    if (ResultList.Visible()) ResultList.SetFocus();
}

bool TKelm::ViewerFromKeyboard() {
    try {
        if (Opts.FileDetails == 0 || !ResultList.Focused()) return false;
        const int index = ResultList.ItemIndex();
        TResult* result = ResultList.ResultAt(index);
        if (!result || result->Missing) return false;
        TViewer& viewer = program_.Viewer;
        if (!ViewerVisible() || viewer.Shown().path != result->Path) {
            if (!PathExists(result->Path)) return false;
            // Beside the item, as the pointer resting on it would place it.
            RECT item{};
            SendMessageW(ResultList.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
            POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
            ClientToScreen(ResultList.Handle(), &centre);
            if (!OpenViewer(*result, centre, false) || !ViewerVisible()) return false;
        }
        return viewer.TakeFocus();
    } catch (...) {
        platform::LogSwallowedFailure("ViewerFromKeyboard");
        return false;
    }
}

// ---------------------------------------------------------------------------
// The files menu

ui::PopupMenu& TKelm::FilesMenu() {
    if (filesMenu_.Count() == 0) {
        filesMenu_.Add("Cut all selected", [this] { Cut1Click(); });
        filesMenu_.Add("Copy all selected", [this] { Copy1Click(); });
        filesMenu_.Add("Delete all selected", [this] { Delete1Click(); });
    }
    return filesMenu_;
}

void TKelm::ShowFilesMenu(POINT screen) {
    if (Created()) FilesMenu().Popup(Handle(), screen);
}

std::vector<std::string> TKelm::FilesMenuPaths() const {
    return ViewMode == QuerySettings::kTreeView ? SelectedTreePaths() : SelectedResultPaths(true);
}

void TKelm::Cut1Click() { FilesToClipboard(FilesMenuPaths(), true); }

void TKelm::Copy1Click() { FilesToClipboard(FilesMenuPaths(), false); }

void TKelm::Delete1Click() {
    for (const std::string& path : FilesMenuPaths()) DeleteItem(Handle(), path);
}

}  // namespace zq::app
