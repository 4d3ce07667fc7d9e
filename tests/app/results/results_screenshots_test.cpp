// Pictures of the results window for a person to look at, in
// screenshots/results-*.png of the build folder: the three layouts over a
// real query, the nothing-found panel, the tree view and the two dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>

#include "tests/app/results/results_fixture.h"
#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/screenshot.h"

namespace zq::test {
namespace {

std::string ShotPath(const std::string& name) { return ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, name); }

void Shoot(ui::Form& form, const std::string& name) {
    ui::PumpMessagesFor(400);
    EXPECT_TRUE(ui::SaveWindowImage(form.Handle(), ShotPath(name))) << name;
}

using ResultsScreenshots = ResultsTest;

TEST_F(ResultsScreenshots, LayoutsPanelAndDialogs) {
    CopyButtonPictures(ZQ_PROGRAM_DIR_UNIX, folder);
    app::Program& p = StartWithDrive();
    app::TKelm& k = p.Kelm;
    k.Show();
    // The keyword match, the folder, the deep path, and one result gone.
    k.Go("quarterly", {}, "");
    ASSERT_GE(k.Results.ResultList.Count(), 2);
    k.Go("re", {}, "");
    ASSERT_GE(k.Results.ResultList.Count(), 5);
    k.Results.ResultList.ResultAt(2)->Missing = true;
    Shoot(k, "results-view1");
    for (int mode : {2, 3}) {
        mode == 2 ? k.Results.View2ActionExecute() : k.Results.View3ActionExecute();
        k.Results.ResultList.ResultAt(2)->Missing = true;
        Shoot(k, "results-view" + std::to_string(mode));
    }
    k.Results.View1ActionExecute();
    k.Go("quarterly", {}, "");
    Shoot(k, "results-keyword");

    k.Go("zzqqxx", {}, "");
    ASSERT_TRUE(k.Results.NothingFound.Visible());
    Shoot(k, "results-nothing-found");

    // The tree view with two nodes selected.
    k.Results.TreeViewActionExecute();
    k.Go("re", {}, "");
    ASSERT_TRUE(k.Results.ResultTreeView.Visible());
    const auto top = k.Results.ResultTreeView.Children(nullptr);
    ASSERT_FALSE(top.empty());
    const auto folders = k.Results.ResultTreeView.Children(top[0]);
    ASSERT_GE(folders.size(), 2u);
    k.Results.ResultTreeView.SelectOnly(folders[0]);
    const RECT second = k.Results.ResultTreeView.NodeRect(folders[1]);
    SendMessageA(k.Results.ResultTreeView.Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL,
                 MAKELPARAM(second.left + 3, (second.top + second.bottom) / 2));
    Shoot(k, "results-tree");
    k.Results.View1ActionExecute();

    k.Go("report", {}, "");
    k.Results.SortingActionExecute();
    SendMessageA(p.Sorting.SortingGroup.ItemHandle(1), BM_CLICK, 0, 0);
    Shoot(p.Sorting, "results-sorting");
    p.Sorting.CancelButton.Click();
    k.Results.DublicatesActionExecute();
    Shoot(p.Duplicates, "results-duplicates");
    p.Duplicates.CancelButton.Click();
    k.Hide();
}

// Names in Cyrillic, Chinese and with an emoji, drawn in the list as they are.
TEST_F(ResultsScreenshots, NamesInAnyScript) {
    const char* const names[] = {"Отчёт за год.txt", "Отчёт 报告 2006.txt", "报告.txt", "emoji 🎉 отчёт.txt"};
    for (const char* name : names) drive.MakeFile(std::string("Documents\\") + name, 100);
    app::Program& p = StartWithDrive();
    for (const char* name : names) p.Kelm.Core->AddNode(drive.Root() + "Documents\\" + name);
    app::TKelm& k = p.Kelm;
    k.Show();
    k.Results.View3ActionExecute();
    // Found by a part of the name typed in another case.
    k.Go("ОТЧЁТ", {}, "");
    std::vector<std::string> listed = ListedNames();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"emoji 🎉 отчёт.txt", "Отчёт за год.txt", "Отчёт 报告 2006.txt"}));
    Shoot(k, "results-any-script");
    k.Go("报告", {}, "");
    EXPECT_EQ(k.Results.ResultList.Count(), 2);
    k.Results.View1ActionExecute();
    k.Hide();
}

// The window with high contrast switched on through the seam: frame, tool
// bar, list (the hover row, a selected row, a missing result) in the
// system's colours.
TEST_F(ResultsScreenshots, HighContrast) {
    CopyButtonPictures(ZQ_PROGRAM_DIR_UNIX, folder);
    app::TKelm& k = StartWithDrive().Kelm;
    struct Forced {
        Forced() { ui::ForceHighContrast(true); }
        ~Forced() { ui::ForceHighContrast(std::nullopt); }
    } forced;
    k.Show();
    k.Results.View3ActionExecute();
    k.Go("re", {}, "");
    ASSERT_GE(k.Results.ResultList.Count(), 3);
    k.Results.ResultList.ResultAt(2)->Missing = true;
    SendMessageW(k.Results.ResultList.Handle(), LB_SETSEL, TRUE, 1);
    RedrawWindow(k.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Shoot(k, "results-high-contrast");
    k.Go("zzqqxx", {}, "");
    Shoot(k, "results-high-contrast-nothing-found");
    k.Results.View1ActionExecute();
    k.Hide();
}

}  // namespace
}  // namespace zq::test
