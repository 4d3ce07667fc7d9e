// The results area's controls and layout: the nothing-found panel, the tool
// bar, how items are drawn and measured, the view commands, the keys of the
// results, and showing what a query found.
#include "app/results/results_pane.h"

#include <windows.h>

#include <algorithm>

#include "engine/core.h"
#include "platform/failure_log.h"
#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/handles.h"

namespace zq::app {

// ---------------------------------------------------------------------------
// The nothing-found panel

NothingFoundPanel::NothingFoundPanel(ui::Container& parent, ui::Bounds bounds) : PaintedControl(parent, bounds) {
    // Set before the window is made, so the panel starts out hidden.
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
        // The inner scope ends the use of the title font before the smaller one is selected for
        // the text.
        ui::SelectScope font(dc, ui::GetFont(verdana.Size(10), dpi));
        SetTextColor(dc, ui::Themed(RGB(255, 0, 0), COLOR_WINDOWTEXT));
        const std::wstring title = platform::Widen(kNothingFoundTitle);
        TextOutW(dc, dpi.Scale(16), dpi.Scale(40), title.c_str(), static_cast<int>(title.size()));
    }
    ui::SelectScope font(dc, ui::GetFont(verdana.Size(8), dpi));
    SetTextColor(dc, ui::Themed(RGB(0, 0, 0), COLOR_WINDOWTEXT));
    // The right and bottom edges are scaled as sums from the panel's corner, unscaled 273 and 137,
    // so the text wraps at the same place relative to the title.
    RECT box{dpi.Scale(16), dpi.Scale(64), dpi.Scale(16 + 257), dpi.Scale(64 + 73)};
    DrawTextW(dc, platform::Widen(kNothingFoundText).c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

std::optional<std::string> NothingFoundPanel::AccName(int child) {
    // Child 0 is the control itself in the accessibility interface; the panel has no parts of its
    // own to name.
    return child == 0 ? std::optional<std::string>(kNothingFoundTitle) : std::nullopt;
}

std::optional<std::string> NothingFoundPanel::AccDescription(int child) {
    return child == 0 ? std::optional<std::string>(kNothingFoundText) : std::nullopt;
}

// ---------------------------------------------------------------------------
// The results area

ResultsPane::ResultsPane(ui::Form& window, ResultsHost& host, DetailsPopupOwner& details)
    : ToolBar1(window, {6, 21, 351, 34}),
      ResultList(window, {6, 55, 351, 295}),
      ResultTreeView(window, {6, 55, 351, 295}),
      ResultTree(ResultTreeView,
                 [this](const std::string& path) {
                     // Runs only when the tree needs a location's icon, never during construction.
                     // Without an engine the location simply gets no icon.
                     TCore* core = host_.Engine();
                     return core ? core->LoadFileIcon(path, false) : nullptr;
                 }),
      NothingFound(window, {37, 81, NothingFoundPanel::kWidth, NothingFoundPanel::kHeight}),
      StatusStrip(window, {7, 348, 350, 24}),
      window_(window),
      host_(host),
      details_(details) {
    BuildControls();
}

ui::FontSpec ResultsPane::ListFont() { return ui::FontSpec{}.Face("MS Sans Serif").Size(8); }

void ResultsPane::BuildControls() {
    ToolBar1.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight);
    ToolBar1.SetColors(RGB(255, 255, 255), RGB(226, 220, 209));
    struct Tool {
        int image;
        const char* caption;
        int group;
        void (ResultsPane::*run)();
    } const tools[] = {
        {ZQ_IDR_TOOL_VIEW1, "", 1, &ResultsPane::View1ActionExecute},
        {ZQ_IDR_TOOL_VIEW2, "", 1, &ResultsPane::View2ActionExecute},
        {ZQ_IDR_TOOL_VIEW3, "", 1, &ResultsPane::View3ActionExecute},
        {ZQ_IDR_TOOL_TREE, "", 1, &ResultsPane::TreeViewActionExecute},
        {0, nullptr, 0, nullptr},
        {ZQ_IDR_TOOL_SORTING, kSortingCaption, 0, &ResultsPane::SortingActionExecute},
        {ZQ_IDR_TOOL_DUPLICATES, kDuplicatesCaption, 0, &ResultsPane::DublicatesActionExecute},
    };
    // Counts only real buttons: the separator row is skipped before the hint is taken, so
    // kToolHints must hold six texts in the order of the table.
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
        // Copied out of the table, which is gone when a button is clicked; the handler keeps the
        // copy.
        auto run = t.run;
        item.onClick = [this, run] { (this->*run)(); };
        ToolBar1.Add(std::move(item));
    }
    // Matches the list being the view shown at the start. Later changes come through ViewAction.
    ToolBar1.SetChecked(kView1, true);

