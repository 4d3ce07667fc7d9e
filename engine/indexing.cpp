// The whole-index build, the recursive folder scan and the indexing area.
#include <cmath>

#include "engine/core.h"

namespace zq {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string WithBackslash(std::string_view path) {
    std::string p(path);
    if (p.empty() || p.back() != '\\') p.push_back('\\');
    return p;
}

// Fixed drives, A to Z, that the indexing area reaches.
template <typename Visit>
void ForEachIndexedDrive(const TCore& core, Visit visit) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (platform::DriveTypeOf(letter) != platform::DriveType::Fixed) continue;
        if (!core.AreaAllows(std::string{letter, ':'})) continue;
        if (!visit(letter)) return;
    }
}

}  // namespace

void TCore::SetIndexingArea(bool all, const std::vector<std::string>* folders) {
    if (all || folders == nullptr) {
        IndexAll = true;
        return;
    }
    IndexAll = false;
    Area.clear();
    for (const std::string& f : *folders) Area.push_back(WithBackslash(f));
}

bool TCore::InArea(std::string_view path) const {
    if (IndexAll) return true;
    std::string p = platform::LowerCase(WithBackslash(path));
    for (const std::string& folder : Area) {
        if (StartsWith(p, platform::LowerCase(folder))) return true;
    }
    return false;
}

bool AreaAllowsPath(std::string_view path, bool all, const std::vector<std::string>& area) {
    if (all) return true;
    std::string p = platform::LowerCase(WithBackslash(path));
    for (const std::string& folder : area) {
        std::string f = platform::LowerCase(folder);
        if (StartsWith(p, f) || StartsWith(f, p)) return true;
    }
    return false;
}

bool TCore::AreaAllows(std::string_view path) const { return AreaAllowsPath(path, IndexAll, Area); }

void TCore::IndexAllDrives() {
    // Pending messages run during a build: one started from them would pull
    // the tree from under the running one.
    if (Busy) return;
    BeforeTreeChange();
    Results.KeepUnder(Root);
    ItemCount = 0;
    const std::string attributes = EngineFile(files::kAttributes);
    SaveKeywords(attributes);
    Busy = true;
    UsedBytes = 0;
    IndexedBytes = 0;
    ForEachIndexedDrive(*this, [&](char letter) {
        uint64_t total = 0, free = 0;
        if (platform::GetDriveSpace(letter, total, free)) UsedBytes += static_cast<int64_t>(total - free);
        return true;
    });
    StopRequested = false;

    // A build that does not finish gives back the index it was to replace:
    // the tree is set aside whole rather than freed, and the new one grows
    // in its place (the scan, the progress and the drives go on as ever).
    // Only a tree without an index, the first build's, keeps what was
    // built before the stop.
    const bool replacing = HasIndex();
    bool failed = false;
    try {
        if (replacing) {
            setAside_ = std::make_unique<IndexTree>(std::move(Tree));
            Tree = IndexTree();
        } else {
            FreeSubtree(Root);
        }
        ForEachIndexedDrive(*this, [&](char letter) {
            NodeId drive = Tree.NewNode(std::string{letter, ':'}, {0, 0, 0, -1, kKindFixedDrive});
            Tree.Node(drive).Parent = Root;
            ScanFolder(std::string{letter, ':', '\\'}, drive, false);
            if (StopRequested) {
                Tree.FreeSubtree(drive);
                Tree.FreeNode(drive);
                return false;
            }
            ++ItemCount;
            Tree.AppendChild(Root, drive);
            return true;
        });
    } catch (...) {
        failed = true;
    }
    Busy = false;
    BeforeTreeChange();  // a save may still be writing the tree set aside
    if (replacing && (StopRequested || failed)) {
        Tree = std::move(*setAside_);  // with its own keywords, newer than the file's
        setAside_.reset();
        if (failed) host_.ShowMessage(messages::kIndexingFailed);
        return;
    }
    setAside_.reset();
    try {
        LoadKeywords(attributes);
    } catch (...) {
        failed = true;
    }
    if (failed) host_.ShowMessage(messages::kIndexingFailed);
}

void TCore::ScanFolder(const std::string& path, NodeId parent, bool ignoreArea) {
    if (StopRequested) return;
    std::string child;  // path + entry name, built only when needed
    platform::ListFolder(path, [&](const platform::DirEntry& entry) {
        const bool needPath = !ignoreArea && !IndexAll;
        if (needPath || entry.IsDirectory()) child.assign(path).append(entry.name);
        if (needPath && !AreaAllows(child)) return true;

        const bool isFolder = entry.IsDirectory();
        NodeId node = Tree.NewNode(entry.name, FactsFromEntry(entry, -8, isFolder ? kKindFolder : kKindFile));
        Tree.Node(node).Parent = parent;
        if (isFolder) {
            child.push_back('\\');
            ReportProgress(child);
            // A junction or a link to a folder is an item of its own, but its
            // content lies elsewhere (often above it: a loop without end).
            if (!entry.IsReparsePoint() && (ignoreArea || AreaAllows(child))) {
                ScanFolder(child, node, ignoreArea);
                Tree.ShrinkChildren(node);
            }
        }
        IndexedBytes += Tree.Node(node).FileSize();
        ++ItemCount;
        Tree.AppendChild(parent, node);
        return true;
    });
}

void TCore::ReportProgress(const std::string& path) {
    if (!observer_ || !observer_->ProgressVisible()) return;
    if (progressDraw_() != 0) return;
    observer_->ShowIndexingPath(messages::kIndexingLabelPrefix, path);
    int position = 0;
    if (UsedBytes != 0) {
        // Rounded half to even, as the display has always done; the bar
        // stops at 100, so it is full at five sixths of the used space.
        double exact = static_cast<double>(IndexedBytes) / static_cast<double>(UsedBytes) * 100.0 * 1.2;
        double rounded = std::nearbyint(exact);
        position = rounded > 100 ? 100 : rounded < 0 ? 0 : static_cast<int>(rounded);
    }
    observer_->SetProgressPosition(position);
    observer_->SetTrayHint("Indexing... " + std::to_string(position) + "% completed");
    observer_->ProcessPendingMessages();
}

}  // namespace zq
