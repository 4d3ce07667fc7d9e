// The controls of our forms. Each is constructed with its container (a form,
// a group box or a page) and designed bounds; see form.h.
//
// Events are plain std::function members, set by the form that owns the
// control (`NextButton.onClick = [this] { NextButtonClick(); };`). They run
// only for the user's actions (and Click()), never for changes made in code.
#pragma once

#include "ui/form.h"
#include "ui/handles.h"
#include "ui/painted_control.h"
#include "ui/image.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq::ui {

enum class Align { Left, Center, Right };

// Static text drawn by us on the form's colour (so it is "transparent" on a
// white form): colour, alignment, word wrap, and optionally a path shortened
// with "..." to its width. Plain labels let the pointer through to the form.
class Label : public PaintedControl {
public:
    Label(Container& parent, Bounds bounds, std::string text = {});

    COLORREF TextColor() const { return color_; }
    void SetTextColor(COLORREF color);
    void SetAlignment(Align align);
    Align Alignment() const { return align_; }
    // Wrapped text breaks at words inside the bounds; unwrapped text is one
    // line, clipped (default: wrapped).
    void SetWordWrap(bool wrap);
    bool WordWrap() const { return wrap_; }
    // Draws the text as a path shortened with ShortenPath to the width.
    void SetPathEllipsis(bool on);
    // "&" marks a mnemonic (drawn underlined) instead of standing for itself.
    void SetShowPrefix(bool on);

    // The text as it is drawn now (after path shortening).
    std::string DrawnText() const;

protected:
    void CreateWindows() override;
    bool OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    virtual COLORREF CurrentColor() const { return color_; }
    virtual bool Interactive() const { return false; }
    void Paint(HDC dc) override;

    COLORREF color_ = RGB(0, 0, 0);
    Align align_ = Align::Left;
    bool wrap_ = true;
    bool pathEllipsis_ = false;
    bool showPrefix_ = false;
};

// A label that acts as a link: hand pointer, one colour while the pointer is
// outside and another while it is over it, plain or underlined (through the
// font), onClick on a left click.
class LinkLabel : public Label {
public:
    static constexpr COLORREF kNormalColor = RGB(0, 78, 152);
    static constexpr COLORREF kHoverColor = RGB(0, 84, 227);

    LinkLabel(Container& parent, Bounds bounds, std::string text = {});

    void SetColors(COLORREF normal, COLORREF hover);
    COLORREF NormalColor() const { return color_; }
    COLORREF HoverColor() const { return hover_; }
    // Whether the pointer is over it now, and the colour it is drawn in.
    bool Hovered() const { return pointer_.Hovered(); }
    COLORREF CurrentColor() const override { return Hovered() ? hover_ : color_; }

    // Runs onClick as a click would (when enabled).
    void Click();
    std::function<void()> onClick;

protected:
    bool Interactive() const override { return true; }
    bool OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnKeyPress() override;
    std::optional<long> AccRole(int child) override;
    std::optional<std::string> AccDefaultAction(int child) override;
    bool AccDoDefaultAction(int child) override;

private:
    COLORREF hover_ = kHoverColor;
    HoverState pointer_;
};

// A push button. "&" in the caption makes Alt+letter (and the letter alone
// when focus is on a button) press it. The default button answers Enter,
// the cancel button Escape, anywhere in the form.
class Button : public Control {
public:
    Button(Container& parent, Bounds bounds, std::string caption);
    ~Button() override;

    void SetDefault(bool isDefault);
    bool IsDefault() const;
    void SetCancel(bool isCancel);
    bool IsCancel() const;
    // A result other than None: a click also sets the form's modal result,
    // after onClick.
    void SetModalResult(ModalResult result) { modalResult_ = result; }
    ModalResult GetModalResult() const { return modalResult_; }

    // As if clicked: onClick, then the modal result. Nothing when disabled.
    void Click();
    std::function<void()> onClick;

protected:
    void CreateWindows() override;
    bool OnCommand(int id, int code) override;

private:
    ModalResult modalResult_ = ModalResult::None;
};

