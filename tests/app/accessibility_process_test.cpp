// The result list of Zephyrquill.exe read from this process the way a
// screen reader reads it: through AccessibleObjectFromWindow on the list's
// window, every call crossing to the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/accessible_reader.h"
#include "tests/app/program_fixture.h"

namespace zq::test {
namespace {

using Strings = std::vector<std::string>;

class AccessibilityProcess : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        comUp_ = true;
    }
    void TearDown() override {
        if (comUp_) CoUninitialize();
    }

private:
    bool comUp_ = false;
};

// Names and descriptions (paths) of the children, sorted: the program's
// ranking decides their order, not this test.
std::pair<Strings, Strings> NamesAndPaths(const std::vector<AccessibleItem>& items) {
    Strings names, paths;
    for (const AccessibleItem& i : items) {
        names.push_back(i.name);
        paths.push_back(i.description);
    }
    std::sort(names.begin(), names.end());
    std::sort(paths.begin(), paths.end());
    return {names, paths};
}

TEST_F(AccessibilityProcess, AnotherProcessReadsTheResultsAndFollowsANewQuery) {
    HWND wnd = Start();
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "report|300|900|*.*", nullptr, kPatient, nullptr));
    HWND listWnd = FindWindowExA(wnd, nullptr, "ListBox", nullptr);
    ASSERT_NE(listWnd, nullptr);
    ASSERT_EQ(ListCount(wnd), 3);

    AccessibleRef list = ClientObject(listWnd);
    ASSERT_TRUE(list) << "no accessible object across processes";
    EXPECT_EQ(ReadChild(list, 0).role, ROLE_SYSTEM_LIST);
    ASSERT_EQ(ChildCount(list), 3);
    std::vector<AccessibleItem> items = ReadChildren(list);
    for (const AccessibleItem& i : items) {
        SCOPED_TRACE(i.name);
        EXPECT_EQ(i.role, ROLE_SYSTEM_LISTITEM);
        // All three fit in the window.
        EXPECT_EQ(i.state & STATE_SYSTEM_OFFSCREEN, 0);
    }
    EXPECT_EQ(NamesAndPaths(items),
              std::make_pair(Strings{"report.doc", "report.txt", "report2.txt"},
                             Strings{Path("Data\\Docs\\report.txt"), Path("Data\\Other\\report.doc"),
                                     Path("Data\\Other\\report2.txt")}));

    // The same object, after the next query.
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "plan|300|900|*.*", nullptr, kPatient, nullptr));
    ASSERT_EQ(ChildCount(list), 1);
    const AccessibleItem plan = ReadChild(list, 1);
    EXPECT_EQ(plan.name, "plan.txt");
    EXPECT_EQ(plan.description, Path("Data\\Docs\\Work\\plan.txt"));
    End(wnd);
}

}  // namespace
}  // namespace zq::test
