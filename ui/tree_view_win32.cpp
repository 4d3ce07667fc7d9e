/*
 * Builds a multiple selection on top of the Win32 tree control, which itself knows a single
 * selected item, the caret. selection_ is the truth about what is selected, and Mark copies it
 * into the items' TVIS_SELECTED state. Mouse presses are taken in OnChildMessage before the tree
 * sees them, while caret moves by key arrive afterwards in OnNotify, and both end by updating
 * selection_ and anchor_. ownSelect_ and expandingByCall_ keep the tree's notices about calls made
 * here from being taken for user actions. Node handles die with their items, so Forget has to run
 * before a deletion.
 */
#include "ui/tree_view.h"

#include "ui/internal.h"

#include <algorithm>
#include <iterator>

namespace zq::ui {

TreeView::TreeView(Container& parent, Bounds bounds) : Control(parent, bounds) { Realize(); }

TreeView::~TreeView() {
    if (images_) ImageList_Destroy(images_);
}

void TreeView::CreateWindows() {
    const DWORD style = WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                        TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
    hwnd_ = CreateChild("SysTreeView32", "", style, 0, FormBounds(), id_);
    if (!hwnd_) return;
    SendMessageW(hwnd_, TVM_SETINDENT, static_cast<WPARAM>(Scale(19)), 0);
    // The list is made once and kept if the window is created again, so indexes given out by
    // AddImage stay valid. It starts empty and grows by 16 pictures at a time.
    if (!images_) images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 16);
    SendMessageW(hwnd_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
    Subclass(hwnd_);
}

void TreeView::ApplyFont() {
    Control::ApplyFont();
    if (hwnd_) SendMessageW(hwnd_, TVM_SETINDENT, static_cast<WPARAM>(Scale(19)), 0);
}

void TreeView::Clear() {
    // Selection and anchor are emptied before the items go, so that neither holds a dead handle
    // while the tree sends its notices about the deletion.
    selection_.clear();
    anchor_ = nullptr;
    if (hwnd_) TreeView_DeleteAllItems(hwnd_);
}

TreeView::Node TreeView::Add(Node parent, const std::string& text, LPARAM data, bool expandable) {
    if (!hwnd_) return nullptr;
    const std::wstring wide = platform::Widen(text);
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The text is only read during the insertion and the tree keeps its own copy, so the
    // const_cast and the local string are enough.
    ins.item.pszText = const_cast<wchar_t*>(wide.c_str());
    ins.item.lParam = data;
    // No picture until one is given: an index past the list draws nothing.
    ins.item.iImage = ins.item.iSelectedImage = I_IMAGENONE;
    if (expandable) {
        ins.item.mask |= TVIF_CHILDREN;
        ins.item.cChildren = 1;
    }
    return reinterpret_cast<Node>(SendMessageW(hwnd_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

void TreeView::Forget(Node node) {
    // The children are walked while the tree can still list them; after the deletion there would
    // be no way to tell which selected handles lay in the subtree.
    for (Node child : Children(node)) Forget(child);
    selection_.erase(std::remove(selection_.begin(), selection_.end(), node), selection_.end());
    if (anchor_ == node) anchor_ = nullptr;
}

void TreeView::Delete(Node node) {
    if (!hwnd_ || !node) return;
    Forget(node);
    TreeView_DeleteItem(hwnd_, node);
    // Deleting the caret's node moves the caret, which the tree draws selected.
    Node caret = TreeView_GetSelection(hwnd_);
    // The new caret was not chosen by the user, so its highlight is taken off unless selection_
    // holds it. Otherwise a node would look selected that Selection does not report.
    if (caret && !Selected(caret)) Mark(caret, false);
}

TreeView::Node TreeView::Parent(Node node) const { return hwnd_ && node ? TreeView_GetParent(hwnd_, node) : nullptr; }

std::vector<TreeView::Node> TreeView::Children(Node node) const {
    std::vector<Node> out;
    if (!hwnd_) return out;
    for (Node c = node ? TreeView_GetChild(hwnd_, node) : TreeView_GetRoot(hwnd_); c; c = TreeView_GetNextSibling(hwnd_, c)) {
        out.push_back(c);
    }
    return out;
}

std::string TreeView::Text(Node node) const {
    wchar_t buffer[1024] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    item.pszText = buffer;
    // The size counts the terminating zero, so at most 1023 UTF-16 units come back and a longer
    // text is cut.
    item.cchTextMax = static_cast<int>(std::size(buffer));
    if (!hwnd_ || !SendMessageW(hwnd_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
    return platform::Narrow(buffer);
}

LPARAM TreeView::Data(Node node) const {
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = node;
    if (!hwnd_ || !SendMessageW(hwnd_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return item.lParam;
}

void TreeView::SetImage(Node node, int index) {
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = node;
    item.iImage = item.iSelectedImage = index;
    if (hwnd_) SendMessageW(hwnd_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int TreeView::Image(Node node) const {
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_HANDLE;
    item.hItem = node;
    if (!hwnd_ || !SendMessageW(hwnd_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return I_IMAGENONE;
    return item.iImage;
}

int TreeView::AddImage(HICON icon) {
    if (!images_ || !icon) return -1;
    return ImageList_AddIcon(images_, icon);
}

int TreeView::ImageCount() const { return images_ ? ImageList_GetImageCount(images_) : 0; }

void TreeView::Expand(Node node) {
    if (!hwnd_ || !node) return;
    // TVM_EXPAND notifies only the first time a node opens (and Wine's
    // always): the handler runs here once, and not again from the notice.
    if (onExpanding) onExpanding(node);
    // While this is set, OnNotify skips the handler for this one node. Other nodes that open
    // meanwhile, for instance from within the tree's notices, still run it.
    expandingByCall_ = node;
    TreeView_Expand(hwnd_, node, TVE_EXPAND);
    expandingByCall_ = nullptr;
}

bool TreeView::Expanded(Node node) const {
    return hwnd_ && node && (TreeView_GetItemState(hwnd_, node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

TreeView::Node TreeView::NodeAt(POINT client) const {
    if (!hwnd_) return nullptr;
    TVHITTESTINFO hit{};
    hit.pt = client;
    Node node = TreeView_HitTest(hwnd_, &hit);
    // TVHT_ONITEM covers the picture and the text. A hit on the button, the lines or the space
    // beside the text counts as no node.
    return node && (hit.flags & TVHT_ONITEM) ? node : nullptr;
}

RECT TreeView::NodeRect(Node node) const {
    RECT r{};
    // TRUE asks for the rectangle of the text alone, not of the whole row. For a node that is not
    // shown the call fails and nothing useful is in the rectangle.
    if (hwnd_ && node) TreeView_GetItemRect(hwnd_, node, &r, TRUE);
    return r;
}

void TreeView::ScrollToTop() {
    if (!hwnd_) return;
    if (Node root = TreeView_GetRoot(hwnd_)) TreeView_SelectSetFirstVisible(hwnd_, root);
}

TreeView::Node TreeView::FirstVisible() const { return hwnd_ ? TreeView_GetFirstVisible(hwnd_) : nullptr; }

bool TreeView::Selected(Node node) const {
    return std::find(selection_.begin(), selection_.end(), node) != selection_.end();
}

// Changes the drawing state alone: the caret stays where it is and selection_ is left to the
// caller, who has to change both together.
void TreeView::Mark(Node node, bool selected) {
    if (hwnd_) TreeView_SetItemState(hwnd_, node, selected ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

void TreeView::ClearSelection() {
    for (Node n : selection_) Mark(n, false);
    selection_.clear();
}

// Null just clears the selection and leaves the anchor as it was.
void TreeView::SelectOnly(Node node) {
    ClearSelection();
    if (!hwnd_ || !node) return;
    ownSelect_ = true;
    TreeView_SelectItem(hwnd_, node);  // the caret, which the keys move from
    ownSelect_ = false;
    // Needed even after TreeView_SelectItem: if the node already was the caret, for instance after
    // ClearSelection took its highlight off, that call changes nothing and the node would stay
    // unmarked.
    Mark(node, true);
    selection_.push_back(node);
    anchor_ = node;
}

void TreeView::Toggle(Node node) {
    if (Selected(node)) {
        selection_.erase(std::remove(selection_.begin(), selection_.end(), node), selection_.end());
        Mark(node, false);
    } else {
        selection_.push_back(node);
        Mark(node, true);
    }
}

// Replaces the selection with the shown nodes between the two, both ends included, in tree order.
// With A, B, C, D shown, from D to B gives B, C, D. A missing start, or an end hidden in a closed
// branch, falls back to selecting the clicked node alone.
void TreeView::SelectRun(Node from, Node to) {
    if (!from) {
        SelectOnly(to);
        return;
    }
    // The visible nodes from the top, to find which of the two comes first.
    std::vector<Node> visible;
    // Next visible here means not inside a closed branch; nodes scrolled out of view are included.
    for (Node n = TreeView_GetRoot(hwnd_); n; n = TreeView_GetNextVisible(hwnd_, n)) visible.push_back(n);
    auto a = std::find(visible.begin(), visible.end(), from);
    auto b = std::find(visible.begin(), visible.end(), to);
    if (a == visible.end() || b == visible.end()) {
        SelectOnly(to);
        return;
    }
    if (a > b) std::swap(a, b);
    const Node anchor = anchor_;
    ClearSelection();
    for (auto it = a; it <= b; ++it) {
        selection_.push_back(*it);
        Mark(*it, true);
    }
    // The anchor stays at the start of the run, so a second Shift-click measures from the same
    // node and can shrink the run as well as extend it.
    anchor_ = anchor;
}

bool TreeView::OnNotify(NMHDR* hdr, LRESULT& result) {
    switch (hdr->code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
        // The node is the same in both forms of the structure.
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
        if ((nm->action & TVE_EXPAND) && onExpanding && nm->itemNew.hItem != expandingByCall_) {
            onExpanding(nm->itemNew.hItem);
        }
        result = FALSE;  // expanding is always allowed
        return true;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
        // Only the user moves the caret with a new selection; a caret moved
        // by a deletion or by us leaves the selection as it is.
        if (ownSelect_ || !nm->itemNew.hItem || (nm->action != TVC_BYKEYBOARD && nm->action != TVC_BYMOUSE)) {
            return false;
        }
        // The keys (or the tree itself) moved the caret: it alone is selected.
        for (Node n : selection_) {
            if (n != nm->itemNew.hItem) Mark(n, false);
        }
        // A selection of several nodes collapses to the new caret, which also becomes the start
        // for the next Shift-click.
        selection_.assign(1, nm->itemNew.hItem);
        Mark(nm->itemNew.hItem, true);
        anchor_ = nm->itemNew.hItem;
        return false;
    }
    default:
        return false;
    }
}

bool TreeView::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (child != hwnd_) return false;
    // The owner's handler comes before the selection logic, so a press it claims changes no
    // selection.
    if (onMessage && onMessage(msg, wp, lp, result)) return true;
    if (msg != WM_LBUTTONDOWN && msg != WM_RBUTTONDOWN) return false;

    TVHITTESTINFO hit{};
    hit.pt = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    Node node = TreeView_HitTest(hwnd_, &hit);
    if (!node || !(hit.flags & TVHT_ONITEM)) return false;  // buttons, lines, empty space: as usual
    ::SetFocus(hwnd_);
    result = 0;
    // The press is kept from the tree in both cases, so a right click inside a selection of
    // several nodes leaves all of them selected.
    if (msg == WM_RBUTTONDOWN) {
        if (!Selected(node)) SelectOnly(node);
        // The release brings the menu request (WM_CONTEXTMENU).
        return true;
    }
    // Ctrl is tested before Shift, so with both held the click toggles. The node becomes the
    // anchor even when the click has just taken it out of the selection.
    if (wp & MK_CONTROL) {
        Toggle(node);
        anchor_ = node;
        return true;
    }
    if (wp & MK_SHIFT) {
        SelectRun(anchor_, node);
        return true;
    }
    // The caret is already on the node when the tree handles the press, so the tree has no
    // selection change of its own to report.
    SelectOnly(node);
    return false;  // the tree's own press follows (double-click, drag detection)
}

}  // namespace zq::ui