    ResultList.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight | ui::kAnchorBottom);
    ResultList.SetItemHeight(GetListBoxItemHeight());
    // The list's messages come here first, and a true result from ListBoxMessage means that the
    // message has been dealt with.
    ResultList.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
        return ListBoxMessage(msg, wp, lp, result);
    };
    ResultList.onDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        ListBoxDrawItem(index, dc, rect, state);
    };
    ResultList.onOpen = [this](int index) { OpenListItem(index); };
    ResultTreeView.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight | ui::kAnchorBottom);
    // The tree lies on the same rectangle as the list, so only one of them may be visible.
    ResultTreeView.Hide();
    ResultTreeView.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
        return TreeViewMessage(msg, wp, lp, result);
    };
    ResultTreeView.onExpanding = [this](ui::TreeView::Node node) { ResultTree.Expanding(node); };
    StatusStrip.SetAnchors(ui::kAnchorLeft | ui::kAnchorRight | ui::kAnchorBottom);
}

ui::Bounds ResultsPane::ResultsArea() const {
    // (6,21) to 6 pixels from the right and 30 from the bottom, as designed.
    if (!window_.Created()) return {6, 21, window_.Options().clientWidth - 12, window_.Options().clientHeight - 51};
    return {window_.Scale(6), window_.Scale(21), window_.ClientWidth() - window_.Scale(12),
            window_.ClientHeight() - window_.Scale(51)};
}

int ResultsPane::GetListBoxItemHeight() const {
    // The designed row scaled, unless the font made for this dpi needs more
    // (fonts grow by whole points, not always in proportion).
    const int designed = ResultItemHeight(ViewMode, ui::LineHeight(ListFont(), ui::Dpi()));
    const ui::Dpi dpi = window_.GetDpi();
    // The larger one wins: if a designed row of 40 scales to 60 but the font needs 62, rows are 62
    // high and no text is cut off.
    return std::max(window_.Scale(designed), ResultItemHeight(ViewMode, ui::LineHeight(ListFont(), dpi), dpi));
}

// The panel has no anchors to move it with the window, so it is centred again by hand.
void ResultsPane::Resized() {
    if (NothingFound.Visible()) CentreNothingFound();
    ResultList.Invalidate();
}

// The row height depends on the font made for the dpi, so the old one no longer fits.
void ResultsPane::DpiChanged() {
    ResultList.SetItemHeight(GetListBoxItemHeight());
    if (NothingFound.Visible()) CentreNothingFound();
}

// The controls that share the results rectangle answer with one name, whichever of them is
// showing; an unknown window gets an empty name.
std::string_view ResultsPane::ChildName(HWND child) const {
    if (child == ToolBar1.Handle() || child == ResultList.Handle() || child == ResultTreeView.Handle() ||
        child == NothingFound.Handle()) {
        return "ResultsArea";
    }
    return child == StatusStrip.Handle() ? "StatusStrip" : "";
}

