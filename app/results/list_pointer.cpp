// The result list under the pointer and the keys: the hover highlight and
// the rest that opens the details popup, results found gone from disk,
// dragging the selection out, opening a result, the shell's menu, the
// clipboard keys and the wheel.
#include "app/results/results_pane.h"

#include <windows.h>
#include <windowsx.h>

#include "app/results/result_actions.h"
#include "app/settings/options.h"
#include "app/transfer/clipboard_files.h"
#include "app/transfer/file_drop.h"
#include "app/viewer/details_popup.h"
#include "platform/failure_log.h"
#include "platform/platform.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

namespace zq::app {
namespace {

// Left squared so callers compare without a root: a step of (1,0) gives 1 and (1,1) gives 2, so a
// limit of 2 ignores a one-pixel move along one axis.
int SquaredDistance(POINT a, POINT b) {
    const int dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// In screen coordinates; (0,0) if the system can't tell the position.
POINT CursorPosition() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Messages of the list window

bool ResultsPane::ListBoxMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Signed, because with the mouse captured the pointer can be left of or above the list. Only
    // the mouse button and move cases may use it: for the menu request and the wheel lp holds
    // screen coordinates, and for keys it holds flags.
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Runs for both buttons, as a right drag measures its distance from the same DragStart.
        ListBoxMouseDown(p);
        if (msg == WM_LBUTTONDOWN && ListBoxLeftPress(p, wp)) {
            result = 0;
            return true;
        }
        return false;
    case WM_MOUSEMOVE:
        ListBoxMouseMove(p, wp);
        ListBoxLeftMove(p, wp);
        return false;
    case WM_LBUTTONUP:
        ListBoxLeftRelease(p);
        return false;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends a drag in progress, since the release may
        // never arrive here.
        if (ListDragging) ListBoxEndDrag();
        return false;
    case WM_LBUTTONDBLCLK:
        ListBoxDblClick(p);
        return false;
    case WM_CONTEXTMENU: {
        RECT caret{};
        SendMessageW(ResultList.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(ResultList.ItemIndex()),
                     reinterpret_cast<LPARAM>(&caret));
        ListBoxContextPopup(MenuRequestPoint(ResultList.Handle(), lp, caret));
        result = 0;
        return true;
    }
    case WM_KEYDOWN:
        if (ListBoxKeyDown(static_cast<UINT>(wp))) {
            result = 0;
            return true;
        }
        return false;
    case WM_MOUSEWHEEL:
        FormMouseWheel(GET_WHEEL_DELTA_WPARAM(wp));
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Hover and popup

void ResultsPane::ListBoxMouseMove(POINT p, WPARAM keys) {
    try {
        // Each move restarts the wait, so the timer fires only once the pointer has come to rest.
        ViewerTimer.Stop();
        if (ResultList.Count() == 0) return;
        const int a = ResultList.ItemAt(p);
        // The item near the top left corner is the first one in view, from which the row of the
        // pointed item is counted.
        const int b = ResultList.ItemAt({7, 7});
        if (a >= 0) {
            TResult* r = ResultList.ResultAt(a);
            // Only a row that fits whole takes the highlight. With rows of 40, a client height of
            // 295 and item 0 on top, item 6 ends at 280 and passes the limit of 290, while item 7
            // ends at 320 and doesn't.
            const bool inside = ResultList.ItemHeight() * (a - b + 1) <= ResultList.ClientHeight() - 5;
            if (inside && r && !r->Missing) HoverIndex = a;
        }
        // Over blank space, a cut-off row or a missing result HoverIndex keeps its earlier value,
        // so from here on the last highlighted result is meant, not always the one under the
        // pointer.
        TResult* hover = ResultList.ResultAt(HoverIndex);
        if (!hover) return;
        if (!hover->Missing) ViewerTimer.Start();
        // The highlight has moved to another result: an unpinned popup closes and waits for the
        // next rest, a pinned one follows at once.
        if (PopupIndex != HoverIndex) {
            if (details_.ViewerVisible() && host_.Settings().Pinned == 0) details_.HideViewer();
            if (host_.Settings().Pinned == 1 && PathExists(hover->Path)) {
                details_.OpenViewer(*hover, CursorPosition(), false);
            }
            ResultList.Invalidate();
        }
        PopupIndex = HoverIndex;
        // The disk is asked on each move until the file is found gone. Once Missing is set, the
        // result can't take the highlight again.
        if (!hover->Missing && !PathExists(hover->Path)) {
            hover->Missing = true;
            ResultList.Invalidate();
        }
        // A right drag has no separate start step: it begins on the first move at a squared
        // distance of 2 or more from the press, for example from (10,10) to (11,11).
        if (!hover->Missing && (keys & MK_RBUTTON) && SquaredDistance(p, DragStart) >= 2) DragSelectedResults();
    } catch (...) {
        platform::LogSwallowedFailure("ListBoxMouseMove");
    }
}

// Fires once per rest, since each path stops the timer. The popup opens only if the highlight
// hasn't changed since the last move and the pointer is still over the list.
void ResultsPane::ViewerTimerTimer() {
    try {
        if (host_.Settings().FileDetails == 0) {
            ViewerTimer.Stop();
            return;
        }
        if (PopupIndex != -1 && PopupIndex == HoverIndex && !details_.ViewerVisible()) {
            POINT screen = CursorPosition();
            POINT client = screen;
            ScreenToClient(window_.Handle(), &client);
            // Finds the control really under the pointer, which may have left the list without a
            // further move message. The call wants coordinates of the parent's client area, hence
            // the conversion.
            HWND child = ChildWindowFromPointEx(window_.Handle(), client, CWP_SKIPDISABLED);
            TResult* hover = ResultList.ResultAt(HoverIndex);
            if (child && child == ResultList.Handle() && hover && PathExists(hover->Path)) {
                details_.OpenViewer(*hover, screen, true);
            }
        }
        PopupIndex = HoverIndex;
        ViewerTimer.Stop();
    } catch (...) {
        ViewerTimer.Stop();
        platform::LogSwallowedFailure("ViewerTimerTimer");
    }
}

// ---------------------------------------------------------------------------
// Buttons and dragging

void ResultsPane::ListBoxMouseDown(POINT p) {
    DragStart = p;
    ResultList.Invalidate();
}

// The list's own drag: a left press on an item starts it once the pointer
// has moved past the system's drag threshold. A press on an item already
// selected keeps the selection (so several items can be dragged) and
// reaches the list only as a click when no drag followed.
bool ResultsPane::ListBoxLeftPress(POINT p, WPARAM keys) {
    // Forgets the previous press first, so that one whose release never came can't start a drag
    // now.
    leftPress_ = LeftPress{};
    const int item = ResultList.ItemAt(p);
    if (item < 0) return false;
    leftPress_.active = true;
    leftPress_.at = p;
    const bool extending = (keys & MK_SHIFT) && !(keys & MK_CONTROL);
    // With Shift or Ctrl the list must see the press to extend or toggle its selection. The press
    // stays active, so a drag can still follow.
    if (extending || (keys & MK_CONTROL)) return false;
    // Zero is an unselected item and a negative value an error; in both cases the list handles the
    // press itself.
    if (SendMessageW(ResultList.Handle(), LB_GETSEL, static_cast<WPARAM>(item), 0) <= 0) return false;
    leftPress_.heldBack = true;
    leftPress_.item = item;
    // The list won't see this press, so the focus and the capture it would have taken are set
    // here. The capture keeps moves and the release coming when the pointer leaves the list.
    SetFocus(ResultList.Handle());
    SetCapture(ResultList.Handle());
    return true;
}

void ResultsPane::ListBoxLeftMove(POINT p, WPARAM keys) {
    if (!leftPress_.active || !(keys & MK_LBUTTON)) return;
    if (!ListDragging) {
        const int dx = std::abs(p.x - leftPress_.at.x), dy = std::abs(p.y - leftPress_.at.y);
        // Reaching the threshold on one axis is enough: with a threshold of 4, a move of (3,3)
        // waits and (4,0) starts the drag.
        if (dx < GetSystemMetrics(SM_CXDRAG) && dy < GetSystemMetrics(SM_CYDRAG)) return;
        ListBoxStartDrag(p);
        return;
    }
    // The files are handed over on a later move than the one that started the drag.
    ListBoxDragOver(p);
}

void ResultsPane::ListBoxLeftRelease(POINT) {
    // Copied before it is cleared, because the click handling below still needs what the press
    // was.
    const LeftPress press = leftPress_;
    leftPress_ = LeftPress{};
    if (ListDragging) ListBoxEndDrag();
    if (GetCapture() == ResultList.Handle()) ReleaseCapture();
    if (press.heldBack && !press.dragged) {
        // A plain click on a selected item: it alone is selected, as the
        // list would have done with the press.
        SendMessageW(ResultList.Handle(), LB_SETSEL, FALSE, -1);
        // The -1 above cleared the whole selection, so this leaves just the one item.
        SendMessageW(ResultList.Handle(), LB_SETSEL, TRUE, press.item);
        ResultList.SetItemIndex(press.item);
    }
}

void ResultsPane::ListBoxStartDrag(POINT p) {
    // The list stops tracking its own selection from here on.
    if (GetCapture() == ResultList.Handle()) ReleaseCapture();
    // Set after the capture is released: the release sends WM_CAPTURECHANGED at once, and its
    // handler would end a drag already marked as running.
    ListDragging = true;
    leftPress_.dragged = true;
    DragStart = p;
    host_.ResultUsed();
    ResultList.Invalidate();
}

// Leaves leftPress_.dragged set, so a release that follows isn't taken for a click.
void ResultsPane::ListBoxEndDrag() { ListDragging = false; }

void ResultsPane::ListBoxDragOver(POINT p) {
    if (!ListDragging || SquaredDistance(p, DragStart) < 2) return;
    // Cleared before the files are handed over, so that further moves can't hand over the same
    // drag twice.
    ListBoxEndDrag();
    DragSelectedResults();
}

std::vector<std::string> ResultsPane::SelectedResultPaths(bool skipMissing) const {
    std::vector<std::string> paths;
    for (int index : ResultList.SelectedIndices()) {
        const TResult* r = ResultList.ResultAt(index);
        if (r && !(skipMissing && r->Missing)) paths.push_back(r->Path);
    }
    return paths;
}

void ResultsPane::DragSelectedResults() {
    const std::vector<std::string> paths = SelectedResultPaths(false);
    if (paths.empty()) return;
    // Keeps the details popup from opening during the drag.
    ViewerTimer.Stop();
    DragFiles(paths);
}

// ---------------------------------------------------------------------------
// Opening a result and the shell's menu

void ResultsPane::ListBoxDblClick(POINT p) {
    // The point only decides whether an item was hit; what opens is the highlighted result.
    if (ResultList.ItemAt(p) < 0) return;
    OpenListItem(HoverIndex);
}

// A missing result or an index outside the list does nothing. Index 10 counts as one use of the
// extension and index 11 as six.
void ResultsPane::OpenListItem(int index) {
    try {
        TResult* result = ResultList.ResultAt(index);
        if (!result || result->Missing) return;
        // Files found far down the list weigh more in the extension history.
        OpenResultPath(*host_.Engine(), window_.Handle(), result->Path, index > 10 ? 6 : 1);
        host_.ResultUsed();
    } catch (...) {
        platform::LogSwallowedFailure("opening a result");
    }
}

void ResultsPane::ListBoxContextPopup(POINT p) {
    try {
        const int item = ResultList.ItemAt(p);
        if (item < 0) return;
        ResultList.SetItemIndex(item);
        const size_t selected = ResultList.SelectedIndices().size();
        TResult* current = ResultList.ResultAt(item);
        // A missing result gets no menu when it is the only one selected; with several selected
        // the menu still comes.
        if (!current || (selected == 1 && current->Missing)) return;
        ViewerTimer.Stop();
        POINT screen = p;
        ClientToScreen(ResultList.Handle(), &screen);
        if (selected == 1) {
            // A copy, so the path doesn't depend on the result while the menu is open.
            const std::string path = current->Path;
            ui::CurrentShell().ContextMenu(window_.Handle(), path, screen);
        } else if (selected > 1) {
            details_.ShowFilesMenu(screen);
        }
        ViewerTimer.Start();
    } catch (...) {
        platform::LogSwallowedFailure("ListBoxContextPopup");
    }
}

// ---------------------------------------------------------------------------
// Keys and the wheel

bool ResultsPane::ListBoxKeyDown(UINT vk) {
    // Letter keys have their capital letter as key code. False lets the list handle the key, also
    // when the selection holds nothing to copy.
    if (!OnlyCtrlHeld() || (vk != 'C' && vk != 'X')) return false;
    return FilesToClipboard(SelectedResultPaths(true), vk == 'X');
}

bool ResultsPane::FilesToClipboard(const std::vector<std::string>& paths, bool cut) {
    const std::string text = JoinPaths(paths);
    if (text.empty()) return false;
    PutFilesOnClipboard(text, cut);
    host_.ResultUsed();
    return true;
}

void ResultsPane::FormMouseWheel(int delta) {
    ViewerTimer.Stop();
    if (!ResultList.Visible() || !ResultList.Handle()) return;
    // One wheel notch of 120 shifts the picture by 12 pixels, and deltas under 10 shift nothing.
    // The whole list is then repainted.
    ScrollWindowEx(ResultList.Handle(), 0, delta / 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    ResultList.Invalidate();
}

bool ResultsPane::ViewerFromKeyboard() {
    try {
        if (host_.Settings().FileDetails == 0 || !ResultList.Focused()) return false;
        const int index = ResultList.ItemIndex();
        TResult* result = ResultList.ResultAt(index);
        if (!result || result->Missing) return false;
        // Beside the item, as the pointer resting on it would place it.
        RECT item{};
        SendMessageW(ResultList.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        // A row from (0,40) to (351,80) gives (175,60), which is then turned into screen
        // coordinates.
        POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(ResultList.Handle(), &centre);
        return details_.FocusForKeyboard(*result, centre);
    } catch (...) {
        platform::LogSwallowedFailure("ViewerFromKeyboard");
        return false;
    }
}

}  // namespace zq::app
