// zq_bench_upkeep: change notifications applied to the index, and the main
// thread's pause when the background reindex swaps a drive in.
//
//   AddedOneFolder   100,000 "added" records for files of one folder
//   AddedSpread      100,000 "added" records spread over the 1M-item tree
//   DriveSwap        swapping each drive of the 1M-item tree in, against SaveDB
//   CatchUp          the catch-up of the 1M-item tree on disk after 1,000 files
//                    were made in 100 folders, against a full scan of it, and
//                    its longest main-thread step against SaveDB
//
// Our own options come before Google Benchmark's:
//   --items=N       items of the synthetic tree; 1,000,000
//   --seed=S        generator seed; 1
//   --data-dir=DIR  where on-disk trees are cached (default: build/host/bench-data)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/synthetic_tree.h"
#include "engine/core.h"
#include "platform/drive_map.h"
#include "upkeep/catchup.h"
#include "upkeep/reindex.h"
#include "upkeep/watcher.h"

namespace zq::bench {
namespace {

struct Settings {
    uint64_t seed = 1;
    uint32_t items = 1'000'000;
    std::string dataDir;
} gSettings;

constexpr uint32_t kNotifications = 100'000;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

QuietHost& Host() {
    static QuietHost host;
    return host;
}

const SyntheticTree& Synthetic() {
    static SyntheticTree tree = SyntheticTree::Generate(gSettings.seed, gSettings.items);
    return tree;
}

// The record chain the system would deliver for `names` (relative to the
// drive root), all with `action`.
std::string Records(const std::vector<std::string>& names, uint32_t action) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        std::u16string name = platform::ToUtf16(names[i]);
        uint32_t nameBytes = static_cast<uint32_t>(name.size() * 2);
        uint32_t length = (12 + nameBytes + 3) & ~3u;
        uint32_t next = i + 1 == names.size() ? 0 : length;
        size_t at = out.size();
        out.resize(at + length, '\0');
        std::memcpy(out.data() + at, &next, 4);
        std::memcpy(out.data() + at + 4, &action, 4);
        std::memcpy(out.data() + at + 8, &nameBytes, 4);
        std::memcpy(out.data() + at + 12, name.data(), nameBytes);
    }
    return out;
}

// B:\Big\ with 100,000 files on disk (made once, kept in the data folder).
std::string OneFolderDrive() {
    std::string dir = gSettings.dataDir + "/upkeep-one-folder";
    std::string big = dir + "/Big";
    std::string done = dir + "/complete";
    if (!std::filesystem::exists(done)) {
        std::filesystem::create_directories(big);
        for (uint32_t i = 0; i < kNotifications; ++i) std::ofstream(big + "/file" + std::to_string(i) + ".txt");
        std::ofstream{done};
    }
    return dir;
}

void BM_AddedOneFolder(benchmark::State& state) {
    platform::ClearDriveMap();
    platform::MapDrive('B', OneFolderDrive(), platform::DriveType::Fixed);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < kNotifications; ++i) names.push_back("Big\\file" + std::to_string(i) + ".txt");
    const std::string records = Records(names, kActionAdded);
    size_t children = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto core = std::make_unique<TCore>("db.dat", Host());
        NodeId drive = core->Tree.NewNode("B:", {0, 0, 0, -1, kKindFixedDrive});
        core->AppendChild(TCore::Root, drive);
        NodeId big = core->Tree.NewNode("Big", {0, 0, 0, 0, kKindFolder});
        core->AppendChild(drive, big);
        TWatchThread watcher(*core, 'B', TWatchThread::NoThread{});
        state.ResumeTiming();
        watcher.ApplyRecords(records.data(), records.size());
        state.PauseTiming();
        children = core->Tree.Children(big).size();
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(children);
    CountIsKnown(state, "files added", static_cast<double>(children), kNotifications);
}

