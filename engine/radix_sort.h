// Stable sorts of 64-bit keys by passes over their digits, for the many
// small integer keys the engine orders (scores, hashes, node ids): a pass
// costs a read and a write of each key, where a comparison sort takes
// dozens of compares.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq {

// Sorts `items` by their bits [fromBit, toBit), lowest first, keeping the
// order of equal ones; the other bits ride along. `digit` bits a pass: wider
// digits mean fewer passes, but more places each pass writes to, which
// costs more than it saves once the keys outgrow the caches. A digit that
// is the same in every key costs one count and no pass.
inline void SortByBits(std::vector<uint64_t>& items, unsigned fromBit, unsigned toBit, unsigned digit = 8) {
    std::vector<uint64_t> next(items.size());
    std::vector<size_t> counts((size_t{1} << digit) + 1);
    for (unsigned shift = fromBit; shift < toBit; shift += digit) {
        const uint64_t mask = (uint64_t{1} << std::min(digit, toBit - shift)) - 1;
        const auto first = counts.begin() + 1, last = first + static_cast<std::ptrdiff_t>(mask + 1);
        std::fill(counts.begin(), last, 0);
        for (uint64_t v : items) ++counts[((v >> shift) & mask) + 1];
        if (std::find(first, last, items.size()) != last) continue;  // one value: orders nothing
        for (auto c = first; c != last; ++c) *c += *(c - 1);
        for (uint64_t v : items) next[counts[(v >> shift) & mask]++] = v;
        items.swap(next);
    }
}

// By the upper halves; the lower halves (positions, mostly) ride along.
inline void SortByUpperHalf(std::vector<uint64_t>& items) { SortByBits(items, 32, 64); }

}  // namespace zq