// A one-line text box.
class Edit : public Control {
public:
    Edit(Container& parent, Bounds bounds, std::string text = {});
    // The text as typed so far (reads the window).
    std::string Value() const;
    void SelectAll();
    std::function<void()> onChange;

protected:
    void CreateWindows() override;
    bool OnCommand(int id, int code) override;
    void ApplyText() override;

private:
    bool settingText_ = false;
};

// A frame with a caption that holds other controls, placed relative to its
// top-left corner.
class GroupBox : public Control, public Container {
public:
    GroupBox(Container& parent, Bounds bounds, std::string caption);

    Form& OwnerForm() override { return Control::OwnerForm(); }
    POINT Origin() const override;
    bool ShowsChildren() const override { return IsShowing(); }

protected:
    void CreateWindows() override;
    void ApplyVisible() override;
    void ApplyBounds() override;
};

// A captioned group of radio items, one of them chosen (ItemIndex, -1 for
// none). onChange runs when the user picks another item.
class RadioGroup : public Control {
public:
    RadioGroup(Container& parent, Bounds bounds, std::string caption, std::vector<std::string> items);
    ~RadioGroup() override;

    int ItemIndex() const { return index_; }
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    const std::vector<std::string>& Items() const { return items_; }
    // The window of one item (tests, focus).
    HWND ItemHandle(int index) const;
    std::function<void()> onChange;

protected:
    void CreateWindows() override;
    void ApplyBounds() override;
    std::vector<HWND> ExtraWindows() const override;
    bool OnCommand(int id, int code) override;

private:
    Bounds ItemBounds(int index) const;
    std::vector<std::string> items_;
    std::vector<HWND> radios_;
    std::vector<int> radioIds_;
    int index_ = -1;
};

// A list of text items; multi-select (extended selection: Shift and Ctrl) or
// single-select.
class ListBox : public Control {
public:
    ListBox(Container& parent, Bounds bounds, bool multiSelect = true);

    int Add(const std::string& item);
    void Delete(int index);
    // Replaces an item's text, keeping its place and selection.
    void SetItem(int index, const std::string& item);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Items() const { return items_; }

    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    std::vector<int> SelectedIndices() const;
    int SelectedCount() const { return static_cast<int>(SelectedIndices().size()); }
    void DeleteSelected();
    // The item with the focus rectangle (-1: none).
    int ItemIndex() const;
    void SetItemIndex(int index);

    std::function<void()> onSelectionChange;
    std::function<void()> onDoubleClick;

protected:
    void CreateWindows() override;
    bool OnCommand(int id, int code) override;

private:
    bool multi_;
    std::vector<std::string> items_;
};

// A smooth progress bar, range 0 to 100 unless set otherwise.
class ProgressBar : public Control {
public:
    ProgressBar(Container& parent, Bounds bounds);
    void SetRange(int min, int max);
    void SetPosition(int position);
    int Position() const { return position_; }
    int Min() const { return min_; }
    int Max() const { return max_; }

protected:
    void CreateWindows() override;

private:
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

enum class PictureMode {
    Stretch,  // fills the bounds
    Center,   // natural size, centred in the bounds (clipped when larger)
    Normal,   // natural size at the top-left corner
};

// A picture (JPEG, PNG, BMP through GDI+) from an embedded resource or a
// file. Clickable.
class Picture : public PaintedControl {
public:
    Picture(Container& parent, Bounds bounds, PictureMode mode = PictureMode::Stretch);

    // Loads and shows the variant drawn for the form's dpi, and loads it
    // again when the dpi changes; false (and the old picture kept) when it
    // fails.
    bool LoadResource(int id, const char* type = RT_RCDATA);
    bool LoadFile(const std::string& path);
    // A picture of the caller's: it stays as it is at another dpi.
    void SetImage(std::shared_ptr<const Image> image);
    const std::shared_ptr<const Image>& GetImage() const { return image_; }
    void SetMode(PictureMode mode);
    // The colour around the picture (default: the form's colour).
    void SetBackColor(COLORREF color);

