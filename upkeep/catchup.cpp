/*
 * Brings the index of a fixed drive into line with the disk by listing the root and those folders
 * whose write time shows a change. TakeSkeleton copies the indexed folder structure, Planner
 * compares that copy with the disk and gathers listings and new subtrees in a CatchUpPlan, and
 * ApplyCatchUp merges them into the live tree. TCatchUpThread does this drive by drive and touches
 * the live tree only inside synchronised steps, so the slow disk reading happens outside them. A
 * ChangeJournal collects the paths noted between skeleton and merge, where the plan is already out
 * of date. Node ids are good only while the tree's generation stays the skeleton's.
 */
#include "upkeep/catchup.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "platform/failure_log.h"
#include "upkeep/upkeep.h"

namespace zq {
namespace {

// A folder's facts are read from its parent's listing some time after it
// was last written, so a time that moved by less than this is no change;
// FAT keeps write times in steps of two seconds.
constexpr DateTime kTimeSlack = 2.0 / 86400.0;

std::string Lower(std::string_view text) { return platform::LowerCase(text); }

std::string WithoutBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

uint64_t FileTimeNow() {
    using namespace std::chrono;
    // 1601-01-01 to 1970-01-01 in file-time steps.
    constexpr uint64_t kEpochGap = 116'444'736'000'000'000ull;
    // File times count steps of 100 nanoseconds, hence the division by 100. One second after the
    // start of 1970 gives 10,000,000 steps on top of the gap, 116,444,736,010,000,000.
    auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kEpochGap + static_cast<uint64_t>(since1970 / 100);
}

// Gives 0 when the item is not found, which as a file time is earlier than any real write.
uint64_t LastWrittenAt(const std::string& file) {
    platform::DirEntry entry;
    return platform::FindItem(file, entry) ? entry.lastWriteTime : 0;
}

bool CatchUpRule::Allows(std::string_view path) const { return AreaAllowsPath(path, indexAll, area); }

// Flattens the drive's folders into a vector in which a parent comes before its children and the
// children of one folder lie side by side from firstChild up to endChild. The planner depends on
// both. If no fixed drive of that letter is indexed, folders stays empty, and callers take that as
// nothing to do. The generation is kept so that later steps can tell whether the tree is still the
// same one.
DriveSkeleton TakeSkeleton(const TCore& core, char letter) {
    DriveSkeleton skeleton;
    skeleton.letter = letter;
    skeleton.generation = core.Tree.Generation();
    const IndexTree& tree = core.Tree;
    NodeId drive = kNoNode;
    for (NodeId d : tree.Children(TCore::Root)) {
        if (d == kNoNode || tree.Node(d).Kind != kKindFixedDrive) continue;
        std::string name = tree.Name(d);
        // Clearing bit 0x20 makes an ASCII letter upper case, so 'c' (0x63) and 'C' (0x43) compare
        // equal.
        if (!name.empty() && (name[0] & ~0x20) == (letter & ~0x20)) {
            drive = d;
            break;
        }
    }
    if (drive == kNoNode) return skeleton;
    std::vector<SkeletonFolder>& folders = skeleton.folders;
    SkeletonFolder root;
    root.path = {letter, ':', '\\'};
    root.usedTime = tree.Node(drive).UsedTime;
    folders.push_back(std::move(root));
    // Depth first; a folder's subfolders are added together when it is
    // taken from the stack, each path built from its parent's.
    std::vector<std::pair<NodeId, uint32_t>> pending{{drive, 0}};
    while (!pending.empty()) {
        auto [node, at] = pending.back();
        pending.pop_back();
        // The entry is reached by index each time, because push_back below can move the vector and
        // would leave a reference dangling.
        folders[at].firstChild = static_cast<uint32_t>(folders.size());
        for (NodeId c : tree.Children(node)) {
            if (c == kNoNode || tree.Node(c).IsFile()) continue;
            SkeletonFolder folder;
            folder.path = folders[at].path;
            tree.AppendName(c, folder.path);
            folder.path += '\\';
            folder.key = tree.LowerName(c);
            folder.parent = at;
            folder.usedTime = tree.Node(c).UsedTime;
            folders.push_back(std::move(folder));
            pending.emplace_back(c, static_cast<uint32_t>(folders.size() - 1));
        }
        folders[at].endChild = static_cast<uint32_t>(folders.size());
    }
    return skeleton;
}

namespace {

// Walks the skeleton once from front to back and fills the plan. It reads the skeleton and the
// disk and has no access to the live tree, so it can run while the index is in use. The skeleton,
// the rule and the stop function are held by reference and must outlive it.
class Planner {
public:
    Planner(const DriveSkeleton& skeleton, const CatchUpRule& rule, const std::function<bool()>& stop,
            CatchUpPlan& plan)
        : folders_(skeleton.folders), rule_(rule), stop_(stop), plan_(plan), state_(folders_.size(), kUnseen) {}

