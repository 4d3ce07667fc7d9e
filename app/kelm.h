// TKelm: the main window. It owns the settings, the index engine (TCore),
// the tray icon with the main menu and the main window's timers, and it runs
// start-up, the first run, the queries and shutdown. It is also the results
// window, whose parts are types of their own that it holds and serves as
// their host: the frame (app/frame/results_frame.h), the results area with
// the tool bar, the list, the tree and the nothing-found panel
// (app/results/results_pane.h), and the details popup's owner
// (app/viewer/details_popup.h).
#pragma once

#include <array>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/debug_log.h"
#include "app/frame/results_frame.h"
#include "app/results/results_pane.h"
#include "app/results/results_texts.h"
#include "app/message_handling.h"
#include "app/search_box.h"
#include "app/settings/options.h"
#include "app/settings/switches.h"
#include "app/viewer/details_popup.h"
#include "engine/core.h"
#include "engine/host.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/timer.h"
#include "ui/tray.h"
#include "upkeep/reindex.h"

namespace zq::app {

class Program;
class TKelm;

inline constexpr char kExitQuestion[] =
    "We do not recommend exiting Zephyrquill manually. Normally it should work all the time Windows is "
    "working. If you exit Zephyrquill now, all files you create or modify after this moment will not appear in "
    "your search results.\n\rAre you sure you want to exit?";
inline constexpr char kWin9xMessage[] =
    "Zephyrquill doesn't support your version of Windows.\n\r"
    "It will work as usual, but the Automatic Reindexing feature will be disabled.\n\r"
    "Please refer to the Advanced Help topics on Windows 9x\\ME issues for more information.";
inline constexpr char kShowResultsCaption[] = "Show Results";
inline constexpr char kHideCaption[] = "Hide Zephyrquill";
inline constexpr char kTrayHint[] = "Zephyrquill";

// The engine's way out to the program: message boxes, the index-lost exit
// and the debug log.
class KelmHost final : public EngineHost, public UpkeepHost {
public:
    explicit KelmHost(TKelm& kelm) : kelm_(kelm) {}
    void ShowMessage(const std::string& text) override;
    void IndexLost() override;
    void DebugLog(std::string_view key) override;
    void ReindexFinished() override;

private:
    TKelm& kelm_;
};

class TKelm : public ui::Form, public DetailsHost, public FrameHost, public ResultsHost {
public:
    static constexpr unsigned kHalfHour = 1800000;
    // The catch-up waits this long after start-up, so that logon stays quiet,
    // and is left out when a reindex ended less than five minutes before.
    static constexpr unsigned kCatchUpDelayMs = 20000;
    static constexpr double kCatchUpAfterReindexDays = 5.0 / (24 * 60);

    explicit TKelm(Program& program);
    ~TKelm() override;

    // --- Start-up -------------------------------------------------------------
    // Loads the options, saves them with FirstTimeShow = 1 and answers whether
    // the window is to be shown (the index is missing).
    bool TrayIconStartup();
    void FormCreate();
    void RegisterSearchBoxHotkey();
    void ReportHotkeyClash();
    // The tray menu's way to another key for the search box.
    void ChangeSearchBoxKeyClick();
    // The menu item that opens the box, its key shown beside it.
    std::string SearchBoxCaption() const;
    // The first activation at once: the position restored, then the
    // first-run steps when there is no index (later calls do nothing). The
    // window's own first activation restores the position at once and posts
    // the steps (see FirstRunSteps).
    void FormActivate();
    // Instruction windows, tour and wizard, once, when there is no index.
    void FirstRunSteps();
    void LoadOptions();
    void SaveOptions() override;
    void SetAutoRun(bool on);

    // --- Window and tray events -----------------------------------------------
    void FormShow();
    void FormHide();
    void TrayIconMinimizeToTray();
    void TrayIconClick();

