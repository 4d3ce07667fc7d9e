// Results of a search keep what they showed while the live index changes
// under them: the watchers, new media and the background reindex edit the
// tree between a search and the drawing of its results.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "tests/upkeep/upkeep_fixture.h"
#include "upkeep/reindex.h"
#include "upkeep/removable.h"
#include "upkeep/watcher.h"

namespace zq {
namespace {

using test::DriveKind;
using test::TestDrive;

class ResultsAcrossChanges;

struct ChangeCase {
    const char* what;
    const char* query;
    const char* name;  // of the result looked at
    const char* path;  // of that result, below its drive's root
    bool onMedia;
    void (*change)(ResultsAcrossChanges&);
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class ResultsAcrossChanges : public test::IndexedDriveTest, public ::testing::WithParamInterface<ChangeCase> {
public:
    using IndexedDriveTest::core;
    using IndexedDriveTest::P;

    void SetUp() override {
        IndexedDriveTest::SetUp();
        media.MakeFile("Photos\\beach.txt", 3);
        core.MountRemovable(media.Letter());
    }
    // Hands change records to a watcher of T: as a drive watch would.
    void Apply(const std::vector<ChangeRecord>& records) {
        TWatchThread watcher{core, drive.Letter(), TWatchThread::NoThread{}};
        std::string chain = test::RecordChain(records);
        watcher.ApplyRecords(chain.data(), chain.size());
    }
    // Brings in a rebuilt T: holding one new file, in the reindex's steps.
    void SwapInARebuiltDrive() {
        IndexTree built;
        NodeId top = built.NewNode(std::string{drive.Letter(), ':'}, {0, 0, 0, -1, kKindFixedDrive});
        built.AppendChild(top, built.NewNode("fresh.txt", {0, 0, 0, 0, kKindFile}));
        DriveSwap swap(core, built, top, drive.Letter());
        while (!swap.CopyStep(4)) {
        }
        ASSERT_TRUE(swap.Swap());
        while (!swap.FreeStep(2)) {
        }
    }
    // New nodes take the ids the change freed, as the next additions would.
    void ReuseFreedNodes() {
        for (int i = 0; i < 64; ++i) core.Tree.NewNode("intruder" + std::to_string(i), {0, 0, 0, 0, kKindFile});
    }

    TestDrive media{DriveKind::Removable};
};

const ChangeCase kChanges[] = {
    {"a watched file deleted", "a.txt", "a.txt", "Docs\\a.txt", false,
     [](ResultsAcrossChanges& t) {
         ASSERT_TRUE(platform::DeleteFileAt(t.P("Docs\\a.txt")));
         t.Apply({{2, u"Docs\\a.txt"}});
     }},
    {"a watched folder renamed", "c.txt", "c.txt", "Docs\\Sub\\Deeper\\c.txt", false,
     [](ResultsAcrossChanges& t) {
         ASSERT_TRUE(platform::RenameFile(t.P("Docs\\Sub"), t.P("Docs\\Renamed")));
         t.Apply({{4, u"Docs\\Sub"}, {5, u"Docs\\Renamed"}});
     }},
    {"a watched folder moved", "b.txt", "b.txt", "Docs\\Sub\\b.txt", false,
     [](ResultsAcrossChanges& t) {
         ASSERT_TRUE(platform::RenameFile(t.P("Docs\\Sub"), t.P("Other\\Sub")));
         t.Apply({{2, u"Docs\\Sub"}, {1, u"Other\\Sub"}});
     }},
    {"the media replaced", "beach", "beach.txt", "Photos\\beach.txt", true,
     [](ResultsAcrossChanges& t) {
         t.media.MakeFile("Other\\sea.txt");
         t.core.MountRemovable(t.media.Letter());
     }},
    {"the media removed", "beach", "beach.txt", "Photos\\beach.txt", true,
     [](ResultsAcrossChanges& t) { t.core.UnmountRemovable(t.media.Letter()); }},
    {"the drive swapped by the reindex", "a.txt", "a.txt", "Docs\\a.txt", false,
     [](ResultsAcrossChanges& t) { t.SwapInARebuiltDrive(); }},
};

// The search runs, the tree changes, the freed nodes are taken again, and
// only then is the result read, as a list drawn late would.
TEST_P(ResultsAcrossChanges, AResultReadAfterTheChangeShowsWhatTheSearchFound) {
    const ChangeCase& c = GetParam();
    core.Search(c.query, "");
    size_t found = core.ResultCount();
    for (size_t i = 0; i < core.ResultCount(); ++i) {
        std::string name;
        core.Results.AppendName(i, name);  // read from the tree, the result left lean
        if (name == c.name) found = i;
    }
    ASSERT_LT(found, core.ResultCount());
    c.change(*this);
    ReuseFreedNodes();
    const std::string root = c.onMedia ? media.Root() : drive.Root();
    EXPECT_EQ(core.Results[found]->Name, c.name);
    EXPECT_EQ(core.Results[found]->Path, root + c.path);
}

INSTANTIATE_TEST_SUITE_P(LiveIndex, ResultsAcrossChanges, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& param) {
                             std::string name;
                             for (const char* p = param.param.what; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

}  // namespace
}  // namespace zq
