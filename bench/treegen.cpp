// zq_bench_treegen: prints the shape of a synthetic tree and, with --disk,
// makes (or finds) its on-disk copy and says how long that took; with --db,
// saves it as an index file (what the Windows benchmarks load).
//   zq_bench_treegen [--seed S] [--items N] [--disk] [--data-dir DIR] [--db FILE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_util.h"
#include "bench/synthetic_tree.h"
#include "engine/core.h"

int main(int argc, char** argv) {
    uint64_t seed = 1;
    uint32_t items = 1'000'000;
    bool disk = false;
    std::string db;
    std::string dataDir = zq::bench::DefaultBenchDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--seed" && hasValue) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--items" && hasValue) items = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--data-dir" && hasValue) dataDir = argv[++i];
        else if (a == "--db" && hasValue) db = argv[++i];
        else if (a == "--disk") disk = true;
        else {
            std::fprintf(stderr,
                         "usage: zq_bench_treegen [--seed S] [--items N] [--disk] [--data-dir DIR] [--db FILE]\n");
            return 2;
        }
    }
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    auto t0 = Clock::now();
    auto tree = zq::bench::SyntheticTree::Generate(seed, items);
    std::printf("generated in %.2f s\n%s", seconds(t0), tree.Describe().c_str());
    if (disk) {
        try {
            auto t1 = Clock::now();
            bool reused = false;
            std::string dir = tree.Materialize(dataDir, &reused);
            std::printf("on disk: %s (%s in %.1f s)\n", dir.c_str(), reused ? "reused" : "created", seconds(t1));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zq_bench_treegen: %s\n", e.what());
            return 1;
        }
    }
    if (!db.empty()) {
        zq::bench::QuietHost host;
        zq::TCore core(db, host);
        tree.FillTree(core.Tree);
        if (!core.SaveDB()) {
            std::fprintf(stderr, "zq_bench_treegen: cannot save %s\n", db.c_str());
            return 1;
        }
        std::printf("index: %s\n", db.c_str());
    }
    return 0;
}