    // --- Timers ---------------------------------------------------------------
    void BackupTimerTimer();
    void ReindexCheckTimerTimer();
    // The background reindex ended: LastReindex = now, saved, checks resume.
    void FinishReindex();

    // --- Index upkeep -------------------------------------------------------------
    // The change watchers, unless switched off or on the Windows 9x family.
    void StartWatchers();
    // A while after start-up, the fixed drives are brought up to what
    // changed while the program was not running (unless switched off, or
    // reindexed only minutes ago).
    void ScheduleCatchUp();
    void CatchUpTimerTimer();
    // Media arrived in or left a drive (WM_DEVICECHANGE).
    void WMDeviceChange(WPARAM event, LPARAM record);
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

    // --- Queries ------------------------------------------------------------------------
    // Runs a query and shows its results; `masks` empty: no filtering,
    // `folder` empty: every indexed drive.
    void Go(const std::string& query, const std::vector<std::string>& masks, const std::string& folder);
    // Go with LastQuery, LastFilters, LastFolder when LastQuery is not empty.
    void ReRun() override;
    // A query of the own box as its text changes (`payload` as a band's
    // query; empty: the box was emptied). The results window shows beside
    // the box and the focus stays in the box; a search that a newer
    // keystroke overtakes is abandoned and run again once the keys are in.
    // A query in too many names shows its best results first, and the
    // whole search (`whole`) follows once the keys waiting are in.
    void TypedQuery(const std::string& payload, bool whole = false);
    // A result was opened, dragged or copied: a query typed into the own box
    // joins its history now.
    void ResultUsed() override;

    // Placement for whoever opens the window beside a search box.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetBounds(int left, int top, int width, int height);
    // Restores the window if minimised, shows it and brings it forward.
    void RestoreShowAndForeground();

    // --- The results area (app/results/) ---------------------------------------------
    TCore* Engine() override { return Core.get(); }
    void ShowSortingDialog() override;
    void ShowDuplicatesDialog() override;
    // Puts the paths on the clipboard for a paste (copy) or a move (cut);
    // false when there were none.
    bool FilesToClipboard(const std::vector<std::string>& paths, bool cut) override {
        return Results.FilesToClipboard(paths, cut);
    }

    // --- The details popup and the files menu (app/viewer/) ---------------------------
    DetailsPopupOwner Details;
    app::Options& Settings() override { return Opts; }
    void DetailsSwitchedOff() override;
    void FocusResults() override;
    std::vector<std::string> ListSelection() const override { return Results.SelectedResultPaths(false); }
    std::vector<std::string> FilesMenuPaths() const override { return Results.FilesMenuPaths(); }

    // --- The frame (app/frame/) -----------------------------------------------------
    void FormResize();
    void ShowMainMenu(POINT screen) override;
    void HideToTray() override { TrayIcon.HideMainForm(); }
    void SetMinimizeToTray(bool on) override { TrayIcon.SetMinimizeToTray(on); }
    std::string_view ChildName(HWND child) const override;

    // --- Shutdown ---------------------------------------------------------------
    // Returns the answer to WM_QUERYENDSESSION (the session may end).
    bool WMQueryEndSession();
    // WM_ENDSESSION: the session ends (`ending`) once this returns, and the
    // process may end with it, so nothing is left unsaved.
    void WMEndSession(bool ending);
    // The saves of the shutdown (position, options, index, histories),
    // nothing ended.
    void SaveForShutdown();
    // CloseWisket and the end, or, while a build runs, its stop and a close
    // once it has returned; `saveNow` makes the shutdown saves at once then.
    void CloseOrDefer(bool saveNow);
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
    const std::string& ProgramFolder() const override;
    // The user's own folder: the index, keywords, histories, options, log.
    const std::string& DataFolder() const;
    std::string OptionsPath() const override;
    std::string DatabasePath() const;
    // Indexed is not 0 and db.dat exists: the first-run steps are not needed.
    bool IndexPresent() const;

