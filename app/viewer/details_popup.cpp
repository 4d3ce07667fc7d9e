// The results window's side of the details popup and of the files menu:
// opening and placing the popup, keeping it beside the window, and the
// menu's three commands over the selection.
#include "app/viewer/details_popup.h"

#include <algorithm>

#include "app/transfer/file_operations.h"
#include "app/viewer/viewer.h"
#include "engine/result.h"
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

PopupPlacement PlaceDetailsPopup(const RECT& window, int popupWidth, int popupHeight, int viewerOffset,
                                 const RECT& workArea) {
    PopupPlacement p;
    p.left = workArea.right < window.right + popupWidth ? window.left - popupWidth : window.right;
    const int top = window.top + viewerOffset;
    p.top = top + std::min(0, static_cast<int>(workArea.bottom) - (top + popupHeight + 20));
    // Nor off the monitor's left or top edge.
    p.left = std::max(p.left, static_cast<int>(workArea.left));
    p.top = std::max(p.top, static_cast<int>(workArea.top));
    return p;
}

bool DetailsPopupOwner::OpenViewer(const TResult& result, POINT pointer, bool fade) {
    if (!window_.Created() || !viewer_.Created()) return false;
    try {
        viewer_.ShowFile(result);
    } catch (...) {
        platform::LogSwallowedFailure("OpenViewer");
        return false;
    }
    if (fade) viewer_.SetAlpha(100);
    const RECT window = window_.WindowRect();
    const int left = PlacePopup(viewer_, window, 0).left;
    const RECT popup = viewer_.WindowRect();
    const int top = pointer.y - (popup.bottom - popup.top) / 2;
    ViewerOffset = top - window.top;
    viewer_.SetPosition(left, top);
    if (GetActiveWindow() == window_.Handle()) viewer_.ShowInactive();
    host_.FocusResults();
    return true;
}

void DetailsPopupOwner::FollowWithViewer() {
    try {
        if (!window_.Created() || !viewer_.Created()) return;
        const PopupPlacement p = PlacePopup(viewer_, window_.WindowRect(), ViewerOffset);
        const RECT now = viewer_.WindowRect();
        if (now.left != p.left || now.top != p.top) viewer_.SetPosition(p.left, p.top);
    } catch (...) {
        platform::LogSwallowedFailure("FollowWithViewer");
        // A tick that fails leaves the popup where it is.
    }
}

bool DetailsPopupOwner::ViewerVisible() const { return viewer_.Created() && viewer_.IsVisible(); }

void DetailsPopupOwner::HideViewer() { viewer_.Hide(); }

bool DetailsPopupOwner::FocusForKeyboard(const TResult& result, POINT centre) {
    if (!ViewerVisible() || viewer_.Shown().path != result.Path) {
        if (!platform::ItemExists(result.Path)) return false;
        if (!OpenViewer(result, centre, false) || !ViewerVisible()) return false;
    }
    return viewer_.TakeFocus();
}

// ---------------------------------------------------------------------------
// The files menu

ui::PopupMenu& DetailsPopupOwner::FilesMenu() {
    if (filesMenu_.Count() == 0) {
        filesMenu_.Add("Cut all selected", [this] { Cut1Click(); });
        filesMenu_.Add("Copy all selected", [this] { Copy1Click(); });
        filesMenu_.Add("Delete all selected", [this] { Delete1Click(); });
    }
    return filesMenu_;
}

void DetailsPopupOwner::ShowFilesMenu(POINT screen) {
    if (window_.Created()) FilesMenu().Popup(window_.Handle(), screen);
}

void DetailsPopupOwner::Cut1Click() { host_.FilesToClipboard(host_.FilesMenuPaths(), true); }

void DetailsPopupOwner::Copy1Click() { host_.FilesToClipboard(host_.FilesMenuPaths(), false); }

void DetailsPopupOwner::Delete1Click() {
    for (const std::string& path : host_.FilesMenuPaths()) DeleteItem(window_.Handle(), path);
}

}  // namespace zq::app
