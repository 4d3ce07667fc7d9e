// Narrowing a search by the name pool: the nodes whose names hold a piece
// of text, found by one scan of the pool instead of a walk, and the marks
// that let the walk visit only those nodes and the folders above them, in
// its own order.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/index_tree.h"

namespace zq {

// How many bytes of the pool the scan compares at once.
enum class ScanWidth { k1 = 1, k16 = 16, k32 = 32 };
// The widest this processor offers.
ScanWidth WidestScan();

// Pools of at least this many name blocks are scanned by two threads.
inline constexpr size_t kShareScanFrom = 8;

enum class ScanOutcome {
    kFound,      // every node named with the needle was appended
    kGaveUp,     // too many, or too common to be worth it: walk instead
    kAbandoned,  // `abandon` said yes: a newer search is waiting
};

// Appends every node whose current name contains `needle`, each once, in
// no particular order. Gives up past `limit` nodes, or when every fourth
// block, read first, already promises half as many again (or any part of
// them, three times as many): a needle that common is met sooner by the
// walk. `abandon` is asked on this thread before each block. Every width
// finds the same nodes, on one thread or two.
ScanOutcome NodesNamedWith(const IndexTree& tree, std::string_view needle, size_t limit, std::vector<NodeId>& out,
                           ScanWidth width = WidestScan(), size_t shareFrom = kShareScanFrom,
                           const std::function<bool()>& abandon = {});

// The part of the tree a walk must visit once the matches are known: the
// matches, the folders above them, and for each such folder its marked
// children in the order of its list, so the walk comes out in its own
// order without reading the rest. A folder whose list is in id order (most
// are) is not read at all; the others are read once.
class MarkedTree {
public:
    explicit MarkedTree(NodeId limit)
        : limit_(limit), idBits_(static_cast<unsigned>(std::bit_width(limit))), bits_(limit / 32 + 1) {}

    // Marks a match and the folders above it, up to `start`.
    void Want(const IndexTree& tree, NodeId node, NodeId start) {
        if (node >= limit_) return;
        if (!Any(node)) edges_.push_back(Edge(tree, node));
        Set(node, kWanted);
        // Up the chain until it meets a folder marked already.
        for (NodeId p = tree.Node(node).Parent; p < limit_ && !Has(p, kAbove); p = tree.Node(p).Parent) {
            if (!Any(p)) edges_.push_back(Edge(tree, p));
            Set(p, kAbove);
            if (p == start) break;
        }
    }
    // Puts every folder's marked children in order; once, after the last Want.
    void Finish(const IndexTree& tree, NodeId start);

    // The marked children of `start`, in order.
    std::span<const NodeId> Top() const { return Range(top_); }
    // The marked children, in order, of the node at `at`: an element of
    // Top() or of an earlier KidsAt().
    std::span<const NodeId> KidsAt(const NodeId* at) const {
        return Range(ranges_[static_cast<size_t>(at - kids_.data())]);
    }
    // Every marked node, grouped by parent, the groups by parent id.
    std::span<const NodeId> All() const { return kids_; }
    bool Wanted(NodeId id) const { return id < limit_ && Has(id, kWanted); }

private:
    static constexpr unsigned kWanted = 1, kAbove = 2;
    using Span = std::pair<uint32_t, uint32_t>;  // [first, last) in kids_

    // Parent above child, each in idBits_ (no parent: limit_): sorted by
    // as few bits as ids take.
    uint64_t Edge(const IndexTree& tree, NodeId child) const {
        return uint64_t{std::min(tree.Node(child).Parent, limit_)} << idBits_ | child;
    }
    // Two bits a node, side by side.
    void Set(NodeId id, unsigned mark) { bits_[id >> 5] |= uint64_t{mark} << ((id & 31) * 2); }
    bool Has(NodeId id, unsigned mark) const { return (bits_[id >> 5] >> ((id & 31) * 2) & mark) != 0; }
    bool Any(NodeId id) const { return Has(id, kWanted | kAbove); }
    std::span<const NodeId> Range(Span s) const { return {kids_.data() + s.first, kids_.data() + s.second}; }

    NodeId limit_;
    unsigned idBits_;  // enough for every id up to limit_
    std::vector<uint64_t> bits_;
    std::vector<uint64_t> edges_;  // Edge() of every marked node
    std::vector<NodeId> kids_;     // the marked nodes, grouped by parent
    std::vector<Span> ranges_;     // by element of kids_: its own marked children
    Span top_{0, 0};
};

}  // namespace zq
