// A flat tool bar of picture buttons, in the manner of the XP-style action
// bars: a plain background, the item under the pointer and the checked items
// filled with a highlight colour and framed, an optional caption right of
// the picture, hints as tooltips. Items of one radio group keep exactly one
// of them checked.
#pragma once

#include "ui/form.h"
#include "ui/painted_control.h"
#include "ui/image.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq::ui {

class ToolBar : public PaintedControl {
public:
    struct Item {
        // An embedded picture, loaded for the bar's dpi and again when it
        // changes; 0: `image` is the caller's and stays as it is.
        int imageId = 0;
        std::shared_ptr<const Image> image;
        std::shared_ptr<const Image> disabledImage;  // nullptr: the image, faded
        std::string caption;  // drawn right of the picture; empty: the picture alone
        std::string hint;
        int group = 0;        // not 0: a radio group
        bool checked = false;
        bool enabled = true;
        bool separator = false;
        std::function<void()> onClick;
    };

    ToolBar(Container& parent, Bounds bounds);
    ~ToolBar() override;

    // Returns the new item's index.
    int Add(Item item);
    int AddSeparator();
    int Count() const { return static_cast<int>(items_.size()); }
    const Item& At(int index) const { return items_.at(static_cast<size_t>(index)); }

    // Checking a radio item unchecks the others of its group.
    void SetChecked(int index, bool checked);
    bool Checked(int index) const { return At(index).checked; }
    void SetItemEnabled(int index, bool enabled);
    bool ItemEnabled(int index) const { return At(index).enabled; }
    // As a click: a radio item becomes checked, then onClick. Nothing for a
    // disabled item or a separator.
    void Click(int index);

    void SetColors(COLORREF background, COLORREF highlight);
    COLORREF Highlight() const { return highlight_; }
    // Item rectangles in the bar's client coordinates; -1 when none is there.
    RECT ItemRect(int index) const;
    int ItemAt(POINT p) const;
    int HotItem() const { return hot_; }

protected:
    void CreateWindows() override;
    bool OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // Screen readers see a tool bar whose part i+1 is item i: a push button
    // named by its caption or hint (checked, unavailable, hot as drawn), or
    // a separator.
    int AccChildCount() override { return Count(); }
    std::optional<std::string> AccName(int child) override;
    std::optional<std::string> AccDescription(int child) override;
    std::optional<long> AccRole(int child) override;
    std::optional<long> AccState(int child) override;
    std::optional<RECT> AccLocation(int child) override;
    std::optional<int> AccChildAt(POINT screen) override;
    std::optional<std::string> AccDefaultAction(int child) override;
    bool AccDoDefaultAction(int child) override;

private:
    void Layout();
    void ApplyFont() override;
    void ApplyDpi() override;
    void LoadImage(Item& item) const;
    void Paint(HDC dc) override;
    void UpdateTooltips();
    void SetHot(int index);

    std::vector<Item> items_;
    std::vector<RECT> rects_;
    COLORREF background_ = RGB(255, 255, 255);
    COLORREF highlight_ = RGB(226, 220, 209);
    int hot_ = -1;
    int pressed_ = -1;
    HoverState pointer_;
    HWND tooltip_ = nullptr;
};

}  // namespace zq::ui
