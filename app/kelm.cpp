#include "app/kelm.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdlib>

#include "app/config.h"
#include "app/program.h"
#include "app/settings/registry.h"
#include "messaging/protocol.h"
#include "platform/failure_log.h"
#include "platform/thread.h"
#include "resources/resource_ids.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/handles.h"
#include "ui/monitors.h"
#include "ui/shell.h"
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
    o.className = messaging::kMainWindowClass;
    o.caption = messaging::kMainWindowCaption;
    // As designed; OnCreate widens it to the minimum width, which moves
    // the right-anchored controls as any resize would.
    o.clientWidth = kFrameDesignWidth;
    o.clientHeight = kFrameDesignHeight;
    o.border = ui::BorderStyle::None;
    // Centred once at creation; later shows keep the place a query gave it.
    o.position = ui::FormPosition::Designed;
    o.keyPreview = true;
    o.font = ResultsPane::ListFont();
    o.color = RGB(255, 255, 255);
    o.taskbarButton = false;
    o.iconResource = ZQ_IDI_PROGRAM;
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void KelmHost::ShowMessage(const std::string& text) { ui::CurrentDialogs().Inform(text); }
void KelmHost::IndexLost() { kelm_.IndexLost(); }
void KelmHost::DebugLog(std::string_view key) { kelm_.DebugLog(key); }
void KelmHost::ReindexFinished() { kelm_.FinishReindex(); }

TKelm::TKelm(Program& program)
    : ui::Form(KelmOptions()),
      Details(program.Viewer, *this, *this),
      BackupTimer(kHalfHour),
      ReindexCheckTimer(kHalfHour),
      ShortcutTimer(1),
      FirstRunRetry(100),
      CatchUpTimer(kCatchUpDelayMs),
      SaveEndTimer(200),
      program_(program),
      host_(*this) {
    FirstRunRetry.onTimer = [this] {
        FirstRunRetry.Stop();
        if (Handle()) PostMessageW(Handle(), kFirstRunSteps, 0, 0);
    };
    BackupTimer.onTimer = [this] { BackupTimerTimer(); };
    SaveEndTimer.onTimer = [this] {
        if (Core) Core->CollectSave();
    };
    ReindexCheckTimer.onTimer = [this] { ReindexCheckTimerTimer(); };
    ShortcutTimer.onTimer = [this] { ShortcutTimerTimer(); };
    CatchUpTimer.onTimer = [this] { CatchUpTimerTimer(); };
    BuildMenu();
}

TKelm::~TKelm() {
    platform::SetFailureLog(nullptr);
    BackupTimer.Stop();
    ReindexCheckTimer.Stop();
    ShortcutTimer.Stop();
    FirstRunRetry.Stop();
    CatchUpTimer.Stop();
    SaveEndTimer.Stop();
    TypedLaterTimer.Stop();
    Core.reset();
}

const std::string& TKelm::ProgramFolder() const { return program_.env.programFolder; }
const std::string& TKelm::DataFolder() const { return program_.env.places.local; }
std::string TKelm::OptionsPath() const { return DataFolder() + kOptionsFile; }
std::string TKelm::DatabasePath() const { return DataFolder() + kDatabaseFile; }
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
    SearchBoxItem = &MainMenu.Add(SearchBoxCaption(), [this] { ShowSearchBox(); });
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
    options.Add("Search Box Key...", [this] { ChangeSearchBoxKeyClick(); });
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
    SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) | WS_CLIPCHILDREN);
    laidOut_ = true;
    SetWindowSize(Scale(kMinimumWidth), Scale(kFrameDesignHeight));
    CenterOnDesktop();
    TrayIcon.SetMainForm(this);
    FormCreate();
}

