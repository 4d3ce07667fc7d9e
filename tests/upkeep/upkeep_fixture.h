// A fixed test drive T: indexed into an engine, and helpers to write change
// records the way a drive watch receives them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core.h"
#include "platform/thread.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"
#include "upkeep/change_records.h"

namespace zq::test {

// The bytes of a record chain, each record 4-byte aligned.
inline std::string RecordChain(const std::vector<ChangeRecord>& records) {
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) {
        const ChangeRecord& r = records[i];
        uint32_t nameBytes = static_cast<uint32_t>(r.name.size() * 2);
        uint32_t length = (12 + nameBytes + 3) & ~3u;
        uint32_t next = i + 1 == records.size() ? 0 : length;
        size_t at = out.size();
        out.resize(at + length, '\0');
        std::memcpy(out.data() + at, &next, 4);
        std::memcpy(out.data() + at + 4, &r.action, 4);
        std::memcpy(out.data() + at + 8, &nameBytes, 4);
        std::memcpy(out.data() + at + 12, r.name.data(), nameBytes);
    }
    return out;
}

// Runs the main thread's hand-offs until `done` holds or 10 s have passed.
inline bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        platform::RunMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// T:\Docs\a.txt (keyword "alpha"), T:\Docs\Sub\b.txt (keyword "beta"),
// T:\Docs\Sub\Deeper\c.txt, T:\Other\, T:\Recycled\old.txt, all indexed.
class IndexedDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InitMainThread();
        drive.MakeFile("Docs\\a.txt", 10);
        drive.MakeFile("Docs\\Sub\\b.txt", 20);
        drive.MakeFile("Docs\\Sub\\Deeper\\c.txt", 30);
        drive.MakeFolder("Other");
        drive.MakeFile("Recycled\\old.txt", 5);
        IndexDrive();
        core.Tree.SetKeywords(Find("Docs\\a.txt"), {"alpha"});
        core.Tree.SetKeywords(Find("Docs\\Sub\\b.txt"), {"beta"});
    }
    // Adds T: to the root as the whole-index build would.
    void IndexDrive() {
        NodeId node = core.Tree.NewNode(std::string{drive.Letter(), ':'}, {0, 0, 0, -1, kKindFixedDrive});
        core.Tree.Node(node).Parent = TCore::Root;
        core.ScanFolder(drive.Root(), node, false);
        core.AppendChild(TCore::Root, node);
    }
    std::string P(const std::string& relative) const { return drive.Root() + relative; }
    NodeId Find(const std::string& relative) const { return core.FindNode(P(relative)); }
    std::vector<std::string> KeywordsOf(const std::string& relative) const {
        NodeId n = Find(relative);
        const TStringsArray* kw = n == kNoNode ? nullptr : core.Tree.Keywords(n);
        return kw ? std::vector<std::string>(kw->begin(), kw->end()) : std::vector<std::string>{};
    }

    TestDrive drive{DriveKind::Fixed};
    ScratchDir scratch;
    RecordingHost host;
    TCore core{scratch.File("db.dat"), host};
};

}  // namespace zq::test