    void Run() {
        for (uint32_t i = 0; i < folders_.size(); ++i) {
            // A stop leaves the plan incomplete. The caller has to ask again whether it was
            // stopped before using the result.
            if (stop_ && stop_()) return;
            const SkeletonFolder& folder = folders_[i];
            // Parents come first in the vector, so a lost folder passes its state down the whole
            // branch without another look at the disk.
            if (i > 0 && state_[folder.parent] == kGone) {
                state_[i] = kGone;
                continue;
            }
            ++plan_.foldersChecked;
            platform::DirEntry entry;
            bool haveEntry = false;
            if (i > 0) {
                // When the parent was listed in this run, its listing already held this folder's
                // entry, and a separate query is saved. The entry is dropped once used, so the map
                // holds no more than the folders still waiting for their turn.
                auto seen = seen_.find(i);
                if (seen != seen_.end()) {
                    entry = std::move(seen->second);
                    haveEntry = true;
                    seen_.erase(seen);
                } else if (state_[folder.parent] == kListed) {
                    state_[i] = kGone;  // its parent was listed without it
                    continue;
                } else {
                    // The parent was not listed, so its children are not known to be there and
                    // each is asked for by itself. A file now standing under the folder's name
                    // counts as gone too.
                    haveEntry = platform::FindItem(WithoutBackslash(folder.path), entry);
                    if (!haveEntry || !entry.IsDirectory()) {
                        state_[i] = kGone;
                        continue;
                    }
                }
            }
            // A junction's content lies elsewhere: the index never holds it.
            if (haveEntry && entry.IsReparsePoint()) continue;
            // The drive root has no entry of its own; listing it is cheap.
            if (i > 0 && !Changed(entry, folder.usedTime)) continue;
            List(i, haveEntry ? &entry : nullptr);
        }
    }

private:
    enum State : uint8_t { kUnseen, kListed, kGone };

    // Written at or after the start of the rule's period counts as changed whatever the index
    // says. Before that the disk time must be later than the indexed one by more than the slack:
    // one second later is no change, three seconds later is.
    bool Changed(const platform::DirEntry& entry, DateTime seen) const {
        if (entry.lastWriteTime >= rule_.since) return true;
        return platform::FileTimeToDateTime(entry.lastWriteTime) > seen + kTimeSlack;
    }