void TKelm::FormCreate() {
    Results.ViewMode = 1;
    Results.DuplicatesMode = 0;
    LastFilters.clear();
    const auto& args = program_.env.args;
    if (!args.empty() && args[0] == kDebugSwitch) {
        DebugFlag = true;
        debugLog_.Enable(DataFolder() + kDebugLogFile);
        // Handlers that fail are otherwise silent: a trace for support.
        platform::SetFailureLog([this](std::string_view line) { debugLog_.Log(line); });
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
        IndexSavedAt = LastWrittenAt(DatabasePath());
        Core->LoadDB();
        Core->LoadHistory();
        Core->SeedFromRecentDocuments();
        StartWatchers();
        ScheduleCatchUp();
        if (Opts.IndexRemovables == 1) Core->IndexRemovableDrives();
    }
    BackupTimer.Start();
    SaveEndTimer.Start();
    ReindexCheckTimer.Start();
    ShortcutTimer.Start();
    Messages = std::make_unique<MessageHandling>(MakeKelmMessageHost(program_));
    Messages->InTimer.Start();
    RegisterSearchBoxHotkey();
}

// The search box's global hotkey. A clash with another program is told once
// (after start-up, not inside the creation of this window), and told again
// only for another key or after the key was free once.
std::string TKelm::SearchBoxCaption() const {
    // A menu shows what follows a tab as the item's key.
    return ParseHotkey(Opts.SearchBoxHotkey) ? "Search Box\t" + Opts.SearchBoxHotkey : std::string("Search Box");
}

void TKelm::ChangeSearchBoxKeyClick() {
    std::string text = Opts.SearchBoxHotkey;
    if (!ui::CurrentDialogs().InputBox("Search Box Key",
                                       "The key that opens the search box (for example Ctrl+Alt+Space or Win+Shift+F):",
                                       text)) {
        return;
    }
    if (!ParseHotkey(text)) {
        ui::CurrentDialogs().Inform("\"" + text + "\" is no key Zephyrquill can use. Name one or more of Ctrl, "
                                    "Alt, Shift and Win and then a key, joined by +, for example Ctrl+Alt+Space.");
        return;
    }
    if (Handle()) SearchBox::UnregisterHotkey(Handle());
    Opts.SearchBoxHotkey = text;
    Opts.ReportedHotkeyClash.clear();
    SaveOptions();
    if (SearchBoxItem) SearchBoxItem->SetCaption(SearchBoxCaption());
    // A key another program holds is told at once.
    if (Handle() && !SearchBox::RegisterHotkey(Handle(), *ParseHotkey(text))) ReportHotkeyClash();
}

void TKelm::RegisterSearchBoxHotkey() {
    if (SearchBoxItem) SearchBoxItem->SetCaption(SearchBoxCaption());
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
    if (Opts.ReportedHotkeyClash != Opts.SearchBoxHotkey) PostMessageW(Handle(), kHotkeyClash, 0, 0);
}

void TKelm::ReportHotkeyClash() {
    Opts.ReportedHotkeyClash = Opts.SearchBoxHotkey;
    SaveOptions();
    ui::CurrentDialogs().Inform("Another program already uses " + Opts.SearchBoxHotkey +
                                ", the key that opens the Zephyrquill search box. To choose another key, use "
                                "Options, Search Box Key... in the menu of the Zephyrquill icon beside the clock.");
}

void TKelm::OnActivate(bool /*first*/) {
    if (activated_ || !Handle()) return;
    // The position is restored at once: a query that showed the window
    // places it right after this, beside its search box.
    ActivateFirstTime();
    if (!IndexPresent()) PostMessageW(Handle(), kFirstRunSteps, 0, 0);
}

void TKelm::FormActivate() {
    if (!activated_) ActivateFirstTime();
    FirstRunSteps();
}

