// The index tree: drives, folders and files in packed storage.
//
// A million items must fit in well under 80 bytes each, so nodes are small
// fixed records in chunked arrays (stable addresses, no per-node heap block),
// names live in a chunked byte pool, children lists exist only for folders
// that have children, and keywords sit in a side table for the few items that
// carry any.
//
// Each name is stored as its key (platform::LowerCase: one case, one
// canonical form), because that is what every query compares, followed by
// what it takes to give back the name as the file system spells it: nothing
// when it is its own key, a bit mask of the upper-case letters for plain
// ASCII names, and the whole original otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/strings_array.h"
#include "platform/platform.h"

namespace zq {

using platform::DateTime;

using NodeId = uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;  // also an empty element in a children list

enum NodeKind : uint8_t {
    kKindRoot = 0,
    kKindFile = 1,
    kKindFolder = 2,
    kKindFixedDrive = 3,
    kKindRemovableDrive = 4,  // removable or optical media; never saved
};

// One node of the tree. Name, keywords and children are reached through the
// tree that holds the node.
// Trivially constructible on purpose: node chunks are allocated without
// being touched, and every field is set when a node is made.
struct TDBTRecord {
    DateTime UsedTime;     // later of last write and last access
    DateTime CreatedTime;
    uint32_t sizeLow;      // with sizeHigh, the size in 48 bits (FileSize)
    NodeId Parent;
    uint32_t nameRef;      // offset of the name in the pool
    uint32_t childList;    // kNoList: no children
    uint16_t nameLen;      // of the key in the pool
    int8_t ScoreBias;
    uint8_t Kind;
    uint8_t flags;
    uint16_t sizeHigh;     // fills what would be padding: the record stays 40 bytes

    static constexpr uint32_t kNoList = UINT32_MAX;
    // 48 bits hold 256 TiB, beyond any file a volume holds today; all ones
    // stands for "no size", which drives and the root have.
    static constexpr int64_t kMaxSize = (int64_t{1} << 48) - 2;
    int64_t FileSize() const {
        const int64_t v = (static_cast<int64_t>(sizeHigh) << 32) | sizeLow;
        return v == kMaxSize + 1 ? -1 : v;
    }
    void SetFileSize(int64_t size) {
        const uint64_t v = size < 0 ? kMaxSize + 1 : static_cast<uint64_t>(std::min(size, kMaxSize));
        sizeLow = static_cast<uint32_t>(v);
        sizeHigh = static_cast<uint16_t>(v >> 32);
    }
    bool IsFile() const { return Kind == kKindFile; }
    bool HasKeywords() const { return (flags & kFlagKeywords) != 0; }

    // flags
    static constexpr uint8_t kCaseMask = 0x03;
    static constexpr uint8_t kCaseLower = 0;     // the name is its own lower case
    static constexpr uint8_t kCaseAsciiBits = 1; // a bit per character follows
    static constexpr uint8_t kCaseVerbatim = 2;  // the original follows, after its length
    static constexpr uint8_t kFlagKeywords = 0x04;
    static constexpr uint8_t kFlagFree = 0x08;
};

// The facts a node is made from.
struct NodeFacts {
    int8_t ScoreBias = 0;
    DateTime UsedTime = 0;
    DateTime CreatedTime = 0;
    int64_t Size = -1;
    uint8_t Kind = kKindFile;
};

static_assert(std::is_trivially_default_constructible_v<TDBTRecord>);
static_assert(sizeof(TDBTRecord) == 40);

class IndexTree {
public:
    IndexTree();
    IndexTree(const IndexTree&) = delete;
    IndexTree& operator=(const IndexTree&) = delete;
    IndexTree(IndexTree&&) noexcept;
    IndexTree& operator=(IndexTree&&) noexcept;
    ~IndexTree();

    static constexpr NodeId kRoot = 0;

    // Makes a detached node (no parent). Throws std::bad_alloc when full.
    NodeId NewNode(std::string_view name, const NodeFacts& facts);
    // Adds `child` as the last element of `parent`'s children.
    void AppendChild(NodeId parent, NodeId child);
    // Frees every descendant of `node` and empties its children and keywords.
    void FreeSubtree(NodeId node);
    // Frees one node that no children list refers to any more (its subtree
    // must have been freed or handed elsewhere).
    void FreeNode(NodeId node);
    // Empties the whole tree but the root; storage is returned.
    void Clear();