    void Click();
    std::function<void()> onClick;

protected:
    void CreateWindows() override;
    bool OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    virtual const Image* CurrentImage() const { return image_.get(); }
    void Paint(HDC dc) override;
    bool OnKeyPress() override;
    // A picture with onClick is a push button to screen readers.
    std::optional<long> AccRole(int child) override;
    std::optional<std::string> AccDefaultAction(int child) override;
    bool AccDoDefaultAction(int child) override;
    // The brush behind the picture (owned by the form or by the picture).
    HBRUSH BackBrush() const;
    void ApplyDpi() override;

    // Where a loaded picture comes from, at a given dpi.
    using ImageSource = std::function<std::shared_ptr<const Image>(Dpi)>;
    static ImageSource ResourceSource(int id, const char* type);
    static ImageSource FileSource(const std::string& path);
    // Loads at the form's dpi and keeps `source` for another dpi.
    bool Load(ImageSource source);

    std::shared_ptr<const Image> image_;
    ImageSource source_;  // empty: the picture was given, not loaded
    PictureMode mode_;
    bool pressed_ = false;
    UniqueBrush backBrush_;
};

// A picture button with a normal picture and a pointer-over picture (also
// used while pressed), and a hint shown as a tooltip.
class ImageButton : public Picture {
public:
    ImageButton(Container& parent, Bounds bounds);
    ~ImageButton() override;

    void SetImages(std::shared_ptr<const Image> normal, std::shared_ptr<const Image> over);
    // Both pictures from files; false when either fails (nothing changes then).
    bool LoadFiles(const std::string& normalPath, const std::string& overPath);
    bool LoadResources(int normalId, int overId, const char* type = RT_RCDATA);
    void SetHint(const std::string& hint);
    const std::string& Hint() const { return hint_; }
    // The key that presses it from anywhere in its window ("Ctrl+P"): shown
    // after the hint in the tooltip and told to screen readers.
    void SetShortcut(const std::string& keys);
    const std::string& Shortcut() const { return shortcut_; }
    // The tooltip's text.
    std::string TipText() const;
    bool Hovered() const { return pointer_.Hovered(); }

protected:
    void CreateWindows() override;
    bool OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    const Image* CurrentImage() const override;
    void ApplyDpi() override;
    // Named by its hint: the picture alone says nothing to a screen reader.
    std::optional<std::string> AccName(int child) override;
    std::optional<std::string> AccKeyboardShortcut(int child) override;

private:
    void EnsureTooltip();
    void UpdateTooltip();
    // Both pictures at the form's dpi; nothing changes when either fails.
    bool LoadPair(ImageSource normal, ImageSource over);
    std::shared_ptr<const Image> over_;
    ImageSource overSource_;
    std::string hint_;
    std::string shortcut_;
    HWND tooltip_ = nullptr;
    HoverState pointer_;
};

// A container without a window of its own: a page of a tour or wizard.
// Its controls are placed relative to its bounds and shown only while the
// page is visible.
class Page : public Container {
public:
    Page(Container& parent, Bounds bounds);
    ~Page() override;

    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    const Bounds& GetBounds() const { return bounds_; }

    Form& OwnerForm() override { return parent_.OwnerForm(); }
    POINT Origin() const override;
    bool ShowsChildren() const override { return visible_ && parent_.ShowsChildren(); }

private:
    Container& parent_;
    Bounds bounds_;
    bool visible_ = true;
};

// Shows exactly one of its pages.
class PageGroup {
public:
    void Add(Page& page);
    // Shows page `index` and hides the others; out of range shows none.
    void ShowPage(int index);
    int PageIndex() const { return index_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    Page& At(int index) const { return *pages_.at(static_cast<size_t>(index)); }

private:
    std::vector<Page*> pages_;
    int index_ = -1;
};

}  // namespace zq::ui
