// Small helpers shared by the tests: a scratch folder for the engine's files
// and an engine host that records what the engine reports.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host.h"

namespace zq::test {

// A fresh folder, removed with everything in it when the object dies.
// Paths are native (what the engine's own files use).
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const;

private:
    std::string path_;  // ends with the separator
};

class RecordingHost final : public EngineHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void IndexLost() override { ++indexLost; }
    void DebugLog(std::string_view key) override { debugKeys.emplace_back(key); }

    std::vector<std::string> messages;
    std::vector<std::string> debugKeys;
    int indexLost = 0;
};

std::string ReadFile(const std::string& path);  // "" when missing
void WriteFile(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);

// Polls until `done` holds or `bound` has passed (false then): for a state
// another thread or process reaches on its own, never a fixed wait.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30));

}  // namespace zq::test