    TDBTRecord& Node(NodeId id) { return chunks_[id >> kChunkBits][id & kChunkMask]; }
    const TDBTRecord& Node(NodeId id) const { return chunks_[id >> kChunkBits][id & kChunkMask]; }

    std::string Name(NodeId id) const;
    // Appends the name as the file system spells it (no allocation when
    // `out` has room).
    void AppendName(NodeId id, std::string& out) const;
    // The name as spelt, without a copy where the pool holds it so (all
    // lower case, or kept verbatim); else decoded into `scratch`. Valid
    // until `scratch` or the tree changes.
    std::string_view CasedName(NodeId id, std::string& scratch) const {
        return CasedPrefix(id, SIZE_MAX, scratch);
    }
    // The same for the first `length` bytes (or fewer, if the name is shorter).
    std::string_view CasedPrefix(NodeId id, size_t length, std::string& scratch) const;
    // The sum of the bytes of the name as spelt (modulo 2^32).
    uint32_t NameByteSum(NodeId id) const;
    // Byte `i` (below the key's length) of the name as spelt; where the key
    // is not as long as the name, the key's byte.
    char SpeltByte(NodeId id, size_t i) const;
    std::string_view LowerName(NodeId id) const {
        const TDBTRecord& n = Node(id);
        return {NameBytes(n.nameRef), n.nameLen};
    }
    // Renames a node in place (the old name bytes become garbage).
    void SetName(NodeId id, std::string_view name);

    // Children, in order; kNoNode marks an empty element.
    std::span<const NodeId> Children(NodeId id) const;
    // True when the ids along the node's children list rise, so that the
    // order of any of its children is the order of their ids. Ids are handed
    // out in the order a scan, a load or a copy adds nodes, so it holds for
    // most lists; reused ids and raw changes end it.
    bool ChildrenInIdOrder(NodeId id) const {
        const uint32_t list = Node(id).childList;
        return list == TDBTRecord::kNoList || listInIdOrder_[list];
    }
    // Raw access to a children list; a change made through it is not seen
    // by FindChild's lookup index, which is therefore dropped.
    std::vector<NodeId>* MutableChildren(NodeId id);
    // The first child of `parent` whose lower-cased name is `lowerName`;
    // kNoNode if none. Large folders keep a lookup index, so a folder of
    // 100,000 items is not scanned whole for every change in it.
    NodeId FindChild(NodeId parent, std::string_view lowerName) const;
    // Empties the first element of `parent`'s children that holds `child`.
    void EmptyChildSlot(NodeId parent, NodeId child);
    // False for ids never handed out and for freed nodes.
    bool IsLive(NodeId id) const { return IsNodeId(id) && !(Node(id).flags & TDBTRecord::kFlagFree); }
    // Distinct for every tree storage ever made: Clear (and so freeing the
    // root's subtree) gives a new one, so node ids kept from before can be
    // told apart from ids of the new storage.
    uint64_t Generation() const { return generation_; }
    // Takes `node`'s children list away from it (the nodes stay allocated).
    std::vector<NodeId> TakeChildren(NodeId node);
    // Reserves room for `count` children; used by the loader.
    void ReserveChildren(NodeId node, size_t count);
    void ShrinkChildren(NodeId node);

    const TStringsArray* Keywords(NodeId id) const;  // nullptr: none
    TStringsArray& MutableKeywords(NodeId id);      // creates an empty list
    void SetKeywords(NodeId id, TStringsArray keywords);
    void ClearKeywords(NodeId id);

    // Copies `node` of `from` with its whole subtree into this tree, detached.
    NodeId CopySubtree(const IndexTree& from, NodeId node);
    // The same copy in steps, so that a large subtree never holds the main
    // thread for long: BeginCopy copies `node` itself, each ContinueCopy
    // about `budget` more nodes; true once the whole subtree is there.
    struct CopyProgress {
        std::vector<std::pair<NodeId, NodeId>> pending;  // (source, copy) whose children are still to come
        NodeId top = kNoNode;
    };
    NodeId BeginCopy(const IndexTree& from, NodeId node, CopyProgress& progress);
    bool ContinueCopy(const IndexTree& from, CopyProgress& progress, size_t budget);
    // Frees the nodes of `pending` (detached, listed in no children list)
    // with their subtrees, about `budget` nodes a call; true once none is left.
    bool FreeDetached(std::vector<NodeId>& pending, size_t budget);

