// A combo box with an edit field and a drop-down list (the search boxes).
// Its text and items are UTF-16, and so is its window.
#pragma once

#include "ui/form.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zq::ui {

class ComboBox : public Control {
public:
    // The last argument is no longer read: every box is a UTF-16 window.
    ComboBox(Container& parent, Bounds bounds, bool unicode = true);

    std::wstring WideText() const;
    void SetWideText(const std::wstring& text);

    int Count() const { return static_cast<int>(items_.size()); }
    const std::wstring& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
    const std::vector<std::wstring>& Items() const { return items_; }
    void InsertItem(int index, const std::wstring& item);
    void DeleteItem(int index);
    void SetItems(std::vector<std::wstring> items);

    // Rows the drop-down list shows before it scrolls.
    void SetDropDownRows(int rows);
    void SetTextColor(COLORREF color);
    // Grey text the empty edit field shows, also while it has the focus
    // (drawn by us: an edit outside comctl32 6 knows no cue banner).
    void SetCue(std::wstring cue);
    const std::wstring& Cue() const { return cue_; }
    COLORREF TextColor() const { return color_; }
    // Typing completes the text from the first item that starts with it.
    void SetAutoComplete(bool on) { autoComplete_ = on; }
    void ShowDropDown(bool show);
    bool DroppedDown() const;
    HWND EditHandle() const { return edit_; }
    // The text as typed: without the completion offered after it, selected.
    std::wstring TypedText() const;

    std::function<void()> onClick;  // a click into the edit field
    std::function<void()> onFocus;  // the box got the keyboard focus
    std::function<void()> onBlur;   // and lost it
    std::function<void()> onEdit;   // the user changed the text in the edit field

protected:
    void CreateWindows() override;
    void ApplyText() override {}
    void ApplyBounds() override;
    void FillDesignedHeight();
    bool OnCommand(int id, int code) override;
    bool OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Complete();
    std::vector<std::wstring> items_;
    std::wstring pendingText_;  // the text until the window exists
    std::wstring cue_;
    int rows_ = 10;
    COLORREF color_ = GetSysColor(COLOR_WINDOWTEXT);
    bool autoComplete_ = false;
    bool erasing_ = false;  // the last key typed removed text: nothing to complete
    HWND edit_ = nullptr;
};

}  // namespace zq::ui
