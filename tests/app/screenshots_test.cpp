// Pictures of the main program's windows for a person to look at, saved in
// build/windows/screenshots/. Each test also checks that its window really
// showed what the picture is meant to show.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/app/app_fixture.h"
#include "ui/application.h"
#include "ui/screenshot.h"
#include "ui/timer.h"

namespace zq::test {
namespace {

// The build folder as Wine sees it without a Z: drive.
std::string ShotPath(const std::string& name) { return ScreenshotPath(ZQ_SCREENSHOT_DIR_UNIX, name); }

// The menus on the screen: they are what a menu picture is meant to show.
size_t VisibleMenus() {
    size_t open = 0;
    for (HWND m = FindWindowA("#32768", nullptr); m; m = FindWindowExA(nullptr, m, "#32768", nullptr)) {
        open += IsWindowVisible(m) ? 1 : 0;
    }
    return open;
}

void Shoot(ui::Form& form, const std::string& name) {
    ui::PumpMessagesFor(300);  // let it paint
    EXPECT_TRUE(ui::SaveWindowImage(form.Handle(), ShotPath(name))) << name;
}

class Screenshots : public AppTest {
protected:
    Screenshots() {
        for (const char* f : {"Sample\\Documents\\Annual Report 2006.doc", "Sample\\Documents\\Reports\\Q1.xls",
                              "Sample\\Pictures\\Holiday 2006\\IMG_0001.jpg", "Sample\\Music\\Jazz\\Take Five.mp3"}) {
            sample.MakeFile(f, 1000);
        }
        WriteOptionsText("[IndexingArea]\r\nAreaAll=0\r\nCount=1\r\nFolder1=T:\\Sample\\\r\n");
    }
    TestDrive sample{DriveKind::Fixed};
};

class ShootDuringBuild final : public IndexingObserver {
public:
    explicit ShootDuringBuild(app::TGenerator& g) : g_(g) {}
    bool ProgressVisible() override { return g_.ProgressVisible(); }
    void ShowIndexingPath(std::string_view prefix, std::string_view path) override {
        g_.ShowIndexingPath(prefix, path);
    }
    void SetProgressPosition(int) override { g_.SetProgressPosition(42); }  // a bar one can see
    void SetTrayHint(const std::string& hint) override { g_.SetTrayHint(hint); }
    void ProcessPendingMessages() override {
        g_.ProcessPendingMessages();
        if (++calls == 3) {
            // A path too long for the label shows how it is shortened.
            g_.ShowIndexingPath(messages::kIndexingLabelPrefix,
                                "T:\\Sample\\Documents\\Customer Correspondence 2006\\Quarterly Reviews\\"
                                "Northern Region\\Drafts and Working Copies\\Second Quarter\\");
            shotText = g_.IndexerLabel.Text();
            Shoot(g_, "wizard-building");
        }
    }
    int calls = 0;
    std::string shotText;

private:
    app::TGenerator& g_;
};

TEST_F(Screenshots, IndexingWizard) {
    app::Program& p = StartInTray();
    app::TGenerator& g = p.Generator;
    g.Show();
    Shoot(g, "wizard-welcome");

    ShootDuringBuild spy(g);
    p.Kelm.Core->SetIndexingObserver(&spy);
    p.Kelm.Core->SetProgressDraw([] { return 0; });
    g.NextButton.Click();
    EXPECT_GE(spy.calls, 3);
    EXPECT_EQ(spy.shotText.rfind("Indexing: \n\rT:\\", 0), 0u);
    EXPECT_NE(spy.shotText.find("..."), std::string::npos);
    EXPECT_NE(spy.shotText.find("\\Second Quarter\\"), std::string::npos);
    EXPECT_EQ(g.Label8.Text(), "Indexing is completed.");
    Shoot(g, "wizard-completed");
    g.Hide();
}

TEST_F(Screenshots, TourFirstAndLastPages) {
    app::Program& p = StartInTray();
    // The page's own texts on the screen, and no other page's.
    auto onlyPageShown = [&](int page) {
        for (int i = 0; i < app::TTutorial::kPageCount; ++i) {
            for (ui::Label* label : p.Tutorial.PageLabels(i)) {
                if ((IsWindowVisible(label->Handle()) != FALSE) != (i == page)) return false;
            }
        }
        return !p.Tutorial.PageLabels(page).empty();
    };
    p.Tutorial.Show();
    EXPECT_EQ(p.Tutorial.CurrentPage(), app::TTutorial::Intro);
    EXPECT_TRUE(onlyPageShown(app::TTutorial::Intro));
    Shoot(p.Tutorial, "tour-first");
    for (int clicks = 0; p.Tutorial.CurrentPage() != app::TTutorial::Final && clicks < app::TTutorial::kPageCount;
         ++clicks) {
        p.Tutorial.NextButton.Click();
    }
    ASSERT_EQ(p.Tutorial.CurrentPage(), app::TTutorial::Final);
    EXPECT_TRUE(onlyPageShown(app::TTutorial::Final));
    Shoot(p.Tutorial, "tour-last");
    p.Tutorial.Hide();
}

TEST_F(Screenshots, InstructionWindowsAboutBoxAndIndexingArea) {
    app::Program& p = StartInTray();
    p.Deskbar.Show();
    Shoot(p.Deskbar, "instructions-deskbar");
    p.Deskbar.Hide();
    p.Toolbar.Show();
    Shoot(p.Toolbar, "instructions-toolbar");
    p.Toolbar.Hide();
    p.Kelm.About1Click();
    Shoot(p.About, "about");
    p.About.Hide();
    p.Kelm.Opts.AreaAll = 0;
    p.Kelm.Opts.AreaFolders = {"C:\\Documents and Settings\\", "D:\\"};
    p.IndexingArea.ShowFromMenu();
    EXPECT_TRUE(p.IndexingArea.FoldersList.Enabled());
    Shoot(p.IndexingArea, "indexing-area");
    p.IndexingArea.Hide();
}

TEST_F(Screenshots, TrayMenu) {
    app::Program& p = StartInTray();
    bool shot = false;
    size_t shown = 0;
    ui::Timer timer(50);
    timer.onTimer = [&] {
        shown = VisibleMenus();
        if (shown == 0) return;  // not drawn yet: looked at again
        timer.Stop();
        shot = ui::SaveScreenImage(RECT{0, 0, 600, 500}, ShotPath("tray-menu"));
        EndMenu();
    };
    timer.Start();
    // Opened where the tray would open it, with the Options submenu shut.
    p.Kelm.MainMenu.Popup(p.Kelm.TrayIcon.MessageWindow(), POINT{40, 40});
    EXPECT_TRUE(shot);
    EXPECT_EQ(shown, 1u);
}

TEST_F(Screenshots, TroubleshootingSubmenuWithACheckedSwitch) {
    WriteOptionsText("[Troubleshooting]\r\nDisableAutosaving=1\r\n");
    app::Program& p = StartInTray();
    ASSERT_TRUE(p.Kelm.SwitchItem(app::SwitchId::Autosaving)->Checked());
    HWND owner = p.Kelm.TrayIcon.MessageWindow();
    bool shot = false, typed = false;
    size_t shown = 0;
    const DWORD giveUp = GetTickCount() + 10000;
    ui::Timer look(50);
    look.onTimer = [&] {
        shown = VisibleMenus();
        if (!typed && shown > 0) {
            typed = true;
            // Options (third), then Troubleshooting (third), by keyboard as a user would.
            for (WPARAM vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT}) {
                PostMessageA(owner, WM_KEYDOWN, vk, 0);
            }
            return;
        }
        // The main menu, Options and Troubleshooting open; else looked at again.
        if (shown < 3 && GetTickCount() < giveUp) return;
        look.Stop();
        shot = ui::SaveScreenImage(RECT{0, 0, 700, 400}, ShotPath("tray-menu-troubleshooting"));
        EndMenu();
    };
    look.Start();
    p.Kelm.MainMenu.Popup(owner, POINT{40, 40});
    EXPECT_TRUE(shot);
    EXPECT_EQ(shown, 3u);
}

}  // namespace
}  // namespace zq::test
