// The tree view of the results: each drive and folder that holds a result is
// a location node, and each result hangs under the folder that holds it,
// shown by its name; a folder that is a result itself is one node, the
// result's, that also holds what was found inside it. Locations and results keep the order of the list (the
// best result's folders first). A node's children reach the tree control
// only when the node is first expanded, so a large result set costs the
// tree control what the user opens, and icons are fetched on expansion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/result.h"
#include "ui/tree_view.h"

namespace zq::app {

class ResultTree {
public:
    using Node = ui::TreeView::Node;
    // The small icon of a location (drive or folder path), owned by the caller
    // of the function, which frees it after the tree has copied it.
    using LocationIcon = std::function<platform::IconHandle(const std::string& path)>;

    ResultTree(ui::TreeView& view, LocationIcon locationIcon);

    // Empties the tree: before a search frees the results it shows.
    void Clear();
    // Builds the tree from `results` in list order and opens the drives (and
    // the whole tree while it is small).
    void Build(const std::vector<TResult*>& results);

    // The result a node carries; nullptr for a location node.
    TResult* ResultOf(Node node) const;
    // The drive and folder texts down to the node, joined by backslashes:
    // C:\Windows\System32 for a folder node three levels deep.
    std::string NodePath(Node node) const;
    // For a location node its NodePath, for a result node its result's Path.
    std::string PathOf(Node node) const;

    // The tree control's expanding handler: the node's children are put in
    // the control (the first time) and each gets its icon.
    void Expanding(Node node);

    // At most this many places open all at once after a search.
    static constexpr size_t kOpenAllUpTo = 300;

private:
    struct Place {
        std::string text;
        TResult* result = nullptr;  // nullptr: a drive or folder
        std::vector<uint32_t> children;
        Node item = nullptr;
        bool childrenShown = false;
    };
    uint32_t LocationFor(const std::string& lowerFolder, const std::string& folder);
    Node Show(uint32_t place, Node parent);
    void Open(Node node, bool all);
    const Place* PlaceOf(Node node) const;

    ui::TreeView& view_;
    LocationIcon locationIcon_;
    std::vector<Place> places_;  // [0]: the invisible root
    std::unordered_map<std::string, uint32_t> locations_;  // lower-case folder path without backslash
};

}  // namespace zq::app
