// Forms and the base of every control.
//
// A form is one top-level window, created once (hidden) and then shown and
// hidden for the life of the program. Its controls are C++ objects that
// usually live as members of the form's class and are constructed with the
// form (or a container on it) and their designed bounds; their windows are
// made when the form's window is made, or at once when it already exists:
//
//   class TAboutForm : public ui::Form {
//   public:
//       TAboutForm() : Form({.className = "TAboutForm", .caption = "About",
//                            .clientWidth = 320, .clientHeight = 200}) {
//           OkButton.onClick = [this] { Hide(); };
//       }
//   private:
//       ui::Label VersionLabel{*this, {96, 24, 120, 14}, "Version 1.0"};
//       ui::Button OkButton{*this, {120, 160, 75, 25}, "&OK"};
//   };
//   TAboutForm about;  about.Create();  ...  about.Show();
//
// Coordinates given to constructors and options are pixels at 96 dpi,
// relative to the client area of the form or to the container (group box,
// page) that holds the control. The form scales them (and its controls'
// fonts) to its display's dpi when its window is made and again when the
// window moves to a display of another dpi; from then on bounds read and set
// are the display's pixels, and layouts get their figures from GetDpi().
#pragma once

#include "ui/dpi.h"
#include "ui/font.h"
#include "ui/handles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zq::ui {

class Control;
class Button;
class Form;

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const Bounds&) const = default;
};

// What ended a modal show; a form shown modally stays until it is not None.
enum class ModalResult { None, Ok, Cancel };

enum class BorderStyle {
    Single,      // fixed single border: caption, system menu, minimise box
    Dialog,      // fixed dialog frame: caption and system menu only
    Sizeable,    // resizable frame with caption, system menu, minimise and maximise
    None,        // no frame at all (a window that draws its own)
    ToolWindow,  // small caption, fixed, never on the taskbar
};

enum class FormPosition {
    Designed,       // FormOptions::left/top as given
    DesktopCenter,  // centred in the work area of the pointer's monitor whenever it is shown
};

// What the close box (or Alt+F4, or Close()) does.
enum class CloseAction {
    None,  // nothing: the form stays
    Hide,  // hide (the default; a modal form ends with ModalResult::Cancel)
};

// Anchors: which container edges a control keeps its distance to when the
// form is resized. Left|Top (the default) keeps it where it is; Left|Right
// makes it grow with the width.
enum Anchor : unsigned {
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
};

struct FormOptions {
    std::string className;  // window class; empty: "ZqForm"
    std::string caption;
    int clientWidth = 400;
    int clientHeight = 300;
    int left = 0;  // window position, used with FormPosition::Designed
    int top = 0;
    BorderStyle border = BorderStyle::Single;
    bool closeBox = true;      // false: no system menu and no close box
    bool minimizeBox = true;   // Single and Sizeable only
    FormPosition position = FormPosition::DesktopCenter;
    COLORREF color = RGB(255, 255, 255);  // background of the form and of its labels
    FontSpec font;                        // default font of its controls
    bool topMost = false;
    bool keyPreview = false;  // OnKeyDown sees keys before the focused control
    bool taskbarButton = true;  // false: WS_EX_TOOLWINDOW from the start
    int iconResource = 0;       // big and small icon from this resource id (0: none)
    // Set: the form is a child window of this window (a band inside the
    // shell's tool bar) instead of a top-level window; border, position,
    // icon and taskbar options do not apply then.
    HWND parentWindow = nullptr;
    // Set: the window (of another thread or program) the form serves, such
    // as Explorer's: the form takes that window's dpi and is centred on its
    // monitor.
    HWND hostWindow = nullptr;
};

// Something that holds controls: a form, a group box, a page. Controls are
// placed relative to its origin and are visible only while it shows them.
class Container {
public:
    virtual ~Container() = default;
    virtual Form& OwnerForm() = 0;
    // Where this container's (0,0) lies in the form's client area.
    virtual POINT Origin() const = 0;
    // Whether the container lets its children be seen now (a hidden page
    // hides its controls).
    virtual bool ShowsChildren() const = 0;
    // Controls placed on this container, in creation (tab) order.
    const std::vector<Control*>& Children() const { return children_; }

protected:
    // Re-applies visibility and position to every child (after a page was
    // switched, a group moved).
    void RefreshChildren();

private:
    friend class Control;
    friend class Form;
    std::vector<Control*> children_;
};

