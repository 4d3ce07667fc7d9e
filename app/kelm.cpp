#include "app/kelm.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "app/config.h"
#include "app/program.h"
#include "app/registry.h"
#include "resources/resource_ids.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

namespace zq::app {
namespace {

// Runs the first activation's body after the activation itself is over, so
// that its modal windows do not start inside WM_ACTIVATE.
constexpr UINT kFirstActivation = WM_APP + 1;

ui::FormOptions KelmOptions() {
    ui::FormOptions o;
    o.className = kMainWindowClass;
    o.caption = kMainWindowCaption;
    o.clientWidth = 371;
    o.clientHeight = 300;
    o.border = ui::BorderStyle::Sizeable;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = RGB(255, 255, 255);
    o.taskbarButton = false;
    o.iconResource = ZQ_IDI_PROGRAM;
    return o;
}

}  // namespace

PopupPlacement PlaceDetailsPopup(const RECT& window, int popupWidth, int popupHeight, int viewerOffset,
                                 int desktopWidth, int desktopHeight) {
    const int width = window.right - window.left;
    PopupPlacement p;
    p.left = desktopWidth < window.left + width + popupWidth ? window.left - popupWidth : window.right;
    const int top = window.top + viewerOffset;
    p.top = top + std::min(0, desktopHeight - (top + popupHeight + 20));
    return p;
}

void KelmHost::ShowMessage(const std::string& text) { ui::CurrentDialogs().Inform(text); }
void KelmHost::IndexLost() { kelm_.IndexLost(); }
void KelmHost::DebugLog(std::string_view key) { kelm_.DebugLog(key); }

TKelm::TKelm(Program& program)
    : ui::Form(KelmOptions()),
      BackupTimer(kHalfHour),
      ReindexCheckTimer(kHalfHour),
      ShortcutTimer(1),
      program_(program),
      host_(*this) {
    BackupTimer.onTimer = [this] { BackupTimerTimer(); };
    ReindexCheckTimer.onTimer = [this] { ReindexCheckTimerTimer(); };
    ShortcutTimer.onTimer = [this] { ShortcutTimerTimer(); };
    BuildMenu();
}

TKelm::~TKelm() {
    BackupTimer.Stop();
    ReindexCheckTimer.Stop();
    ShortcutTimer.Stop();
    Core.reset();
}

const std::string& TKelm::ProgramFolder() const { return program_.env.programFolder; }
std::string TKelm::OptionsPath() const { return ProgramFolder() + kOptionsFile; }
std::string TKelm::DatabasePath() const { return ProgramFolder() + kDatabaseFile; }
bool TKelm::IndexPresent() const { return Opts.Indexed != 0 && platform::FileExists(DatabasePath()); }

// ---------------------------------------------------------------------------
// Menu

void TKelm::BuildMenu() {
    ImageList1.AddResource(ZQ_IDR_MENU_SHOW);
    ImageList1.AddResource(ZQ_IDR_MENU_BLANK);
    ImageList1.AddResource(ZQ_IDR_MENU_TOUR);
    ImageList1.AddResource(ZQ_IDR_MENU_HELP);
    MainMenu.SetImages(&ImageList1);

    N11 = &MainMenu.Add(kShowResultsCaption, [this] { N11Click(); });
    N11->SetImageIndex(0);
    ui::MenuItem& options = MainMenu.Add("Options");
    ui::MenuItem& show = options.Add("Show...");
    Displaydetailedfileinformation1 =
        &show.Add("...File Details in Pop Up Window", [this] { Displaydetailedfileinformation1Click(); });
    ui::MenuItem& run = options.Add("Run...");
    Autorun1 = &run.Add("...Zephyrquill at Startup", [this] { Autorun1Click(); });
    ui::MenuItem& troubleshooting = options.Add("Troubleshooting");
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        SwitchId id = kSwitches[i].id;
        SwitchItems[i] = &troubleshooting.Add(kSwitches[i].caption, [this, id] { SwitchClick(id); });
    }
    options.Add("Set Indexing Area...", [this] { IndexingArea1Click(); });
    options.Add("Reindex Now...", [this] { Reindexnow1Click(); });
    MainMenu.AddSeparator();
    MainMenu.Add("Quick Start Tour...", [this] { Quickstarttour1Click(); }).SetImageIndex(2);
    MainMenu.Add("Advanced Help...", [this] { Advancedhelp1Click(); }).SetImageIndex(3);
    MainMenu.Add("Support", [this] { Support1Click(); });
    MainMenu.Add("Visit Our Website", [this] { Visitourwebsite1Click(); });
    MainMenu.Add("About...", [this] { About1Click(); });
    MainMenu.AddSeparator();
    MainMenu.Add("Exit", [this] { Exit1Click(); });

    TrayIcon.SetPopupMenu(&MainMenu);
    TrayIcon.onClick = [this] { TrayIconClick(); };
    TrayIcon.onMinimizeToTray = [this] { TrayIconMinimizeToTray(); };
}

