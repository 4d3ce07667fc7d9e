// Saves killed at any moment. A child process runs rounds of saves (one more
// keyword and one more history entry each round, then SaveDB, SaveKeywords
// and SaveHistory) until it is killed with SIGKILL at a random moment; the
// next child starts from whatever the last one left, so kills also land in
// consecutive saves. After every kill a fresh process loads the files: it
// must find the whole tree with the keywords of the last finished round or
// of the one after it, and the same of attributes.dat and the histories.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "engine/core.h"
#include "engine/database_format.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

using test::ScratchDir;

constexpr int kFolders = 60;
constexpr int kFilesPerFolder = 500;
constexpr int kItems = 1 + kFolders + kFolders * kFilesPerFolder;

std::string ItemPath(int round) {
    const int folder = round % kFolders;
    const int file = (round * 7) % kFilesPerFolder;
    return "C:\\Folder " + std::to_string(folder) + "\\file " + std::to_string(file) + ".txt";
}

std::string KeywordOf(int round) { return "k" + std::to_string(round); }

// A host that never ends the process on its own and never shows anything:
// the checks below look at what it recorded.
class QuietHost final : public EngineHost {
public:
    void ShowMessage(const std::string& text) override { messages += text + "\n"; }
    void IndexLost() override { lost = true; }
    void DebugLog(std::string_view) override {}
    std::string messages;
    bool lost = false;
};

void BuildTree(TCore& core) {
    NodeId c = core.Tree.NewNode("C:", {0, 0, 0, -1, kKindFixedDrive});
    core.Tree.AppendChild(TCore::Root, c);
    for (int d = 0; d < kFolders; ++d) {
        NodeId folder = core.Tree.NewNode("Folder " + std::to_string(d), {0, 1.5, 2.5, 0, kKindFolder});
        core.Tree.AppendChild(c, folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            NodeId file = core.Tree.NewNode("file " + std::to_string(f) + ".txt", {0, 3.5, 4.5, f, kKindFile});
            core.Tree.AppendChild(folder, file);
        }
    }
}

int CountItems(const TCore& core) {
    int count = 0;
    std::vector<NodeId> pending{TCore::Root};
    while (!pending.empty()) {
        NodeId n = pending.back();
        pending.pop_back();
        for (NodeId c : core.Tree.Children(n)) {
            if (c == kNoNode) continue;
            ++count;
            pending.push_back(c);
        }
    }
    return count;
}

// Keywords k0, k1, ... present in the tree, as round numbers.
std::set<int> Rounds(const TCore& core) {
    std::set<int> rounds;
    for (NodeId n : core.Tree.KeywordNodes()) {
        if (const TStringsArray* kw = core.Tree.Keywords(n)) {
            for (const std::string& k : *kw) rounds.insert(std::stoi(k.substr(1)));
        }
    }
    return rounds;
}

// Where a round of saves is, as the child reports it: each report is
// round * kPhases + phase.
enum Phase { kWritingDb, kCopyingDb, kSavingKeywords, kSavingHistories, kRoundDone, kPhases };
const char* const kPhaseNames[] = {"writing db.dat", "replacing db.dat and copying db.debug",
                                   "saving attributes.dat", "saving the histories"};

void Report(int out, int round, Phase phase) {
    int32_t code = round * kPhases + phase;
    if (write(out, &code, sizeof code) != sizeof code) _exit(4);
}

// The child's host reports the end of the writing of db.dat.
class ReportingHost final : public EngineHost {
public:
    explicit ReportingHost(int out) : out_(out) {}
    void ShowMessage(const std::string&) override {}
    void IndexLost() override { _exit(3); }
    void DebugLog(std::string_view key) override {
        if (key == "SaveDB_End") Report(out_, round, kCopyingDb);
    }
    int round = 0;

private:
    int out_;
};

