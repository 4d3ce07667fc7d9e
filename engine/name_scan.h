// Narrowing a search by the name pool: the nodes whose names hold a piece
// of text, found by one scan of the pool instead of a walk, and the marks
// that let the walk visit only those nodes and the folders above them, in
// its own order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/index_tree.h"

namespace zq {

// Appends every node whose current name contains `needle`, each once.
// Gives up (false) past `limit` nodes, or when every fourth block, read
// first, already promises half as many again: a needle that common is met
// sooner by the walk.
bool NodesNamedWith(const IndexTree& tree, std::string_view needle, size_t limit, std::vector<NodeId>& out);

// The nodes a walk must visit once the matches are known: the matches,
// and the folders above them. The walk then reads only the lists of those
// folders, and tests only the matches, in its own order.
class WalkMarks {
public:
    // One slot past the last id stays unmarked: ids out of range, kNoNode
    // among them, are tested there without a branch.
    explicit WalkMarks(NodeId limit) : limit_(limit), bits_(limit / 32 + 1) {}

    void Want(const IndexTree& tree, NodeId node, NodeId start) {
        if (node >= limit_) return;
        Set(node, kWanted);
        // Up the chain until it meets a folder marked already.
        for (NodeId p = tree.Node(node).Parent; p < limit_ && !Has(p, kAbove); p = tree.Node(p).Parent) {
            Set(p, kAbove);
            if (p == start) break;
        }
    }
    // Two bits a node, side by side, so the walk's skip over unmarked
    // siblings reads one word.
    bool Any(NodeId id) const { return Has(std::min(id, limit_), kWanted | kAbove); }
    bool Wanted(NodeId id) const { return id < limit_ && Has(id, kWanted); }
    bool Above(NodeId id) const { return id < limit_ && Has(id, kAbove); }

private:
    static constexpr unsigned kWanted = 1, kAbove = 2;
    void Set(NodeId id, unsigned mark) { bits_[id >> 5] |= uint64_t{mark} << ((id & 31) * 2); }
    bool Has(NodeId id, unsigned mark) const { return (bits_[id >> 5] >> ((id & 31) * 2) & mark) != 0; }

    NodeId limit_;
    std::vector<uint64_t> bits_;
};

}  // namespace zq