    // The name pool as laid out, for scans that read every name at once.
    // Each stored name is an entry: where it starts in its block and the
    // node it was stored for. Entries come in storage order; one whose node
    // has since been renamed or freed is stale, its bytes garbage.
    struct NameEntry {
        uint32_t start;  // offset in the block
        NodeId owner;
    };
    struct NameBlockView {
        uint32_t base;            // pool offset of bytes[0]
        std::string_view bytes;   // the part in use
        std::span<const NameEntry> entries;
    };
    size_t NameBlockCount() const { return nameBlocks_.size(); }
    NameBlockView NameBlock(size_t block) const;
    // False once an entry could not be recorded (out of memory): scans then
    // would miss names and must not be relied on.
    bool NameEntriesComplete() const { return entriesComplete_; }
    // The entry is its owner's current name, lower-cased part first.
    bool EntryIsCurrent(uint32_t base, const NameEntry& e) const {
        const TDBTRecord& n = Node(e.owner);
        return n.nameRef == base + e.start && !(n.flags & TDBTRecord::kFlagFree);
    }
    bool IsNodeId(NodeId id) const { return id < nodeCount_; }
    NodeId NodeIdLimit() const { return nodeCount_; }  // every id handed out is below it
    // Nodes that carry keywords, in no particular order.
    std::vector<NodeId> KeywordNodes() const;

    // Memory held by the tree's own storage (node chunks, name pool, children
    // lists and keywords), for the benchmarks.
    size_t BytesUsed() const;
    size_t LiveNodes() const { return nodeCount_ - freeNodes_.size(); }

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr NodeId kChunkMask = (1u << kChunkBits) - 1;
    static constexpr size_t kNameBlock = 1u << 20;
    static constexpr size_t kNamePad = 16;  // after each block, for whole-chunk reads of its last name

    const char* NameBytes(uint32_t ref) const {
        return nameBlocks_[ref / kNameBlock].get() + ref % kNameBlock;
    }
    // Stores the name's key and what gives back its spelling; `keyLength`
    // gets the key's length.
    uint32_t StoreName(std::string_view name, uint8_t& caseFlags, uint16_t& keyLength);
    // A verbatim name's spelling: its length in two bytes after the key, then
    // the bytes.
    static constexpr size_t kSpeltLengthBytes = 2;
    std::string_view SpeltVerbatim(const TDBTRecord& n) const;
    // Room for `most` bytes at the end of the pool (nameUsed_ not advanced).
    char* ReserveName(size_t most);
    NodeId CopyNode(const IndexTree& from, NodeId src);  // detached, no children
    void NoteName(uint32_t ref, size_t length, NodeId owner) noexcept;
    NodeId AllocNode();
    void ReleaseList(uint32_t list);
    std::vector<NodeId>& EnsureList(NodeId node);
    void PushChild(uint32_t list, NodeId child);  // at the end, keeping listInIdOrder_

    std::vector<std::unique_ptr<TDBTRecord[]>> chunks_;
    uint32_t nodeCount_ = 0;  // slots handed out so far
    std::vector<NodeId> freeNodes_;

    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    size_t nameUsed_ = 0;  // bytes used in the last block
    struct BlockIndex {
        std::vector<NameEntry> entries;
        uint32_t used = 0;  // of a full block; the last one uses nameUsed_
    };
    std::vector<BlockIndex> nameIndex_;  // one per name block
    bool entriesComplete_ = true;

    std::vector<std::vector<NodeId>> lists_;
    std::vector<bool> listInIdOrder_;  // by list: see ChildrenInIdOrder
    std::vector<uint32_t> freeLists_;

    std::unordered_map<NodeId, TStringsArray> keywords_;

    // FindChild's index of a large children list: name hash to positions.
    // Appends are picked up from `covered` on; emptied slots are skipped
    // when read; renames and raw changes drop the index.
    struct ChildIndex {
        size_t covered = 0;
        std::unordered_multimap<size_t, uint32_t> positions;
    };
    static constexpr size_t kIndexedListSize = 64;
    ChildIndex& UpdatedChildIndex(uint32_t list) const;
    mutable std::unordered_map<uint32_t, ChildIndex> childIndex_;  // by list
    uint64_t generation_;
};

}  // namespace zq