void ResultsPane::ListBoxDrawItem(int index, HDC dc, const RECT& rect, UINT state) {
    if (!ResultList.Visible()) return;
    if (TResult* r = ResultList.ResultAt(index)) {
        ResultDrawing d;
        d.regular = ui::GetFont(ListFont(), window_.GetDpi());
        d.bold = ui::GetFont(ListFont().Bold(), window_.GetDpi());
        d.viewMode = ViewMode;
        d.dpi = window_.GetDpi();
        // The highlight exists only in this drawing, which is why a change of HoverIndex must be
        // followed by a repaint.
        DrawResultItem(dc, rect, *r, index == HoverIndex, d);
    }
    // Drawn last, because the focus rectangle inverts the pixels already there and would be
    // painted over otherwise.
    if (state & ODS_FOCUS) DrawFocusRect(dc, &rect);
}

// Brings back the control that belongs to the current view mode, since ShowNothingFound hides
// both.
void ResultsPane::HideNothingFound() {
    NothingFound.Hide();
    ResultList.SetVisible(ViewMode != QuerySettings::kTreeView);
    ResultTreeView.SetVisible(ViewMode == QuerySettings::kTreeView);
}

void ResultsPane::ShowNothingFound() {
    ResultList.Hide();
    ResultTreeView.Hide();
    NothingFound.Show();
    CentreNothingFound();
}

void ResultsPane::CentreNothingFound() {
    const ui::Bounds a = ResultsArea();
    const int width = window_.Scale(NothingFoundPanel::kWidth), height = window_.Scale(NothingFoundPanel::kHeight);
    NothingFound.SetBounds({a.left + a.width / 2 - width / 2, a.top + a.height / 2 - height / 2, width, height});
}

void ResultsPane::ViewAction(int mode) {
    // List modes count from 1 and toolbar items from 0, so mode 1 checks item 0.
    ToolBar1.SetChecked(mode - 1, true);
    ResultList.Show();
    ResultTreeView.Hide();
    // Must be set before the options are saved and the query runs again, as ShowSearch passes
    // ViewMode to the core.
    ViewMode = mode;
    host_.SaveOptions();
    host_.ReRun();
}

void ResultsPane::SortingActionExecute() { host_.ShowSortingDialog(); }
void ResultsPane::DublicatesActionExecute() { host_.ShowDuplicatesDialog(); }

void ResultsPane::ApplyOrder(const ResultOrder& order) {
    SortAlgorithm = order.sortAlgorithm;
    SortKey = order.sortKey;
    SortOrder = order.sortOrder;
    DuplicatesMode = order.duplicatesMode;
    // The whole order is stored before the query runs again. If the list isn't visible, the new
    // order waits for the next search.
    if (ListVisible()) host_.ReRun();
}

