// TCore: creation and the single-item tree operations.
#include "engine/core.h"

#include <random>

#include "engine/database_save.h"
#include "platform/failure_log.h"

namespace zq {

TCore::TCore(std::string dbFileName, EngineHost& host) : DBFileName(std::move(dbFileName)), host_(host) {
    // The generator lives inside the lambda, which is mutable because each draw advances it. Draws
    // are 0 to 9, with a different seed per TCore.
    progressDraw_ = [rng = std::minstd_rand(std::random_device{}())]() mutable {
        return static_cast<int>(rng() % 10);
    };
}

// The used time is the later of last write and last access, so a file written after its last
// recorded access counts as used when written. The size is capped while still unsigned, before the
// cast to a signed value.
NodeFacts FactsFromEntry(const platform::DirEntry& entry, int8_t hiddenBias, uint8_t kind) {
    NodeFacts f;
    f.Kind = kind;
    f.ScoreBias = entry.IsHidden() ? hiddenBias : 0;
    uint64_t used = entry.lastWriteTime >= entry.lastAccessTime ? entry.lastWriteTime : entry.lastAccessTime;
    f.UsedTime = platform::FileTimeToDateTime(used);
    f.CreatedTime = platform::FileTimeToDateTime(entry.creationTime);
    f.Size = static_cast<int64_t>(std::min<uint64_t>(entry.size, TDBTRecord::kMaxSize));
    return f;
}

// Climbs from the node to the root, then joins the names in reverse. Drives and folders get a
// trailing backslash and files do not, so a file x.txt in folder a on B: ends as B:\a\x.txt. Any
// failure gives an empty string.
std::string TCore::GetPath(NodeId node) const {
    try {
        std::vector<NodeId> chain;
        for (NodeId n = node; n != kNoNode; n = Tree.Node(n).Parent) {
            chain.push_back(n);
            if (chain.size() > 1'000'000) return {};  // a cycle: never in a sound tree
        }
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const TDBTRecord& rec = Tree.Node(*it);
            path += Tree.Name(*it);
            if (rec.Kind != kKindRoot && rec.Kind != kKindFile) path.push_back('\\');
        }
        return path;
    } catch (...) {
        platform::LogSwallowedFailure("GetPath");
        return {};
    }
}

// Matches one lower-cased part per level: "B:\a\" looks for "b:" and then "a". A trailing
// backslash leaves nothing to look up, so a folder is found with or without it.
NodeId TCore::FindNode(std::string_view path) const {
    try {
        std::string lower = platform::LowerCase(path);
        std::string_view rest = lower;
        NodeId current = Root;
        do {
            size_t cut = rest.find('\\');
            std::string_view part = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            NodeId found = Tree.FindChild(current, part);
            if (found == kNoNode) return kNoNode;
            current = found;
        } while (!rest.empty());
        return current;
    } catch (...) {
        platform::LogSwallowedFailure("FindNode");
        return kNoNode;
    }
}

// Frees what lies below the node but not the node itself; callers that want it gone call FreeNode
// afterwards. Results are handled first, while the nodes still exist.
void TCore::FreeSubtree(NodeId node) {
    BeforeTreeChange();
    try {
        Results.KeepUnder(node);
        Tree.FreeSubtree(node);
    } catch (...) {
        platform::LogSwallowedFailure("FreeSubtree");
    }
}

void TCore::AppendChild(NodeId parent, NodeId node) {
    BeforeTreeChange();
    Tree.AppendChild(parent, node);
}

void TCore::AddNode(const std::string& path) { AddNode(path, nullptr); }

// Does nothing if the path is already in the tree. The kind comes from the path alone: a trailing
// backslash means a folder.
void TCore::AddNode(const std::string& path, const platform::DirEntry* known) {
    BeforeTreeChange();
    try {
        if (FindNode(path) != kNoNode) return;
        std::string itemPath = path;
        uint8_t kind = kKindFile;
        if (!itemPath.empty() && itemPath.back() == '\\') {
            itemPath.pop_back();
            kind = kKindFolder;
        }
        size_t slash = itemPath.rfind('\\');
        std::string name = slash == std::string::npos ? itemPath : itemPath.substr(slash + 1);
        platform::DirEntry entry;
        if (known) entry = *known;
        else if (!platform::FindItem(itemPath, entry)) return;  // neither a file nor a folder
        // The parent's path keeps its backslash: for "B:\a\b.txt" it is "B:\a\" and the name is
        // "b.txt". Missing parents are not created, and the node is made only once the parent is
        // known.
        NodeId parent = FindNode(slash == std::string::npos ? std::string() : itemPath.substr(0, slash + 1));
        if (parent == kNoNode) return;
        NodeId node = Tree.NewNode(name, FactsFromEntry(entry, -4, kind));
        Tree.AppendChild(parent, node);
    } catch (...) {
        platform::LogSwallowedFailure("AddNode");
    }
}