// The child: saves round after round, reporting each step, until it is
// killed.
[[noreturn]] void SaveForever(const std::string& db, int out) {
    ReportingHost host(out);
    TCore core(db, host);
    if (!core.LoadDB()) _exit(3);
    // db.dat is saved first in every round: it tells where to go on.
    const std::set<int> saved = Rounds(core);
    int round = saved.empty() ? 0 : *saved.rbegin() + 1;
    char ready = 'R';
    if (write(out, &ready, 1) != 1) _exit(4);
    const std::string attributes = core.EngineFile(files::kAttributes);
    for (;; ++round) {
        core.AddAttribute(platform::ToUtf16(ItemPath(round)), KeywordOf(round));
        // The histories hold one entry per round so far.
        core.FilesHistory.clear();
        core.ExtHistory.clear();
        for (int i = 0; i <= round; ++i) {
            core.FilesHistory.push_back("C:\\used " + std::to_string(i));
            core.ExtHistory.push_back({".e" + std::to_string(i), static_cast<double>(i)});
        }
        host.round = round;
        Report(out, round, kWritingDb);
        if (!core.SaveDB()) _exit(5);
        Report(out, round, kSavingKeywords);
        core.SaveKeywords(attributes);
        Report(out, round, kSavingHistories);
        core.SaveHistory();
        Report(out, round, kRoundDone);
    }
}

// How many rounds each file holds, as a fresh process finds them.
struct Found {
    int db = -1, attributes = -1, filesHistory = -1, extHistory = -1;
    std::string problem;  // empty when every file is whole
};

std::string Serialize(const Found& f) {
    if (!f.problem.empty()) return "! " + f.problem;
    return std::to_string(f.db) + " " + std::to_string(f.attributes) + " " + std::to_string(f.filesHistory) + " " +
           std::to_string(f.extHistory);
}

Found Deserialize(const std::string& text) {
    Found f;
    if (text.empty() || text[0] == '!') {
        f.problem = text.empty() ? "no answer" : text.substr(2);
        return f;
    }
    std::sscanf(text.c_str(), "%d %d %d %d", &f.db, &f.attributes, &f.filesHistory, &f.extHistory);
    return f;
}

// The number of rounds in `rounds`, or -1 unless they are exactly 0..n-1.
int Whole(const std::set<int>& rounds) {
    const int n = static_cast<int>(rounds.size());
    return rounds.empty() || *rounds.rbegin() == n - 1 ? n : -1;
}

Found CheckFiles(const std::string& db) {
    Found f;
    QuietHost host;
    TCore core(db, host);
    if (!core.LoadDB() || host.lost) f.problem = "index lost: " + host.messages;
    else if (!host.messages.empty()) f.problem = "message: " + host.messages;
    else if (CountItems(core) != kItems) f.problem = "items: " + std::to_string(CountItems(core));
    else if ((f.db = Whole(Rounds(core))) < 0) f.problem = "db.dat keywords with gaps";
    if (!f.problem.empty()) return f;

    for (NodeId n : core.Tree.KeywordNodes()) core.Tree.ClearKeywords(n);
    core.LoadKeywords(core.EngineFile(files::kAttributes));
    if ((f.attributes = Whole(Rounds(core))) < 0) f.problem = "attributes.dat keywords with gaps";

    // The histories must be whole: every line and entry as it was written.
    core.LoadHistory();
    for (size_t i = 0; i < core.FilesHistory.size(); ++i) {
        if (core.FilesHistory[i] != "C:\\used " + std::to_string(i)) f.problem = "files.history cut short";
    }
    f.filesHistory = static_cast<int>(core.FilesHistory.size());
    std::string ext = test::ReadFile(core.EngineFile(files::kExtHistory));
    std::vector<TExtRecord> entries;
    try {
        ParseExtHistory(ext, entries);
    } catch (...) {
        f.problem = "ext.dat cut short";
    }
    f.extHistory = static_cast<int>(entries.size());
    return f;
}