void TKelm::ActivateFirstTime() {
    activated_ = true;
    FirstRunWizard = true;
    Frame.LoadPosition();
    Frame.FixMinimumHeight();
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
    if (program_.env.shellHostsDeskBands && !program_.env.shellHostsDeskBands()) {
        program_.Deskbar.ForOwnSearchBox(ParseHotkey(Opts.SearchBoxHotkey) ? Opts.SearchBoxHotkey : std::string());
    }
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
    // A page still at its example address leads nowhere: greyed, as the
    // about box hides its link.
    MainMenu.Find("Support")->SetEnabled(IsRealWebAddress(Opts.SupportPage));
    MainMenu.Find("Visit Our Website")->SetEnabled(IsRealWebAddress(Opts.HomePage));
    Frame.ApplySettings();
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
    if (Frame.OnMessage(msg, wp, lp, result)) return true;
    if (msg == WM_MOUSEWHEEL) {
        Results.FormMouseWheel(GET_WHEEL_DELTA_WPARAM(wp));
        return false;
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
    // Written on a thread of its own; SaveEndTimer reports how it ended.
    Core->StartSaveDB();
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

void TKelm::ScheduleCatchUp() {
    if (Opts.DisableCatchUp == 1) return;
    if (std::fabs(platform::Now() - Opts.LastReindex) < kCatchUpAfterReindexDays) return;
    CatchUpTimer.Start();
}

void TKelm::CatchUpTimerTimer() {
    CatchUpTimer.Stop();
    if (!Core || !Core->HasIndex()) return;
    // Whatever was written from a little before the save on is looked at.
    const uint64_t slack = 2 * kFileTimeSecond;
    StartCatchUp(*Core, IndexSavedAt > slack ? IndexSavedAt - slack : 0);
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
        platform::LogSwallowedFailure("WMDeviceChange");
    }
}

void TKelm::ShortcutTimerTimer() {
    if (Details.ViewerOffset == 0) return;
    Details.FollowWithViewer();
}

// ---------------------------------------------------------------------------
// The results window's parts

void TKelm::ShowMainMenu(POINT screen) { MainMenu.Popup(Handle(), screen); }

void TKelm::FormResize() {
    if (!laidOut_) return;  // WM_SIZE of CreateWindowEx, before the controls exist
    Frame.Resized();
    Results.Resized();
}

std::string_view TKelm::ChildName(HWND child) const { return Results.ChildName(child); }

void TKelm::OnDpiChanged(ui::Dpi previous) {
    Frame.DpiChanged(previous);
    Results.DpiChanged();
}

void TKelm::ShowSortingDialog() { program_.Sorting.Show(); }
void TKelm::ShowDuplicatesDialog() { program_.Duplicates.Show(); }

bool TKelm::OnKeyDown(UINT vk, bool alt) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (vk == VK_ESCAPE && !ctrl && !alt) {
        Frame.CloseImageClick();
        return true;
    }
    // F10 opens the main menu, as it opens a window's menu bar elsewhere:
    // the title bar's menu button has no key of its own. (F10 comes as a
    // system key without Alt held.)
    if (vk == VK_F10 && !ctrl && !shift && (GetKeyState(VK_MENU) & 0x8000) == 0) {
        Frame.MenuButtonClick();
        return true;
    }
    // The pin and the taskbar switch of the title, whose pictures only the
    // pointer reaches.
    if (ctrl && !alt && !shift && vk == 'P') {
        Frame.PinButton.Click();
        return true;
    }
    if (ctrl && !alt && !shift && vk == 'B') {
        Frame.BoxButton.Click();
        return true;
    }
    return Results.KeyDown(vk, alt);
}

// ---------------------------------------------------------------------------
// Placement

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
// Queries

void TKelm::Go(const std::string& queryArg, const std::vector<std::string>& masksArg, const std::string& folderArg) {
    // Copies: a query arriving while messages run below may change the
    // Last... fields these may refer to.
    const std::string query = queryArg;
    const std::vector<std::string> masks = masksArg;
    const std::string folder = folderArg;
    Results.HideNothingFound();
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
    typedPending_.clear();
    ShowResults(query, masks, folder, false);
}

bool TKelm::ShowResults(const std::string& query, const std::vector<std::string>& masks, const std::string& folder,
                        bool typed, bool bestFirst) {
    LastQuery = query;
    LastFolder = folder;
    LastFilters = masks;
    return Results.ShowSearch(*Core, query, masks, folder, typed, bestFirst);
}