    void List(uint32_t at, const platform::DirEntry* self) {
        const SkeletonFolder& folder = folders_[at];
        FolderListing listing;
        listing.path = folder.path;
        // The drive root comes without an entry, so its listing carries no facts of its own and
        // the merge leaves the root's times alone.
        if (self) {
            listing.haveSelf = true;
            listing.self = FactsFromEntry(*self, -4, kKindFolder);
        }
        // From here on, a known subfolder that does not turn up in seen_ is taken as gone when its
        // turn comes.
        state_[at] = kListed;
        std::unordered_map<std::string_view, uint32_t> known;  // its subfolders the index holds, by key
        // The keys are views into the skeleton's strings, which stay unchanged for as long as the
        // planner runs.
        for (uint32_t c = folder.firstChild; c < folder.endChild; ++c) known.emplace(folders_[c].key, c);
        platform::ListFolder(folder.path, [&](const platform::DirEntry& e) {
            std::string childPath = folder.path + e.name;
            if (!rule_.Allows(childPath)) return true;
            const bool isFolder = e.IsDirectory();
            ListedItem item;
            item.name = e.name;
            item.facts = FactsFromEntry(e, -4, isFolder ? kKindFolder : kKindFile);
            if (isFolder) {
                auto knownChild = known.find(Lower(e.name));
                if (knownChild != known.end()) {
                    // Only the entry is kept for a folder the index already has. Its contents are
                    // compared later by its own write time, so a large unchanged branch is not
                    // read again.
                    seen_[knownChild->second] = e;  // checked in its own turn, without a second look
                } else {
                    // A folder new to the index is read in full at once into the plan's own tree.
                    // The live tree is not touched, and item.built remembers the top node for the
                    // copy later.
                    NodeId node = plan_.built.NewNode(e.name, item.facts);
                    if (!e.IsReparsePoint() && rule_.Allows(childPath + '\\')) ListWhole(childPath + '\\', node);
                    item.built = node;
                }
            }
            listing.items.push_back(std::move(item));
            return true;
        });
        plan_.folders.push_back(std::move(listing));
    }

    // Reads everything below a new folder, depth first, and hangs it under the given node. The
    // rule is asked for the item itself and again with a trailing backslash before going into it,
    // so a folder can be recorded without its contents. Junctions are recorded but not entered,
    // which also keeps a junction that points upwards from causing an endless descent.
    void ListWhole(const std::string& folder, NodeId parent) {
        if (stop_ && stop_()) return;
        IndexTree& tree = plan_.built;
        platform::ListFolder(folder, [&](const platform::DirEntry& e) {
            std::string path = folder + e.name;
            if (!rule_.Allows(path)) return true;
            const bool isFolder = e.IsDirectory();
            NodeId node = tree.NewNode(e.name, FactsFromEntry(e, -4, isFolder ? kKindFolder : kKindFile));
            tree.Node(node).Parent = parent;
            if (isFolder && !e.IsReparsePoint() && rule_.Allows(path + '\\')) ListWhole(path + '\\', node);
            tree.AppendChild(parent, node);
            return true;
        });
    }