// True means the key was used. Alt comes from the caller, while Ctrl and Shift are read from the
// keyboard state here.
bool ResultsPane::KeyDown(UINT vk, bool alt) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Enter opens the focused result, as a double-click opens the one under
    // the pointer: the keyboard's way to what the list is for.
    if (vk == VK_RETURN && !ctrl && !alt && !shift && ResultList.Focused()) {
        OpenListItem(ResultList.ItemIndex());
        return true;
    }
    // F6 goes over to the details popup, as it goes between the panes of a
    // window elsewhere; the popup's buttons have no other way from the keys.
    if (vk == VK_F6 && !ctrl && !alt && !shift && ViewerFromKeyboard()) return true;
    // The commands below want Ctrl alone. An F6 that found no result to show also ends here,
    // unused.
    if (!ctrl || alt || shift) return false;
    switch (vk) {
    // The keys click the toolbar item instead of calling the command, so key and mouse take the
    // same path.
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
// What a query found

std::string ResultsPane::FirstLookStatus(size_t found) {
    return std::to_string(found) + " found. The best are shown first; the rest follow.";
}

// Runs one query and shows its outcome in the list, the tree or the nothing-found panel. Returns
// false only when a newer key press made the search give up; the list and tree are then left empty
// for the next query. A failed search still returns true.
bool ResultsPane::ShowSearch(TCore& core, const std::string& query, const std::vector<std::string>& masks,
                             const std::string& folder, bool typed, bool bestFirst) {
    ResultList.Clear();  // before Search frees what the list and the tree show
    ResultTree.Clear();
    StatusStrip.SetText("");
    // The pane holds the user's current choices, and the core gets them anew before each search.
    core.Settings.ViewMode = ViewMode;
    core.Settings.DuplicatesMode = DuplicatesMode;
    core.Settings.SortAlgorithm = SortAlgorithm;
    core.Settings.SortKey = SortKey;
    core.Settings.SortOrder = SortOrder;
    // While typing, a key waiting in the queue means a newer query, unless
    // the keys go to the results themselves (Down moved there): those only
    // move about in them.
    if (typed) {
        // The high word tells what is in the queue now; the low word would tell only what was
        // added since the last look. The window handle is captured by value, so the check doesn't
        // reach back into the pane.
        core.AbandonSearch = [results = window_.Handle()] {
            if (HIWORD(GetQueueStatus(QS_KEY)) == 0) return false;
            const HWND focus = GetFocus();
            // The search gives up when no window of this thread has the focus or the focus is
            // outside the results window.
            return !focus || (focus != results && !IsChild(results, focus));
        };
    }
    // Filters would leave of the best ones only those they pass, not the
    // best of what they pass.
    core.BestFirst = bestFirst && TCore::FiltersPassAll(masks) ? kBestFirst : 0;
    bool abandoned = false;
    try {
        core.Search(query, folder);
        // If Search throws, abandoned stays false and the code goes on to show what there is.
        abandoned = core.SearchAbandoned;
        if (!abandoned) {
            // Filters must run before the list is filled, or it would show results they remove.
            if (!masks.empty()) core.ApplyFilters(&masks);
            ResultList.SetSource(&core.Results);
            ResultList.SetItemHeight(GetListBoxItemHeight());
            core.FillList(ResultList);
        }
    } catch (...) {
        platform::LogSwallowedFailure("search");
        // Whatever was found so far is shown.
    }
    // Both settings are meant for this one search. Clearing them after the try block covers the
    // abandoned and the failed search too, so a later search doesn't inherit them.
    core.AbandonSearch = nullptr;
    core.BestFirst = 0;
    // Comes before the early return, so an abandoned search also passes through it.
    ResultList.EndUpdate();
    if (abandoned) return false;
    if (core.BestFirstOf != 0) StatusStrip.SetText(FirstLookStatus(core.BestFirstOf));
    if (ViewMode == QuerySettings::kTreeView) {
        // The tree is built from the list's own rows, so the list is filled even while the tree is
        // what shows, and both have the same results in the same order.
        std::vector<TResult*> shown;
        shown.reserve(static_cast<size_t>(ResultList.Count()));
        for (int i = 0; i < ResultList.Count(); ++i) shown.push_back(ResultList.ResultAt(i));
        ResultTree.Build(shown);
    }

    // Visibility is settled before the focus, which goes only to a visible list that has rows.
    ResultList.SetVisible(ViewMode != QuerySettings::kTreeView);
    ResultTreeView.SetVisible(ViewMode == QuerySettings::kTreeView);
    if (ResultList.Visible() && ResultList.Count() > 0) {
        // Typing goes on in the box: the list takes the focus on Down.
        if (!typed) ResultList.SetFocus();
        // The first result starts out highlighted, before the pointer has moved.
        HoverIndex = 0;
    }
    // Must follow the visibility calls above, which would otherwise bring the empty list or tree
    // back.
    if (core.ResultCount() == 0) ShowNothingFound();
    // A search made while typing leaves the windows as they are, so the typing isn't interrupted.
    if (!typed && window_.Created()) ui::BringToForeground(window_.Handle());
    return true;
}

// With the nothing-found panel showing, neither control is visible and the focus stays where it
// is.
void ResultsPane::FocusShown() {
    if (ResultList.Visible() && ResultList.Count() > 0) {
        ResultList.SetFocus();
    } else if (ResultTreeView.Visible()) {
        ResultTreeView.SetFocus();
    }
}

std::vector<std::string> ResultsPane::FilesMenuPaths() const {
    // In the list, results marked as missing are left out, so the menu's paths can be fewer than
    // the selected rows.
    return ViewMode == QuerySettings::kTreeView ? SelectedTreePaths() : SelectedResultPaths(true);
}

}  // namespace zq::app