// Base of every control. Keeps its state in the object, so that properties
// can be set before the window exists and read back at any time.
class Control {
public:
    Control(Container& parent, Bounds bounds);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd_; }
    Container& Parent() const { return parent_; }
    Form& OwnerForm() const { return parent_.OwnerForm(); }
    // The command id of the control's window (unique within the process).
    int Id() const { return id_; }

    // Bounds relative to the container; FormBounds relative to the form.
    const Bounds& GetBounds() const { return bounds_; }
    void SetBounds(const Bounds& b);
    Bounds FormBounds() const;
    void SetAnchors(unsigned anchors);  // kAnchor* bits
    unsigned Anchors() const { return anchors_; }

    // Its own visibility; IsShowing also needs every container up to the
    // form to show it (the form's own visibility does not count).
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool IsShowing() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    // The dpi of its form's window, its font made for it, and a designed
    // length in that window's pixels: what painting and layout code uses.
    Dpi FormDpi() const;
    HFONT FontHandle() const;
    int Scale(int designed) const { return FormDpi().Scale(designed); }

    void SetFocus();
    bool Focused() const;
    void Invalidate();
    // Tab and Shift+Tab stop on it. Push buttons, boxes and lists always
    // do; painted controls only when asked (a form the keyboard walks).
    void SetTabStop(bool on);
    bool TabStop() const { return tabStop_; }

protected:
    friend class Form;
    friend class Container;

    // Makes the control's window(s) on the form's window; the form calls it
    // once its own window exists. Implementations call CreateChild.
    virtual void CreateWindows() = 0;
    // Every concrete control's constructor ends with this: when the form's
    // window exists already, the control's windows are made now.
    void Realize();
    // Creates one child window of the form at `b` (form coordinates), with
    // the control's font, and ties it to this control. Every window is a
    // UTF-16 one; `text` is UTF-8.
    HWND CreateChild(const char* windowClass, const std::string& text, DWORD style,
                     DWORD exStyle, const Bounds& formBounds, int id);
    // The window was made or changed: apply text, font, enabled, visibility.
    virtual void ApplyText();
    virtual void ApplyFont();
    virtual void ApplyEnabled();
    virtual void ApplyVisible();
    virtual void ApplyBounds();
    // Secondary windows of the control (radio items, a group's frame).
    virtual std::vector<HWND> ExtraWindows() const { return {}; }
    // The form was laid out for another dpi (bounds and font done): what
    // was drawn for the old one, such as pictures, is made again.
    virtual void ApplyDpi() {}

    // WM_COMMAND / WM_NOTIFY from one of the control's windows; true when
    // handled.
    virtual bool OnCommand(int /*id*/, int /*code*/) { return false; }
    virtual bool OnNotify(NMHDR* /*hdr*/, LRESULT& /*result*/) { return false; }
    // WM_DRAWITEM / WM_MEASUREITEM for an owner-drawn window of the control;
    // true when handled.
    virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
    virtual bool OnMeasureItem(MEASUREITEMSTRUCT& /*item*/) { return false; }
    // WM_CTLCOLOR* for one of its windows: the brush to paint with, or
    // nullptr for the system's choice.
    virtual HBRUSH OnCtlColor(HDC dc, HWND child);
    // Subclassed message of the control's own window; true when handled.
    virtual bool OnChildMessage(HWND /*child*/, UINT /*msg*/, WPARAM, LPARAM, LRESULT& /*result*/) {
        return false;
    }
    // Asks the form to route the messages of `child` through OnChildMessage.
    void Subclass(HWND child);
    // Registers another command id for OnCommand (radio items).
    int NewCommandId();

    // Colour behind the control (its form's colour).
    COLORREF BackColor() const;

    HWND hwnd_ = nullptr;
    Container& parent_;
    Bounds bounds_;
    Bounds designed_;  // bounds at design time, for anchors
    unsigned anchors_ = kAnchorLeft | kAnchorTop;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = false;
    std::string text_;
    FontSpec font_;
    bool fontSet_ = false;
    int id_ = 0;
};

// A top-level window. Subclasses add controls as members and override the
// On* hooks; every window procedure of the layer catches all exceptions
// (a throwing handler is abandoned, the message answered by default).
class Form : public Container {
public:
    explicit Form(FormOptions options);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Makes the window (hidden) and the windows of every control, then
    // calls OnCreate. The window class is registered once per class name.
    // False when something failed; CreateError() then holds the error code of
    // the call that failed (never overwritten by clean-up calls).
    bool Create();
    DWORD CreateError() const { return createError_; }
    bool Created() const { return hwnd_ != nullptr; }
    HWND Handle() const { return hwnd_; }
    // The form whose top-level window is `wnd` (nullptr: not one of ours).
    static Form* FromHandle(HWND wnd);

    const FormOptions& Options() const { return options_; }
    const std::string& Caption() const { return options_.caption; }
    void SetCaption(const std::string& caption);
    // The designed colour, or the system's window colour in high contrast.
    COLORREF Color() const;
    void SetColor(COLORREF color);
    // The brush of Color() (owned by the form or the system).
    HBRUSH BackgroundBrush() const;

    // Position and size of the whole window (screen pixels) and of the
    // client area.
    RECT WindowRect() const;
    void SetPosition(int left, int top);
    void SetWindowSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    // Centres the window in the work area of its host window's monitor, or
    // else of the monitor under the pointer.
    void CenterOnDesktop();

    // The dpi the window is laid out for (the system's before it exists).
    const Dpi& GetDpi() const { return dpi_; }
    // A length designed at 96 dpi in this window's pixels.
    int Scale(int designed) const { return dpi_.Scale(designed); }

