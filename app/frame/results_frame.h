// The results window's frame as a whole: the title buttons, the frame
// pictures painted around the window and the hit test over them, the
// window's minimum size, the pin and taskbar switches, and where the window
// stands between runs. The rest of the program reaches it through
// FrameHost.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame/frame.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/image.h"

namespace zq::app {

struct Options;

// The title buttons' hints and what their switches tell the user.
inline constexpr char kMenuButtonHint[] = "Main menu";
inline constexpr char kBoxButtonHint[] = "Show taskbar rectangle?";
inline constexpr char kPinButtonHint[] = "Stay on top?";
inline constexpr char kCloseButtonHint[] = "Minimize";
inline constexpr char kTaskbarSwitchExplanation[] =
    "This button IS NOT Minimize. To minimize Zephyrquill, please use the X button. Instead, this button controls "
    "whether Zephyrquill's rectangle appears in the taskbar.";
// A picture of the pin or taskbar button is missing: "Cannot open file "<path>"."
inline constexpr char kCannotOpenFileBefore[] = "Cannot open file \"";
inline constexpr char kCannotOpenFileAfter[] = "\".";

// A title button: a picture button whose top rows belong to the frame, so
// that the window's top edge sizes the window over the buttons too.
class TitleButton : public ui::ImageButton {
public:
    TitleButton(ui::Container& parent, ui::Bounds bounds, std::string name)
        : ui::ImageButton(parent, bounds), name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

protected:
    bool OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    std::string name_;
};

// What the frame needs from the program around the window.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    // KelmPinned, BlockInTaskBar and MinimizeWarning are switched here.
    virtual Options& Settings() = 0;
    virtual void SaveOptions() = 0;
    // The button pictures lie below it; the position is kept in the options file.
    virtual const std::string& ProgramFolder() const = 0;
    virtual std::string OptionsPath() const = 0;
    // The menu button's menu, its top left at a screen point.
    virtual void ShowMainMenu(POINT screen) = 0;
    // The close button: the window goes to the tray.
    virtual void HideToTray() = 0;
    // Without a taskbar button, minimising goes to the tray.
    virtual void SetMinimizeToTray(bool on) = 0;
    // "ResultsArea" or "StatusStrip" for the window's children that belong
    // to them, empty for any other.
    virtual std::string_view ChildName(HWND child) const = 0;
};

class ResultsFrame {
public:
    ResultsFrame(ui::Form& window, FrameHost& host);

    // The window's paint, hit test, snapping to the work area and minimum
    // tracking size; true when handled.
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    int WMNCHitTest(POINT screen);
    // The point (screen) lies over the window's direct child or frame piece
    // of that name.
    bool IsOverControl(POINT screen, const std::string& name);
    // After a resize: the window kept at its minimum size or more, repainted.
    void Resized();
    void DpiChanged(ui::Dpi previous);
    // KelmPinned and BlockInTaskBar on the window, with the pictures of the
    // pin and taskbar buttons (graphics\buttons\*.jpg) that show them.
    void ApplySettings();

    void CloseImageClick();
    void PinImageClick();
    void BoxImageClick();
    void MenuButtonClick();

    void LoadPosition();
    void SavePosition();
    // The window's height now (its first activation) becomes its minimum.
    void FixMinimumHeight();
    int MinimumHeight() const { return minHeight_; }

    // Bottom of the tab order last: these come before the results area.
    TitleButton MenuButton;
    TitleButton BoxButton;
    TitleButton PinButton;
    TitleButton CloseButton;

private:
    void PaintFrame(HDC dc);
    void PaintPlainFrame(HDC dc, int width, int height);
    // The frame pieces, drawn nearest to the window's dpi.
    void LoadPieces();
    // Pin and taskbar pictures for the current settings; false (after the
    // error was shown when `report`) when a file failed to load.
    bool LoadPinPictures(bool report);
    bool LoadBoxPictures(bool report);

    ui::Form& window_;
    FrameHost& host_;
    std::array<std::shared_ptr<ui::Image>, 12> pictures_;
    int minHeight_ = 0;
};

}  // namespace zq::app
