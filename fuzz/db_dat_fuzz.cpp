// db.dat: any bytes either load into a sound tree or fail cleanly, in
// either form (the first byte's low bit puts the UTF-8 mark before the rest).
#include <cstdint>
#include <new>
#include <stdexcept>

#include "engine/database_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes((data[0] & 1) ? zq::kFileMark : std::string_view());
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    zq::IndexTree tree;
    try {
        zq::ByteReader in(bytes);
        zq::ReadDatabase(tree, zq::IndexTree::kRoot, in);
    } catch (const zq::FormatError&) {
    } catch (const std::length_error&) {
    }
    // Whatever was read must be a tree every walk can go through.
    std::vector<zq::NodeId> pending{zq::IndexTree::kRoot};
    size_t seen = 0;
    while (!pending.empty()) {
        zq::NodeId n = pending.back();
        pending.pop_back();
        ++seen;
        (void)tree.Name(n);
        for (zq::NodeId c : tree.Children(n)) {
            if (c == zq::kNoNode) continue;
            if (tree.Node(c).Parent != n) __builtin_trap();
            pending.push_back(c);
        }
    }
    if (seen != tree.LiveNodes()) __builtin_trap();
    return 0;
}
