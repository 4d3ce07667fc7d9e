// A tree of text nodes with pictures from an image list of its own (16x16,
// empty at first), as the results window's tree view wants it: no border,
// the selection shown also without the focus, texts that cannot be edited,
// and a selection of several nodes: Ctrl-click adds or removes one node,
// Shift-click takes the run of visible nodes from the last plain click, and
// a right click selects the node under the pointer unless it is selected
// already (so a menu can act on the whole selection).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/form.h"

namespace zq::ui {

class TreeView : public Control {
public:
    using Node = HTREEITEM;

    TreeView(Container& parent, Bounds bounds);
    ~TreeView() override;

    // Removes every node; the image list keeps its pictures.
    void Clear();
    // Appends a node under `parent` (nullptr: at the top). `data` is the
    // caller's; `expandable` shows the expand button before any child exists.
    Node Add(Node parent, const std::string& text, LPARAM data, bool expandable = false);
    // Removes the node with its subtree.
    void Delete(Node node);

    Node Parent(Node node) const;
    std::vector<Node> Children(Node node) const;  // nullptr: the top-level nodes
    std::string Text(Node node) const;
    LPARAM Data(Node node) const;
    // The image and the selected image are always the same.
    void SetImage(Node node, int index);
    int Image(Node node) const;
    // Appends a copy of `icon` to the image list; its index, or -1.
    int AddImage(HICON icon);
    int ImageCount() const;

    // Expands the node as a click on its button would: onExpanding first.
    void Expand(Node node);
    bool Expanded(Node node) const;
    // The node at a client point, or nullptr.
    Node NodeAt(POINT client) const;
    // The client rectangle of a node's text.
    RECT NodeRect(Node node) const;
    // Scrolls the first node to the top of the view; the topmost shown node.
    void ScrollToTop();
    Node FirstVisible() const;

    // The selected nodes in the order they were selected.
    const std::vector<Node>& Selection() const { return selection_; }
    void SelectOnly(Node node);
    void ClearSelection();

    // Before a node shows its children (a click, a key or Expand).
    std::function<void(Node)> onExpanding;
    // Messages of the tree window (pointer, keys, the menu key) go here
    // first; true when handled, with the answer in `result`.
    std::function<bool(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result)> onMessage;

protected:
    void CreateWindows() override;
    void ApplyFont() override;  // and the indent, for another dpi
    bool OnNotify(NMHDR* hdr, LRESULT& result) override;
    bool OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    bool Selected(Node node) const;
    void Mark(Node node, bool selected);
    void Toggle(Node node);
    void SelectRun(Node from, Node to);
    // Forgets nodes of a subtree about to be deleted.
    void Forget(Node node);

    HIMAGELIST images_ = nullptr;
    std::vector<Node> selection_;
    Node anchor_ = nullptr;
    bool ownSelect_ = false;  // a selection change of our own is under way
    Node expandingByCall_ = nullptr;
};

}  // namespace zq::ui