// Makes the tree on disk (once; it is kept in the data folder) and maps its
// drive letters to it as fixed drives; false (and the benchmark skipped)
// when it cannot be made.
bool MapTreeOnDisk(const SyntheticTree& tree, benchmark::State& state) {
    std::string root;
    try {
        root = tree.Materialize(gSettings.dataDir);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    platform::ClearDriveMap();
    for (char letter : tree.DriveLetters()) platform::MapDrive(letter, root + "/" + letter, platform::DriveType::Fixed);
    return true;
}

// Every ninth file of the 1M-item tree (on disk; 100,000 files) is taken
// out of the index, then its "added" record is applied.
void BM_AddedSpread(benchmark::State& state) {
    const SyntheticTree& tree = Synthetic();
    if (!MapTreeOnDisk(tree, state)) return;

    TCore core("db.dat", Host());
    tree.FillTree(core.Tree);
    std::map<char, std::vector<std::string>> byDrive;
    std::vector<std::string> paths;
    uint32_t files = 0;
    std::vector<NodeId> pending{TCore::Root};
    while (!pending.empty() && paths.size() < kNotifications) {
        NodeId n = pending.back();
        pending.pop_back();
        for (NodeId c : core.Tree.Children(n)) {
            if (c == kNoNode) continue;
            if (!core.Tree.Node(c).IsFile()) pending.push_back(c);
            else if (files++ % 9 == 0 && paths.size() < kNotifications) paths.push_back(core.GetPath(c));
        }
    }
    for (const std::string& p : paths) byDrive[p[0]].push_back(p.substr(3));

    std::map<char, std::string> records;
    for (auto& [letter, names] : byDrive) records[letter] = Records(names, kActionAdded);

    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NodeSnapshot gone;
        for (const std::string& p : paths) {
            core.RemoveNode(p, true, gone);
            core.DiscardSnapshot(gone);
        }
        std::vector<std::unique_ptr<TWatchThread>> watchers;
        for (auto& [letter, chain] : records) {
            watchers.push_back(std::make_unique<TWatchThread>(core, letter, TWatchThread::NoThread{}));
        }
        state.ResumeTiming();
        size_t w = 0;
        for (auto& [letter, chain] : records) watchers[w++]->ApplyRecords(chain.data(), chain.size());
        state.PauseTiming();
        found = 0;
        for (const std::string& p : paths) found += core.FindNode(p) != kNoNode;
        watchers.clear();
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(found);
    CountIsKnown(state, "added files found", static_cast<double>(found), static_cast<double>(paths.size()));
}

// The pauses of the main thread while a rebuilt drive is brought in (the
// copy in steps, the swap with the keywords put back, the old subtree freed
// in steps), every drive of the tree in turn, against one SaveDB of the
// same index. The longest single step is the pause that counts.
void BM_DriveSwap(benchmark::State& state) {
    const SyntheticTree& tree = Synthetic();
    TempDir scratch;
    TCore core(scratch.Path() + "/db.dat", Host());
    tree.FillTree(core.Tree);
    IndexTree rebuilt;
    tree.FillTree(rebuilt);
    std::vector<std::pair<char, NodeId>> drives;
    for (NodeId d : rebuilt.Children(IndexTree::kRoot)) drives.emplace_back(rebuilt.Name(d)[0], d);

    double longest = 0, swapStep = 0, total = 0, save = 0;
    size_t steps = 0;
    for (auto _ : state) {
        longest = swapStep = total = 0;
        steps = 0;
        auto timed = [&](auto&& step) {
            auto start = Clock::now();
            bool done = step();
            double s = Seconds(start, Clock::now());
            longest = std::max(longest, s);
            total += s;
            ++steps;
            return done;
        };
        for (auto [letter, node] : drives) {
            DriveSwap swap(core, rebuilt, node, letter);
            while (!timed([&] { return swap.CopyStep(); })) {
            }
            auto start = Clock::now();
            timed([&] { return swap.Swap(); });
            swapStep = std::max(swapStep, Seconds(start, Clock::now()));
            while (!timed([&] { return swap.FreeStep(); })) {
            }
        }
        auto start = Clock::now();
        core.SaveDB();
        save = Seconds(start, Clock::now());
        state.SetIterationTime(longest);
    }
    state.counters["drives"] = static_cast<double>(drives.size());
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["longest_step_ms"] = longest * 1000;
    state.counters["swap_step_ms"] = swapStep * 1000;
    state.counters["all_steps_ms"] = total * 1000;
    state.counters["savedb_ms"] = save * 1000;
    state.counters["longest_over_savedb"] = save > 0 ? longest / save : 0;
}

// The catch-up does on one thread what TCatchUpThread spreads over two: the
// main thread's steps (skeleton, copies, the apply, the frees) are timed one
// by one; the whole, listing included, is set against a full scan.
void BM_CatchUp(benchmark::State& state) {
    const SyntheticTree& tree = Synthetic();
    if (!MapTreeOnDisk(tree, state)) return;
    TempDir scratch;
    TCore core(scratch.Path() + "/db.dat", Host());

    auto fullScan = [&] {
        core.FreeSubtree(TCore::Root);
        auto start = Clock::now();
        for (char letter : tree.DriveLetters()) {
            NodeId drive = core.Tree.NewNode(std::string{letter, ':'}, {0, 0, 0, -1, kKindFixedDrive});
            core.Tree.Node(drive).Parent = TCore::Root;
            core.ScanFolder(std::string{letter, ':', '\\'}, drive, true);
            core.AppendChild(TCore::Root, drive);
        }
        return Seconds(start, Clock::now());
    };
    fullScan();  // the disk cache warm for both
    double scan = fullScan();
    auto saveStart = Clock::now();
    core.SaveDB();
    const double save = Seconds(saveStart, Clock::now());
    const uint64_t since = FileTimeNow() - 2 * kFileTimeSecond;

    // 100 folders spread over the tree, 10 new files in each.
    std::vector<std::string> folders;
    {
        std::vector<std::string> all;
        std::vector<NodeId> pending{TCore::Root};
        while (!pending.empty()) {
            NodeId n = pending.back();
            pending.pop_back();
            for (NodeId c : core.Tree.Children(n)) {
                if (c == kNoNode || core.Tree.Node(c).IsFile()) continue;
                pending.push_back(c);
                if (core.Tree.Node(c).Kind == kKindFolder) all.push_back(core.GetPath(c));
            }
        }
        for (size_t i = 0; i < 100 && !all.empty(); ++i) folders.push_back(all[i * all.size() / 100]);
    }
    std::vector<std::string> made;
    for (const std::string& f : folders) {
        for (int i = 0; i < 10; ++i) {
            made.push_back(platform::NativePath(f + "catchup-bench-" + std::to_string(i) + ".txt"));
            std::ofstream{made.back()};
        }
    }

    double longest = 0, total = 0, mainSteps = 0, planning = 0;
    size_t changed = 0, listed = 0;
    for (auto _ : state) {
        longest = mainSteps = planning = 0;
        auto timed = [&](auto&& step) {
            auto start = Clock::now();
            step();
            double s = Seconds(start, Clock::now());
            longest = std::max(longest, s);
            mainSteps += s;
        };
        auto start = Clock::now();
        changed = listed = 0;
        for (char letter : tree.DriveLetters()) {
            DriveSkeleton skeleton;
            timed([&] { skeleton = TakeSkeleton(core, letter); });
            CatchUpRule rule;
            rule.since = since;
            auto planStart = Clock::now();
            CatchUpPlan plan = PlanCatchUp(skeleton, rule);
            planning += Seconds(planStart, Clock::now());
            listed += plan.folders.size();
            for (FolderListing& f : plan.folders) {
                for (ListedItem& item : f.items) {
                    if (item.built != kNoNode) timed([&] { item.copied = core.Tree.CopySubtree(plan.built, item.built); });
                }
            }
            std::vector<NodeId> unwanted;
            timed([&] { changed += ApplyCatchUp(core, plan, ChangeJournal{}, unwanted); });
            bool freed = unwanted.empty();
            while (!freed) timed([&] { freed = core.Tree.FreeDetached(unwanted, TCatchUpThread::kStepNodes); });
        }
        total = Seconds(start, Clock::now());
        state.SetIterationTime(total);
    }
    size_t found = 0;
    for (const std::string& f : folders) {
        for (int i = 0; i < 10; ++i) found += core.FindNode(f + "catchup-bench-" + std::to_string(i) + ".txt") != kNoNode;
    }
    for (const std::string& f : made) std::remove(f.c_str());
    platform::ClearDriveMap();
    if (!CountIsKnown(state, "new files caught up", static_cast<double>(found), static_cast<double>(made.size()))) {
        return;
    }
    state.counters["changed"] = static_cast<double>(changed);
    state.counters["folders_listed"] = static_cast<double>(listed);
    state.counters["catchup_ms"] = total * 1000;
    state.counters["full_scan_ms"] = scan * 1000;
    state.counters["catchup_over_scan"] = scan > 0 ? total / scan : 0;
    state.counters["longest_step_ms"] = longest * 1000;
    state.counters["main_steps_ms"] = mainSteps * 1000;
    state.counters["listing_ms"] = planning * 1000;
    state.counters["savedb_ms"] = save * 1000;
}

void Register() {
    benchmark::RegisterBenchmark("AddedOneFolder", BM_AddedOneFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("AddedSpread", BM_AddedSpread)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DriveSwap", BM_DriveSwap)->Unit(benchmark::kMillisecond)->UseManualTime();
    // One pass: the files it finds are made once.
    benchmark::RegisterBenchmark("CatchUp", BM_CatchUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using zq::bench::gSettings;
    gSettings.dataDir = zq::bench::DefaultBenchDataDir();
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* prefix) { return a.substr(std::strlen(prefix)); };
        if (a.rfind("--items=", 0) == 0) gSettings.items = static_cast<uint32_t>(std::stoul(value("--items=")));
        else if (a.rfind("--seed=", 0) == 0) gSettings.seed = std::stoull(value("--seed="));
        else if (a.rfind("--data-dir=", 0) == 0) gSettings.dataDir = value("--data-dir=");
        else rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    zq::bench::Register();
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
