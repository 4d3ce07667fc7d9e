/*
 * Turns the flat result list into a tree of places and feeds the tree control from it level by
 * level. Build first links all places by their index in places_, then shows the top level and
 * opens it. Opening a node relies on the control's expanding handler calling Expanding, which adds
 * the children and their icons. Each control item carries its place's index, so places_,
 * locations_ and the control must be emptied together, as Clear does.
 */
#include "app/results/result_tree.h"

#include "platform/platform.h"
#include "platform/shell.h"

// TResult::LoadIcon is meant, not the Win32 macro of that name.
#undef LoadIcon

namespace zq::app {

ResultTree::ResultTree(ui::TreeView& view, LocationIcon locationIcon)
    : view_(view), locationIcon_(std::move(locationIcon)) {
    Clear();
}

void ResultTree::Clear() {
    view_.Clear();
    // The root is there even in an empty tree, as index 0 is the parent of whatever has no folder.
    places_.assign(1, Place{});
    locations_.clear();
}

// Returns the folder's place, making it and its missing parents first: C:\Windows\System32 asks
// for C:\Windows, which asks for C:. Both strings are cut at the same position, so they must be
// equally long.
uint32_t ResultTree::LocationFor(const std::string& lowerFolder, const std::string& folder) {
    if (folder.empty()) return 0;
    auto found = locations_.find(lowerFolder);
    if (found != locations_.end()) return found->second;
    const size_t slash = folder.rfind('\\');
    const uint32_t parent = slash == std::string::npos
                                ? 0
                                : LocationFor(lowerFolder.substr(0, slash), folder.substr(0, slash));
    Place place;
    place.text = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const auto index = static_cast<uint32_t>(places_.size());
    places_.push_back(std::move(place));
    // Looked up by index after the push, which may have moved the vector's elements.
    places_[parent].children.push_back(index);
    locations_.emplace(lowerFolder, index);
    return index;
}

void ResultTree::Build(const std::vector<TResult*>& results) {
    Clear();
    for (TResult* r : results) {
        if (!r || r->Path.empty()) continue;
        std::string item = r->Path;
        const bool folderResult = item.size() > 1 && item.back() == '\\';
        if (folderResult) item.pop_back();
        const std::string lowerItem = platform::LowerCase(item);
        if (folderResult) {
            // A folder found is also the place of what was found inside it:
            // one node for both.
            auto known = locations_.find(lowerItem);
            if (known != locations_.end()) {
                // The first result for a folder keeps the node; a repeated one is dropped.
                if (!places_[known->second].result) places_[known->second].result = r;
                continue;
            }
        }
        const size_t slash = item.rfind('\\');
        const std::string folder = slash == std::string::npos ? std::string() : item.substr(0, slash);
        // C:\Docs\a.txt hangs under Docs, which hangs under C:. A path without a backslash goes to
        // the root.
        const uint32_t parent = LocationFor(lowerItem.substr(0, folder.size()), folder);
        Place place;
        place.text = r->Name;
        place.result = r;
        places_.push_back(std::move(place));
        const auto index = static_cast<uint32_t>(places_.size() - 1);
        places_[parent].children.push_back(index);
        // Results inside this folder that come later in the list find this node instead of making
        // a second one.
        if (folderResult) locations_.emplace(lowerItem, index);
    }
    // The top level: no expansion reaches it, so its icons are fetched here.
    places_[0].childrenShown = true;
    std::vector<Node> drives;
    for (uint32_t child : places_[0].children) {
        Node node = Show(child, nullptr);
        const Place& p = places_[child];
        platform::IconHandle icon = nullptr;
        if (p.result) {
            p.result->LoadIcon(false);
        } else if (locationIcon_) {
            // Place texts have no trailing backslash, and C: alone would mean the drive's current
            // folder, not its root.
            icon = locationIcon_(p.text + "\\");
        }
        const int image = view_.AddImage(static_cast<HICON>(p.result ? p.result->Icon : icon));
        // Only an icon made for this location is freed; a result's icon stays with the result.
        if (icon) platform::FreeFileIcon(icon);
        if (image >= 0) view_.SetImage(node, image);
        drives.push_back(node);
    }
    // The root counts too, so the whole tree opens with up to 299 nodes.
    const bool all = places_.size() <= kOpenAllUpTo;
    for (Node drive : drives) Open(drive, all);
    // Each expansion scrolls its children into view, which leaves a big
    // tree scrolled to its end: the reader starts at the drives.
    view_.ScrollToTop();
}

ResultTree::Node ResultTree::Show(uint32_t index, Node parent) {
    Place& p = places_[index];
    // The flag lets the control offer to expand the node before its children have been added.
    p.item = view_.Add(parent, p.text, static_cast<LPARAM>(index), !p.children.empty());
    return p.item;
}

void ResultTree::Open(Node node, bool all) {
    const Place* p = PlaceOf(node);
    if (!p || p->children.empty()) return;
    view_.Expand(node);
    if (!all) return;
    for (uint32_t child : PlaceOf(node)->children) {
        // A child has an item only once Expanding has shown it, so the descent follows the
        // expansion just made.
        if (places_[child].item) Open(places_[child].item, true);
    }
}

// An item is accepted only if the place it points to points back to it, which turns away null, the
// root and handles that no longer match.
const ResultTree::Place* ResultTree::PlaceOf(Node node) const {
    if (!node) return nullptr;
    const auto index = static_cast<size_t>(view_.Data(node));
    if (index == 0 || index >= places_.size() || places_[index].item != node) return nullptr;
    return &places_[index];
}

void ResultTree::Expanding(Node node) {
    const Place* found = PlaceOf(node);
    if (!found) return;
    const auto index = static_cast<uint32_t>(found - places_.data());
    if (!places_[index].childrenShown) {
        // Marked once, so expanding the node again adds no second set of children.
        places_[index].childrenShown = true;
        for (uint32_t child : places_[index].children) Show(child, node);
    }
    // Every expansion gives each child a fresh icon; the image list grows.
    for (uint32_t child : places_[index].children) {
        Place& p = places_[child];
        if (!p.item) continue;
        int image = -1;
        if (p.result) {
            p.result->LoadIcon(false);
            image = view_.AddImage(static_cast<HICON>(p.result->Icon));
        } else if (locationIcon_) {
            platform::IconHandle icon = locationIcon_(NodePath(p.item));
            image = view_.AddImage(static_cast<HICON>(icon));
            if (icon) platform::FreeFileIcon(icon);
        }
        // Without an image the node keeps the one it had.
        if (image >= 0) view_.SetImage(p.item, image);
    }
}

TResult* ResultTree::ResultOf(Node node) const {
    const Place* p = PlaceOf(node);
    return p ? p->result : nullptr;
}

// Climbs from the node to its drive, putting each text in front: System32, then Windows\System32,
// then C:\Windows\System32.
std::string ResultTree::NodePath(Node node) const {
    std::string path;
    for (Node n = node; n; n = view_.Parent(n)) {
        const std::string text = view_.Text(n);
        path = path.empty() ? text : text + "\\" + path;
    }
    return path;
}

std::string ResultTree::PathOf(Node node) const {
    const TResult* r = ResultOf(node);
    return r ? r->Path : NodePath(node);
}

}  // namespace zq::app
