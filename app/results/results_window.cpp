// The results window's results area: the tool bar, the result list (and
// the tree in its place), the nothing-found panel, how items are drawn and
// measured, the view commands, the window's keys, and running a query.
#include <windows.h>

#include <algorithm>

#include "app/kelm.h"
#include "app/program.h"
#include "messaging/protocol.h"
#include "platform/failure_log.h"
#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/dialogs.h"
#include "ui/handles.h"
#include "ui/monitors.h"

namespace zq::app {

// ---------------------------------------------------------------------------
// The nothing-found panel

NothingFoundPanel::NothingFoundPanel(ui::Container& parent, ui::Bounds bounds) : PaintedControl(parent, bounds) {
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
    ui::UniqueBrush back(CreateSolidBrush(ui::Themed(RGB(255, 255, 255), COLOR_WINDOW)));
    FillRect(dc, &r, back.Get());
    SetBkMode(dc, TRANSPARENT);
    const ui::FontSpec verdana = ui::FontSpec{}.Face("Verdana").Bold();
    const ui::Dpi dpi = OwnerForm().GetDpi();
    {
        ui::SelectScope font(dc, ui::GetFont(verdana.Size(10), dpi));
        SetTextColor(dc, ui::Themed(RGB(255, 0, 0), COLOR_WINDOWTEXT));
        const std::wstring title = platform::Widen(kNothingFoundTitle);
        TextOutW(dc, dpi.Scale(16), dpi.Scale(40), title.c_str(), static_cast<int>(title.size()));
    }
    ui::SelectScope font(dc, ui::GetFont(verdana.Size(8), dpi));
    SetTextColor(dc, ui::Themed(RGB(0, 0, 0), COLOR_WINDOWTEXT));
    RECT box{dpi.Scale(16), dpi.Scale(64), dpi.Scale(16 + 257), dpi.Scale(64 + 73)};
    DrawTextW(dc, platform::Widen(kNothingFoundText).c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

std::optional<std::string> NothingFoundPanel::AccName(int child) {
    return child == 0 ? std::optional<std::string>(kNothingFoundTitle) : std::nullopt;
}

std::optional<std::string> NothingFoundPanel::AccDescription(int child) {
    return child == 0 ? std::optional<std::string>(kNothingFoundText) : std::nullopt;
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
        {ZQ_IDR_TOOL_TREE, "", 1, &TKelm::TreeViewActionExecute},
        {0, nullptr, 0, nullptr},
        {ZQ_IDR_TOOL_SORTING, kSortingCaption, 0, &TKelm::SortingActionExecute},
        {ZQ_IDR_TOOL_DUPLICATES, kDuplicatesCaption, 0, &TKelm::DublicatesActionExecute},
    };
    size_t hint = 0;
    for (const Tool& t : tools) {
        if (!t.caption) {
            ToolBar1.AddSeparator();
            continue;
        }
        ui::ToolBar::Item item;
        item.imageId = t.image;
        item.caption = t.caption;
        item.hint = kToolHints[hint++];
        item.group = t.group;
        auto run = t.run;
        item.onClick = [this, run] { (this->*run)(); };
        ToolBar1.Add(std::move(item));
    }
    ToolBar1.SetChecked(kView1, true);

    ResultList.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight | ui::kAnchorBottom);
    ResultList.SetItemHeight(GetListBoxItemHeight());
    ResultList.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
        return ListBoxMessage(msg, wp, lp, result);
    };
    ResultList.onDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        ListBoxDrawItem(index, dc, rect, state);
    };
    ResultList.onOpen = [this](int index) { OpenListItem(index); };
    ResultTreeView.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight | ui::kAnchorBottom);
    ResultTreeView.Hide();
    ResultTreeView.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
        return TreeViewMessage(msg, wp, lp, result);
    };
    ResultTreeView.onExpanding = [this](ui::TreeView::Node node) { ResultTree.Expanding(node); };
    StatusStrip.SetAnchors(ui::kAnchorLeft | ui::kAnchorRight | ui::kAnchorBottom);
}

ui::Bounds TKelm::ResultsArea() const {
    // (6,21) to 6 pixels from the right and 30 from the bottom, as designed.
    if (!Created()) return {6, 21, Options().clientWidth - 12, Options().clientHeight - 51};
    return {Scale(6), Scale(21), ClientWidth() - Scale(12), ClientHeight() - Scale(51)};
}

