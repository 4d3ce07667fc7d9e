// TKelm: the main window. It owns the settings, the index engine (TCore),
// the tray icon with the main menu and the main window's timers, and it runs
// start-up, the first run and shutdown. The results list comes to its client
// area later; for now that area is empty.
#pragma once

#include <array>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/debug_log.h"
#include "app/options.h"
#include "app/switches.h"
#include "engine/core.h"
#include "engine/host.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/timer.h"
#include "ui/tray.h"

namespace zq::app {

class Program;
class TKelm;

inline constexpr char kExitQuestion[] =
    "We do not recommend you to exit Zephyrquill manually. Normally it should work all the time Windows is "
    "working. If you exit Zephyrquill now, all files you create or modify after this moment will not appear in "
    "your search results.\n\rAre you sure you want to exit?";
inline constexpr char kWin9xMessage[] =
    "Zephyrquill doesn't support your version of Windows.\n\r"
    "However, it will work as usual, but Automatic Reindexing feature will be disabled.\n\r"
    "Please, refer Advanced Help topics, related to Windows 9x\\ME issues for more information.";
inline constexpr char kShowResultsCaption[] = "Show Results";
inline constexpr char kHideCaption[] = "Hide Zephyrquill";
inline constexpr char kTrayHint[] = "Zephyrquill";

// Where the details popup goes beside the results window (ShortcutTimer).
struct PopupPlacement {
    int left;
    int top;
};
PopupPlacement PlaceDetailsPopup(const RECT& window, int popupWidth, int popupHeight, int viewerOffset,
                                 int desktopWidth, int desktopHeight);

// The engine's way out to the program: message boxes, the index-lost exit
// and the debug log.
class KelmHost final : public EngineHost {
public:
    explicit KelmHost(TKelm& kelm) : kelm_(kelm) {}
    void ShowMessage(const std::string& text) override;
    void IndexLost() override;
    void DebugLog(std::string_view key) override;

private:
    TKelm& kelm_;
};

class TKelm : public ui::Form {
public:
    static constexpr unsigned kHalfHour = 1800000;

    explicit TKelm(Program& program);
    ~TKelm() override;

    // --- Start-up -------------------------------------------------------------
    // Loads the options, saves them with FirstTimeShow = 1 and answers whether
    // the window is to be shown (the index is missing).
    bool TrayIconStartup();
    void FormCreate();
    // The body of the first activation (later activations do nothing).
    void FormActivate();
    void LoadOptions();
    void SaveOptions();
    void SetAutoRun(bool on);

    // --- Window and tray events -----------------------------------------------
    void FormShow();
    void FormHide();
    void TrayIconMinimizeToTray();
    void TrayIconClick();

    // --- Timers ---------------------------------------------------------------
    void BackupTimerTimer();
    void ReindexCheckTimerTimer();
    void ShortcutTimerTimer();

    // --- Menu commands ----------------------------------------------------------
    void N11Click();
    void Displaydetailedfileinformation1Click();
    void Autorun1Click();
    void DisableWhatForFilesandFolders1Click() { SwitchClick(SwitchId::Watch); }
    void DisableBackgroundReindexing1Click() { SwitchClick(SwitchId::BackgroundReindexing); }
    void DisabledAutosaving1Click() { SwitchClick(SwitchId::Autosaving); }
    void DisableDatabase1Click() { SwitchClick(SwitchId::SavingOnExit); }
    void WorkwithCDROMsandRemovables1Click() { SwitchClick(SwitchId::Removables); }
    void DisableExplorerContextMenuExtension1Click() { SwitchClick(SwitchId::ContextMenu); }
    void IndexingArea1Click();
    void Reindexnow1Click();
    void Quickstarttour1Click();
    void Advancedhelp1Click();
    void Support1Click();
    void Visitourwebsite1Click();
    void About1Click();
    void Exit1Click();

    // --- Shutdown ---------------------------------------------------------------
    // Returns the answer to WM_QUERYENDSESSION (the session may end).
    bool WMQueryEndSession();
    void CloseWisket();
    // The index on disk is unusable: Indexed = 0, SaveOptions, end at once.
    void IndexLost();
    // A shutdown asked for while the wizard builds waits until the build
    // has unwound; the wizard calls this when it has.
    void FinishDeferredClose();
    bool Closed() const { return closed_; }

    void DebugLog(std::string_view key) { debugLog_.Log(key); }
    const DebugLogFile& DebugLogOutput() const { return debugLog_; }

    // --- Paths --------------------------------------------------------------------
    const std::string& ProgramFolder() const;
    std::string OptionsPath() const;
    std::string DatabasePath() const;
    // Indexed is not 0 and db.dat exists: the first-run steps are not needed.
    bool IndexPresent() const;

    // --- Settings and process-wide flags --------------------------------------------
    app::Options Opts;
    bool IndexingNow = false;
    bool FirstRunWizard = false;
    int ViewerOffset = 0;
    bool DebugFlag = false;
    int ViewMode = 1;
    int DuplicatesMode = 0;
    std::vector<std::string> LastFilters;
    std::mt19937 Random;

    std::unique_ptr<TCore> Core;

    ui::TrayIcon TrayIcon;
    ui::ImageList ImageList1;
    ui::PopupMenu MainMenu;
    ui::Timer BackupTimer;
    ui::Timer ReindexCheckTimer;
    ui::Timer ShortcutTimer;

    // The menu's items, for check marks and captions.
    ui::MenuItem* N11 = nullptr;  // "Show Results" / "Hide Zephyrquill"
    ui::MenuItem* Displaydetailedfileinformation1 = nullptr;
    ui::MenuItem* Autorun1 = nullptr;
    std::array<ui::MenuItem*, 6> SwitchItems{};  // in kSwitches order
    ui::MenuItem* SwitchItem(SwitchId id) const;

    // Height at the first activation: the window's minimum height.
    int MinimumHeight() const { return minHeight_; }

protected:
    void OnCreate() override;
    void OnShow() override { FormShow(); }
    void OnHide() override { FormHide(); }
    void OnActivate(bool first) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void BuildMenu();
    void SwitchClick(SwitchId id);
    void ApplyWindowSettings();
    // Placement of the results window (read at the first activation and
    // written at shutdown); comes with the results window's frame.
    void LoadPosition() {}
    void SavePosition() {}

    Program& program_;
    KelmHost host_;
    DebugLogFile debugLog_;
    bool activated_ = false;
    bool closed_ = false;
    bool closeDeferred_ = false;
    int minHeight_ = 0;
};

}  // namespace zq::app
