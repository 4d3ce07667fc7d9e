#include "app/kelm.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/config.h"
#include "app/program.h"
#include "app/registry.h"
#include "platform/thread.h"
#include "resources/resource_ids.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/shell.h"
#include "ui/handles.h"
#include "upkeep/removable.h"
#include "upkeep/upkeep.h"

namespace zq::app {
namespace {

// Runs the first-run steps after the first activation is over, so that
// their modal windows start neither inside WM_ACTIVATE nor inside a message
// another process sent (FirstRunSteps).
constexpr UINT kFirstRunSteps = WM_APP + 1;
// Tells of a search box hotkey that another program holds, after start-up.
constexpr UINT kHotkeyClash = WM_APP + 2;

ui::FormOptions KelmOptions() {
    ui::FormOptions o;
    o.className = kMainWindowClass;
    o.caption = kMainWindowCaption;
    // As designed; OnCreate widens it to the minimum width, which moves
    // the right-anchored controls as any resize would.
    o.clientWidth = kFrameDesignWidth;
    o.clientHeight = kFrameDesignHeight;
    o.border = ui::BorderStyle::None;
    // Centred once at creation; later shows keep the place a query gave it.
    o.position = ui::FormPosition::Designed;
    o.keyPreview = true;
    o.font = TKelm::ListFont();
    o.color = RGB(255, 255, 255);
    o.taskbarButton = false;
    o.iconResource = ZQ_IDI_PROGRAM;
    return o;
}

constexpr char kButtonsFolder[] = "graphics\\buttons\\";

}  // namespace

// ---------------------------------------------------------------------------
// Title buttons and the nothing-found panel

bool TitleButton::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NCHITTEST) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT form{};
        GetWindowRect(OwnerForm().Handle(), &form);
        if (p.y - form.top < 4) {
            result = HTTRANSPARENT;  // the window's top edge
            return true;
        }
    }
    return ui::ImageButton::OnChildMessage(child, msg, wp, lp, result);
}

NothingFoundPanel::NothingFoundPanel(ui::Container& parent, ui::Bounds bounds) : Control(parent, bounds) {
    visible_ = false;
    Realize();
}

void NothingFoundPanel::CreateWindows() {
    hwnd_ = CreateChild("STATIC", "", SS_OWNERDRAW, 0, FormBounds(), id_);
    if (hwnd_) Subclass(hwnd_);
}

void NothingFoundPanel::Paint(HDC dc) {
    RECT r{};
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    const ui::FontSpec verdana = ui::FontSpec{}.Face("Verdana").Bold();
    {
        ui::SelectScope font(dc, ui::GetFont(verdana.Size(10)));
        SetTextColor(dc, RGB(255, 0, 0));
        TextOutA(dc, 16, 40, kNothingFoundTitle, static_cast<int>(sizeof kNothingFoundTitle - 1));
    }
    ui::SelectScope font(dc, ui::GetFont(verdana.Size(8)));
    SetTextColor(dc, RGB(0, 0, 0));
    RECT box{16, 64, 16 + 257, 64 + 73};
    DrawTextA(dc, kNothingFoundText, -1, &box, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

bool NothingFoundPanel::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        ui::PaintDc pd(child);
        Paint(pd.Get());
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wp));
        result = 0;
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    default:
        return false;
    }
}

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
void KelmHost::ReindexFinished() { kelm_.FinishReindex(); }

TKelm::TKelm(Program& program)
    : ui::Form(KelmOptions()),
      BackupTimer(kHalfHour),
      ReindexCheckTimer(kHalfHour),
      ShortcutTimer(1),
      FirstRunRetry(100),
      program_(program),
      host_(*this) {
    FirstRunRetry.onTimer = [this] {
        FirstRunRetry.Stop();
        if (Handle()) PostMessageA(Handle(), kFirstRunSteps, 0, 0);
    };
    BackupTimer.onTimer = [this] { BackupTimerTimer(); };
    ReindexCheckTimer.onTimer = [this] { ReindexCheckTimerTimer(); };
    ShortcutTimer.onTimer = [this] { ShortcutTimerTimer(); };
    BuildMenu();
    BuildResultsArea();
}