    const std::vector<SkeletonFolder>& folders_;
    const CatchUpRule& rule_;
    const std::function<bool()>& stop_;
    CatchUpPlan& plan_;
    std::vector<State> state_;  // by index in folders_
    std::unordered_map<uint32_t, platform::DirEntry> seen_;  // known folders met in a listing
};

}  // namespace

// Does the disk reading and no change to the index. When stop reports true the plan may hold
// half-read subtrees and must be thrown away.
CatchUpPlan PlanCatchUp(const DriveSkeleton& skeleton, const CatchUpRule& rule, const std::function<bool()>& stop) {
    CatchUpPlan plan;
    plan.letter = skeleton.letter;
    if (skeleton.folders.empty()) return plan;
    Planner(skeleton, rule, stop, plan).Run();
    return plan;
}

// ---------------------------------------------------------------------------

void ChangeJournal::Note(const std::string& path) {
    if (!active) return;
    // The limit bounds the memory the journal can take while a long plan is being made. Once it is
    // reached nothing more is recorded, not even a path that is already in it.
    if (paths.size() >= kMostPaths) {
        lost = true;  // too much to remember: the drive is read again after
        return;
    }
    std::string spelt = WithoutBackslash(path);
    // The lower-case form is the key for lookups, the value keeps the spelling for calls to the
    // disk. If one path is noted several times, the first spelling stays.
    paths.emplace(Lower(spelt), spelt);
}

// Expects the path in lower case already and looks for exactly that path: a noted path below a
// folder does not make the folder itself touched.
bool ChangeJournal::Touched(std::string_view lowerPath) const {
    if (paths.empty()) return false;
    std::string key(lowerPath);
    if (!key.empty() && key.back() == '\\') key.pop_back();
    return paths.count(key) != 0;
}

namespace {

// An indexed node the listing no longer shows. Once detached it keeps its storage until the end of
// the merge, so that its keywords can still be read if it turns out to have moved.
struct Gone {
    NodeId node;
    NodeId parent;
    std::string path;  // lower-cased, no trailing backslash
};
// A node put into a folder by this merge, kept so that it can be compared by name with the ones
// that went.
struct Arrived {
    NodeId node;
    std::string path;
};

// Keyword holders below `top` (itself included), by path relative to it.
std::vector<std::pair<std::string, TStringsArray>> KeywordsBelow(const TCore& core, NodeId top) {
    std::vector<std::pair<std::string, TStringsArray>> found;
    // The paths start with a backslash, as in \docs\a.txt, and the top node itself has an empty
    // one. The keywords are copied, so they no longer depend on the old nodes.
    std::vector<std::pair<NodeId, std::string>> pending{{top, std::string()}};
    while (!pending.empty()) {
        auto [node, relative] = std::move(pending.back());
        pending.pop_back();
        if (const TStringsArray* kw = core.Tree.Keywords(node)) found.emplace_back(relative, *kw);
        for (NodeId c : core.Tree.Children(node)) {
            if (c != kNoNode) pending.emplace_back(c, relative + '\\' + std::string(core.Tree.LowerName(c)));
        }
    }
    return found;
}

// The new item takes the keywords of the one it replaces, its subtree's
// by their paths below it.
void CarryKeywords(TCore& core, NodeId from, NodeId to) {
    for (auto& [relative, words] : KeywordsBelow(core, from)) {
        NodeId target = to;
        size_t at = 0;
        // Follows the path one name at a time. For \docs\a.txt the first round takes docs and
        // moves at to 5, the second takes a.txt and moves it to 11, the length. If a name is
        // missing on the new side the target is no node and those keywords are dropped. An empty
        // path skips the loop and means the item itself.
        while (target != kNoNode && at < relative.size()) {
            size_t next = relative.find('\\', at + 1);
            std::string name = relative.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            target = core.Tree.FindChild(target, name);
            at = next == std::string::npos ? relative.size() : next;
        }
        if (target != kNoNode) core.Tree.SetKeywords(target, std::move(words));
    }
}

bool SameItem(const TDBTRecord& old, const NodeFacts& now) {
    // A file and a folder are never the same item. Folders are compared by creation time alone,
    // since they have no size to compare.
    if (old.IsFile() != (now.Kind == kKindFile)) return false;
    return old.CreatedTime == now.CreatedTime && (now.Kind != kKindFile || old.FileSize() == now.Size);
}

}  // namespace

// Works through the listings one folder at a time: refreshes what is in both, pairs renames,
// detaches the rest of what went and hangs in what came. Moves between folders can be told only
// after all listings are done. Nodes taken out or not used are added to unwanted and stay
// allocated, for the caller to free in steps. The result counts additions, removals, renames and
// replayed journal paths, but not refreshed times or a change of letter case.
size_t ApplyCatchUp(TCore& core, CatchUpPlan& plan, const ChangeJournal& journal, std::vector<NodeId>& unwanted) {
    IndexTree& tree = core.Tree;
    std::vector<Gone> gone;
    std::vector<Arrived> arrived;
    std::unordered_set<std::string> addedFolders;  // lower-cased, no trailing backslash
    size_t changed = 0;
    std::string scratch;

    for (FolderListing& listing : plan.folders) {
        NodeId folder = core.FindNode(listing.path);
        // The folder may have been removed or replaced since the skeleton was taken. Its copied
        // subtrees are in the live storage already and have no place to go, so they are handed
        // back for freeing.
        if (folder == kNoNode || tree.Node(folder).IsFile()) {
            for (ListedItem& item : listing.items) {
                if (item.copied != kNoNode) unwanted.push_back(item.copied);
            }
            continue;
        }
        if (listing.haveSelf) {
            TDBTRecord& rec = tree.Node(folder);
            rec.UsedTime = listing.self.UsedTime;
            rec.CreatedTime = listing.self.CreatedTime;
        }
        const std::string folderPath = Lower(listing.path);

        std::unordered_map<std::string, size_t> onDisk;
        for (size_t i = 0; i < listing.items.size(); ++i) onDisk.emplace(Lower(listing.items[i].name), i);
        std::vector<bool> present(listing.items.size(), false);

        // What the index holds that the disk no longer has.
        std::vector<Gone> goneHere;
        // A copy of the child list, so that calls into the tree inside the loop cannot disturb the
        // iteration.
        const std::vector<NodeId> children(tree.Children(folder).begin(), tree.Children(folder).end());
        for (NodeId child : children) {
            if (child == kNoNode) continue;
            std::string lowerName(tree.LowerName(child));
            auto it = onDisk.find(lowerName);
            if (it != onDisk.end()) {
                ListedItem& item = listing.items[it->second];
                const bool wasFile = tree.Node(child).IsFile();
                if (wasFile == (item.facts.Kind == kKindFile)) {
                    present[it->second] = true;
                    TDBTRecord& rec = tree.Node(child);
                    rec.UsedTime = item.facts.UsedTime;
                    rec.CreatedTime = item.facts.CreatedTime;
                    if (wasFile) rec.SetFileSize(item.facts.Size);
                    // The lookup went by lower-case names, so what can differ here is the letter
                    // case, as when readme.txt became README.txt.
                    if (tree.CasedName(child, scratch) != item.name) {
                        // KeepUnder is called before a node's name or place changes, here and
                        // below, while the tree still shows it under its old path.
                        core.Results.KeepUnder(child);
                        tree.SetName(child, item.name);
                    }
                    continue;
                }
            }
            std::string path = folderPath + lowerName;
            if (journal.Touched(path)) continue;  // the watcher has the newer word
            goneHere.push_back({child, folder, std::move(path)});
        }
        // What the disk has that the index does not.
        std::vector<size_t> newHere;
        for (size_t i = 0; i < listing.items.size(); ++i) {
            if (present[i]) continue;
            std::string path = folderPath + Lower(listing.items[i].name);
            if (journal.Touched(path) || tree.FindChild(folder, Lower(listing.items[i].name)) != kNoNode) {
                // An unused copy has to be listed, or its nodes would stay in the live tree's
                // storage with nothing pointing to them.
                if (listing.items[i].copied != kNoNode) unwanted.push_back(listing.items[i].copied);
                continue;
            }
            newHere.push_back(i);
        }

        // A rename in place: the same item under a new name. Told by its
        // creation time (and size), else by its size alone (a file) or the
        // names of its children (a folder), else as the only one of its kind
        // gone from and come into the folder; each tried only where it
        // leaves no doubt.
        std::vector<bool> renamedAway(goneHere.size(), false);
        std::vector<bool> taken(listing.items.size(), false);
        // Takes an index into goneHere and one into listing.items and settles both, so that later
        // tests and the loops after them pass over the pair.
        auto renameInPlace = [&](size_t g, size_t i) {
            ListedItem& item = listing.items[i];
            NodeId node = goneHere[g].node;
            if (item.copied != kNoNode) {
                // A folder comes as listed now; its keywords come along.
                tree.Node(item.copied).Parent = folder;
                tree.AppendChild(folder, item.copied);
                addedFolders.insert(folderPath + Lower(item.name));
                CarryKeywords(core, node, item.copied);
                core.Results.KeepUnder(node);
                tree.EmptyChildSlot(folder, node);
                tree.Node(node).Parent = kNoNode;
                // The replaced node goes straight to unwanted and not to gone, because its
                // keywords are already carried over and it must not be found again as half of a
                // move.
                unwanted.push_back(node);
                // Cleared once the tree owns the subtree, so it can be neither hung in twice nor
                // handed back as unused.
                item.copied = kNoNode;
            } else {
                core.Results.KeepUnder(node);
                tree.SetName(node, item.name);
                TDBTRecord& rec = tree.Node(node);
                rec.UsedTime = item.facts.UsedTime;
                rec.SetFileSize(item.facts.Size);
            }
            renamedAway[g] = true;
            taken[i] = true;
            ++changed;
        };
        // Renames a gone item when exactly one untaken new item of the same kind passes the test.
        // If a 10-byte file went and two 10-byte files came, the count is 2 and the size test
        // decides nothing.
        auto pairWhere = [&](auto&& same) {
            for (size_t g = 0; g < goneHere.size(); ++g) {
                if (renamedAway[g]) continue;
                const TDBTRecord& old = tree.Node(goneHere[g].node);
                size_t match = SIZE_MAX, count = 0;
                for (size_t i : newHere) {
                    const NodeFacts& now = listing.items[i].facts;
                    if (taken[i] || old.IsFile() != (now.Kind == kKindFile)) continue;
                    if (same(goneHere[g].node, old, listing.items[i])) {
                        match = i;
                        ++count;
                    }
                }
                if (count == 1) renameInPlace(g, match);
            }
        };
        // The strictest test runs first, so items it can settle are out of the way before the
        // weaker tests look at what is left.
        pairWhere([](NodeId, const TDBTRecord& old, const ListedItem& item) { return SameItem(old, item.facts); });
        pairWhere([](NodeId, const TDBTRecord& old, const ListedItem& item) {
            return old.IsFile() && old.FileSize() == item.facts.Size;
        });
        pairWhere([&](NodeId node, const TDBTRecord& old, const ListedItem& item) {
            if (old.IsFile() || item.copied == kNoNode) return false;
            for (NodeId c : tree.Children(item.copied)) {
                // One child name in common is enough here. A folder without children on either
                // side cannot pass and waits for the last test.
                if (c != kNoNode && tree.FindChild(node, tree.LowerName(c)) != kNoNode) return true;
            }
            return false;
        });
        {
            size_t leftGone = 0, leftNew = 0;
            for (bool r : renamedAway) leftGone += !r;
            for (size_t i : newHere) leftNew += !taken[i];
            // The test that accepts everything relies on these counts, and pairWhere still refuses
            // to pair a file with a folder.
            if (leftGone == 1 && leftNew == 1) {
                pairWhere([](NodeId, const TDBTRecord&, const ListedItem&) { return true; });
            }
        }

        for (size_t g = 0; g < goneHere.size(); ++g) {
            if (renamedAway[g]) continue;
            core.Results.KeepUnder(goneHere[g].node);
            tree.EmptyChildSlot(folder, goneHere[g].node);
            // Out of its parent's list and without a parent, the node is detached but still
            // readable, which the search for moves needs.
            tree.Node(goneHere[g].node).Parent = kNoNode;
            gone.push_back(std::move(goneHere[g]));
            ++changed;
        }
        for (size_t i : newHere) {
            if (taken[i]) continue;
            ListedItem& item = listing.items[i];
            NodeId node = item.copied;
            item.copied = kNoNode;
            // Folders read in full arrive as a copied subtree. An item without one gets a fresh
            // node from its facts.
            if (node == kNoNode) node = tree.NewNode(item.name, item.facts);
            else addedFolders.insert(folderPath + Lower(item.name));
            tree.Node(node).Parent = folder;
            tree.AppendChild(folder, node);
            arrived.push_back({node, folderPath + Lower(item.name)});
            ++changed;
        }
    }

    // A move: gone from one folder, come into another under the same name.
    // As the watcher's rule for a move, the item keeps its keywords.
    std::multimap<std::string, size_t> goneByName;
    for (size_t g = 0; g < gone.size(); ++g) {
        goneByName.emplace(std::string(tree.LowerName(gone[g].node)), g);
    }
    std::map<std::string, size_t> arrivedCount;
    for (const Arrived& a : arrived) ++arrivedCount[std::string(tree.LowerName(a.node))];
    for (const Arrived& a : arrived) {
        std::string name(tree.LowerName(a.node));
        // The name must be unique on both sides. With two readme.txt gone and one arrived, nobody
        // can say which one moved, so no keywords are carried.
        if (goneByName.count(name) != 1 || arrivedCount[name] != 1) continue;
        const Gone& g = gone[goneByName.find(name)->second];
        if (tree.Node(g.node).IsFile() != tree.Node(a.node).IsFile()) continue;
        CarryKeywords(core, g.node, a.node);
    }
    // Left until after the search for moves, which still reads names and keywords from these
    // nodes.
    for (const Gone& g : gone) unwanted.push_back(g.node);

    // What the watcher met below a folder that was not in the index yet it
    // could not apply: the disk says now what is there. Parents first.
    if (!addedFolders.empty() && !journal.paths.empty()) {
        std::vector<const std::string*> below;
        for (const auto& [lower, spelt] : journal.paths) {
            // Climbs from the noted path through its parents and stops before the drive root,
            // whose backslash is at position 2. For c:\new\sub\a.txt it tries c:\new\sub and then
            // c:\new.
            for (size_t cut = lower.rfind('\\'); cut != std::string::npos && cut > 2; cut = lower.rfind('\\', cut - 1)) {
                if (addedFolders.count(lower.substr(0, cut))) {
                    below.push_back(&spelt);
                    break;
                }
            }
        }
        // A parent's path is shorter than any path below it, so ordering by length puts each
        // folder before its contents.
        std::sort(below.begin(), below.end(), [](auto* a, auto* b) { return a->size() < b->size(); });
        for (const std::string* path : below) {
            platform::DirEntry entry;
            if (platform::FindItem(*path, entry)) {
                // The trailing backslash marks the path as a folder.
                core.AddNode(entry.IsDirectory() ? *path + '\\' : *path, &entry);
            } else {
                NodeSnapshot taken;
                core.RemoveNode(*path, true, taken);
                core.DiscardSnapshot(taken);
            }
            ++changed;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------

TCatchUpThread::TCatchUpThread(TCore& core, Upkeep& upkeep) : core_(core), upkeep_(upkeep) {
    // The settings are copied before the thread starts, so Execute reads its own copy and not
    // fields of the core that may change. Start comes last because Execute may begin at once.
    rule_.indexAll = core.IndexAll;
    rule_.area = core.Area;
    Start(/*belowNormal=*/true);
}

// The wait has to be here, while the members that Execute uses still exist.
TCatchUpThread::~TCatchUpThread() { StopAndWait(); }

void TCatchUpThread::Execute() {
    platform::BeginBackgroundMode();
    for (;;) {
        char letter = 0;
        uint64_t since = 0;
        bool more = false;
        // False from Synchronize means the thread is to end, and it is passed up by returning at
        // once, here and in CatchUpDrive. When no drive is waiting the thread ends as well.
        if (!Synchronize([&] { more = upkeep_.TakeRescan(letter, since); })) return;
        if (!more) return;
        try {
            if (!CatchUpDrive(letter, since)) return;
        } catch (...) {
            platform::LogSwallowedFailure("catch-up of a drive");
            // This drive stays as it was; the next one goes on.
        }
    }
}

bool TCatchUpThread::CatchUpDrive(char letter, uint64_t since) {
    DriveSkeleton skeleton;
    // The letter is used as an index and must be an upper-case A to Z.
    ChangeJournal& journal = upkeep_.Journals[letter - 'A'];
    // The watcher notes what it changes from the moment the skeleton is
    // taken, in the same step, so that no change falls between the two.
    if (!Synchronize([&] {
            skeleton = TakeSkeleton(core_, letter);
            journal = ChangeJournal{};
            journal.active = !skeleton.folders.empty() && !core_.Busy;
        })) {
        return false;
    }
    // Closes the journal on each way out from here on, exceptions included, so the watcher does
    // not go on noting paths for a run that is over. If the journal overflowed, the drive is asked
    // for again with the same start time.
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } endJournal{[&] {
        Synchronize([&] {
            if (journal.lost) upkeep_.WantRescan(core_, letter, since);
            journal = ChangeJournal{};
        });
    }};
    if (skeleton.folders.empty()) return true;

    CatchUpRule rule = rule_;
    rule.since = since;
    CatchUpPlan plan = PlanCatchUp(skeleton, rule, [this] { return Terminated(); });
    // The plan may have been cut short in the middle of a folder, and merging it would put
    // half-read subtrees into the index.
    if (Terminated()) return false;

    // The new subtrees go into the live tree detached, in steps; a whole-tree
    // rebuild or load meanwhile makes the drive's catch-up pointless.
    std::vector<ListedItem*> toCopy;
    for (FolderListing& f : plan.folders) {
        for (ListedItem& item : f.items) {
            // These pointers lead into the plan's item vectors, which must not grow or shrink
            // until the copying is done.
            if (item.built != kNoNode) toCopy.push_back(&item);
        }
    }
    bool storageGone = false;
    std::vector<NodeId> unwanted;
    size_t next = 0;
    IndexTree::CopyProgress progress;
    while (next < toCopy.size() && !storageGone) {
        bool done = false;
        if (!SynchronizeChange(core_, [&] {
                // Asked again in every step, because other work can replace the tree between two
                // steps and the ids gathered so far would then belong to storage that no longer
                // exists.
                if (core_.Tree.Generation() != skeleton.generation || core_.Busy) {
                    storageGone = true;
                    return;
                }
                size_t budget = kStepNodes;
                while (budget > 0 && next < toCopy.size()) {
                    if (progress.top == kNoNode) core_.Tree.BeginCopy(plan.built, toCopy[next]->built, progress);
                    // When a subtree does not fit into the step, progress keeps the place and the
                    // next step goes on from there.
                    if (core_.Tree.ContinueCopy(plan.built, progress, budget)) {
                        toCopy[next]->copied = progress.top;
                        progress = IndexTree::CopyProgress{};
                        ++next;
                        // A finished subtree costs 1000 on top, so a great many tiny ones also end
                        // the step in time. From 2500 left it goes to 1500, from 800 to 0.
                        budget = budget > 1000 ? budget - 1000 : 0;
                    } else {
                        budget = 0;
                    }
                }
                done = next == toCopy.size();
            })) {
            return false;
        }
        (void)done;
    }
    // True lets Execute go on with the next drive; only a stop of the thread gives false.
    if (storageGone) return true;
    // The copies in the live tree are complete, so the plan's own nodes can go. The built ids mean
    // nothing after this, and the merge uses copied.
    plan.built.Clear();

    size_t changed = 0;
    // The merge is one single step, so the journal and the tree cannot change between its
    // comparisons.
    if (!SynchronizeChange(core_, [&] {
            if (core_.Tree.Generation() != skeleton.generation || core_.Busy) return;
            changed = ApplyCatchUp(core_, plan, journal, unwanted);
            core_.Host().DebugLog(std::string("catch_up_applied ") + letter);
        })) {
        return false;
    }
    bool freed = unwanted.empty();
    // Freeing is spread over steps like the copying, so a large removed branch does not hold up
    // the other users of the tree. The generation is checked each time, because ids from replaced
    // storage could name unrelated nodes in the new one.
    while (!freed) {
        if (!SynchronizeChange(core_, [&] {
                if (core_.Tree.Generation() != skeleton.generation) {
                    unwanted.clear();  // gone with the storage
                    freed = true;
                    return;
                }
                freed = core_.Tree.FreeDetached(unwanted, kStepNodes);
            })) {
            return false;
        }
    }
    Synchronize([&] { upkeep_.DriveCaughtUp(letter, changed); });
    return true;
}

}  // namespace zq