ui::MenuItem* TKelm::SwitchItem(SwitchId id) const {
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        if (kSwitches[i].id == id) return SwitchItems[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Start-up

bool TKelm::TrayIconStartup() {
    LoadOptions();
    bool show = Opts.Indexed == 0 || !platform::FileExists(DatabasePath());
    Opts.FirstTimeShow = 1;
    SaveOptions();
    return show;
}

void TKelm::OnCreate() {
    TrayIcon.SetMainForm(this);
    FormCreate();
}

void TKelm::FormCreate() {
    ViewMode = 1;
    DuplicatesMode = 0;
    LastFilters.clear();
    const auto& args = program_.env.args;
    if (!args.empty() && args[0] == kDebugSwitch) {
        DebugFlag = true;
        debugLog_.Enable(ProgramFolder() + kDebugLogFile);
    }
    Random.seed(static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(GetCurrentProcessId()));
    LoadOptions();
    Core = std::make_unique<TCore>(DatabasePath(), host_);
    Core->SetIndexingObserver(&program_.Generator);
    // The area goes to the engine at every start, not only with a loaded
    // index: a first-run build must respect an area chosen before it.
    Core->SetIndexingArea(Opts.AreaAll == 1, &Opts.AreaFolders);
    if (Opts.Indexed == 1 && platform::FileExists(DatabasePath())) {
        Core->LoadDB();
        Core->LoadHistory();
        Core->SeedFromRecentDocuments();
        if (Opts.DisableWatch != 1) Core->StartWatchers();  // DisableWatch is read where watchers start
        if (Opts.IndexRemovables == 1) Core->IndexRemovableDrives();
    }
    BackupTimer.Start();
    ReindexCheckTimer.Start();
    ShortcutTimer.Start();
}

void TKelm::OnActivate(bool /*first*/) {
    if (!activated_ && Handle()) PostMessageA(Handle(), kFirstActivation, 0, 0);
}

void TKelm::FormActivate() {
    if (activated_) return;
    activated_ = true;
    FirstRunWizard = true;
    LoadPosition();
    RECT r = WindowRect();
    minHeight_ = r.bottom - r.top;
    if (IndexPresent()) return;

    if (program_.env.isWin9x()) {
        ui::CurrentDialogs().Inform(kWin9xMessage);
        Opts.ReindexingDaysDelta = 1;
        SaveOptions();
    }
    ApplyFirstRunRegistry(ui::CurrentDialogs(), program_.env.firstRunKeys);
    ui::Form* windows[] = {&program_.Deskbar, &program_.Toolbar, &program_.Tutorial, &program_.Generator};
    for (ui::Form* form : windows) {
        if (closed_) return;  // the session ended while a window was up
        program_.ShowModal(*form);
    }
    if (closed_) return;
    program_.Generator.KelmHide.Start();
}

void TKelm::LoadOptions() {
    char separator = program_.env.decimalSeparator ? program_.env.decimalSeparator : UserDecimalSeparator();
    Opts = ReadOptions(OptionsPath(), separator);
    if (Opts.LastReindex == 0) Opts.LastReindex = platform::Now();
    if (program_.Viewer.Exists()) program_.Viewer.ShowPinButtons(Opts.Pinned == 1);
    for (size_t i = 0; i < kSwitches.size(); ++i) SwitchItems[i]->SetChecked(SwitchChecked(kSwitches[i], Opts));
    Displaydetailedfileinformation1->SetChecked(Opts.FileDetails == 1);
    Autorun1->SetChecked(Opts.Startup == 1);
    SetAutoRun(Autorun1->Checked());
    ApplyWindowSettings();
}

// KelmPinned and BlockInTaskBar; the pictures of the pin and taskbar buttons
// (graphics\buttons\*.jpg) come with the results window's title buttons.
void TKelm::ApplyWindowSettings() {
    if (!Created()) return;  // the first LoadOptions runs before the window exists
    SetTopMost(Opts.KelmPinned == 1);
    bool block = Opts.BlockInTaskBar != 0;
    SetTaskbarButton(!block);
    TrayIcon.SetMinimizeToTray(block);
}

void TKelm::SaveOptions() {
    char separator = program_.env.decimalSeparator ? program_.env.decimalSeparator : UserDecimalSeparator();
    WriteOptions(OptionsPath(), Opts, separator);
}

void TKelm::SetAutoRun(bool on) { app::SetAutoRun(on, program_.env.exePath, program_.env.runKey); }

// ---------------------------------------------------------------------------
// Window and tray events

void TKelm::FormShow() {
    program_.Viewer.Hide();
    N11->SetCaption(kHideCaption);
}

void TKelm::FormHide() {
    program_.Viewer.Hide();
    N11->SetCaption(kShowResultsCaption);
}

void TKelm::TrayIconMinimizeToTray() {
    program_.Viewer.Hide();
    N11->SetCaption(kShowResultsCaption);
}

// Sends the click to the desk band's receiver window, which shows or hides
// the band; comes with the messaging between the program and the bands.
void TKelm::TrayIconClick() {}

bool TKelm::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg == kFirstActivation) {
        FormActivate();
        result = 0;
        return true;
    }
    if (msg == WM_QUERYENDSESSION) {
        result = WMQueryEndSession() ? TRUE : FALSE;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Timers

void TKelm::BackupTimerTimer() {
    if (Opts.DisableAutosaving == 1 || !Core) return;
    DebugLog("autosave_db");
    Core->SaveDB();
}

void TKelm::ReindexCheckTimerTimer() {
    double days = std::trunc(std::fabs(platform::Now() - Opts.LastReindex));
    if (days > Opts.ReindexingDaysDelta) {
        ReindexCheckTimer.Stop();
        // DisableBackgroundReindexing is read where a reindex would start.
        if (Opts.DisableBackgroundReindexing != 1 && Core) Core->StartBackgroundReindex();
    }
}

void TKelm::ShortcutTimerTimer() {
    if (ViewerOffset == 0) return;
    // No details popup yet; PlaceDetailsPopup places it once there is one.
}

// ---------------------------------------------------------------------------
// Menu commands

void TKelm::N11Click() {
    if (IsVisible()) {
        TrayIcon.HideMainForm();
    } else {
        TrayIcon.ShowMainForm();
    }
}

void TKelm::Displaydetailedfileinformation1Click() {
    Displaydetailedfileinformation1->SetChecked(!Displaydetailedfileinformation1->Checked());
    Opts.FileDetails = Displaydetailedfileinformation1->Checked() ? 1 : 0;
    SaveOptions();
}

void TKelm::Autorun1Click() {
    Autorun1->SetChecked(!Autorun1->Checked());
    Opts.Startup = Autorun1->Checked() ? 1 : 0;
    SetAutoRun(Autorun1->Checked());
    SaveOptions();
}

void TKelm::SwitchClick(SwitchId id) {
    ui::MenuItem* item = SwitchItem(id);
    bool checked = item->Checked();
    if (!ToggleSwitch(Switch(id), checked, Opts, ui::CurrentDialogs())) return;
    item->SetChecked(!checked);
    if (id == SwitchId::ContextMenu) {
        ui::CurrentShell().StartHidden("regsvr32.exe", Regsvr32Parameters(ProgramFolder(), !checked));
    }
    SaveOptions();
}

void TKelm::IndexingArea1Click() { program_.IndexingArea.ShowFromMenu(); }

void TKelm::Reindexnow1Click() {
    FirstRunWizard = false;
    // Already up (a build runs or waits): bring it forward instead of a
    // second modal show of the same window.
    if (program_.Generator.IsVisible()) {
        ui::BringToForeground(program_.Generator.Handle());
        return;
    }
    program_.ShowModal(program_.Generator);
}

void TKelm::Quickstarttour1Click() {
    if (program_.Tutorial.IsVisible()) {
        ui::BringToForeground(program_.Tutorial.Handle());
        return;
    }
    program_.Tutorial.Show();
}

void TKelm::Advancedhelp1Click() { ui::CurrentShell().Open(ProgramFolder() + kHelpFile, ""); }
void TKelm::Support1Click() { ui::CurrentShell().Open(Opts.SupportPage, "open"); }
void TKelm::Visitourwebsite1Click() { ui::CurrentShell().Open(Opts.HomePage, "open"); }
void TKelm::About1Click() { program_.About.Show(); }

void TKelm::Exit1Click() {
    if (ui::CurrentDialogs().WarnYesNoCancel(kExitQuestion) != ui::Answer::Yes) return;
    DebugLog("Exit1Click");
    if (IndexingNow) {
        // The build runs further up this very stack: stop it as a cancel
        // would, and close once it has returned (FinishDeferredClose).
        closeDeferred_ = true;
        IndexingNow = false;
        if (Core) Core->StopIndexing();
        return;
    }
    CloseWisket();
    program_.env.endApplication();
}

// ---------------------------------------------------------------------------
// Shutdown

bool TKelm::WMQueryEndSession() {
    DebugLog("WMQueryEndSession");
    if (IndexingNow) {
        closeDeferred_ = true;
        IndexingNow = false;
        if (Core) Core->StopIndexing();
        return true;
    }
    CloseWisket();
    program_.env.endApplication();
    return true;
}

void TKelm::FinishDeferredClose() {
    if (!closeDeferred_) return;
    closeDeferred_ = false;
    CloseWisket();
    program_.env.endApplication();
}

void TKelm::CloseWisket() {
    if (closed_) return;
    closed_ = true;
    DebugLog("Kelm_CloseWisket");
    SavePosition();
    SaveOptions();
    if (Core) {
        if (Opts.DisableSavingOnExit == 0) Core->SaveDB();
        if (Core) Core->SaveHistory();
        // ~TCore stops a running background reindex first (comes with it).
        Core.reset();
    }
    BackupTimer.Stop();
    ReindexCheckTimer.Stop();
    ShortcutTimer.Stop();
}

void TKelm::IndexLost() {
    Opts.Indexed = 0;
    SaveOptions();
    TrayIcon.Remove();  // the process ends without running destructors
    program_.env.terminateNow();
}

}  // namespace zq::app