ui::FontSpec TKelm::ListFont() { return ui::FontSpec{}.Face("MS Sans Serif").Size(8); }

TKelm::~TKelm() {
    BackupTimer.Stop();
    ReindexCheckTimer.Stop();
    ShortcutTimer.Stop();
    FirstRunRetry.Stop();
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
    // The list repaints itself; the frame need not paint under it.
    SetWindowLongPtrA(Handle(), GWL_STYLE, GetWindowLongPtrA(Handle(), GWL_STYLE) | WS_CLIPCHILDREN);
    laidOut_ = true;
    SetWindowSize(kMinimumWidth, kFrameDesignHeight);
    CenterOnDesktop();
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
    platform::InitMainThread();  // watchers and the reindex hand their work to this thread
    Core = std::make_unique<TCore>(DatabasePath(), host_);
    Core->SetIndexingObserver(&program_.Generator);
    UpkeepOf(*Core).Host = &host_;
    // The area goes to the engine at every start, not only with a loaded
    // index: a first-run build must respect an area chosen before it.
    Core->SetIndexingArea(Opts.AreaAll == 1, &Opts.AreaFolders);
    if (Opts.Indexed == 1 && platform::FileExists(DatabasePath())) {
        Core->LoadDB();
        Core->LoadHistory();
        Core->SeedFromRecentDocuments();
        StartWatchers();
        if (Opts.IndexRemovables == 1) Core->IndexRemovableDrives();
    }
    BackupTimer.Start();
    ReindexCheckTimer.Start();
    ShortcutTimer.Start();
    Messages = std::make_unique<MessageHandling>(MakeKelmMessageHost(program_));
    Messages->InTimer.Start();
    RegisterSearchBoxHotkey();
}

// The search box's global hotkey. A clash with another program is told once
// (after start-up, not inside the creation of this window), and told again
// only for another key or after the key was free once.
void TKelm::RegisterSearchBoxHotkey() {
    std::optional<Hotkey> hotkey = ParseHotkey(Opts.SearchBoxHotkey);
    if (!hotkey) return;
    if (SearchBox::RegisterHotkey(Handle(), *hotkey)) {
        if (!Opts.ReportedHotkeyClash.empty()) {
            Opts.ReportedHotkeyClash.clear();
            SaveOptions();
        }
        return;
    }
    DebugLog("Kelm_HotkeyTaken:" + Opts.SearchBoxHotkey);
    if (Opts.ReportedHotkeyClash != Opts.SearchBoxHotkey) PostMessageA(Handle(), kHotkeyClash, 0, 0);
}

void TKelm::ReportHotkeyClash() {
    Opts.ReportedHotkeyClash = Opts.SearchBoxHotkey;
    SaveOptions();
    ui::CurrentDialogs().Inform("Another program already uses " + Opts.SearchBoxHotkey +
                                ", the key that opens the Zephyrquill search box. To choose another key, write it "
                                "as Hotkey in the [SearchBox] section of options.ini in the program folder "
                                "(for example Hotkey=Ctrl+Alt+F) and start Zephyrquill again.");
}

void TKelm::OnActivate(bool /*first*/) {
    if (activated_ || !Handle()) return;
    // The position is restored at once: a query that showed the window
    // places it right after this, beside its search box.
    ActivateFirstTime();
    if (!IndexPresent()) PostMessageA(Handle(), kFirstRunSteps, 0, 0);
}

void TKelm::FormActivate() {
    if (!activated_) ActivateFirstTime();
    FirstRunSteps();
}

void TKelm::ActivateFirstTime() {
    activated_ = true;
    FirstRunWizard = true;
    LoadPosition();
    RECT r = WindowRect();
    minHeight_ = r.bottom - r.top;
}

