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
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench/bench_util.h"
#include "bench/synthetic_tree.h"
#include "engine/core.h"
#include "engine/text_rules.h"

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

const SyntheticTree& Tree() {
    static const SyntheticTree tree = SyntheticTree::Generate(gSettings.seed, gSettings.items);
    return tree;
}

TCore& Core() {
    static std::unique_ptr<TCore> core = [] {
        auto c = std::make_unique<TCore>("bench-db.dat", Host());
        Tree().FillTree(c->Tree);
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

// What a query must find, worked out from the generator's own list of items
// rather than through the engine, so that a fast but wrong search fails.
struct KnownAnswer {
    size_t matches = 0;   // every item the query takes
    size_t distinct = 0;  // the least that merging duplicates can leave
};

// A name as the search sees it, by the installed Unicode library rather than
// our own tables: composed (NFC), so that a letter with a combining accent is
// one letter; the queries are ASCII, so only ASCII letters need folding.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    if (std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(out.c_str()));
        if (composed) {
            out = reinterpret_cast<const char*>(composed);
            std::free(composed);
        }
    }
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

using ItemRule = bool (*)(std::string_view lowerName, bool isFolder, const std::vector<std::string>* keywords);

bool HasKeyword(const std::vector<std::string>* keywords, std::string_view word) {
    if (!keywords) return false;
    for (const std::string& k : *keywords) {
        if (AsciiLower(k) == word) return true;
    }
    return false;
}

bool Contains(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }
bool EndsWith(std::string_view name, std::string_view end) {
    return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

KnownAnswer Known(ItemRule rule) {
    const SyntheticTree& tree = Tree();
    const auto& sets = SyntheticTree::KeywordSets();
    KnownAnswer answer;
    std::unordered_set<std::string> keys;
    for (const SyntheticTree::Item& item : tree.Items()) {
        if (item.kind == SyntheticTree::kDrive) continue;
        const std::string spelt(tree.Name(item));
        const std::string lower = AsciiLower(spelt);
        const auto* keywords = item.keywordSet ? &sets[item.keywordSet - 1] : nullptr;
        if (!rule(lower, item.kind == SyntheticTree::kFolder, keywords)) continue;
        ++answer.matches;
        // Files of one shown name (a shortcut without its ".lnk") and size
        // may merge; folders and empty files never do.
        const int64_t size = item.kind == SyntheticTree::kFolder ? 0 : static_cast<int64_t>(item.size);
        if (size == 0) {
            ++answer.distinct;
            continue;
        }
        const std::string shown = EndsWith(lower, ".lnk") ? spelt.substr(0, spelt.size() - 4) : spelt;
        if (keys.insert(shown + '|' + std::to_string(size)).second) ++answer.distinct;
    }
    return answer;
}

struct QueryForm {
    const char* label;
    const char* query;
    const char* needle;  // what the bare pass looks for
    ItemRule rule;       // what the query takes, by the query rules
};

// Queries picked from the generator's vocabulary (see --sample).
// A word is in the name, or is one of the item's keywords; several words
// must all be in the name, or one of them (or all of them as one) a keyword.
const QueryForm kForms[] = {
    {"one_word", "mountain", "mountain",
     [](std::string_view n, bool, const std::vector<std::string>* k) {
         return HasKeyword(k, "mountain") || Contains(n, "mountain");
     }},
    {"two_words", "garden notes", "garden",
     [](std::string_view n, bool, const std::vector<std::string>* k) {
         return HasKeyword(k, "garden notes") || HasKeyword(k, "garden") || HasKeyword(k, "notes") ||
                (Contains(n, "garden") && Contains(n, "notes"));
     }},
    {"extension", "report.pdf", "report",
     [](std::string_view n, bool, const std::vector<std::string>* k) {
         return EndsWith(n, ".pdf") && (HasKeyword(k, "report") || Contains(n, "report"));
     }},
    {"folder_only", "pictures\\", "pictures",
     [](std::string_view n, bool folder, const std::vector<std::string>* k) {
         return folder && ExtensionOf(n).empty() && (HasKeyword(k, "pictures") || Contains(n, "pictures"));
     }},
    {"mask", "img_*.jpg", "img_",
     [](std::string_view n, bool, const std::vector<std::string>*) {
         return n.substr(0, 4) == "img_" && EndsWith(n, ".jpg");
     }},
    {"keyword", "taxes", "taxes",
     [](std::string_view n, bool, const std::vector<std::string>* k) {
         return HasKeyword(k, "taxes") || Contains(n, "taxes");
     }},
    {"half", "e", "e",
     [](std::string_view n, bool, const std::vector<std::string>* k) { return HasKeyword(k, "e") || Contains(n, "e"); }},
};

size_t CountIn(std::string_view text, const char* needle, size_t m) {
    size_t hits = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (const void* found = memmem(p, static_cast<size_t>(end - p), needle, m)) {
        ++hits;
        p = static_cast<const char*>(found) + 1;
    }
    return hits;
}

// The bare pass on `threads` threads, each over its share of the names cut
// at a separator: the baseline for a search on as many threads. The search
// starts its second thread for each query, and so does this.
void MemmemPass(benchmark::State& state, const char* needle, int threads) {
    const std::string& names = JoinedNames();
    const size_t m = std::strlen(needle);
    const std::string_view all(names);
    size_t cut = threads > 1 ? all.find('\n', all.size() / 2) : all.size();
    if (cut == std::string_view::npos) cut = all.size();
    size_t hits = 0;
    for (auto _ : state) {
        size_t second = 0;
        std::thread helper;
        if (threads > 1) helper = std::thread([&] { second = CountIn(all.substr(cut), needle, m); });
        hits = CountIn(all.substr(0, cut), needle, m);
        if (helper.joinable()) helper.join();
        hits += second;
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

// Before it is timed, the query runs once without merging and must take
// exactly the items the generator's list says; the timed runs, which merge
// duplicates as the program does, must keep at least one of each.
std::optional<KnownAnswer> CheckedAgainstTheTree(benchmark::State& state, const QueryForm& form) {
    TCore& core = Core();
    const KnownAnswer known = Known(form.rule);
    core.Settings.DuplicatesMode = QuerySettings::kNone;
    core.Search(form.query, "");
    core.Settings.DuplicatesMode = QuerySettings::kMerge;
    if (core.ResultCount() != known.matches) {
        state.SkipWithError(("found " + std::to_string(core.ResultCount()) + " items, the tree holds " +
                             std::to_string(known.matches))
                                .c_str());
        return std::nullopt;
    }
    state.counters["known_matches"] = static_cast<double>(known.matches);
    state.counters["known_distinct"] = static_cast<double>(known.distinct);
    return known;
}

void Query(benchmark::State& state, const QueryForm& form, bool fill, bool walk = false) {
    TCore& core = Core();
    core.NamePrefilter = !walk;
    const std::optional<KnownAnswer> known = CheckedAgainstTheTree(state, form);
    if (!known) return;
    NullList list;
    for (auto _ : state) {
        core.Search(form.query, "");
        if (fill) core.FillList(list);
    }
    const size_t count = core.ResultCount();
    state.counters["results"] = static_cast<double>(count);
    if (Host().messages) state.SkipWithError("the search reported a failure");
    else if (count < known->distinct || count > known->matches) {
        state.SkipWithError(("merged to " + std::to_string(count) + " results, outside what the tree allows").c_str());
    }
}

const QueryForm& Form(std::string_view label) {
    for (const QueryForm& f : kForms) {
        if (label == f.label) return f;
    }
    std::abort();
}

void Register() {
    for (const QueryForm& f : kForms) {
        benchmark::RegisterBenchmark((std::string("BM_Memmem/") + f.label).c_str(), MemmemPass, f.needle, 1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_MemmemTwoThreads/") + f.label).c_str(), MemmemPass, f.needle, 2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Search/") + f.label).c_str(), Query, f, false, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        // The same query by the plain walk, which the name scan replaces.
        benchmark::RegisterBenchmark((std::string("BM_SearchByWalk/") + f.label).c_str(), Query, f, false, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    // The whole path to an ordered list, for the forms with many results.
    benchmark::RegisterBenchmark("BM_SearchAndFill/one_word", Query, Form("one_word"), true, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_SearchAndFill/half", Query, Form("half"), true, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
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
