// The result list of the results window: an owner-drawn list box that keeps
// no items of its own (LBS_NODATA). It only knows how many items it shows;
// item i is the engine's result i, which FillList leaves in list order, so
// half a million results cost one LB_SETCOUNT, and only the items drawn are
// made whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/results/results_texts.h"
#include "engine/result.h"
#include "ui/accessible.h"
#include "ui/form.h"

namespace zq::app {


inline constexpr COLORREF kMissingColor = RGB(204, 204, 204);
inline constexpr COLORREF kHoverColor = RGB(204, 255, 255);
inline constexpr COLORREF kKeywordColor = RGB(0, 128, 0);

// "1023 B", "10 KB", "10.0 MB" (the separator given, or the user's).
std::string FormatFileSize(int64_t count, char decimalSeparator);
std::string FormatFileSize(int64_t count);
// The user's short date and long time; the time is left out at midnight.
// Empty for 0 (no time) and for values no calendar holds.
std::string FormatDateAndTime(DateTime value);

// `path` made to fit `maxWidth` (as `width` measures it): the first folder
// after the drive becomes "...\", then the folders after that go one by one,
// then the drive, and last "...\" itself, leaving the name, which ends in
// "..." when it alone is too wide.
std::string ShortenResultPath(const std::string& path, int maxWidth,
                              const std::function<int(const std::string&)>& width);

// Height of every item in a list layout (1 to 3) for a font of `lineHeight`
// pixels, with the designed spacing scaled for `dpi`.
int ResultItemHeight(int viewMode, int lineHeight, ui::Dpi dpi = {});

// Fonts and colours of the list, and how one item is drawn.
struct ResultDrawing {
    HFONT regular = nullptr;
    HFONT bold = nullptr;
    int viewMode = 1;
    ui::Dpi dpi;  // of the list's window: spacing and offsets are scaled
};
// Draws `result` into `rect` (ListBoxDrawItem's body); loads the icon when
// it is missing or of the wrong size. Failures leave the item partly drawn.
void DrawResultItem(HDC dc, const RECT& rect, TResult& result, bool hover, const ResultDrawing& drawing);
// Width of an icon in pixels (0: none or unreadable).
int IconWidth(platform::IconHandle icon);

// The list box. Items come from `source` (the engine's Results), which must
// stay put while the list shows them: the list is emptied before a search.
// Screen readers find the results through its accessible object (item i+1
// is result i: its name, its path as description, size and date as value)
// and hear of each move of the focus and of each new fill.
class ResultListBox : public ui::Control, public ResultList, private ui::AccessibleModel {
public:
    ResultListBox(ui::Container& parent, ui::Bounds bounds);

    void SetSource(ResultSet* source) { source_ = source; }
    // Empties the list (and forgets what FillList handed over so far); the
    // window shows the change at EndUpdate.
    void Clear();
    // ResultList: FillList hands the results over in order. Only counted,
    // unless they come in another order than Results holds them.
    void AddItem(const std::string& text, TResult* result) override;
    // The whole list in Results' order: counted, each result made whole
    // only when it is drawn or asked for.
    void AddResults(ResultSet& results) override;
    // Shows what was added since Clear, as a new list: nothing selected,
    // the first item focused and at the top.
    void EndUpdate();

    int Count() const { return shown_; }
    TResult* ResultAt(int index) const;
    void SetItemHeight(int height);
    int ItemHeight() const { return itemHeight_; }
    int TopIndex() const;
    // The item with the focus rectangle.
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::vector<int> SelectedIndices() const;
    // Where the user is in the list: the item with the focus rectangle, the
    // selection and the top item; restored into a new list as far as it
    // reaches.
    struct Place {
        int item = 0;
        int top = 0;
        std::vector<int> selected;
    };
    Place CurrentPlace() const;
    void RestorePlace(const Place& place);
    // The item at a client point; -1 below the last item or outside.
    int ItemAt(POINT client) const;
    int ClientHeight() const;

    // The list window's own messages (pointer, keys, wheel) go here first;
    // true when handled, with the answer in `result`.
    std::function<bool(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result)> onMessage;
    // Draws item `index` (the list keeps no items of its own).
    std::function<void(int index, HDC dc, const RECT& rect, UINT state)> onDrawItem;
    // Opens item `index`: what a screen reader's default action on an item does.
    std::function<void(int index)> onOpen;

protected:
    void CreateWindows() override;
    bool OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;

private:
    // AccessibleModel: child i+1 is item i.
    int AccChildCount() override { return shown_; }
    std::optional<std::string> AccName(int child) override;
    std::optional<std::string> AccDescription(int child) override;
    std::optional<std::string> AccValue(int child) override;
    std::optional<long> AccRole(int child) override;
    std::optional<long> AccState(int child) override;
    std::optional<RECT> AccLocation(int child) override;
    std::optional<int> AccFocus() override;
    std::optional<std::vector<int>> AccSelection() override;
    std::optional<int> AccChildAt(POINT screen) override;
    bool AccSelect(int child, long flags) override;
    std::optional<std::string> AccDefaultAction(int child) override;
    bool AccDoDefaultAction(int child) override;
    // Item i's rectangle in client pixels, worked out from the fixed height.
    RECT ItemRect(int index) const;
    // Tells clients when the item with the focus rectangle has changed.
    void AnnounceFocus();

    ui::AccessibleLink access_{*this};
    int announced_ = -1;  // the focused item clients last heard of
    ResultSet* source_ = nullptr;
    std::vector<TResult*> reordered_;  // used only when FillList's order is not Results'
    bool inOrder_ = true;
    int added_ = 0;
    int shown_ = 0;
    int itemHeight_ = 38;
};

}  // namespace zq::app
