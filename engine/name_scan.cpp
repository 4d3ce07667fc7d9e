#include "engine/name_scan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__GNUC__) && defined(__x86_64__)
#define ZQ_SCAN_AVX2 1
#include <immintrin.h>
#else
#define ZQ_SCAN_AVX2 0
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#endif

#include "engine/radix_sort.h"

namespace zq {
namespace {

// The needle's bytes as the searchers below take them: the first and last
// are tested many places at once, the middle only where both fit, its first
// eight bytes in one word (a name block is followed by padding, so reading
// them is safe wherever the needle fits).
struct NeedleEnds {
    explicit NeedleEnds(std::string_view needle) : text(needle.data()), size(needle.size()) {
        char head[8] = {}, ones[8] = {};
        const size_t k = std::min<size_t>(8, size - 2);
        std::memcpy(head, text + 1, k);
        std::memset(ones, 0xff, k);
        std::memcpy(&middle, head, 8);
        std::memcpy(&mask, ones, 8);
    }
    bool MiddleAt(const char* at) const {
        uint64_t word;
        std::memcpy(&word, at + 1, 8);
        if (((word ^ middle) & mask) != 0) return false;
        return size <= 10 || std::memcmp(at + 9, text + 9, size - 10) == 0;
    }

    const char* text;
    size_t size;  // at least 2
    uint64_t middle = 0, mask = 0;
};

const char* FindByBytes(const char* p, const char* end, const NeedleEnds& n) {
    const size_t m = n.size;
    for (const char* const last = end - m; p <= last; ++p) {
        if (p[0] == n.text[0] && p[m - 1] == n.text[m - 1] && n.MiddleAt(p)) return p;
    }
    return nullptr;
}

#if defined(__SSE2__)
const char* FindBy16(const char* p, const char* end, const NeedleEnds& n) {
    const size_t m = n.size;
    const char* const last = end - m;
    const __m128i wantFirst = _mm_set1_epi8(n.text[0]), wantLast = _mm_set1_epi8(n.text[m - 1]);
    while (last - p >= 15) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        auto bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantLast))));
        while (bits != 0) {
            const char* at = p + std::countr_zero(bits);
            if (n.MiddleAt(at)) return at;
            bits &= bits - 1;
        }
        p += 16;
    }
    return FindByBytes(p, end, n);
}
#endif

#if ZQ_SCAN_AVX2
// Twice the bytes a step of the SSE2 search takes: the scan is bound by
// the comparisons, not by memory, so this halves it where the processor
// has AVX2 (checked at run time; the program runs on any x86-64).
__attribute__((target("avx2"))) const char* FindBy32(const char* p, const char* end, const NeedleEnds& n) {
    const size_t m = n.size;
    const char* const last = end - m;
    const __m256i wantFirst = _mm256_set1_epi8(n.text[0]), wantLast = _mm256_set1_epi8(n.text[m - 1]);
    while (last - p >= 31) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1));
        auto bits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, wantFirst), _mm256_cmpeq_epi8(b, wantLast))));
        while (bits != 0) {
            const char* at = p + std::countr_zero(bits);
            if (n.MiddleAt(at)) return at;
            bits &= bits - 1;
        }
        p += 32;
    }
    return FindBy16(p, end, n);
}
#endif

// Finds a needle in a long run of bytes, a whole name block at a time.
class BlockSearcher {
public:
    BlockSearcher(std::string_view needle, ScanWidth width) : n_(needle.size() >= 2 ? needle : "  ") {
        m_ = needle.size();
        first_ = needle.empty() ? 0 : needle[0];
        find_ = FindByBytes;
#if defined(__SSE2__)
        if (width >= ScanWidth::k16) find_ = FindBy16;
#endif
#if ZQ_SCAN_AVX2
        if (width >= ScanWidth::k32) find_ = FindBy32;
#endif
        (void)width;
    }
    size_t Size() const { return m_; }