    // --- Settings and process-wide flags --------------------------------------------
    app::Options Opts;
    bool IndexingNow = false;
    bool FirstRunWizard = false;
    bool DebugFlag = false;
    std::string LastQuery;
    std::string LastFolder;
    std::vector<std::string> LastFilters;
    std::mt19937 Random;

    std::unique_ptr<TCore> Core;

    ui::TrayIcon TrayIcon;
    ui::ImageList ImageList1;
    ui::PopupMenu MainMenu;
    ui::Timer BackupTimer;
    ui::Timer ReindexCheckTimer;
    ui::Timer ShortcutTimer;
    // Tries the first-run steps again when they came up inside a sent message.
    ui::Timer FirstRunRetry;
    // One shot: the catch-up after start-up.
    ui::Timer CatchUpTimer;
    // When the index loaded at start-up was saved (file time; 0: unknown).
    uint64_t IndexSavedAt = 0;
    // Reports the end of a save made on its own thread (the backup's, the
    // background reindex's) once it has finished; cheap while none runs.
    ui::Timer SaveEndTimer;
    // WM_COPYDATA, the request file (its InTimer) and the desk band.
    std::unique_ptr<MessageHandling> Messages;
    // The program's own search box: its queries go to Messages directly,
    // those it sends as the text changes to TypedQuery, and Down to the list.
    SearchBox OwnSearchBox{[this](uint32_t code, const std::string& payload) {
                               typedUnremembered_ = false;
                               if (Messages) Messages->WMCopyData(code, payload);
                           },
                           [this](const std::string& payload) { TypedQuery(payload); },
                           [this] { return MoveIntoResults(); }};
    void ShowSearchBox() { OwnSearchBox.Show(); }
    // Down in the own box: the focus goes to the results it shows.
    bool MoveIntoResults();
    // Runs and shows a query; false when a typed one was abandoned.
    bool ShowResults(const std::string& query, const std::vector<std::string>& masks, const std::string& folder,
                     bool typed, bool bestFirst = false);
    // The query TypedQuery abandoned, or showed the best of, to be run
    // again once the keys waiting are in (empty: none); whole, after a
    // first look.
    std::string typedPending_;
    bool typedPendingWhole_ = false;
    void RunTypedLater(const std::string& payload, bool whole);
    ui::Timer TypedLaterTimer{1, [this] { TypedLaterTimerTimer(); }};
    void TypedLaterTimerTimer();
    // The results shown came from typing into the own box and their query
    // is not in its history yet.
    bool typedUnremembered_ = false;

    // The menu's items, for check marks and captions.
    ui::MenuItem* N11 = nullptr;  // "Show Results" / "Hide Zephyrquill"
    ui::MenuItem* SearchBoxItem = nullptr;
    ui::MenuItem* Displaydetailedfileinformation1 = nullptr;
    ui::MenuItem* Autorun1 = nullptr;
    std::array<ui::MenuItem*, kSwitches.size()> SwitchItems{};  // in kSwitches order
    ui::MenuItem* SwitchItem(SwitchId id) const;

    // --- The results window's parts, bottom of the tab order last ------------------------
    ResultsFrame Frame{*this, *this};
    ResultsPane Results{*this, *this, Details};

protected:
    void OnCreate() override;
    void OnShow() override { FormShow(); }
    void OnHide() override { FormHide(); }
    void OnActivate(bool first) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnKeyDown(UINT vk, bool alt) override;
    void OnResize() override { FormResize(); }
    void OnDpiChanged(ui::Dpi previous) override;

private:
    void BuildMenu();
    void SwitchClick(SwitchId id);

    Program& program_;
    KelmHost host_;
    DebugLogFile debugLog_;
    void ActivateFirstTime();
    bool activated_ = false;
    bool firstRunStarted_ = false;
    bool closed_ = false;
    bool closeDeferred_ = false;
    bool laidOut_ = false;
};

}  // namespace zq::app
