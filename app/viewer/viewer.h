// TViewer: the file details popup beside the results window. It shows one
// result's icon, name, type, path, size, times and attributes, offers the
// file operations on it (cut, copy, two-click delete, open its folder, paste
// into its folder), fades in, can be pinned, and can be switched off.
//
// It keeps its own copy of what it shows (name, path, icon, folder flag), so
// that its buttons never reach for a result that a newer search has freed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/flat_button.h"
#include "ui/form.h"
#include "ui/handles.h"
#include "ui/timer.h"

namespace zq {
struct TResult;
}

namespace zq::app {

class DetailsHost;

inline constexpr char kFileOperationsText[] = "File operations:";
inline constexpr char kConfirmDeleteText[] = "To confirm click Delete once more!";
inline constexpr char kRestoreViewerMessage[] =
    "To restore this window right-click on Zephyrquill's icon in the system tray and check "
    "Options->ShowFileDetails";
inline constexpr COLORREF kConfirmDeleteColor = RGB(255, 0, 0);

// The attribute names of `attributes` (Windows bits) joined by ", " in the
// popup's order: Directory, ReadOnly, SystemFile, Volume ID, Archive,
// AnyFile (only with all six of read-only, hidden, system, volume,
// directory and archive), Hidden.
std::string AttributeNames(uint32_t attributes);
// The type text when the shell names none: the extension without its dot,
// upper-cased, then " File", leading blanks removed ("File" without one).
std::string FallbackTypeName(const std::string& path);
// The shell's type name for `path` (asked for no attributes, so the file is
// not opened), or the fallback.
std::string FileTypeDescription(const std::string& path);

// What the popup shows, held by the popup itself.
struct ShownFile {
    std::string name;
    std::string path;  // a folder's ends with a backslash
    bool isFolder = false;
};

// A 32x32 shell icon on the popup's colour.
class IconBox : public ui::PaintedControl {
public:
    IconBox(ui::Container& parent, ui::Bounds bounds);
    // Takes ownership of `icon`.
    void SetIcon(HICON icon);
    HICON Icon() const { return icon_.Get(); }

protected:
    void CreateWindows() override;
    void Paint(HDC dc) override;

private:
    ui::UniqueIcon icon_;
};

// A read-only, borderless, word-wrapping text box on the popup's colour.
class InfoBox : public ui::Control {
public:
    InfoBox(ui::Container& parent, ui::Bounds bounds, bool scrollBar);
    // Selects the whole text, copies it to the clipboard as text and
    // removes the selection again.
    void CopyAll();

protected:
    void CreateWindows() override;

private:
    bool scrollBar_;
};

class TViewer : public ui::Form {
public:
    static constexpr int kWidth = 276;
    static constexpr int kHeight = 295;

    explicit TViewer(DetailsHost& host);
    ~TViewer() override;

    bool Exists() const { return Created(); }
    // The pin-in picture shows exactly when `pinned`, the pin-out one otherwise.
    void ShowPinButtons(bool pinned);

    // Fills the popup for `result`. Throws when the item cannot be listed
    // (gone, no access); the popup then keeps what it showed.
    void ShowFile(const TResult& result);
    const ShownFile& Shown() const { return shown_; }

    // Translucency: 0..255, 255 opaque.
    int Alpha() const { return alpha_; }
    void SetAlpha(int alpha);
    bool DeleteArmed() const { return deleteArmed_; }

    // The paths the popup's Cut, Copy and Delete act on: with exactly one
    // item selected in the result list, the shown item; otherwise every
    // selected item of the list, in list order.
    std::vector<std::string> ChosenPaths() const;

    // --- The keyboard ------------------------------------------------------------
    // The popup never takes the focus from the pointer; the results window
    // hands it over (F6, as between the panes of a window): the focus goes
    // to the first of its buttons, Tab walks them, Space or Enter presses,
    // and Esc or F6 gives the focus back to the results. False when it
    // could not take it (not shown).
    bool TakeFocus();
    // The focus is on one of the popup's controls.
    bool HoldsFocus() const;

    // --- Handlers ---------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void Shape1MouseMove();
    void SpeedButton1Click();  // Cut
    void SpeedButton2Click();  // Copy
    void SpeedButton3Click();  // Delete
    void SpeedButton4Click();  // Open parent folder
    void SpeedButton5Click();  // Paste into folder
    void SpeedButton6Click();  // copy name
    void SpeedButton7Click();  // copy path
    void HideLabelClick();
    void PinOutClick();
    void PinInClick();

    // --- Controls ---------------------------------------------------------------
    IconBox Image1{*this, {8, 8, 32, 32}};
    ui::FlatButton SpeedButton6{*this, {48, 8, 16, 16}};
    InfoBox NameMemo{*this, {72, 8, 185, 41}, false};
    ui::Label TypeLabel{*this, {8, 48, 257, 13}};
    ui::FlatButton SpeedButton7{*this, {8, 64, 16, 16}};
    InfoBox PathMemo{*this, {32, 64, 233, 33}, true};
    ui::Label OperationsLabel{*this, {8, 104, 240, 13}};
    ui::FlatButton SpeedButton1{*this, {8, 120, 81, 22}};
    ui::FlatButton SpeedButton2{*this, {88, 120, 81, 22}};
    ui::FlatButton SpeedButton3{*this, {168, 120, 81, 22}};
    ui::Label FolderLabel{*this, {8, 144, 240, 13}, "Parent folder operations:"};
    ui::FlatButton SpeedButton4{*this, {8, 160, 129, 22}};
    ui::FlatButton SpeedButton5{*this, {136, 160, 113, 22}};
    ui::Label SizeCaption{*this, {8, 184, 70, 13}, "Size:"};
    ui::Label SizeValue{*this, {80, 184, 185, 13}};
    ui::Label CreatedCaption{*this, {8, 200, 70, 13}, "Created:"};
    ui::Label CreatedValue{*this, {80, 200, 193, 13}};
    ui::Label ModifiedCaption{*this, {8, 216, 70, 13}, "Modified:"};
    ui::Label ModifiedValue{*this, {80, 216, 185, 13}};
    ui::Label AccessCaption{*this, {8, 232, 70, 13}, "Last access:"};
    ui::Label AccessValue{*this, {80, 232, 185, 13}};
    ui::Label AttributesCaption{*this, {8, 248, 70, 13}, "Attributes:"};
    ui::Label AttributesValue{*this, {80, 248, 185, 17}};
    ui::LinkLabel HideLabel{*this, {8, 272, 150, 13}, "Don't show this window"};
    ui::ImageButton PinOut{*this, {256, 2, 16, 16}};
    ui::ImageButton PinIn{*this, {256, 2, 16, 16}};
    // The fade, every 1 ms, always running.
    ui::Timer Timer1;

protected:
    void OnCreate() override { FormCreate(); }
    void OnShow() override { FormShow(); }
    // Hidden while it holds the focus: the results take it back.
    void OnHide() override;
    bool OnKeyDown(UINT vk, bool alt) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Paint(HDC dc);
    void ApplyAlpha();
    void PutOnClipboard(bool cut);
    void RestoreOperationsLabel();

    DetailsHost& host_;
    ShownFile shown_;
    int alpha_ = 255;
    bool deleteArmed_ = false;
};

}  // namespace zq::app