    bool IsChildForm() const { return options_.parentWindow != nullptr; }

    // Shows the form without a modal loop and activates it. Creates it first
    // when needed. OnShow runs when it becomes visible.
    void Show();
    // Shows it without activating it (tests, pop-ups).
    void ShowInactive();
    // Hides it; OnHide runs when it was visible.
    void Hide();
    bool IsVisible() const;

    // Shows the form modally: every other enabled top-level window of this
    // thread is disabled, a nested message loop runs until the modal result
    // is set (a button with a modal result, SetModalResult, the close box),
    // then the form hides, the windows are enabled again, and the window that
    // was active before gets the activation back. Returns the result. A
    // WM_QUIT ends the loop with ModalResult::Cancel and is posted again.
    ModalResult ShowModal();
    bool IsModal() const { return modal_; }
    ModalResult GetModalResult() const { return modalResult_; }
    // Ends a modal show with `result`; on a form shown without a modal loop a
    // result other than None just hides it.
    void SetModalResult(ModalResult result);

    // As if the close box was clicked: asks OnClose.
    void Close();

    void SetTopMost(bool topMost);
    bool TopMost() const;

    // The taskbar button of this window. Technique: WS_EX_TOOLWINDOW on
    // (hidden button) or WS_EX_APPWINDOW (shown button); a visible window is
    // hidden and shown again so that the shell notices the change.
    void SetTaskbarButton(bool shown);
    bool HasTaskbarButton() const;

    // Enter and Escape go to these buttons (set through Button::SetDefault
    // and Button::SetCancel).
    Button* DefaultButton() const { return defaultButton_; }
    Button* CancelButton() const { return cancelButton_; }

    // Whether this form has been activated at least once.
    bool WasActivated() const { return activations_ > 0; }

    // Extra handlers of raw messages, run before the form's own handling
    // (the tray icon watches minimising this way). Return true to answer the
    // message with `result`. Returns an id for RemoveMessageHook.
    using MessageHook = std::function<bool(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result)>;
    int AddMessageHook(MessageHook hook);
    void RemoveMessageHook(int id);

    // Container
    Form& OwnerForm() override { return *this; }
    POINT Origin() const override { return {0, 0}; }
    bool ShowsChildren() const override { return true; }

    // The message loop's keyboard routing (see RunMessageLoop); true when the
    // message was used up.
    bool PreTranslate(MSG& msg);

protected:
    // Hooks for subclasses (all on the user-interface thread).
    virtual void OnCreate() {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    // `first`: the first activation of the form in this process.
    virtual void OnActivate(bool /*first*/) {}
    virtual void OnDeactivate() {}
    virtual CloseAction OnClose() { return CloseAction::Hide; }
    // With keyPreview: a key went down (WM_KEYDOWN/WM_SYSKEYDOWN) somewhere
    // in the form. Return true to stop it here.
    virtual bool OnKeyDown(UINT /*vk*/, bool /*alt*/) { return false; }
    virtual void OnResize() {}
    // The window is laid out again for another dpi: controls and fonts are
    // done, the window's new size follows. Sizes of the form's own (limits,
    // row heights) are made anew here.
    virtual void OnDpiChanged(Dpi /*previous*/) {}
    // The window is gone (WM_NCDESTROY); a form that owns itself may delete
    // itself here, and nothing touches it afterwards.
    virtual void OnFinalMessage() {}
    // Any message before the layer handles it; true = answered with `result`.
    virtual bool OnMessage(UINT /*msg*/, WPARAM, LPARAM, LRESULT& /*result*/) { return false; }

private:
    friend class Control;
    friend class Button;
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK ChildProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void CreateControlWindows(Control* c);
    void LayoutAnchors();
    // Scales every control, the design size and the fonts from `previous`
    // to dpi_.
    void RescaleFor(Dpi previous);
    // The display's dpi changed: lay out again, in `suggested` (screen) when
    // the system gave a rectangle.
    void DpiChanged(Dpi dpi, const RECT* suggested);
    void ApplyStyle();
    Control* ControlForCommand(int id) const;
    Control* ControlForWindow(HWND wnd) const;

    FormOptions options_;
    Dpi dpi_ = Dpi::OfSystem();
    HWND hwnd_ = nullptr;
    UniqueBrush brush_;
    DWORD createError_ = 0;
    bool modal_ = false;
    ModalResult modalResult_ = ModalResult::None;
    bool centred_ = false;
    int activations_ = 0;
    int designWidth_ = 0;
    int designHeight_ = 0;
    Button* defaultButton_ = nullptr;
    Button* cancelButton_ = nullptr;
    std::vector<std::pair<int, MessageHook>> hooks_;
    int nextHookId_ = 1;
    std::vector<std::pair<int, Control*>> commandIds_;
    std::vector<Control*> controls_;  // every control, in creation (tab) order
};

}  // namespace zq::ui
