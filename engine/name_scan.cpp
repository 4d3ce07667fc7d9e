#include "engine/name_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/radix_sort.h"

namespace zq {
namespace {

// Finds a needle in a long run of bytes, a whole name block at a time: the
// first and last bytes are tested sixteen places at once, the rest only
// where both fit.
class BlockSearcher {
public:
    explicit BlockSearcher(std::string_view needle) : n_(needle) {}
    size_t Size() const { return n_.size(); }

    // The first occurrence that starts in [p, end - Size()], or nullptr.
    const char* Find(const char* p, const char* end) const {
        const size_t m = n_.size();
        if (m == 0 || static_cast<size_t>(end - p) < m) return nullptr;
        if (m == 1) return static_cast<const char*>(std::memchr(p, n_[0], static_cast<size_t>(end - p)));
        const char* const last = end - m;
        const char first = n_[0], lastByte = n_[m - 1];
        const char* const middle = n_.data() + 1;
        const size_t middleLen = m - 2;
#if defined(__SSE2__)
        const __m128i wantFirst = _mm_set1_epi8(first), wantLast = _mm_set1_epi8(lastByte);
        while (last - p >= 15) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
            auto bits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantLast))));
            while (bits != 0) {
                const char* at = p + std::countr_zero(bits);
                if (std::memcmp(at + 1, middle, middleLen) == 0) return at;
                bits &= bits - 1;
            }
            p += 16;
        }
#endif
        for (; p <= last; ++p) {
            if (p[0] == first && p[m - 1] == lastByte && std::memcmp(p + 1, middle, middleLen) == 0) return p;
        }
        return nullptr;
    }

private:
    std::string_view n_;
};

}  // namespace

bool NodesNamedWith(const IndexTree& tree, std::string_view text, size_t limit, std::vector<NodeId>& out) {
    const BlockSearcher needle(text);
    using Entry = IndexTree::NameEntry;
    const size_t m = needle.Size();
    auto scanBlock = [&](size_t b) {
        const IndexTree::NameBlockView block = tree.NameBlock(b);
        const char* const begin = block.bytes.data();
        const char* const end = begin + block.bytes.size();
        const Entry* entry = block.entries.data();
        const Entry* const entriesEnd = entry + block.entries.size();
        if (entry == entriesEnd) return true;
        const char* p = begin + entry->start;
        while (const char* hit = needle.Find(p, end)) {
            const auto at = static_cast<uint32_t>(hit - begin);
            // The entry holding the hit is the last one starting at or before it.
            if (entry + 1 < entriesEnd && entry[1].start <= at) {
                entry = std::upper_bound(entry + 1, entriesEnd, at,
                                         [](uint32_t o, const Entry& e) { return o < e.start; }) - 1;
            }
            // Hits in the case tail, across into the next name, or in a name
            // given up since, do not count.
            if (tree.EntryIsCurrent(block.base, *entry) && at + m <= entry->start + tree.Node(entry->owner).nameLen) {
                if (out.size() >= limit) return false;
                out.push_back(entry->owner);
            }
            // The first hit in an entry decides it: any later one ends later.
            if (++entry == entriesEnd) break;
            p = begin + entry->start;
        }
        return true;
    };
    constexpr size_t kStride = 4;
    const size_t blocks = tree.NameBlockCount();
    for (size_t b = 0; b < blocks; b += kStride) {
        if (!scanBlock(b)) return false;
    }
    const size_t sampled = (blocks + kStride - 1) / kStride;
    if (out.size() * blocks > limit * 3 / 2 * sampled) return false;
    for (size_t b = 0; b < blocks; ++b) {
        if (b % kStride != 0 && !scanBlock(b)) return false;
    }
    return true;
}

void MarkedTree::Finish(const IndexTree& tree, NodeId start) {
    constexpr unsigned kDigit = 11;  // the marked part is small: few passes
    // By parent, then by id: each folder's marked children in a row, in
    // the order of a list in id order.
    SortByBits(edges_, 0, 2 * idBits_, kDigit);
    const size_t n = edges_.size();
    const uint64_t idMask = (uint64_t{1} << idBits_) - 1;
    kids_.resize(n);
    for (size_t k = 0; k < n; ++k) kids_[k] = static_cast<NodeId>(edges_[k] & idMask);
    auto parentAt = [&](size_t k) { return static_cast<NodeId>(edges_[k] >> idBits_); };
    auto groupEnd = [&](size_t first) {
        size_t last = first + 1;
        while (last < n && parentAt(last) == parentAt(first)) ++last;
        return last;
    };

    // Folders whose lists are in another order: their marked children as
    // the list has them. In a consistent tree the list holds just the
    // children that name it as their parent; should it not, the group
    // keeps the order of ids.
    std::vector<NodeId> listed;
    for (size_t first = 0, last; first < n; first = last) {
        last = groupEnd(first);
        const NodeId parent = parentAt(first);
        if (last - first < 2 || !tree.IsNodeId(parent) || tree.ChildrenInIdOrder(parent)) continue;
        listed.clear();
        for (NodeId id : tree.Children(parent)) {
            if (id < limit_ && Any(id) && tree.Node(id).Parent == parent) listed.push_back(id);
        }
        if (listed.size() == last - first) std::copy(listed.begin(), listed.end(), kids_.begin() + first);
    }

    // Each element's own group, by a merge of the elements ordered by id
    // with the groups, which come ordered by parent.
    const auto placeBits = static_cast<unsigned>(std::bit_width(n));
    std::vector<uint64_t> byId(n);
    for (size_t k = 0; k < n; ++k) byId[k] = uint64_t{kids_[k]} << placeBits | k;
    SortByBits(byId, placeBits, placeBits + idBits_, kDigit);
    auto idAt = [&](size_t i) { return static_cast<NodeId>(byId[i] >> placeBits); };
    ranges_.assign(n, Span{0, 0});
    size_t at = 0;
    for (size_t first = 0, last; first < n; first = last) {
        last = groupEnd(first);
        const NodeId parent = parentAt(first);
        const Span group{static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
        if (parent == start) top_ = group;
        while (at < n && idAt(at) < parent) ++at;
        if (at < n && idAt(at) == parent) ranges_[byId[at] & ((uint64_t{1} << placeBits) - 1)] = group;
    }
}

}  // namespace zq
