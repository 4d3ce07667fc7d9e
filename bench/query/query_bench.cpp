// zq_bench_query: Search (and the FillList ordering) over the synthetic
// tree, one benchmark per query form, each beside a bare memmem pass over
// the same lower-cased names, so the ratio holds on any machine.
//
// Our own options come before Google Benchmark's:
//   --items=N   items of the in-memory tree; 1,000,000
//   --seed=S    generator seed; 1
//   --sample    print a few names and the keyword sets, then stop
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/synthetic_tree.h"
#include "engine/core.h"

namespace zq::bench {
namespace {

struct Settings {
    uint64_t seed = 1;
    uint32_t items = 1'000'000;
} gSettings;

QuietHost& Host() {
    static QuietHost host;
    return host;
}

TCore& Core() {
    static std::unique_ptr<TCore> core = [] {
        auto c = std::make_unique<TCore>("bench-db.dat", Host());
        SyntheticTree::Generate(gSettings.seed, gSettings.items).FillTree(c->Tree);
        return c;
    }();
    return *core;
}

// Every lower-cased name of the tree in walk order, one after another with
// a separator that no query contains: what the bare pass scans.
const std::string& JoinedNames() {
    static const std::string joined = [] {
        const TCore& core = Core();
        std::string out;
        std::vector<NodeId> pending{TCore::Root};
        while (!pending.empty()) {
            NodeId n = pending.back();
            pending.pop_back();
            auto kids = core.Tree.Children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                if (*it == kNoNode) continue;
                out.append(core.Tree.LowerName(*it));
                out.push_back('\n');
                pending.push_back(*it);
            }
        }
        return out;
    }();
    return joined;
}

struct QueryForm {
    const char* label;
    const char* query;
    const char* needle;  // what the bare pass looks for
};

// Queries picked from the generator's vocabulary (see --sample).
const QueryForm kForms[] = {
    {"one_word", "mountain", "mountain"},
    {"two_words", "garden notes", "garden"},
    {"extension", "report.pdf", "report"},
    {"folder_only", "pictures\\", "pictures"},
    {"mask", "img_*.jpg", "img_"},
    {"keyword", "taxes", "taxes"},
    {"half", "e", "e"},
};

void MemmemPass(benchmark::State& state, const char* needle) {
    const std::string& names = JoinedNames();
    const size_t m = std::strlen(needle);
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        const char* p = names.data();
        const char* end = p + names.size();
        while (const void* found = memmem(p, static_cast<size_t>(end - p), needle, m)) {
            ++hits;
            p = static_cast<const char*>(found) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["names_MB"] = static_cast<double>(names.size()) / 1e6;
}

// Takes the list the way the results window does: the count, and the
// results it draws (here the first screenful) made whole.
class NullList final : public ResultList {
public:
    void AddItem(const std::string&, TResult* r) override { benchmark::DoNotOptimize(r); }
    void AddResults(ResultSet& results) override {
        for (size_t i = 0; i < results.size() && i < kScreenful; ++i) benchmark::DoNotOptimize(results[i].get());
    }
    static constexpr size_t kScreenful = 20;
};

void Query(benchmark::State& state, const char* query, bool fill, bool walk = false) {
    TCore& core = Core();
    core.NamePrefilter = !walk;
    NullList list;
    for (auto _ : state) {
        core.Search(query, "");
        if (fill) core.FillList(list);
    }
    state.counters["results"] = static_cast<double>(core.ResultCount());
    if (Host().messages) state.SkipWithError("the search reported a failure");
}

void Register() {
    for (const QueryForm& f : kForms) {
        benchmark::RegisterBenchmark((std::string("BM_Memmem/") + f.label).c_str(), MemmemPass, f.needle)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Search/") + f.label).c_str(), Query, f.query, false, false)
            ->Unit(benchmark::kMillisecond);
        // The same query by the plain walk, which the name scan replaces.
        benchmark::RegisterBenchmark((std::string("BM_SearchByWalk/") + f.label).c_str(), Query, f.query, false, true)
            ->Unit(benchmark::kMillisecond);
    }
    // The whole path to an ordered list, for the forms with many results.
    benchmark::RegisterBenchmark("BM_SearchAndFill/one_word", Query, "mountain", true, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SearchAndFill/half", Query, "e", true, false)->Unit(benchmark::kMillisecond);
}

int Sample() {
    const TCore& core = Core();
    std::vector<NodeId> pending{TCore::Root};
    size_t shown = 0;
    while (!pending.empty() && shown < 400) {
        NodeId n = pending.back();
        pending.pop_back();
        if (n != TCore::Root && (shown++ % 1) == 0) std::printf("%s\n", core.Tree.Name(n).c_str());
        for (NodeId k : core.Tree.Children(n)) {
            if (k != kNoNode) pending.push_back(k);
        }
    }
    for (const auto& set : SyntheticTree::KeywordSets()) {
        for (const auto& k : set) std::printf("[%s] ", k.c_str());
        std::printf("\n");
    }
    return 0;
}

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using zq::bench::gSettings;
    std::vector<char*> rest{argv[0]};
    bool sample = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* prefix) { return a.substr(std::strlen(prefix)); };
        if (a.rfind("--items=", 0) == 0) gSettings.items = static_cast<uint32_t>(std::stoul(value("--items=")));
        else if (a.rfind("--seed=", 0) == 0) gSettings.seed = std::stoull(value("--seed="));
        else if (a == "--sample") sample = true;
        else rest.push_back(argv[i]);
    }
    if (sample) return zq::bench::Sample();
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    zq::bench::Register();
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