void TKelm::RunTypedLater(const std::string& payload, bool whole) {
    typedPending_ = payload;
    typedPendingWhole_ = whole;
    // A timer's tick comes only once no key, message or paint waits: a
    // posted message would come before the keys and be overtaken by them
    // again and again.
    TypedLaterTimer.Start();
}

void TKelm::TypedLaterTimerTimer() {
    TypedLaterTimer.Stop();
    if (!typedPending_.empty()) TypedQuery(std::string(typedPending_), typedPendingWhole_);
}

void TKelm::TypedQuery(const std::string& payload, bool whole) {
    typedPending_.clear();
    typedUnremembered_ = false;
    if (!Core || IndexingNow || !Created()) return;  // Enter says why
    if (payload.empty()) {
        // An emptied box shows nothing.
        Results.HideNothingFound();
        if (IsVisible()) TrayIcon.HideMainForm();
        return;
    }
    std::optional<messaging::QueryRequest> q = messaging::ParseQuery(messaging::CD_CMD_DeskBandQuery, payload);
    if (!q || q->query.empty()) return;
    Results.HideNothingFound();
    if (!IsVisible() || IsIconic(Handle())) {
        const RECT r = WindowRect();
        const auto p = MessageHandling::PlaceForQuery(messaging::CD_CMD_DeskBandQuery, q->x, q->y, r.right - r.left,
                                                      r.bottom - r.top, ui::WorkAreaAt({q->x, q->y}));
        if (IsIconic(Handle())) ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        SetPosition(p.left, p.top);
        ShowInactive();
    }
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Someone who went into the first look's list keeps their place in the
    // whole list, which starts with the same results.
    std::optional<ResultListBox::Place> place;
    if (whole && Results.ResultList.Handle() && GetFocus() == Results.ResultList.Handle()) {
        place = Results.ResultList.CurrentPlace();
    }
    if (!ShowResults(q->query, q->masks, std::string(), true, !whole)) {
        // Overtaken: the keys waiting run first, then this again unless a
        // newer query came with them.
        RunTypedLater(payload, whole);
        return;
    }
    typedUnremembered_ = true;
    if (place) Results.ResultList.RestorePlace(*place);
    UpdateWindow(Handle());
    // A first look is on the screen; the whole search comes next, unless a
    // newer query comes first.
    if (Core->BestFirstOf != 0) RunTypedLater(payload, true);
}

void TKelm::ResultUsed() {
    if (!typedUnremembered_) return;
    typedUnremembered_ = false;
    OwnSearchBox.Remember(LastQuery);
}

void TKelm::FocusResults() {
    if (!Created() || !IsVisible()) return;
    SetForegroundWindow(Handle());
    if (Results.ListVisible()) Results.ResultList.SetFocus();
}

bool TKelm::MoveIntoResults() {
    if (!Created() || !IsVisible()) return false;
    RestoreShowAndForeground();
    Results.FocusShown();
    return true;
}

void TKelm::ReRun() {
    if (!LastQuery.empty()) Go(LastQuery, LastFilters, LastFolder);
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

void TKelm::DetailsSwitchedOff() {
    Displaydetailedfileinformation1->SetChecked(Opts.FileDetails == 1);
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
        ui::CurrentShell().StartHidden(ui::SystemProgram("regsvr32.exe"), Regsvr32Parameters(ProgramFolder(), !checked));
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
void TKelm::Support1Click() {
    if (IsRealWebAddress(Opts.SupportPage)) ui::CurrentShell().Open(Opts.SupportPage, "open");
}
void TKelm::Visitourwebsite1Click() {
    if (IsRealWebAddress(Opts.HomePage)) ui::CurrentShell().Open(Opts.HomePage, "open");
}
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
    Frame.SavePosition();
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
    CatchUpTimer.Stop();
    SaveEndTimer.Stop();
}

void TKelm::IndexLost() {
    Opts.Indexed = 0;
    SaveOptions();
    TrayIcon.Remove();  // the process ends without running destructors
    program_.env.terminateNow();
}

}  // namespace zq::app