void TKelm::FirstRunSteps() {
    if (firstRunStarted_ || IndexPresent()) return;
    firstRunStarted_ = true;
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
    LoadPinPictures(false);
    LoadBoxPictures(false);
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

// Asks the desk band's receiver window for its state; the answer shows or
// hides the band.
void TKelm::TrayIconClick() {
    if (Messages) Messages->TrayIconClick();
}

bool TKelm::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        ui::PaintDc pd(Handle());
        PaintFrame(pd.Get());
        result = 0;
        return true;
    }
    case WM_NCHITTEST:
        result = WMNCHitTest(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return true;
    case WM_MOVING: {
        auto* r = reinterpret_cast<RECT*>(lp);
        MONITORINFO mi{sizeof mi};
        if (GetMonitorInfoA(MonitorFromRect(r, MONITOR_DEFAULTTONEAREST), &mi)) *r = SnapToWorkArea(*r, mi.rcWork);
        result = TRUE;
        return true;
    }
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMinTrackSize.x = kMinimumWidth;
        if (minHeight_ > 0) mm->ptMinTrackSize.y = minHeight_;
        result = 0;
        return true;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (mi->CtlType != ODT_LISTBOX || static_cast<int>(wp) != ResultList.Id()) return false;
        mi->itemHeight = static_cast<UINT>(ListBoxMeasureItem(static_cast<int>(mi->itemID)));
        result = TRUE;
        return true;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (di->CtlType != ODT_LISTBOX || di->hwndItem != ResultList.Handle()) return false;
        ListBoxDrawItem(static_cast<int>(di->itemID), di->hDC, di->rcItem, di->itemState);
        result = TRUE;
        return true;
    }
    default:
        break;
    }
    if (msg == WM_COPYDATA) {
        result = Messages ? Messages->WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lp)) : 0;
        return true;
    }
    if (msg == kFirstRunSteps) {
        // Dispatched while a query another process sent is being served (a
        // query's own message pump): that process waits for our answer, and
        // the modal windows would keep it waiting. Later, then.
        if (InSendMessage()) FirstRunRetry.Start();
        else FirstRunSteps();
        result = 0;
        return true;
    }
    if (msg == WM_HOTKEY && wp == SearchBox::kHotkeyId) {
        ShowSearchBox();
        result = 0;
        return true;
    }
    if (msg == kHotkeyClash) {
        ReportHotkeyClash();
        result = 0;
        return true;
    }
    if (msg == WM_DEVICECHANGE) {
        WMDeviceChange(wp, lp);
        return false;  // no answer of our own
    }
    if (msg == WM_QUERYENDSESSION) {
        result = WMQueryEndSession() ? TRUE : FALSE;
        return true;
    }
    if (msg == WM_ENDSESSION) {
        WMEndSession(wp != FALSE);
        result = 0;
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

void TKelm::FinishReindex() {
    Opts.LastReindex = platform::Now();
    SaveOptions();
    ReindexCheckTimer.Start();
}

// ---------------------------------------------------------------------------
// Index upkeep

void TKelm::StartWatchers() {
    if (Opts.DisableWatch == 1 || program_.env.isWin9x() || !Core) return;
    Core->StartWatchers();
}

void TKelm::WMDeviceChange(WPARAM event, LPARAM record) {
    try {
        if (Opts.IndexRemovables == 0 || !Core || record == 0) return;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(record);
        auto change = ReadMediaChange(static_cast<uint32_t>(event), header, header->dbch_size);
        if (!change) return;
        if (change->arrived) Core->MountRemovable(change->letter);
        else Core->UnmountRemovable(change->letter);
    } catch (...) {
    }
}

void TKelm::ShortcutTimerTimer() {
    if (ViewerOffset == 0) return;
    FollowWithViewer();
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
    CloseOrDefer(false);
}

// ---------------------------------------------------------------------------
// Shutdown

void TKelm::CloseOrDefer(bool saveNow) {
    if (IndexingNow || closeDeferred_) {
        // The build runs further up this very stack: stop it as a cancel
        // would, and close once it has returned (FinishDeferredClose).
        if (saveNow) SaveForShutdown();
        closeDeferred_ = true;
        IndexingNow = false;
        if (Core) Core->StopIndexing();
        return;
    }
    CloseWisket();
    program_.env.endApplication();
}

bool TKelm::WMQueryEndSession() {
    DebugLog("WMQueryEndSession");
    // During a build the close waits for the build to unwind, which cannot
    // happen before the session ends, and Windows may end the process as
    // soon as it has: the shutdown saves are made at once (the engine saves
    // the index the build was to replace).
    CloseOrDefer(true);
    return true;
}

void TKelm::WMEndSession(bool ending) {
    if (!ending || closed_) return;
    DebugLog("WMEndSession");
    // Only here if the question came while a build ran, or never came.
    CloseOrDefer(true);
}

void TKelm::SaveForShutdown() {
    SavePosition();
    SaveOptions();
    if (Core) {
        if (Opts.DisableSavingOnExit == 0) Core->SaveDB();
        Core->SaveHistory();
    }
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
    if (Handle()) SearchBox::UnregisterHotkey(Handle());
    OwnSearchBox.Hide();
    SaveForShutdown();
    // ~TCore stops a running background reindex first (comes with it).
    Core.reset();
    BackupTimer.Stop();
    ReindexCheckTimer.Stop();
    ShortcutTimer.Stop();
    FirstRunRetry.Stop();
}

// ---------------------------------------------------------------------------
// The results area

void TKelm::BuildResultsArea() {
    ToolBar1.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight);
    ToolBar1.SetColors(RGB(255, 255, 255), RGB(226, 220, 209));
    struct Tool {
        int image;
        const char* caption;
        int group;
        void (TKelm::*run)();
    } const tools[] = {
        {ZQ_IDR_TOOL_VIEW1, "", 1, &TKelm::View1ActionExecute},
        {ZQ_IDR_TOOL_VIEW2, "", 1, &TKelm::View2ActionExecute},
        {ZQ_IDR_TOOL_VIEW3, "", 1, &TKelm::View3ActionExecute},
        {ZQ_IDR_TOOL_TREE, "", 1, nullptr},  // the tree view comes later
        {0, nullptr, 0, nullptr},
        {ZQ_IDR_TOOL_SORTING, "Sorting", 0, &TKelm::SortingActionExecute},
        {ZQ_IDR_TOOL_DUPLICATES, "Duplicates", 0, &TKelm::DublicatesActionExecute},
    };
    size_t hint = 0;
    for (const Tool& t : tools) {
        if (!t.caption) {
            ToolBar1.AddSeparator();
            continue;
        }
        ui::ToolBar::Item item;
        item.image = ui::Image::FromResource(t.image);
        item.caption = t.caption;
        item.hint = kToolHints[hint++];
        item.group = t.group;
        if (t.run) {
            auto run = t.run;
            item.onClick = [this, run] { (this->*run)(); };
        } else {
            item.enabled = false;
            item.disabledImage = ui::Image::FromResource(ZQ_IDR_TOOL_TREE_DISABLED);
        }
        ToolBar1.Add(std::move(item));
    }
    ToolBar1.SetChecked(kView1, true);

    ResultList.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight | ui::kAnchorBottom);
    ResultList.SetItemHeight(GetListBoxItemHeight());
    StatusStrip.SetAnchors(ui::kAnchorLeft | ui::kAnchorRight | ui::kAnchorBottom);

    MenuButton.SetHint("Main menu");
    BoxButton.SetHint("Show taskbar rectangle?");
    PinButton.SetHint("Stay on top?");
    CloseButton.SetHint("Minimize");
    for (TitleButton* b : {&BoxButton, &PinButton, &CloseButton}) b->SetAnchors(ui::kAnchorTop | ui::kAnchorRight);
    MenuButton.LoadResources(ZQ_IDR_BUTTON_MENU, ZQ_IDR_BUTTON_MENU_OVER);
    CloseButton.LoadResources(ZQ_IDR_BUTTON_CLOSE, ZQ_IDR_BUTTON_CLOSE_OVER);
    MenuButton.onClick = [this] { MenuButtonClick(); };
    BoxButton.onClick = [this] { BoxImageClick(); };
    PinButton.onClick = [this] { PinImageClick(); };
    CloseButton.onClick = [this] { CloseImageClick(); };

    for (size_t i = 0; i < framePictures_.size(); ++i) {
        framePictures_[i] = ui::Image::FromResource(ZQ_IDR_FRAME_FIRST + static_cast<int>(i));
    }
}

