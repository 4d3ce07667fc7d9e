// The generator's promises that the benchmarks lean on: the same seed gives
// the same tree, names are valid and unique per folder, and the on-disk copy
// scans back into the very tree FillTree builds.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <set>
#include <tuple>

#include "bench/bench_util.h"
#include "bench/synthetic_tree.h"
#include "engine/core.h"
#include "platform/drive_map.h"

namespace zq::bench {
namespace {

using Fact = std::tuple<uint8_t, int32_t, int8_t, bool>;  // kind, size, bias, has keywords

// Every node under the root by path.
std::map<std::string, Fact> Flatten(const TCore& core) {
    // Walks the tree with an explicit stack. The visiting order does not matter, because the map
    // sorts by path. Two nodes with the same path would fall into one entry, which the size check
    // at the end of the disk test would show.
    std::map<std::string, Fact> out;
    std::vector<NodeId> pending(core.Tree.Children(TCore::Root).begin(), core.Tree.Children(TCore::Root).end());
    while (!pending.empty()) {
        NodeId n = pending.back();
        pending.pop_back();
        // Child lists may hold empty slots.
        if (n == kNoNode) continue;
        const TDBTRecord& r = core.Tree.Node(n);
        out[core.GetPath(n)] = {r.Kind, r.FileSize(), r.ScoreBias, core.Tree.Keywords(n) != nullptr};
        for (NodeId c : core.Tree.Children(n)) pending.push_back(c);
    }
    return out;
}

TEST(SyntheticTree, SameSeedSameTreeOtherSeedOtherTree) {
    auto a = SyntheticTree::Generate(7, 5000);
    auto b = SyntheticTree::Generate(7, 5000);
    auto c = SyntheticTree::Generate(8, 5000);
    ASSERT_EQ(a.Items().size(), b.Items().size());
    size_t differing = 0;
    for (size_t i = 0; i < a.Items().size(); ++i) {
        const auto &x = a.Items()[i], &y = b.Items()[i];
        ASSERT_EQ(a.Name(x), b.Name(y));
        ASSERT_EQ(std::tie(x.parent, x.kind, x.size, x.usedTime, x.createdTime, x.scoreBias, x.keywordSet),
                  std::tie(y.parent, y.kind, y.size, y.usedTime, y.createdTime, y.scoreBias, y.keywordSet));
        // The other seed's tree may have a different length, so positions past its end are not
        // compared.
        if (i < c.Items().size() && a.Name(x) != c.Name(c.Items()[i])) ++differing;
    }
    // Some names may coincide at the same position, so only more than half have to differ.
    EXPECT_GT(differing, a.Items().size() / 2);
}

TEST(SyntheticTree, NamesAreValidAndUniquePerFolderIgnoringCase) {
    // One item is the smallest tree; 20000 is the only count here large enough for the share check
    // below.
    for (uint32_t count : {1u, 50u, 20000u}) {
        auto tree = SyntheticTree::Generate(3, count);
        std::set<std::pair<uint32_t, std::string>> seen;
        uint32_t items = 0, notAscii = 0;
        for (const auto& it : tree.Items()) {
            if (it.kind == SyntheticTree::kDrive) continue;
            ++items;
            std::string name(tree.Name(it));
            ASSERT_FALSE(name.empty());
            ASSERT_NE(name, ".");
            ASSERT_NE(name, "..");
            // The explicit length of 10 keeps the NUL at the end in the set; without it the string
            // would stop before that character.
            ASSERT_EQ(name.find_first_of(std::string("/\\:*?\"<>|\0", 10)), std::string::npos) << name;
            ASSERT_EQ(name[0] == '.', it.scoreBias == -8) << name;
            const auto& parent = tree.Items()[it.parent];
            ASSERT_NE(parent.kind, SyntheticTree::kFile);
            ASSERT_EQ(it.depth, parent.depth + 1);
            ASSERT_LE(it.createdTime, it.usedTime);
            // The key pairs the parent with the lower-cased name: "A.txt" and "a.txt" clash within
            // one folder, but the same name may appear in two folders.
            ASSERT_TRUE(seen.insert({it.parent, platform::LowerCase(name)}).second) << name;
            if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
                ++notAscii;
            }
        }
        EXPECT_EQ(items, count);
        // About one name in twenty is not ASCII.
        if (count >= 1000) {
            // For 20000 items this allows 800 to 1250 such names, around the expected 1000.
            EXPECT_GE(notAscii, count / 25);
            EXPECT_LE(notAscii, count / 16);
        }
    }
}

TEST(SyntheticTree, DiskCopyScansBackIntoTheInMemoryTree) {
    auto tree = SyntheticTree::Generate(11, 3000);
    TempDir data, engine;
    // Starts as true so that the first call has to write false itself.
    bool reused = true;
    std::string root = tree.Materialize(data.Path(), &reused);
    EXPECT_FALSE(reused);
    EXPECT_EQ(tree.Materialize(data.Path(), &reused), root);
    EXPECT_TRUE(reused);

    QuietHost host;
    TCore memory(engine.Path() + "/m.dat", host);
    EXPECT_EQ(tree.FillTree(memory.Tree), tree.Items().size());

    TCore scanned(engine.Path() + "/s.dat", host);
    // Each letter is mapped to its folder in the copy for the scan, and the map is emptied
    // afterwards so that nothing of it reaches other tests.
    platform::ClearDriveMap();
    for (char letter : tree.DriveLetters()) {
        platform::MapDrive(letter, root + "/" + letter, platform::DriveType::Fixed);
    }
    scanned.IndexAllDrives();
    platform::ClearDriveMap();
    EXPECT_EQ(host.messages, 0);

    auto expected = Flatten(memory);
    // Keywords live only in the index, not on disk.
    for (auto& [path, fact] : expected) std::get<3>(fact) = false;
    EXPECT_EQ(Flatten(scanned), expected);
    // Equal maps alone would not reveal paths that collapsed into one entry; the count does.
    EXPECT_EQ(expected.size(), tree.Items().size());
}

}  // namespace
}  // namespace zq::bench
