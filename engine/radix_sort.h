// Stable sorts of 64-bit keys by passes over their bytes, for the many
// small integer keys the engine orders (scores, hashes, node ids): a pass
// costs a read and a write of each key, where a comparison sort takes
// dozens of compares.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq {

// Sorts `items` by their bytes [firstByte, 8), lowest first, keeping the
// order of equal ones; the lower bytes ride along. A byte that is the same
// in every key costs one count and no pass.
inline void SortByHighBytes(std::vector<uint64_t>& items, unsigned firstByte) {
    std::vector<uint64_t> next(items.size());
    for (unsigned shift = firstByte * 8; shift < 64; shift += 8) {
        size_t counts[257] = {};
        for (uint64_t v : items) ++counts[((v >> shift) & 0xFF) + 1];
        if (std::find(counts + 1, counts + 257, items.size()) != counts + 257) continue;  // one value: orders nothing
        for (size_t b = 1; b <= 256; ++b) counts[b] += counts[b - 1];
        for (uint64_t v : items) next[counts[(v >> shift) & 0xFF]++] = v;
        items.swap(next);
    }
}

// By the upper halves; the lower halves (positions, mostly) ride along.
inline void SortByUpperHalf(std::vector<uint64_t>& items) { SortByHighBytes(items, 4); }

}  // namespace zq