    // The first occurrence that starts in [p, end - Size()], or nullptr.
    // The bytes up to end + 8 must be readable.
    const char* Find(const char* p, const char* end) const {
        if (m_ == 0 || static_cast<size_t>(end - p) < m_) return nullptr;
        if (m_ == 1) return static_cast<const char*>(std::memchr(p, first_, static_cast<size_t>(end - p)));
        return find_(p, end, n_);
    }

private:
    NeedleEnds n_;  // for needles of two bytes or more
    size_t m_;
    char first_;
    const char* (*find_)(const char*, const char*, const NeedleEnds&);
};

}  // namespace

ScanWidth WidestScan() {
#if ZQ_SCAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return ScanWidth::k32;
#endif
#if defined(__SSE2__)
    return ScanWidth::k16;
#else
    return ScanWidth::k1;
#endif
}

namespace {

// One thread's scan of whole name blocks, with its buffers, kept from block
// to block. On cache lines of its own: the other thread reads the needle
// next to it at every hit.
class alignas(64) BlockScan {
public:
    BlockScan(const IndexTree& tree, const BlockSearcher& needle) : tree_(tree), needle_(needle), m_(needle.Size()) {}

    // Appends the nodes whose names in block b hold the needle; false once
    // `out` would pass `limit`.
    bool operator()(size_t b, std::vector<NodeId>& out, size_t limit) {
        const IndexTree::NameBlockView block = tree_.NameBlock(b);
        const char* const begin = block.bytes.data();
        const char* const end = begin + block.bytes.size();
        const Entry* const entries = block.entries.data();
        const Entry* const entriesEnd = entries + block.entries.size();
        if (entries == entriesEnd) return true;
        starts_.clear();
        const Entry* entry = entries;  // holds the last hit placed
        const Entry* counted = nullptr;  // the entry of the last hit kept
        size_t sample = 0;  // in starts_: the last one at or before the last hit
        // Places the batch's hits in their entries and keeps the first hit
        // of each entry: it decides, any later one ends later.
        auto place = [&] {
            if (starts_.empty()) {
                for (const Entry* e = entries; e < entriesEnd; e += kSample) starts_.push_back(e->start);
            }
            // The hits_ rise through the block, and so does their sample.
            windows_.clear();
            for (const uint32_t at : offsets_) {
                while (sample + 1 < starts_.size() && starts_[sample + 1] <= at) ++sample;
                windows_.push_back(static_cast<uint32_t>(sample * kSample));  // no hit precedes entry 0
            }
            hits_.clear();
            for (size_t i = 0; i < offsets_.size(); ++i) {
                if (i + kAhead < offsets_.size()) {
                    const Entry* const w = entries + windows_[i + kAhead];
                    for (size_t line = 0; line < kSample && w + line < entriesEnd; line += 64 / sizeof(Entry)) {
                        __builtin_prefetch(w + line);
                    }
                }
                const uint32_t at = offsets_[i];
                const Entry* const lo = std::max(entry, entries + windows_[i]);
                const Entry* const hi = std::min(entriesEnd, entries + windows_[i] + kSample);
                // The entry holding the hit is the last one starting at or before it.
                entry = std::upper_bound(lo, hi, at, [](uint32_t o, const Entry& e) { return o < e.start; }) - 1;
                if (entry == counted) continue;
                counted = entry;
                hits_.push_back({entry, at + static_cast<uint32_t>(m_) - entry->start});
            }
            offsets_.clear();
            for (size_t i = 0; i < hits_.size(); ++i) {
                if (i + kAhead < hits_.size()) __builtin_prefetch(&tree_.Node(hits_[i + kAhead].entry->owner));
                // Hits in the case tail, across into the next name, or in a
                // name given up since, do not count.
                const Entry& e = *hits_[i].entry;
                if (tree_.EntryIsCurrent(block.base, e) && hits_[i].reach <= tree_.Node(e.owner).nameLen) {
                    if (out.size() >= limit) return false;
                    out.push_back(e.owner);
                }
            }
            return true;
        };
        offsets_.clear();
        for (const char* p = begin + entries->start; const char* hit = needle_.Find(p, end); p = hit + 1) {
            offsets_.push_back(static_cast<uint32_t>(hit - begin));
            if (offsets_.size() == kBatch && !place()) return false;
        }
        return offsets_.empty() || place();
    }

private:
    using Entry = IndexTree::NameEntry;
    static constexpr size_t kAhead = 8;  // hits_ whose entries and records are fetched ahead
    // The entries are found for a batch of hits_ at a time, then their
    // nodes checked: each step fetches ahead what the next ones read,
    // instead of waiting on memory hit after hit.
    static constexpr size_t kBatch = 4096;
    // The start of every kSample-th entry of the block, taken once it has
    // a hit: it narrows the entry of a hit to a few neighbouring lines.
    static constexpr size_t kSample = 32;
    struct Hit {
        const Entry* entry;
        uint32_t reach;  // from the start of the name to the end of the hit
    };

