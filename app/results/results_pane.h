// The results window's results area as a whole: the tool bar, the result
// list and the tree in its place, the nothing-found panel and the status
// strip, with the view and order settings, the list and the tree under the
// pointer and the keys, and how a query's results are shown. The controls
// are children of the window itself (the pane is no window of its own); what
// the pane needs of the rest of the program comes through ResultsHost.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/results/result_tree.h"
#include "app/results/results_view.h"
#include "app/results/sorting_form.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"
#include "ui/toolbar.h"
#include "ui/tree_view.h"

namespace zq {
class TCore;
}

namespace zq::app {

struct Options;
class DetailsPopupOwner;

// The nothing-found panel: a white box with a red title and a note.
class NothingFoundPanel : public ui::PaintedControl {
public:
    static constexpr int kWidth = 289;
    static constexpr int kHeight = 209;
    NothingFoundPanel(ui::Container& parent, ui::Bounds bounds);

protected:
    void CreateWindows() override;
    void Paint(HDC dc) override;
    // Its title as name and its advice as description.
    std::optional<std::string> AccName(int child) override;
    std::optional<std::string> AccDescription(int child) override;
};

// What the results area needs from the program around the window.
class ResultsHost {
public:
    virtual ~ResultsHost() = default;
    // The engine; null before start-up and after shutdown.
    virtual TCore* Engine() = 0;
    // FileDetails and Pinned decide the popup.
    virtual Options& Settings() = 0;
    virtual void SaveOptions() = 0;
    // The last query again, with the view and order as they are now.
    virtual void ReRun() = 0;
    // A result was opened, dragged or copied.
    virtual void ResultUsed() = 0;
    // The tool bar's sorting and duplicates dialogs.
    virtual void ShowSortingDialog() = 0;
    virtual void ShowDuplicatesDialog() = 0;
};

class ResultsPane : public ResultOrderHost {
public:
    // The controls become children of `window` in the order declared below
    // (the tab order after the frame's buttons); `details` is the popup
    // beside the window.
    ResultsPane(ui::Form& window, ResultsHost& host, DetailsPopupOwner& details);

    // --- Layout and views -----------------------------------------------------------
    // The results window's place in the results area (form coordinates).
    ui::Bounds ResultsArea() const;
    // After a resize or a change of dpi of the window.
    void Resized();
    void DpiChanged();
    // "ResultsArea" or "StatusStrip" for the controls that belong to them,
    // empty for any other window.
    std::string_view ChildName(HWND child) const;
    void ShowNothingFound();
    void HideNothingFound();
    int GetListBoxItemHeight() const;
    void ListBoxDrawItem(int index, HDC dc, const RECT& rect, UINT state);
    void View1ActionExecute() { ViewAction(1); }
    void View2ActionExecute() { ViewAction(2); }
    void View3ActionExecute() { ViewAction(3); }
    void SortingActionExecute();
    void DublicatesActionExecute();
    ResultOrder CurrentOrder() const override { return {SortAlgorithm, SortKey, SortOrder, DuplicatesMode}; }
    void ApplyOrder(const ResultOrder& order) override;
    // The result list shows (ViewMode 1 to 3 and not hidden by the panel).
    bool ListVisible() const { return ResultList.Visible(); }
    // The window's keys that belong to the results (Enter, F6 and the tool
    // bar's Ctrl keys); true when the key was used.
    bool KeyDown(UINT vk, bool alt);
    // Searches `query` with the view and order of the pane and shows what
    // was found; `typed` (a query typed into the own box) leaves the focus
    // where it is and gives up when a key waits. False when it gave up.
    // With `bestFirst`, a query in too many names shows its best results
    // (TCore::BestFirstOf tells) and the status strip says how many it
    // found: a first look, for the whole search to replace.
    bool ShowSearch(TCore& core, const std::string& query, const std::vector<std::string>& masks,
                    const std::string& folder, bool typed, bool bestFirst = false);
    // The results a first look shows, and what the status strip says of
    // the `found` results behind them.
    static constexpr size_t kBestFirst = 500;
    static std::string FirstLookStatus(size_t found);
    // The focus into the list when it shows items, else into the tree when
    // it shows.
    void FocusShown();