// Runs `body` in a child process and returns what it wrote to the pipe.
template <typename Body>
std::string InChild(Body body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text = body();
        if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

// One child saving until it is killed `delay` after it is ready (or once it
// has finished `rounds` rounds when `delay` is negative): the rounds it
// finished, the phase the kill met, and whether it died of anything else.
struct RunResult {
    std::vector<int> finished;
    Phase killedIn = kWritingDb;
    bool failed = false;
    double seconds = 0;
};

RunResult RunSaver(const std::string& db, std::chrono::microseconds delay, int rounds) {
    RunResult result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.failed = true;
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SaveForever(db, fds[1]);
    }
    close(fds[1]);
    auto take = [&](int32_t code) {
        result.killedIn = static_cast<Phase>(code % kPhases);
        if (result.killedIn == kRoundDone) result.finished.push_back(code / kPhases);
    };
    char ready = 0;
    if (read(fds[0], &ready, 1) != 1) result.failed = true;
    const auto start = std::chrono::steady_clock::now();
    int32_t code;
    if (!result.failed) {
        if (delay.count() >= 0) {
            std::this_thread::sleep_for(delay);
        } else {
            while (static_cast<int>(result.finished.size()) < rounds && read(fds[0], &code, sizeof code) == sizeof code) {
                take(code);
            }
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status)) result.failed = true;
    while (read(fds[0], &code, sizeof code) == sizeof code) take(code);
    close(fds[0]);
    // Killed after a round's end report: before the next round began.
    if (result.killedIn == kRoundDone) result.killedIn = kWritingDb;
    return result;
}

TEST(CrashSafetyTest, SavesKilledAtAnyMomentLeaveTheOldOrTheNewFiles) {
    ScratchDir dir;
    const std::string db = dir.File("db.dat");
    {
        QuietHost host;
        TCore core(db, host);
        BuildTree(core);
        ASSERT_TRUE(core.SaveDB());
        core.SaveKeywords(core.EngineFile(files::kAttributes));
        core.SaveHistory();
    }

    // How long a round of saves takes here: the kills are spread over a
    // few rounds, so that runs die in their first, second or third round.
    RunResult calibration = RunSaver(db, std::chrono::microseconds(-1), 6);
    ASSERT_FALSE(calibration.failed);
    ASSERT_GE(calibration.finished.size(), 6u);
    Found last = Deserialize(InChild([&] { return Serialize(CheckFiles(db)); }));
    ASSERT_EQ(last.problem, "");
    const auto round = std::chrono::microseconds(
        static_cast<int64_t>(calibration.seconds * 1e6 / static_cast<double>(calibration.finished.size())));

    const int kills = 300;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int64_t> spread(0, round.count() * 3);
    int inFirstRound = 0, later = 0;
    int byPhase[kRoundDone] = {};
    for (int k = 0; k < kills; ++k) {
        RunResult run = RunSaver(db, std::chrono::microseconds(spread(random)), 0);
        ASSERT_FALSE(run.failed) << "kill " << k << ": the saver stopped on its own";
        (run.finished.empty() ? inFirstRound : later)++;
        ++byPhase[run.killedIn];
        // The run went on from what db.dat held and died in round `killed`:
        // db.dat holds the rounds before it, or that one too; the other
        // files hold no more than db.dat, and at least what the last
        // finished round or the last look found.
        const int killed = run.finished.empty() ? last.db : run.finished.back() + 1;
        const int floor = run.finished.empty() ? 0 : killed;
        const Found now = Deserialize(InChild([&] { return Serialize(CheckFiles(db)); }));
        SCOPED_TRACE("kill " + std::to_string(k) + ", in round " + std::to_string(killed));
        ASSERT_EQ(now.problem, "");
        ASSERT_TRUE(now.db == killed || now.db == killed + 1) << now.db;
        for (auto [file, was, is] : {std::tuple{"attributes.dat", last.attributes, now.attributes},
                                     std::tuple{"files.history", last.filesHistory, now.filesHistory},
                                     std::tuple{"ext.dat", last.extHistory, now.extHistory}}) {
            ASSERT_LE(is, now.db) << file;
            ASSERT_GE(is, std::max(was, floor)) << file;
        }
        last = now;
    }
    std::printf("%d kills (%d in a run's first round of saves, %d later), %d rounds in db.dat at the end; every "
                "load found the old or the new files\n",
                kills, inFirstRound, later, last.db);
    for (int p = 0; p < kRoundDone; ++p) std::printf("  killed while %s: %d\n", kPhaseNames[p], byPhase[p]);
    // The kills must have hit every part of the saves, and often more than
    // one round of a run.
    EXPECT_GT(inFirstRound, kills / 10);
    EXPECT_GT(later, kills / 10);
    for (int p = 0; p < kRoundDone; ++p) EXPECT_GT(byPhase[p], 0) << kPhaseNames[p];
}

}  // namespace
}  // namespace zq