    const IndexTree& tree_;
    const BlockSearcher& needle_;
    const size_t m_;
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> offsets_;  // of the hits_, rising
    std::vector<uint32_t> windows_;  // by hit: the first entry it can lie in
    std::vector<Hit> hits_;
};

}  // namespace

ScanOutcome NodesNamedWith(const IndexTree& tree, std::string_view text, size_t limit, std::vector<NodeId>& out,
                           ScanWidth width, size_t shareFrom, const std::function<bool()>& abandon) {
    const BlockSearcher needle(text, width);
    constexpr size_t kStride = 4;
    const size_t blocks = tree.NameBlockCount();
    // While this thread reads every fourth block, to see early whether the
    // needle is too common, a second one takes the other blocks from the
    // back; this one then takes them from the front, until they meet.
    std::vector<std::atomic<bool>> claimed(blocks);
    struct alignas(64) Share {
        std::vector<NodeId> found;
        bool gaveUp = false;
        std::exception_ptr failed;
    } back;
    std::jthread helper;  // declared after what it uses: joined before it goes
    if (blocks >= shareFrom && blocks > 1) {
        try {
            helper = std::jthread([&back, &claimed, &tree, &needle, blocks, limit](const std::stop_token& stop) {
                try {
                    BlockScan scan(tree, needle);
                    for (size_t b = blocks; b-- > 0;) {
                        if (b % kStride == 0) continue;
                        if (stop.stop_requested() || claimed[b].exchange(true)) return;
                        if (!scan(b, back.found, limit)) {
                            back.gaveUp = true;
                            return;
                        }
                    }
                } catch (...) {
                    back.failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No second thread to be had: this one reads every block.
        }
    }
    BlockScan scan(tree, needle);
    auto abandoned = [&] { return abandon && abandon(); };
    size_t sampled = 0;
    for (size_t b = 0; b < blocks; b += kStride) {
        if (abandoned()) return ScanOutcome::kAbandoned;
        if (!scan(b, out, limit)) return ScanOutcome::kGaveUp;
        // A needle in most names shows it in the first block read.
        if (out.size() * blocks / (3 * ++sampled) > limit) return ScanOutcome::kGaveUp;
    }
    if (sampled > 0 && out.size() * blocks * 2 / (3 * sampled) > limit) return ScanOutcome::kGaveUp;
    for (size_t b = 0; b < blocks; ++b) {
        if (b % kStride == 0) continue;
        if (claimed[b].exchange(true)) break;
        if (abandoned()) return ScanOutcome::kAbandoned;
        if (!scan(b, out, limit)) return ScanOutcome::kGaveUp;
    }
    if (helper.joinable()) helper.join();
    if (back.failed) std::rethrow_exception(back.failed);
    if (back.gaveUp || out.size() + back.found.size() > limit) return ScanOutcome::kGaveUp;
    out.insert(out.end(), back.found.begin(), back.found.end());
    return ScanOutcome::kFound;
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