int TKelm::GetListBoxItemHeight() const {
    // The designed row scaled, unless the font made for this dpi needs more
    // (fonts grow by whole points, not always in proportion).
    const int designed = ResultItemHeight(ViewMode, ui::LineHeight(ListFont(), ui::Dpi()));
    return std::max(Scale(designed), ResultItemHeight(ViewMode, ui::LineHeight(ListFont(), GetDpi()), GetDpi()));
}

void TKelm::FormResize() {
    if (!laidOut_) return;  // WM_SIZE of CreateWindowEx, before the controls exist
    Frame.Resized();
    if (NothingFound.Visible()) CentreNothingFound();
    ResultList.Invalidate();
}

std::string_view TKelm::ChildName(HWND child) const {
    if (child == ToolBar1.Handle() || child == ResultList.Handle() || child == ResultTreeView.Handle() ||
        child == NothingFound.Handle()) {
        return "ResultsArea";
    }
    return child == StatusStrip.Handle() ? "StatusStrip" : "";
}

void TKelm::OnDpiChanged(ui::Dpi previous) {
    Frame.DpiChanged(previous);
    ResultList.SetItemHeight(GetListBoxItemHeight());
    if (NothingFound.Visible()) CentreNothingFound();
}

void TKelm::ListBoxDrawItem(int index, HDC dc, const RECT& rect, UINT state) {
    if (!ResultList.Visible()) return;
    if (TResult* r = ResultList.ResultAt(index)) {
        ResultDrawing d;
        d.regular = ui::GetFont(ListFont(), GetDpi());
        d.bold = ui::GetFont(ListFont().Bold(), GetDpi());
        d.viewMode = ViewMode;
        d.dpi = GetDpi();
        DrawResultItem(dc, rect, *r, index == HoverIndex, d);
    }
    if (state & ODS_FOCUS) DrawFocusRect(dc, &rect);
}

void TKelm::HideNothingFound() {
    NothingFound.Hide();
    ResultList.SetVisible(ViewMode != QuerySettings::kTreeView);
    ResultTreeView.SetVisible(ViewMode == QuerySettings::kTreeView);
}

void TKelm::ShowNothingFound() {
    ResultList.Hide();
    ResultTreeView.Hide();
    NothingFound.Show();
    CentreNothingFound();
}

void TKelm::CentreNothingFound() {
    const ui::Bounds a = ResultsArea();
    const int width = Scale(NothingFoundPanel::kWidth), height = Scale(NothingFoundPanel::kHeight);
    NothingFound.SetBounds({a.left + a.width / 2 - width / 2, a.top + a.height / 2 - height / 2, width, height});
}

void TKelm::ViewAction(int mode) {
    ToolBar1.SetChecked(mode - 1, true);
    ResultList.Show();
    ResultTreeView.Hide();
    ViewMode = mode;
    SaveOptions();
    ReRun();
}

void TKelm::SortingActionExecute() { program_.Sorting.Show(); }
void TKelm::DublicatesActionExecute() { program_.Duplicates.Show(); }

void TKelm::ApplyOrder(const ResultOrder& order) {
    SortAlgorithm = order.sortAlgorithm;
    SortKey = order.sortKey;
    SortOrder = order.sortOrder;
    DuplicatesMode = order.duplicatesMode;
    if (ListVisible()) ReRun();
}

bool TKelm::OnKeyDown(UINT vk, bool alt) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (vk == VK_ESCAPE && !ctrl && !alt) {
        Frame.CloseImageClick();
        return true;
    }
    // Enter opens the focused result, as a double-click opens the one under
    // the pointer: the keyboard's way to what the list is for.
    if (vk == VK_RETURN && !ctrl && !alt && !shift && ResultList.Focused()) {
        OpenListItem(ResultList.ItemIndex());
        return true;
    }
    // F10 opens the main menu, as it opens a window's menu bar elsewhere:
    // the title bar's menu button has no key of its own. (F10 comes as a
    // system key without Alt held.)
    if (vk == VK_F10 && !ctrl && !shift && (GetKeyState(VK_MENU) & 0x8000) == 0) {
        Frame.MenuButtonClick();
        return true;
    }
    // F6 goes over to the details popup, as it goes between the panes of a
    // window elsewhere; the popup's buttons have no other way from the keys.
    if (vk == VK_F6 && !ctrl && !alt && !shift && ViewerFromKeyboard()) return true;
    if (!ctrl || alt || shift) return false;
    switch (vk) {
    // The pin and the taskbar switch of the title, whose pictures only the
    // pointer reaches.
    case 'P': Frame.PinButton.Click(); return true;
    case 'B': Frame.BoxButton.Click(); return true;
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
    typedPending_.clear();
    ShowResults(query, masks, folder, false);
}

