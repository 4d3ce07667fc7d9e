// A reproducible synthetic file tree for the benchmarks: the same seed and
// item count always give the same drives, folders, names, sizes, times and
// keywords, both as an in-memory index and as real folders on disk.
//
// Shape, roughly as on a used Windows machine: about 6% folders, most items
// 3 to 10 levels deep, a few much deeper; folders have a theme (photos,
// source code, system files...) that sets the names, extensions and sizes of
// most of their files; file counts per folder are heavy-tailed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index_tree.h"

namespace zq::bench {

class SyntheticTree {
public:
    enum Kind : uint8_t { kDrive, kFolder, kFile };

    struct Item {
        uint32_t parent = 0;      // index of a drive or folder item; drives: themselves
        uint32_t nameOffset = 0;  // in the name pool
        uint16_t nameLength = 0;
        Kind kind = kFile;
        int8_t scoreBias = 0;    // -8 for hidden items (their names start with '.')
        uint16_t depth = 0;      // drives 0, their children 1...
        uint16_t keywordSet = 0; // 0: none, else 1 + index into KeywordSets()
        uint64_t size = 0;       // full size; files only
        DateTime usedTime = 0;
        DateTime createdTime = 0;
        DateTime writeTime = 0;  // last write, between created and used
    };

    // `items` counts folders and files; the drives come on top of that.
    static SyntheticTree Generate(uint64_t seed, uint32_t items = 1'000'000);

    uint64_t Seed() const { return seed_; }
    uint32_t ItemCount() const { return itemCount_; }  // without the drives
    const std::vector<Item>& Items() const { return items_; }
    std::string_view Name(const Item& item) const {
        return std::string_view(names_).substr(item.nameOffset, item.nameLength);
    }
    static const std::vector<std::vector<std::string>>& KeywordSets();

    // Adds the drives with everything below them to `tree`, under its root.
    // Returns the number of nodes added (drives included).
    size_t FillTree(IndexTree& tree) const;

    // The same shape as real folders and files below `cacheRoot`, in
    // <cacheRoot>/<seed>-<items>/<drive letter>/...; files are empty or
    // sparse. A complete earlier copy is reused. Returns the folder holding
    // the drive folders. Throws std::runtime_error on failure.
    std::string Materialize(const std::string& cacheRoot, bool* reused = nullptr) const;
    // The drive letters, in item order (the first items are the drives).
    std::vector<char> DriveLetters() const;

    // A few lines about the shape: counts, depths, name lengths, extensions.
    std::string Describe() const;

private:
    uint64_t seed_ = 0;
    uint32_t itemCount_ = 0;
    std::vector<Item> items_;
    std::string names_;
};

// Where cached on-disk trees live: $ZQ_BENCH_DATA, else the build folder's
// bench-data.
std::string DefaultBenchDataDir();

}  // namespace zq::bench
