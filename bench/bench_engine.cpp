// zq_bench_engine: the database files, the memory of a loaded index and the
// whole-index scan, on the synthetic tree.
//
// Our own options come before Google Benchmark's:
//   --items=N       items of the in-memory tree (SaveDB and its main-thread
//                   pause, LoadDB, memory); 1,000,000
//   --scan-items=N  items of the on-disk tree for the scan; 1,000,000
//   --seed=S        generator seed; 1
//   --data-dir=DIR  where on-disk trees are cached (default: build/host/bench-data)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "bench/synthetic_tree.h"
#include "engine/core.h"
#include "platform/drive_map.h"
#include "platform/thread.h"

extern char** environ;

namespace zq::bench {
namespace {

// Written by main alone, before the benchmarks are registered. The objects built from these values
// are cached, so a later change would not reach them.
struct Settings {
    uint64_t seed = 1;
    uint32_t items = 1'000'000;
    uint32_t scanItems = 1'000'000;
    std::string dataDir;
} gSettings;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// One tree per size, kept until exit. The size alone is the key, so the seed must not change
// between calls. With the default settings the in-memory and on-disk benchmarks ask for the same
// size and share one tree.
const SyntheticTree& Tree(uint32_t items) {
    static std::map<uint32_t, std::unique_ptr<SyntheticTree>> trees;
    auto& slot = trees[items];
    if (!slot) slot = std::make_unique<SyntheticTree>(SyntheticTree::Generate(gSettings.seed, items));
    return *slot;
}

TempDir& Scratch() {
    static TempDir dir;
    return dir;
}

// Items of the in-memory index, drives included (the root is none).
double KnownItems() { return static_cast<double>(Tree(gSettings.items).Items().size()); }

QuietHost& Host() {
    static QuietHost host;
    return host;
}

std::string DbPath() { return Scratch().Path() + "/db.dat"; }

// The in-memory index of the synthetic tree, built once.
TCore& MemoryCore() {
    // The initializer calls DbPath, Host and Tree, so the statics behind them are complete before
    // this one is. Statics are destroyed in reverse order, so the core goes before the host and
    // the folder it was given.
    static std::unique_ptr<TCore> core = [] {
        auto c = std::make_unique<TCore>(DbPath(), Host());
        Tree(gSettings.items).FillTree(c->Tree);
        return c;
    }();
    return *core;
}

// db.dat of the in-memory index, saved once.
const std::string& SavedDb() {
    // If the save throws, the static stays uninitialized and the next call tries again.
    static const std::string path = [] {
        if (!MemoryCore().SaveDB()) throw std::runtime_error("SaveDB failed");
        return DbPath();
    }();
    return path;
}

// ---------------------------------------------------------------------------

void BM_SaveDB(benchmark::State& state) {
    TCore& core = MemoryCore();
    for (auto _ : state) {
        if (!core.SaveDB()) {
            state.SkipWithError("SaveDB failed");
            break;
        }
    }
    // LiveNodes counts the root, which is no item.
    state.counters["items"] = static_cast<double>(core.Tree.LiveNodes() - 1);
    if (!CountIsKnown(state, "items saved", state.counters["items"], KnownItems())) return;
    std::string data;
    platform::ReadWholeFile(DbPath(), data);
    state.counters["file_MB"] = static_cast<double>(data.size()) / 1e6;
}

// SaveDB on its own thread, as the program's timers start it: the longest
// stretch the main thread spends on the save (starting it, the hand-off
// that reports its end, the join) while it otherwise keeps running its
// hand-offs. The manual time is that longest pause.
void BM_SaveDBMainThreadPause(benchmark::State& state) {
    TCore& core = MemoryCore();
    double longest = 0, total = 0;
    for (auto _ : state) {
        double pause = 0;
        const auto start = Clock::now();
        core.StartSaveDB();
        // The first candidate for the pause is the cost of starting the save. Each hand-off and
        // the final join can only raise it.
        pause = Seconds(start, Clock::now());
        while (core.SaveInProgress()) {
            const auto before = Clock::now();
            platform::RunMainThreadCalls();
            pause = std::max(pause, Seconds(before, Clock::now()));
            // The sleep lies outside the timed stretch, so idle waiting never counts as a pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto before = Clock::now();
        if (!core.WaitForSave()) {
            state.SkipWithError("SaveDB failed");
            break;
        }
        const auto end = Clock::now();
        pause = std::max(pause, Seconds(before, end));
        total += Seconds(start, end);
        longest = std::max(longest, pause);
        // The reported time is the mean of the passes' pauses, while longest_pause_ms keeps the
        // worst. Pauses of 2, 5 and 3 ms report about 3.3 ms and a longest of 5.
        state.SetIterationTime(pause);
    }
    state.counters["longest_pause_ms"] = longest * 1000;
    state.counters["save_ms"] = total * 1000 / static_cast<double>(state.iterations());
}

void BM_LoadDB(benchmark::State& state) {
    const std::string& db = SavedDb();
    double bytesPerItem = 0, items = 0;
    for (auto _ : state) {
        // Building the engine, and freeing it further down, happen with the clock stopped, so only
        // LoadDB is timed.
        state.PauseTiming();
        auto core = std::make_unique<TCore>(db, Host());
        state.ResumeTiming();
        bool ok = core->LoadDB();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("LoadDB failed");
            break;
        }
        items = static_cast<double>(core->Tree.LiveNodes() - 1);  // the root is no item
        bytesPerItem = static_cast<double>(core->Tree.BytesUsed()) / static_cast<double>(core->Tree.LiveNodes());
        core.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = items;
    state.counters["tree_bytes_per_item"] = bytesPerItem;
    CountIsKnown(state, "items loaded", items, KnownItems());
}

// Resident memory growth of LoadDB, measured in a fresh copy of this program
// (see RssProbe), so that nothing this process allocated before skews it.
void BM_LoadDBResident(benchmark::State& state) {
    const std::string& db = SavedDb();
    char self[4096];
    // readlink does not terminate what it writes, so one byte is held back for the zero added
    // below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no /proc/self/exe");
        return;
    }
    self[n] = 0;
    std::map<std::string, double> values;
    for (auto _ : state) {
        // The quotes keep a path with spaces in one piece when the shell splits the command.
        std::string command = std::string("'") + self + "' --rss-probe='" + db + "'";
        FILE* p = popen(command.c_str(), "r");
        // Room for the 63 characters the scan format allows, plus the terminator.
        char key[64];
        double value;
        while (p && std::fscanf(p, "%63s %lf", key, &value) == 2) values[key] = value;
        // A probe whose load failed exits with 1, which pclose reports as non-zero.
        if (!p || pclose(p) != 0 || values.count("items") == 0) {
            state.SkipWithError("probe failed");
            break;
        }
        state.SetIterationTime(values["load_ms"] / 1000.0);
    }
    // When the probe printed nothing, this lookup inserts a 0 and the next line returns before the
    // divisions.
    double items = values["items"];
    if (items <= 0 || !CountIsKnown(state, "items loaded", items, KnownItems())) return;
    state.counters["items"] = items;
    state.counters["rss_bytes_per_item"] = values["rss_growth"] / items;
    state.counters["rss_trimmed_bytes_per_item"] = values["rss_growth_trimmed"] / items;
    state.counters["peak_rss_bytes_per_item"] = values["peak_growth"] / items;
    state.counters["tree_bytes_per_item"] = values["tree_bytes"] / items;
}

// find DIR... -printf '%s %T@ %A@ %C@\n' > /dev/null; seconds, or -1.
double TimeFind(const std::vector<std::string>& dirs) {
    std::vector<std::string> args{"find"};
    args.insert(args.end(), dirs.begin(), dirs.end());
    args.push_back("-printf");
    // Sizes and times force find to query each entry, which listing names alone would not need.
    args.push_back("%s %T@ %A@ %C@\n");
    // These pointers refer to the strings in args, so args must not change until the process has
    // been spawned.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid;
    int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, with 0 for success.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = Clock::now();
    // The time includes starting the process. A find that was killed or reported an error gives
    // -1, which the caller treats as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(start, end) : -1;
}

// One whole-index build into a fresh engine; seconds, and the items found.
double TimeIndexAll(int64_t& items) {
    TempDir dir;
    // Declared after dir, so the engine is destroyed before its folder. Both that and its
    // construction fall outside the timed part.
    auto core = std::make_unique<TCore>(dir.Path() + "/db.dat", Host());
    auto start = Clock::now();
    core->IndexAllDrives();
    auto end = Clock::now();
    items = core->IndexedCount();
    return Seconds(start, end);
}

// Our whole-index build against find over the same on-disk tree, in turns,
// each warmed up once first.
void BM_ScanVsFind(benchmark::State& state) {
    const SyntheticTree& tree = Tree(static_cast<uint32_t>(state.range(0)));
    std::string root;
    try {
        root = tree.Materialize(gSettings.dataDir);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // The drive map outlives this function, so it is cleared before use and again after the loop.
    platform::ClearDriveMap();
    std::vector<std::string> dirs;
    for (char letter : tree.DriveLetters()) {
        dirs.push_back(root + "/" + letter);
        platform::MapDrive(letter, dirs.back(), platform::DriveType::Fixed);
    }
    // Static, so the warm-up runs once even if the library calls this function again for
    // repetitions.
    static bool warm = false;
    int64_t items = 0;
    if (!warm) {
        TimeFind(dirs);
        TimeIndexAll(items);
        warm = true;
    }
    double findSum = 0, oursSum = 0, ratioSum = 0;
    int runs = 0;
    for (auto _ : state) {
        double find = TimeFind(dirs);
        double ours = TimeIndexAll(items);
        if (find <= 0) {
            state.SkipWithError("find failed");
            break;
        }
        state.SetIterationTime(ours);
        findSum += find;
        oursSum += ours;
        // Above 1 means the index build was faster: find at 2.0 s against 1.6 s gives 1.25.
        ratioSum += find / ours;
        ++runs;
    }
    platform::ClearDriveMap();
    // With find failing on the first pass there is nothing to average, and the divisions below
    // would be by zero.
    if (runs == 0) return;
    // The scan counts the drives too.
    if (!CountIsKnown(state, "items scanned", static_cast<double>(items), static_cast<double>(tree.Items().size()))) {
        return;
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["find_ms"] = findSum / runs * 1000;
    state.counters["zq_ms"] = oursSum / runs * 1000;
    state.counters["speed_vs_find"] = ratioSum / runs;  // target >= 0.8
}

// The fresh-process half of BM_LoadDBResident: prints "key value" lines.
int RssProbe(const std::string& db) {
    QuietHost host;
    // Hands free heap pages back to the system, so that the load cannot reuse them unseen and the
    // growth is not understated.
    malloc_trim(0);
    size_t before = ResidentBytes();
    size_t peakBefore = PeakResidentBytes();
    // Created after the baseline was read, so the engine's own memory counts towards the growth.
    auto core = std::make_unique<TCore>(db, host);
    auto start = Clock::now();
    bool ok = core->LoadDB();
    auto end = Clock::now();
    if (!ok) return 1;
    size_t after = ResidentBytes();
    // The second trim drops pages that loading used and freed. What remains in rss_growth_trimmed
    // is closer to what the index keeps.
    malloc_trim(0);
    size_t trimmed = ResidentBytes();
    // The parent looks these keys up by name, so a key renamed here must be renamed in
    // BM_LoadDBResident too.
    std::printf("items %zu\nload_ms %.3f\nrss_growth %zu\nrss_growth_trimmed %zu\npeak_growth %zu\ntree_bytes %zu\n",
                core->Tree.LiveNodes() - 1, Seconds(start, end) * 1000, after - before, trimmed - before,
                PeakResidentBytes() - peakBefore, core->Tree.BytesUsed());
    return 0;
}

// Must run after the options are parsed, because the scan size is copied into the registration.
// Real time is used where waiting for the disk should count, manual time where the function
// reports its own figure.
void Register() {
    benchmark::RegisterBenchmark("SaveDB", BM_SaveDB)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SaveDB/main_thread_pause", BM_SaveDBMainThreadPause)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("LoadDB", BM_LoadDB)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("LoadDB/resident", BM_LoadDBResident)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("ScanVsFind", BM_ScanVsFind)
        ->Arg(gSettings.scanItems)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using zq::bench::gSettings;
    gSettings.dataDir = zq::bench::DefaultBenchDataDir();
    // Collects the program name and the options not recognized here, for Google Benchmark to
    // parse.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* prefix) { return a.substr(std::strlen(prefix)); };
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The probe returns at once, before the benchmark library allocates anything.
        if (a.rfind("--rss-probe=", 0) == 0) return zq::bench::RssProbe(value("--rss-probe="));
        if (a.rfind("--items=", 0) == 0) gSettings.items = static_cast<uint32_t>(std::stoul(value("--items=")));
        else if (a.rfind("--scan-items=", 0) == 0) gSettings.scanItems = static_cast<uint32_t>(std::stoul(value("--scan-items=")));
        else if (a.rfind("--seed=", 0) == 0) gSettings.seed = std::stoull(value("--seed="));
        else if (a.rfind("--data-dir=", 0) == 0) gSettings.dataDir = value("--data-dir=");
        else rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    // Added after the count was taken, so the list ends in a null pointer as argv does without it
    // being counted as an argument.
    rest.push_back(nullptr);
    zq::bench::Register();
    benchmark::Initialize(&count, rest.data());
    // Initialize has removed the options it knows, so whatever is left belongs to neither side and
    // ends the run with 2.
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