    // --- The result list under the pointer and the keys (list_pointer.cpp) ---------
    // Messages of the list window; true when handled.
    bool ListBoxMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void ListBoxMouseDown(POINT client);
    void ListBoxMouseMove(POINT client, WPARAM keys);
    void ViewerTimerTimer();
    void ListBoxContextPopup(POINT client);
    void ListBoxDblClick(POINT client);
    // Opens list item `index` as a double-click on it does (Enter on the
    // focused item, a screen reader's default action); nothing for a
    // missing result.
    void OpenListItem(int index);
    // Ctrl+C and Ctrl+X; true when the key was used.
    bool ListBoxKeyDown(UINT vk);
    // F6 on the list: the popup shows the focused item (when it does not
    // yet and popups are on) and takes the focus. False when it did not.
    bool ViewerFromKeyboard();
    void ListBoxStartDrag(POINT client);
    void ListBoxEndDrag();
    void ListBoxDragOver(POINT client);
    void FormMouseWheel(int delta);
    // The Path of every selected item in list order; `skipMissing` leaves
    // out the results found gone.
    std::vector<std::string> SelectedResultPaths(bool skipMissing) const;
    // The shell drag of the selected items.
    void DragSelectedResults();
    // Puts the paths on the clipboard for a paste (copy) or a move (cut);
    // false when there were none.
    bool FilesToClipboard(const std::vector<std::string>& paths, bool cut);

    // --- The results tree (tree_pointer.cpp) ----------------------------------------
    void TreeViewActionExecute();
    bool TreeViewMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void TreeViewMouseDown(POINT client);
    void TreeViewMouseMove(POINT client, WPARAM keys);
    void TreeViewDblClick();
    void TreeViewContextPopup(POINT client);
    bool TreeViewKeyDown(UINT vk);
    // The path of every selected node that still exists, in selection order.
    std::vector<std::string> SelectedTreePaths() const;
    // The current view's selection as the files menu takes it.
    std::vector<std::string> FilesMenuPaths() const;

    // --- Views, order and the pointer -------------------------------------------------
    int ViewMode = 1;
    int DuplicatesMode = 0;
    int SortAlgorithm = 0;
    int SortKey = 0;
    int SortOrder = 0;
    int HoverIndex = -1;
    int PopupIndex = -1;       // the item the popup was last decided for
    POINT DragStart{0, 0};     // list client point where a drag may begin
    bool ListDragging = false; // the list's own drag runs
    // Opens the popup once the pointer has rested on an item (one shot).
    ui::Timer ViewerTimer{750, [this] { ViewerTimerTimer(); }};

    // --- The controls, bottom of the tab order last --------------------------------------
    ui::ToolBar ToolBar1;
    ResultListBox ResultList;
    // The fourth view, in the list's place; shown only in the tree view.
    ui::TreeView ResultTreeView;
    ResultTree ResultTree;
    NothingFoundPanel NothingFound;
    ui::Label StatusStrip;
    // Tool bar item indexes.
    enum ToolItem { kView1, kView2, kView3, kTreeView, kSeparator, kSorting, kDuplicates };
    // The list's font: the window's, MS Sans Serif 8 pt.
    static ui::FontSpec ListFont();

private:
    void BuildControls();
    void ViewAction(int mode);
    void CentreNothingFound();
    // The left button on the list (its own drag).
    bool ListBoxLeftPress(POINT client, WPARAM keys);
    void ListBoxLeftMove(POINT client, WPARAM keys);
    void ListBoxLeftRelease(POINT client);
    struct LeftPress {
        bool active = false;    // pressed on an item, not yet released
        bool heldBack = false;  // pressed on a selected item: the list has not seen it
        bool dragged = false;
        int item = -1;
        POINT at{0, 0};
    } leftPress_;

    ui::Form& window_;
    ResultsHost& host_;
    DetailsPopupOwner& details_;
};

}  // namespace zq::app