ui::Bounds TKelm::ResultsArea() const {
    // (6,21) to 6 pixels from the right and 30 from the bottom, as designed.
    const int w = Created() ? ClientWidth() : Options().clientWidth;
    const int h = Created() ? ClientHeight() : Options().clientHeight;
    return {6, 21, w - 12, h - 51};
}

int TKelm::GetListBoxItemHeight() const { return ResultItemHeight(ViewMode, ui::LineHeight(ListFont())); }

int TKelm::ListBoxMeasureItem(int) const { return GetListBoxItemHeight(); }

void TKelm::ListBoxDrawItem(int index, HDC dc, const RECT& rect, UINT state) {
    if (!ResultList.Visible()) return;
    if (TResult* r = ResultList.ResultAt(index)) {
        ResultDrawing d;
        d.regular = ui::GetFont(ListFont());
        d.bold = ui::GetFont(ListFont().Bold());
        d.viewMode = ViewMode;
        DrawResultItem(dc, rect, *r, index == HoverIndex, d);
    }
    if (state & ODS_FOCUS) DrawFocusRect(dc, &rect);
}

void TKelm::HideNothingFound() {
    NothingFound.Hide();
    ResultList.SetVisible(ViewMode != QuerySettings::kTreeView);
}

void TKelm::ShowNothingFound() {
    ResultList.Hide();
    NothingFound.Show();
    CentreNothingFound();
}

