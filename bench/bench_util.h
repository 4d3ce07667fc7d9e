// Small pieces shared by the benchmark programs.
#pragma once

#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "engine/host.h"

namespace zq::bench {

// Takes the engine's messages and drops them; counts what would have ended
// the program, so a benchmark can tell a failed run from a fast one.
class QuietHost final : public EngineHost {
public:
    void ShowMessage(const std::string&) override { ++messages; }
    void IndexLost() override { ++indexLost; }
    void DebugLog(std::string_view) override {}

    int messages = 0;
    int indexLost = 0;
};

// Fails the benchmark, loudly, when it handled another number of items than
// the synthetic tree holds: a fast run over the wrong data is no figure.
inline bool CountIsKnown(benchmark::State& state, const char* what, double found, double known) {
    if (found == known) return true;
    state.SkipWithError((std::string(what) + ": " + std::to_string(static_cast<long long>(found)) +
                         ", the synthetic tree holds " + std::to_string(static_cast<long long>(known)))
                            .c_str());
    return false;
}

// Resident set size of this process, in bytes (/proc/self/statm).
size_t ResidentBytes();
// Peak resident set size so far (VmHWM), in bytes.
size_t PeakResidentBytes();

// A fresh folder under the system temporary folder, removed with its
// contents when the object dies. The path has no trailing slash.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zq::bench
