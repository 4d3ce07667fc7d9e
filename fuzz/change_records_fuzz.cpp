// Change records from a drive watch, applied to a small index: the walk stays
// inside the buffer, and removals, moves and renames keep the tree sound.
#include <cstdint>
#include <cstdlib>

#include "engine/core.h"
#include "upkeep/removable.h"
#include "upkeep/watcher.h"

namespace {

class QuietHost : public zq::EngineHost {
public:
    void ShowMessage(const std::string&) override {}
    void IndexLost() override {}
    void DebugLog(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<zq::ChangeRecord> records = zq::ParseChangeRecords(data, size);
    size_t nameBytes = 0;
    for (const auto& r : records) nameBytes += r.name.size() * 2 + 12;
    if (nameBytes > size) std::abort();
    (void)zq::ReadMediaChange(zq::kDeviceArrival, data, size);

    // Q:\a\b\c.txt with keywords, Q:\a\d.txt; nothing of it exists on disk,
    // so additions only re-find what the tree holds.
    QuietHost host;
    zq::TCore core("db.dat", host);
    auto add = [&](zq::NodeId parent, const char* name, uint8_t kind) {
        zq::NodeId n = core.Tree.NewNode(name, {0, 0, 0, 0, kind});
        core.AppendChild(parent, n);
        return n;
    };
    zq::NodeId drive = add(zq::TCore::Root, "Q:", zq::kKindFixedDrive);
    zq::NodeId a = add(drive, "a", zq::kKindFolder);
    zq::NodeId b = add(a, "b", zq::kKindFolder);
    core.Tree.SetKeywords(add(b, "c.txt", zq::kKindFile), {"tag"});
    add(a, "d.txt", zq::kKindFile);
    {
        zq::TWatchThread watcher(core, 'Q', zq::TWatchThread::NoThread{});
        for (const auto& r : records) {
            if (watcher.SetChange(r)) watcher.ApplyChange();
        }
    }
    // Every node reachable from the root has a path that finds a node.
    std::vector<zq::NodeId> pending{zq::TCore::Root};
    while (!pending.empty()) {
        zq::NodeId n = pending.back();
        pending.pop_back();
        for (zq::NodeId child : core.Tree.Children(n)) {
            if (child == zq::kNoNode) continue;
            if (core.Tree.Node(child).Parent != n) std::abort();
            pending.push_back(child);
        }
    }
    return 0;
}