void TKelm::CentreNothingFound() {
    const ui::Bounds a = ResultsArea();
    const int left = a.width / 2 - NothingFoundPanel::kWidth / 2;
    const int top = a.height / 2 - NothingFoundPanel::kHeight / 2;
    NothingFound.SetBounds({a.left + left, a.top + top, NothingFoundPanel::kWidth, NothingFoundPanel::kHeight});
}

void TKelm::ViewAction(int mode) {
    ToolBar1.SetChecked(mode - 1, true);
    ResultList.Show();
    ViewMode = mode;
    SaveOptions();
    ReRun();
}

void TKelm::SortingActionExecute() { program_.Sorting.Show(); }
void TKelm::DublicatesActionExecute() { program_.Duplicates.Show(); }

bool TKelm::OnKeyDown(UINT vk, bool alt) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (vk == VK_ESCAPE && !ctrl && !alt) {
        CloseImageClick();
        return true;
    }
    if (!ctrl || alt || shift) return false;
    switch (vk) {
    case 'S': ToolBar1.Click(kView1); return true;
    case 'M': ToolBar1.Click(kView2); return true;
    case 'L': ToolBar1.Click(kView3); return true;
    case 'T': ToolBar1.Click(kTreeView); return true;
    case 'O': ToolBar1.Click(kSorting); return true;
    case 'D': ToolBar1.Click(kDuplicates); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Queries

void TKelm::Go(const std::string& queryArg, const std::vector<std::string>& masksArg, const std::string& folderArg) {
    // Copies: a query arriving while messages run below may change the
    // Last... fields these may refer to.
    const std::string query = queryArg;
    const std::vector<std::string> masks = masksArg;
    const std::string folder = folderArg;
    HideNothingFound();
    if (query.size() < 2) {
        ui::CurrentDialogs().Inform(kShortQueryMessage);
        return;
    }
    if (IndexingNow) {
        // The query showed the window beside its box; with nothing to show
        // it would only cover the wizard.
        if (IsVisible()) TrayIcon.HideMainForm();
        ui::CurrentDialogs().Inform(kIndexingNowMessage);
        return;
    }
    ui::ProcessMessages();
    if (!Core) return;
    LastQuery = query;
    LastFolder = folder;
    LastFilters = masks;

    ResultList.Clear();  // before Search frees what the list shows
    Core->Settings.ViewMode = ViewMode;
    Core->Settings.DuplicatesMode = DuplicatesMode;
    Core->Settings.SortAlgorithm = SortAlgorithm;
    Core->Settings.SortKey = SortKey;
    Core->Settings.SortOrder = SortOrder;
    try {
        Core->Search(query, folder);
        if (!masks.empty()) Core->ApplyFilters(&masks);
        ResultList.SetSource(&Core->Results);
        ResultList.SetItemHeight(GetListBoxItemHeight());
        Core->FillList(ResultList);
    } catch (...) {
        // Whatever was found so far is shown.
    }
    ResultList.EndUpdate();

    ResultList.SetVisible(ViewMode != QuerySettings::kTreeView);
    if (ResultList.Visible() && ResultList.Count() > 0) {
        ResultList.SetFocus();
        HoverIndex = 0;
    }
    if (Core->ResultCount() == 0) ShowNothingFound();
    if (Created()) ui::BringToForeground(Handle());
}

void TKelm::ReRun() {
    if (!LastQuery.empty()) Go(LastQuery, LastFilters, LastFolder);
}

int TKelm::Left() const { return WindowRect().left; }
int TKelm::Top() const { return WindowRect().top; }
int TKelm::Width() const { RECT r = WindowRect(); return r.right - r.left; }
int TKelm::Height() const { RECT r = WindowRect(); return r.bottom - r.top; }
void TKelm::SetLeft(int left) { SetPosition(left, Top()); }
void TKelm::SetTop(int top) { SetPosition(Left(), top); }
void TKelm::SetBounds(int left, int top, int width, int height) {
    SetPosition(left, top);
    SetWindowSize(width, height);
}
void TKelm::RestoreShowAndForeground() {
    if (!Created()) return;
    Show();
    ui::RestoreAndForeground(Handle());
}

// ---------------------------------------------------------------------------
// Frame and placement

void TKelm::PaintFrame(HDC dc) {
    const int w = ClientWidth(), h = ClientHeight();
    for (int i : kFrameStacking) {
        const auto& picture = framePictures_[static_cast<size_t>(i)];
        if (!picture) continue;
        const FramePiece& piece = kFramePieces[static_cast<size_t>(i)];
        const ui::Bounds b = PieceBounds(piece, w, h);
        // Pieces that do not stretch keep their size (and are clipped).
        const int dw = piece.stretched ? b.width : picture->Width();
        const int dh = piece.stretched ? b.height : picture->Height();
        picture->Draw(dc, RECT{b.left, b.top, b.left + dw, b.top + dh});
    }
}

bool TKelm::IsOverControl(POINT screen, const std::string& name) {
    if (!Created()) return false;
    RECT wr = WindowRect();
    POINT p{screen.x - wr.left, screen.y - wr.top};
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (p.x > w || p.y > h) return false;
    // Child windows first (disabled ones count), then the pictures.
    POINT client = screen;
    ScreenToClient(Handle(), &client);
    HWND child = ChildWindowFromPointEx(Handle(), client, CWP_SKIPINVISIBLE);
    if (child && child != Handle() && child != StatusStrip.Handle()) {
        for (const TitleButton* b : {&MenuButton, &BoxButton, &PinButton, &CloseButton}) {
            if (b->Handle() == child) return b->Name() == name;
        }
        if (child == ToolBar1.Handle() || child == ResultList.Handle() || child == NothingFound.Handle()) {
            return name == "ResultsArea";
        }
        return false;
    }
    const int piece = FramePieceAt(p, w, h);
    if (piece >= 0) return kFramePieces[static_cast<size_t>(piece)].name == name;
    return child == StatusStrip.Handle() && child && name == "StatusStrip";
}

int TKelm::WMNCHitTest(POINT screen) {
    if (!Created()) return HTNOWHERE;
    LRESULT platform = DefWindowProcA(Handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (platform != HTCLIENT) return static_cast<int>(platform);
    RECT wr = WindowRect();
    POINT p{screen.x - wr.left, screen.y - wr.top};
    return FrameHitTest(p, wr.right - wr.left, [&](const char* name) { return IsOverControl(screen, name); });
}

void TKelm::FormResize() {
    if (!laidOut_) return;  // WM_SIZE of CreateWindowEx, before the controls exist
    RECT r = WindowRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int fixedW = std::max(w, kMinimumWidth);
    const int fixedH = minHeight_ > 0 ? std::max(h, minHeight_) : h;
    if (fixedW != w || fixedH != h) SetWindowSize(fixedW, fixedH);
    if (NothingFound.Visible()) CentreNothingFound();
    if (Created()) InvalidateRect(Handle(), nullptr, TRUE);
    ResultList.Invalidate();
}

bool TKelm::LoadPinPictures(bool report) {
    const std::string base = ProgramFolder() + kButtonsFolder + (Opts.KelmPinned == 1 ? "pin_in" : "pin_out");
    if (PinButton.LoadFiles(base + ".jpg", base + "_over.jpg")) return true;
    if (report) ui::CurrentDialogs().Inform("Cannot open file \"" + base + ".jpg\".");
    return false;
}

bool TKelm::LoadBoxPictures(bool report) {
    const std::string base =
        ProgramFolder() + kButtonsFolder + (Opts.BlockInTaskBar != 0 ? "taskbar_on" : "taskbar_off");
    if (BoxButton.LoadFiles(base + ".jpg", base + "_over.jpg")) return true;
    if (report) ui::CurrentDialogs().Inform("Cannot open file \"" + base + ".jpg\".");
    return false;
}

void TKelm::PinImageClick() {
    const int previous = Opts.KelmPinned;
    Opts.KelmPinned = 1 - Opts.KelmPinned;
    SetTopMost(previous == 0);
    if (!LoadPinPictures(true)) return;  // not saved, as after any failed switch
    SaveOptions();
}

void TKelm::BoxImageClick() {
    if (Opts.MinimizeWarning == 0) {
        ui::CurrentDialogs().Inform(kTaskbarSwitchExplanation);
        Opts.MinimizeWarning = 1;
        SaveOptions();
    }
    const int previous = Opts.BlockInTaskBar;
    Opts.BlockInTaskBar = 1 - Opts.BlockInTaskBar;
    SetTaskbarButton(previous == 1);
    TrayIcon.SetMinimizeToTray(previous != 1);
    if (!LoadBoxPictures(true)) return;
    SaveOptions();
}

void TKelm::CloseImageClick() { TrayIcon.HideMainForm(); }

void TKelm::MenuButtonClick() {
    if (!MenuButton.Handle()) return;
    RECT r{};
    GetWindowRect(MenuButton.Handle(), &r);
    MainMenu.Popup(Handle(), POINT{r.left, r.bottom});
}

void TKelm::LoadPosition() {
    if (!Created()) return;
    const std::string path = OptionsPath();
    auto read = [&](const char* key, int current) {
        char text[64] = {};
        GetPrivateProfileStringA(kPlacementSection, key, "", text, sizeof text, path.c_str());
        return ParseInteger(text).value_or(current);
    };
    RECT r = WindowRect();
    SetPosition(read("X", r.left), read("Y", r.top));
}

void TKelm::SavePosition() {
    if (!Created()) return;
    RECT r = WindowRect();
    const std::string path = OptionsPath();
    WritePrivateProfileStringA(kPlacementSection, "X", std::to_string(r.left).c_str(), path.c_str());
    WritePrivateProfileStringA(kPlacementSection, "Y", std::to_string(r.top).c_str(), path.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // flush
}

void TKelm::IndexLost() {
    Opts.Indexed = 0;
    SaveOptions();
    TrayIcon.Remove();  // the process ends without running destructors
    program_.env.terminateNow();
}

}  // namespace zq::app