bool TKelm::ShowResults(const std::string& query, const std::vector<std::string>& masks, const std::string& folder,
                        bool typed) {
    LastQuery = query;
    LastFolder = folder;
    LastFilters = masks;

    ResultList.Clear();  // before Search frees what the list and the tree show
    ResultTree.Clear();
    Core->Settings.ViewMode = ViewMode;
    Core->Settings.DuplicatesMode = DuplicatesMode;
    Core->Settings.SortAlgorithm = SortAlgorithm;
    Core->Settings.SortKey = SortKey;
    Core->Settings.SortOrder = SortOrder;
    // While typing, a key waiting in the queue means a newer query.
    if (typed) Core->AbandonSearch = [] { return HIWORD(GetQueueStatus(QS_KEY)) != 0; };
    bool abandoned = false;
    try {
        Core->Search(query, folder);
        abandoned = Core->SearchAbandoned;
        if (!abandoned) {
            if (!masks.empty()) Core->ApplyFilters(&masks);
            ResultList.SetSource(&Core->Results);
            ResultList.SetItemHeight(GetListBoxItemHeight());
            Core->FillList(ResultList);
        }
    } catch (...) {
        platform::LogSwallowedFailure("search");
        // Whatever was found so far is shown.
    }
    Core->AbandonSearch = nullptr;
    ResultList.EndUpdate();
    if (abandoned) return false;
    if (ViewMode == QuerySettings::kTreeView) {
        std::vector<TResult*> shown;
        shown.reserve(static_cast<size_t>(ResultList.Count()));
        for (int i = 0; i < ResultList.Count(); ++i) shown.push_back(ResultList.ResultAt(i));
        ResultTree.Build(shown);
    }

    ResultList.SetVisible(ViewMode != QuerySettings::kTreeView);
    ResultTreeView.SetVisible(ViewMode == QuerySettings::kTreeView);
    if (ResultList.Visible() && ResultList.Count() > 0) {
        // Typing goes on in the box: the list takes the focus on Down.
        if (!typed) ResultList.SetFocus();
        HoverIndex = 0;
    }
    if (Core->ResultCount() == 0) ShowNothingFound();
    if (!typed && Created()) ui::BringToForeground(Handle());
    return true;
}

void TKelm::TypedQuery(const std::string& payload) {
    typedPending_.clear();
    typedUnremembered_ = false;
    if (!Core || IndexingNow || !Created()) return;  // Enter says why
    if (payload.empty()) {
        // An emptied box shows nothing.
        HideNothingFound();
        if (IsVisible()) TrayIcon.HideMainForm();
        return;
    }
    std::optional<messaging::QueryRequest> q = messaging::ParseQuery(messaging::CD_CMD_DeskBandQuery, payload);
    if (!q || q->query.empty()) return;
    HideNothingFound();
    if (!IsVisible() || IsIconic(Handle())) {
        const RECT r = WindowRect();
        const auto p = MessageHandling::PlaceForQuery(messaging::CD_CMD_DeskBandQuery, q->x, q->y, r.right - r.left,
                                                      r.bottom - r.top, ui::WorkAreaAt({q->x, q->y}));
        if (IsIconic(Handle())) ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        SetPosition(p.left, p.top);
        ShowInactive();
    }
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!ShowResults(q->query, q->masks, std::string(), true)) {
        // Overtaken: the keys waiting run first, then this again unless a
        // newer query came with them.
        typedPending_ = payload;
        PostMessageW(Handle(), kRunTypedQuery, 0, 0);
        return;
    }
    typedUnremembered_ = true;
    UpdateWindow(Handle());
}

void TKelm::ResultUsed() {
    if (!typedUnremembered_) return;
    typedUnremembered_ = false;
    OwnSearchBox.Remember(LastQuery);
}

void TKelm::FocusResults() {
    if (!Created() || !IsVisible()) return;
    SetForegroundWindow(Handle());
    if (ResultList.Visible()) ResultList.SetFocus();
}

std::vector<std::string> TKelm::FilesMenuPaths() const {
    return ViewMode == QuerySettings::kTreeView ? SelectedTreePaths() : SelectedResultPaths(true);
}

bool TKelm::MoveIntoResults() {
    if (!Created() || !IsVisible()) return false;
    RestoreShowAndForeground();
    if (ResultList.Visible() && ResultList.Count() > 0) {
        ResultList.SetFocus();
    } else if (ResultTreeView.Visible()) {
        ResultTreeView.SetFocus();
    }
    return true;
}

void TKelm::ReRun() {
    if (!LastQuery.empty()) Go(LastQuery, LastFilters, LastFolder);
}

}  // namespace zq::app