// Moves the node's facts into the snapshot and takes the node out of the tree. If the path is not
// found, the snapshot keeps its earlier content.
void TCore::RemoveNode(const std::string& path, bool freeChildren, NodeSnapshot& snapshot) {
    BeforeTreeChange();
    try {
        NodeId node = FindNode(path);
        if (node == kNoNode) return;
        Results.KeepUnder(node);
        const TDBTRecord& rec = Tree.Node(node);
        NodeSnapshot taken;
        taken.Name = Tree.Name(node);
        taken.ScoreBias = rec.ScoreBias;
        taken.UsedTime = rec.UsedTime;
        taken.CreatedTime = rec.CreatedTime;
        taken.Size = rec.FileSize();
        taken.Kind = rec.Kind;
        if (const TStringsArray* kw = Tree.Keywords(node)) taken.Keywords = *kw;
        taken.valid = true;
        // Without freeChildren the nodes below stay alive, detached from the tree, and the
        // snapshot holds them until they are discarded.
        if (freeChildren) Tree.FreeSubtree(node);
        taken.Children = Tree.TakeChildren(node);
        // The slot is emptied, not erased, which is why loops over children check for kNoNode.
        Tree.EmptyChildSlot(rec.Parent, node);
        Tree.FreeNode(node);
        // The old snapshot may still hold detached nodes; overwriting it without this would lose
        // the only list of them.
        DiscardSnapshot(snapshot);
        snapshot = std::move(taken);
    } catch (...) {
        platform::LogSwallowedFailure("RemoveNode");
    }
}

// Frees the detached children with all below them. The list is then cleared, so a second call
// frees nothing twice. The other fields stay as they are.
void TCore::DiscardSnapshot(NodeSnapshot& snapshot) {
    BeforeTreeChange();
    for (NodeId child : snapshot.Children) {
        if (child == kNoNode) continue;
        Results.KeepUnder(child);
        Tree.FreeSubtree(child);
        Tree.FreeNode(child);
    }
    snapshot.Children.clear();
}

// Rereads bias, times and size from disk; name, kind, keywords and children stay. An item no
// longer on disk keeps its old record.
void TCore::RefreshNode(const std::string& path) {
    BeforeTreeChange();
    try {
        NodeId node = FindNode(path);
        if (node == kNoNode) return;
        std::string itemPath = path;
        if (!itemPath.empty() && itemPath.back() == '\\') itemPath.pop_back();
        platform::DirEntry entry;
        if (!platform::ItemExists(itemPath) || !platform::FindItem(itemPath, entry)) return;
        Results.KeepUnder(node);
        TDBTRecord& rec = Tree.Node(node);
        NodeFacts f = FactsFromEntry(entry, -4, rec.Kind);
        rec.ScoreBias = f.ScoreBias;
        rec.UsedTime = f.UsedTime;
        rec.CreatedTime = f.CreatedTime;
        rec.SetFileSize(f.Size);
    } catch (...) {
        platform::LogSwallowedFailure("RefreshNode");
    }
}

// Takes over newDrive in either case: it goes into the slot of the first drive whose name starts
// with the letter, case-sensitively, or is freed if there is none. Reusing the slot keeps the
// order of the drives.
void TCore::ReplaceDriveNode(char letter, NodeId newDrive) {
    BeforeTreeChange();
    std::vector<NodeId>* drives = Tree.MutableChildren(Root);
    if (drives) {
        for (NodeId& slot : *drives) {
            if (slot == kNoNode) continue;
            std::string name = Tree.Name(slot);
            if (!name.empty() && name[0] == letter) {
                NodeId old = slot;
                Results.KeepUnder(old);
                Tree.FreeSubtree(old);
                Tree.FreeNode(old);
                slot = newDrive;
                Tree.Node(newDrive).Parent = Root;
                return;
            }
        }
    }
    // No drive had this letter, so the id is no longer valid for the caller.
    Tree.FreeSubtree(newDrive);
    Tree.FreeNode(newDrive);
}

// A node id means something only within its own tree, so the drive is copied into this one first.
// The source tree is left unchanged, and the other overload places or frees the copy.
void TCore::ReplaceDriveNode(char letter, const IndexTree& from, NodeId newDrive) {
    BeforeTreeChange();
    ReplaceDriveNode(letter, Tree.CopySubtree(from, newDrive));
}

// Compares the whole name, such as "B:", with exact case. The drive's slot stays behind empty, so
// the other drives keep their positions.
void TCore::DetachDriveNode(char letter) {
    BeforeTreeChange();
    try {
        std::vector<NodeId>* drives = Tree.MutableChildren(Root);
        if (!drives) return;
        std::string name{letter, ':'};
        for (NodeId& slot : *drives) {
            if (slot != kNoNode && Tree.Name(slot) == name) {
                NodeId old = slot;
                Results.KeepUnder(old);
                Tree.FreeSubtree(old);
                Tree.FreeNode(old);
                slot = kNoNode;
                return;
            }
        }
    } catch (...) {
        platform::LogSwallowedFailure("DetachDriveNode");
    }
}

}  // namespace zq
