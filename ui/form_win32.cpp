/*
 * Turns forms and controls into Win32 windows and carries window messages back to them. Controls
 * enter their form's lists when constructed; Create makes the form's window hidden, scales the
 * design from 96 dpi and then makes the control windows. Messages arrive in WindowProc, which
 * finds the form in the window's user data and passes them to HandleMessage: hooks first, then
 * OnMessage, then the built-in handling, which finds a control by command id or window property.
 * Bounds are kept twice, current and designed, and both must be rescaled together, because anchors
 * are worked out from the designed ones.
 */
#include "ui/form.h"


#include "platform/failure_log.h"
#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/controls.h"
#include "ui/internal.h"
#include "ui/monitors.h"

#include <commctrl.h>

#include <algorithm>

namespace zq::ui {

namespace {

// Window property names: the first leads FromHandle from a window to its form, the second leads
// ControlForWindow from a child window to its control.
const wchar_t kFormProp[] = L"ZqForm";
const wchar_t kControlProp[] = L"ZqControl";

// WS_VISIBLE is left out of every style here, so a new form stays hidden until it is shown.
DWORD StyleFor(const FormOptions& o) {
    // No WS_CLIPCHILDREN: the form paints behind its children, so that group
    // boxes (which draw only their frame) show the form colour inside.
    if (o.parentWindow) return WS_CHILD | WS_CLIPSIBLINGS;
    DWORD style = 0;
    switch (o.border) {
    case BorderStyle::Single:
        style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | (o.minimizeBox ? WS_MINIMIZEBOX : 0);
        break;
    case BorderStyle::Dialog:
        style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        break;
    case BorderStyle::Sizeable:
        style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX |
                 (o.minimizeBox ? WS_MINIMIZEBOX : 0);
        break;
    case BorderStyle::None:
        style |= WS_POPUP;
        break;
    case BorderStyle::ToolWindow:
        style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        break;
    }
    // Without WS_SYSMENU the caption loses its close box and its window menu together.
    if (!o.closeBox) style &= ~static_cast<DWORD>(WS_SYSMENU);
    return style;
}

DWORD ExStyleFor(const FormOptions& o) {
    // Lets dialog keyboard navigation go into this window's children, which counts when the form
    // is itself a child of another window.
    DWORD ex = WS_EX_CONTROLPARENT;
    if (o.parentWindow) return ex;
    if (o.border == BorderStyle::Dialog) ex |= WS_EX_DLGMODALFRAME;
    if (o.border == BorderStyle::ToolWindow || !o.taskbarButton) ex |= WS_EX_TOOLWINDOW;
    if (o.topMost) ex |= WS_EX_TOPMOST;
    return ex;
}

// Container to form coordinates; the size is untouched: {10, 20, 75, 25} at origin (100, 50) gives
// {110, 70, 75, 25}.
Bounds Offset(const Bounds& b, POINT origin) {
    return {b.left + origin.x, b.top + origin.y, b.width, b.height};
}

}  // namespace

// ---------------------------------------------------------------------------
// Container

void Container::RefreshChildren() {
    for (Control* c : children_) {
        // Position before visibility, so that a control that appears is already in its new place.
        c->ApplyBounds();
        c->ApplyVisible();
    }
}

// ---------------------------------------------------------------------------
// Control

Control::Control(Container& parent, Bounds bounds)
    : parent_(parent), bounds_(bounds), designed_(bounds), font_(parent.OwnerForm().Options().font) {
    // No window is made here: CreateWindows is pure virtual and cannot run from the base
    // constructor, so Realize does it later. The control joins three lists: the container's
    // children, the form's controls (scaling and window creation) and the command ids (message
    // routing).
    id_ = detail::NextControlId();
    parent_.children_.push_back(this);
    Form& form = OwnerForm();
    // Made after its form: scaled now (the form scales the others as it is made).
    if (form.Created()) bounds_ = designed_ = form.dpi_.Scale(bounds);
    form.controls_.push_back(this);
    form.commandIds_.emplace_back(id_, this);
}

// Does nothing while the form has no window; Form::Create then makes the control's windows along
// with the others.
void Control::Realize() {
    Form& form = OwnerForm();
    if (form.Created() && !hwnd_) form.CreateControlWindows(this);
}

Control::~Control() {
    for (HWND w : ExtraWindows()) {
        if (IsWindow(w)) DestroyWindow(w);
    }
    // The window may be gone already, since destroying the form's window destroys its children
    // too.
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    // The container and the form must still be alive here. Controls that are members of a form's
    // class meet this, as members are destroyed before the Form base.
    auto& siblings = parent_.children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    Form& form = OwnerForm();
    auto& all = form.controls_;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    auto& ids = form.commandIds_;
    // Drops the control's own id and those from NewCommandId, so that no late WM_COMMAND reaches a
    // dead object.
    ids.erase(std::remove_if(ids.begin(), ids.end(), [this](auto& p) { return p.second == this; }),
              ids.end());
}

// Several ids may lead to one control; OnCommand is given the id and can tell them apart.
int Control::NewCommandId() {
    int id = detail::NextControlId();
    OwnerForm().commandIds_.emplace_back(id, this);
    return id;
}

Bounds Control::FormBounds() const { return Offset(bounds_, parent_.Origin()); }

// Example: the form grew by 50, so a right-anchored control designed at left 200 stands at 250.
// Setting left to 260 moves the design to 210, and the next LayoutAnchors gives 210 + 50 = 260
// again.
void Control::SetBounds(const Bounds& b) {
    // Anchors work from the design: move the design by what the layout adds.
    designed_.left += b.left - bounds_.left;
    designed_.top += b.top - bounds_.top;
    designed_.width += b.width - bounds_.width;
    designed_.height += b.height - bounds_.height;
    // Must follow the four lines above, which need the old bounds for their differences.
    bounds_ = b;
    ApplyBounds();
    // The children's own bounds are relative and stay the same, but their windows are placed in
    // form coordinates and have to be moved.
    if (auto* container = dynamic_cast<Container*>(this)) container->RefreshChildren();
}

// Nothing moves now; the new anchors count from the next LayoutAnchors.
void Control::SetAnchors(unsigned anchors) { anchors_ = anchors; }

bool Control::IsShowing() const { return visible_ && parent_.ShowsChildren(); }

void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    // On a container that hides its children this changes just the flag in effect: ApplyVisible
    // goes by IsShowing and keeps the window hidden.
    visible_ = visible;
    ApplyVisible();
}

void Control::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    ApplyEnabled();
}

void Control::SetText(const std::string& text) {
    text_ = text;
    ApplyText();
}

void Control::SetFont(const FontSpec& font) {
    font_ = font;
    fontSet_ = true;
    ApplyFont();
}

Dpi Control::FormDpi() const { return parent_.OwnerForm().GetDpi(); }

// The handle depends on the dpi as well as on the font's description, so it has to be fetched
// again after a dpi change, as ApplyFont does.
HFONT Control::FontHandle() const { return GetFont(font_, FormDpi()); }

void Control::SetFocus() {
    if (hwnd_) ::SetFocus(hwnd_);
}

// True for the control's main window alone; focus in one of its ExtraWindows or in a window nested
// inside it does not count.
bool Control::Focused() const { return hwnd_ && GetFocus() == hwnd_; }

void Control::Invalidate() {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    for (HWND w : ExtraWindows()) InvalidateRect(w, nullptr, TRUE);
}

HWND Control::CreateChild(const char* windowClass, const std::string& text, DWORD style, DWORD exStyle,
                          const Bounds& b, int id) {
    Form& form = OwnerForm();
    // The parent window is the form even for a control on a group box or page. Hence `b` is in
    // form coordinates, and a hidden container does not hide the window by itself: IsShowing must
    // decide that.
    style |= WS_CHILD;
    if (IsShowing()) style |= WS_VISIBLE;
    if (!enabled_) style |= WS_DISABLED;
    if (tabStop_) style |= WS_TABSTOP;
    HMENU menuId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    HWND wnd = CreateWindowExW(exStyle, platform::Widen(windowClass).c_str(), platform::Widen(text).c_str(), style,
                               b.left, b.top, b.width, b.height, form.Handle(), menuId, Instance(), nullptr);
    if (!wnd) return nullptr;
    // Set after creation, so messages the form receives while CreateWindowExW is still running
    // cannot find the control through ControlForWindow.
    SetPropW(wnd, kControlProp, this);
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
    return wnd;
}

void Control::SetTabStop(bool on) {
    // Before the window exists the flag is enough, since CreateChild turns it into WS_TABSTOP.
    tabStop_ = on;
    if (!hwnd_) return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, on ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
}

// The control travels as the reference data. The procedure and the id 1 must match the
// RemoveWindowSubclass call in ChildProc.
void Control::Subclass(HWND child) { SetWindowSubclass(child, Form::ChildProc, 1, reinterpret_cast<DWORD_PTR>(this)); }

void Control::ApplyText() {
    if (hwnd_) {
        SetWindowTextW(hwnd_, platform::Widen(text_).c_str());
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
}

void Control::ApplyFont() {
    HFONT f = FontHandle();
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    for (HWND w : ExtraWindows()) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
}

void Control::ApplyEnabled() {
    if (hwnd_) EnableWindow(hwnd_, enabled_);
    for (HWND w : ExtraWindows()) EnableWindow(w, enabled_);
}

void Control::ApplyVisible() {
    // SW_SHOWNA shows the window without activating it.
    int cmd = IsShowing() ? SW_SHOWNA : SW_HIDE;
    if (hwnd_) ShowWindow(hwnd_, cmd);
    for (HWND w : ExtraWindows()) ShowWindow(w, cmd);
}

void Control::ApplyBounds() {
    // Without a window the stored bounds are enough; they are used when it is made.
    if (!hwnd_) return;
    Bounds b = FormBounds();
    // The z-order must stay, because dialog navigation takes the tab order from it. This moves the
    // main window and leaves ExtraWindows where they are.
    SetWindowPos(hwnd_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH Control::OnCtlColor(HDC dc, HWND) {
    // The text background has to match the returned brush, or the text would stand on patches of
    // another colour. The brush stays with the form or the system; the caller must not delete it.
    SetBkColor(dc, BackColor());
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return OwnerForm().BackgroundBrush();
}

COLORREF Control::BackColor() const { return parent_.OwnerForm().Color(); }

// ---------------------------------------------------------------------------
// Form

Form::Form(FormOptions options) : options_(std::move(options)) {
    if (options_.className.empty()) options_.className = "ZqForm";
    brush_.Reset(CreateSolidBrush(options_.color));
}

// The derived part is already destroyed here, so messages sent by DestroyWindow reach Form's own
// versions of the hooks, not a subclass's overrides. WindowProc sets hwnd_ to null during the
// call.
Form::~Form() {
    if (hwnd_ && IsWindow(hwnd_)) {
        HWND wnd = hwnd_;
        DestroyWindow(wnd);
    }
}

Form* Form::FromHandle(HWND wnd) {
    if (!wnd) return nullptr;
    return static_cast<Form*>(GetPropW(wnd, kFormProp));
}

// Calling it again while the window exists does nothing and returns true.
bool Form::Create() {
    if (hwnd_) return true;
    detail::EnsureInitialised();
    createError_ = 0;
    if (!detail::RegisterClassOnce(options_.className.c_str(), WindowProc)) {
        // Read at once, before another call can replace the error code.
        createError_ = GetLastError();
        return false;
    }
    const DWORD style = StyleFor(options_);
    const DWORD ex = ExStyleFor(options_);
    // The display it will show on: its host's, the one at its designed
    // place, or the primary one for a centred form.
    const HWND host = options_.parentWindow ? options_.parentWindow : options_.hostWindow;
    dpi_ = host && IsWindow(host) ? Dpi::OfWindow(host)
           : options_.position == FormPosition::Designed ? Dpi::OfPoint({options_.left, options_.top})
                                                          : Dpi::OfSystem();
    // Captures dpi_ by reference, so the second call below works with the corrected dpi. A 320 x
    // 200 client area at 144 dpi becomes 480 x 300, and the frame is added to that.
    auto windowSize = [&] {
        RECT r{0, 0, dpi_.Scale(options_.clientWidth), dpi_.Scale(options_.clientHeight)};
        AdjustWindowRectEx(&r, style, FALSE, ex);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    const SIZE size = windowSize();
    // `this` comes back in WM_NCCREATE, where WindowProc stores the handle, so hwnd_ is set before
    // this call returns.
    HWND wnd = CreateWindowExW(ex, platform::Widen(options_.className).c_str(),
                               platform::Widen(options_.caption).c_str(), style, options_.left,
                               options_.top, size.cx, size.cy, options_.parentWindow, nullptr,
                               Instance(), this);
    if (!wnd) {
        createError_ = GetLastError();
        // Ensures that a failed Create reports a non-zero code.
        if (createError_ == 0) createError_ = ERROR_CANNOT_MAKE;
        hwnd_ = nullptr;
        return false;
    }
    // The window may have landed on a display of another dpi than expected; the size is then
    // computed again before any control has a window.
    if (const Dpi actual = Dpi::OfWindow(wnd); actual != dpi_) {
        dpi_ = actual;
        const SIZE resized = windowSize();
        SetWindowPos(wnd, nullptr, 0, 0, resized.cx, resized.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A window without a system menu gets no close box, and that is wanted:
    // the instruction windows must be answered with their button.
    if (options_.iconResource) {
        // LR_SHARED leaves the icons to the system, so the form must not destroy them.
        HICON big = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(options_.iconResource), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
        HICON small = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(options_.iconResource),
                                                    IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        if (big) SendMessageW(wnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (small) SendMessageW(wnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
    // Set this late on purpose: while both are zero, LayoutAnchors ignores the WM_SIZE messages
    // sent during creation, when the controls' bounds are not scaled yet.
    designWidth_ = options_.clientWidth;
    designHeight_ = options_.clientHeight;
    RescaleFor(Dpi());  // from the design's 96 dpi
    // Copy: a control's creation may add controls (none do today).
    std::vector<Control*> controls = controls_;
    // The bounds are scaled by now, so each window is made at its final size. Controls that
    // already have a window are skipped.
    for (Control* c : controls) CreateControlWindows(c);
    try {
        OnCreate();
    } catch (...) {
        // As any handler: a failure ends the handler, not the program.
        platform::LogSwallowedFailure("form creation");
    }
    // Reached even when OnCreate threw: the window and its controls exist, and the form counts as
    // created.
    return true;
}

// dpi_ must already hold the new value. From 96 to 144 dpi, a left of 24 becomes 36, in the
// current and the designed bounds alike.
void Form::RescaleFor(Dpi previous) {
    if (previous == dpi_) return;
    designWidth_ = dpi_.From(previous, designWidth_);
    designHeight_ = dpi_.From(previous, designHeight_);
    for (Control* c : controls_) {
        c->bounds_ = dpi_.From(previous, c->bounds_);
        c->designed_ = dpi_.From(previous, c->designed_);
        // Before the window exists the new figures are enough. Otherwise font and bounds come
        // first, since ApplyDpi may rely on both.
        if (!c->hwnd_) continue;
        c->ApplyFont();
        c->ApplyBounds();
        c->ApplyDpi();
    }
}

void Form::DpiChanged(Dpi dpi, const RECT* suggested) {
    if (dpi == dpi_) return;
    const Dpi previous = dpi_;
    // Measured before anything changes; needed below when the system suggests no rectangle.
    const int width = ClientWidth(), height = ClientHeight();
    dpi_ = dpi;
    RescaleFor(previous);
    // Before the new size, which the form's own limits may act on.
    OnDpiChanged(previous);
    if (!IsChildForm()) {
        // Anchored controls follow the new size in WM_SIZE.
        if (suggested) {
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            // Keeps the designed proportions: 400 pixels at 96 dpi become 600 at 144.
            SetClientSize(dpi_.From(previous, width), dpi_.From(previous, height));
        }
    }
    // Needed when no WM_SIZE came, as for a child form, whose size is left to its host.
    LayoutAnchors();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Form::CreateControlWindows(Control* c) {
    // Guards against making the windows twice, for instance when Realize has already made them.
    if (c->hwnd_) return;
    c->CreateWindows();
    if (c->hwnd_) {
        SetPropW(c->hwnd_, kControlProp, c);
        c->ApplyEnabled();
    }
}

RECT Form::WindowRect() const {
    RECT r{};
    if (hwnd_) GetWindowRect(hwnd_, &r);
    return r;
}

void Form::SetPosition(int left, int top) {
    // Remembered for a later Create. CenterOnDesktop comes through here too, so the options then
    // hold the centred place.
    options_.left = left;
    options_.top = top;
    if (hwnd_) SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetWindowSize(int width, int height) {
    if (hwnd_) SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives the 96-dpi design figure before the window exists and display pixels afterwards.
int Form::ClientWidth() const {
    if (!hwnd_) return options_.clientWidth;
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.right;
}

int Form::ClientHeight() const {
    if (!hwnd_) return options_.clientHeight;
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.bottom;
}

// The arguments are design figures before the window exists and pixels afterwards: 480 at 144 dpi
// is stored as 320.
void Form::SetClientSize(int width, int height) {
    // The options keep the design's 96-dpi figures.
    options_.clientWidth = hwnd_ ? dpi_.Unscale(width) : width;
    options_.clientHeight = hwnd_ ? dpi_.Unscale(height) : height;
    if (!hwnd_) return;
    RECT r{0, 0, width, height};
    // Takes the styles from the live window, because SetTaskbarButton and SetTopMost can change
    // them after creation.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    SetWindowSize(r.right - r.left, r.bottom - r.top);
}

void Form::CenterOnDesktop() {
    if (!hwnd_) return;
    // On the monitor of the window it serves, else on the one the user
    // works on: under the pointer.
    RECT work{};
    RECT host{};
    // If the host window is gone, GetWindowRect fails and the pointer's monitor is used.
    if (options_.hostWindow && GetWindowRect(options_.hostWindow, &host)) {
        work = WorkAreaOf(host);
    } else {
        POINT pointer{};
        GetCursorPos(&pointer);
        work = WorkAreaAt(pointer);
    }
    RECT r = WindowRect();
    int w = r.right - r.left, h = r.bottom - r.top;
    // A 400 x 300 window in a 1920 x 1040 work area at (0, 0) goes to (760, 370). The work area's
    // own left and top are added because other monitors do not start at zero.
    SetPosition(work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2);
}

void Form::SetCaption(const std::string& caption) {
    options_.caption = caption;
    if (hwnd_) SetWindowTextW(hwnd_, platform::Widen(caption).c_str());
}

COLORREF Form::Color() const { return Themed(options_.color, COLOR_WINDOW); }

HBRUSH Form::BackgroundBrush() const { return HighContrast() ? GetSysColorBrush(COLOR_WINDOW) : brush_.Get(); }

void Form::SetColor(COLORREF color) {
    options_.color = color;
    // Replaced together with the stored colour: Color() is used behind text and the brush for the
    // area around it, so they must agree.
    brush_.Reset(CreateSolidBrush(color));
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Form::Show() {
    if (!hwnd_ && !Create()) return;
    if (IsChildForm()) {
        ShowWindow(hwnd_, SW_SHOW);
        return;
    }
    // A form that is already visible is not centred again, so it stays where the user moved it.
    if (options_.position == FormPosition::DesktopCenter && !IsWindowVisible(hwnd_)) CenterOnDesktop();
    ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void Form::ShowInactive() {
    if (!hwnd_ && !Create()) return;
    if (!IsChildForm() && options_.position == FormPosition::DesktopCenter && !IsWindowVisible(hwnd_)) CenterOnDesktop();
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void Form::Hide() {
    // OnHide follows from WM_SHOWWINDOW. Hiding alone does not end a modal show, whose loop waits
    // for a modal result.
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

bool Form::IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }

namespace {
// `keep` is the modal form; `disabled` lists just the windows this show disabled. A window that
// was disabled before is not listed, so it stays disabled afterwards, which lets modal shows nest.
struct DisableState {
    HWND keep;
    std::vector<HWND> disabled;
};
BOOL CALLBACK DisableOthers(HWND wnd, LPARAM lp) {
    auto* s = reinterpret_cast<DisableState*>(lp);
    if (wnd != s->keep && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        EnableWindow(wnd, FALSE);
        s->disabled.push_back(wnd);
    }
    return TRUE;
}
}  // namespace

ModalResult Form::ShowModal() {
    if (!hwnd_ && !Create()) return ModalResult::Cancel;
    if (modal_) return ModalResult::None;  // already in its modal loop

    HWND previous = GetActiveWindow();
    DisableState state{hwnd_, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOthers, reinterpret_cast<LPARAM>(&state));
    // The form itself may have been disabled by an outer modal show.
    EnableWindow(hwnd_, TRUE);

    // Both are set before Show, because OnShow may already set a result; the loop below then does
    // not run at all.
    modal_ = true;
    modalResult_ = ModalResult::None;
    Show();
    MSG msg;
    while (modalResult_ == ModalResult::None) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0) {
            // Posted again so that the outer message loop sees the quit too, with the same exit
            // code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            modalResult_ = ModalResult::Cancel;
            break;
        }
        if (r == -1) {
            modalResult_ = ModalResult::Cancel;
            break;
        }
        DispatchOne(msg);
    }
    // Copied now, so that a handler run by the hiding below cannot change what is returned.
    ModalResult result = modalResult_;
    // Enable the others before hiding, so that the activation goes back to
    // one of ours and not to another program.
    for (HWND w : state.disabled) {
        if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    modal_ = false;
    Hide();
    if (previous && previous != hwnd_ && IsWindow(previous) && IsWindowVisible(previous)) {
        SetActiveWindow(previous);
    }
    return result;
}

void Form::SetModalResult(ModalResult result) {
    // Setting None during a modal show just lets the loop go on.
    modalResult_ = result;
    if (result == ModalResult::None) return;
    if (modal_) {
        // Wakes the modal loop when it waits in GetMessage.
        if (hwnd_) PostMessageW(hwnd_, WM_NULL, 0, 0);
    } else {
        Hide();
    }
}

void Form::Close() {
    // Sent, not posted: OnClose has been asked and its answer carried out when this returns.
    if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void Form::SetTopMost(bool topMost) {
    options_.topMost = topMost;
    if (hwnd_) {
        SetWindowPos(hwnd_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

bool Form::TopMost() const {
    if (!hwnd_) return options_.topMost;
    return (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void Form::SetTaskbarButton(bool shown) {
    options_.taskbarButton = shown;
    if (!hwnd_) return;
    LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    // The two bits exclude each other here: one is set and the other cleared in the same step.
    LONG_PTR wanted = shown ? ((ex & ~WS_EX_TOOLWINDOW) | WS_EX_APPWINDOW) : ((ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    if (wanted == ex) return;
    // The shell looks at the style when a window is shown.
    bool visible = IsWindowVisible(hwnd_);
    // A window in use (switched from its own keys, say) stays in use, its
    // focus where it was, although the hide passed both on.
    const bool active = visible && GetActiveWindow() == hwnd_;
    const HWND focus = active ? GetFocus() : nullptr;
    // Hiding and showing again also runs OnHide and OnShow, as for any ShowWindow.
    if (visible) ShowWindow(hwnd_, SW_HIDE);
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, wanted);
    // Windows caches frame data, so a style change takes full effect after SWP_FRAMECHANGED.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (visible) ShowWindow(hwnd_, active ? SW_SHOW : SW_SHOWNA);
    if (active) {
        SetForegroundWindow(hwnd_);
        // Handlers run by the hide and show may have destroyed the window that had the focus, so
        // it is checked first.
        if (focus && IsWindow(focus) && (focus == hwnd_ || IsChild(hwnd_, focus))) ::SetFocus(focus);
    }
}

bool Form::HasTaskbarButton() const {
    if (!hwnd_) return options_.taskbarButton;
    return (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0;
}

int Form::AddMessageHook(MessageHook hook) {
    // Ids count upwards and are not handed out again, so removing an old id a second time cannot
    // hit a newer hook.
    int id = nextHookId_++;
    hooks_.emplace_back(id, std::move(hook));
    return id;
}

void Form::RemoveMessageHook(int id) {
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](auto& p) { return p.first == id; }),
                 hooks_.end());
}

bool Form::PreTranslate(MSG& msg) {
    if (!hwnd_) return false;
    if (options_.keyPreview && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) {
        bool handled = false;
        try {
            handled = OnKeyDown(static_cast<UINT>(msg.wParam), msg.message == WM_SYSKEYDOWN);
        } catch (...) {
            platform::LogSwallowedFailure("key preview");
            // After a failed handler the key counts as used up and does not reach the focused
            // control.
            handled = true;
        }
        if (handled) return true;
    }
    // Tab, arrows, mnemonics, Enter and Escape, as in a dialog box.
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

// Returns null for ids that belong to no control, which lets HandleMessage go on to its IDOK and
// IDCANCEL cases.
Control* Form::ControlForCommand(int id) const {
    for (auto& [cid, c] : commandIds_) {
        if (cid == id) return c;
    }
    return nullptr;
}

Control* Form::ControlForWindow(HWND wnd) const {
    // Accepts direct children of the form; a window nested inside a control, such as the edit
    // field of a combo box, gives null.
    if (!wnd || GetParent(wnd) != hwnd_) return nullptr;
    return static_cast<Control*>(GetPropW(wnd, kControlProp));
}

void Form::LayoutAnchors() {
    // CreateWindowEx sends WM_SIZE before the designed size is known.
    if (designWidth_ == 0 && designHeight_ == 0) return;
    // Measured from the design, not from the last layout, so repeated resizing adds no drift.
    // Design width 400, now 450, gives dx = 50: Right alone moves left from 300 to 350, Left|Right
    // widens 100 to 150. A smaller form gives negative values.
    const int dx = ClientWidth() - designWidth_;
    const int dy = ClientHeight() - designHeight_;
    for (Control* c : controls_) {
        if (&c->Parent() != this) continue;  // nested ones follow their container
        const unsigned a = c->anchors_;
        if (a == (kAnchorLeft | kAnchorTop)) continue;
        Bounds b = c->designed_;
        // With neither Left nor Right the control keeps its designed place, just as with Left
        // alone.
        if ((a & kAnchorRight) && (a & kAnchorLeft)) b.width += dx;
        else if (a & kAnchorRight) b.left += dx;
        if ((a & kAnchorBottom) && (a & kAnchorTop)) b.height += dy;
        else if (a & kAnchorBottom) b.top += dy;
        c->bounds_ = b;
        c->ApplyBounds();
        if (auto* container = dynamic_cast<Container*>(c)) container->RefreshChildren();
    }
}

LRESULT CALLBACK Form::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    Form* form = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        form = static_cast<Form*>(cs->lpCreateParams);
        // Needed this early because HandleMessage uses hwnd_ for messages that arrive before
        // CreateWindowExW returns.
        form->hwnd_ = wnd;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        SetPropW(wnd, kFormProp, form);
    } else {
        form = reinterpret_cast<Form*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    if (msg == WM_NCDESTROY) {
        RemovePropW(wnd, kFormProp);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        // Default handling comes first, because OnFinalMessage may delete the form.
        LRESULT result = DefWindowProcW(wnd, msg, wp, lp);
        if (form) {
            // Cleared before the hook, so that a form deleting itself there does not try to
            // destroy its window again.
            form->hwnd_ = nullptr;
            try {
                form->OnFinalMessage();
            } catch (...) {
                // Nothing may cross the window procedure.
                platform::LogSwallowedFailure("final message");
            }
        }
        return result;
    }
    // Some messages come before WM_NCCREATE, when no form is attached yet.
    if (!form) return DefWindowProcW(wnd, msg, wp, lp);
    try {
        return form->HandleMessage(msg, wp, lp);
    } catch (...) {
        // No exception may cross the window procedure.
        platform::LogSwallowedFailure("window message " + std::to_string(msg));
        return DefWindowProcW(wnd, msg, wp, lp);
    }
}

LRESULT CALLBACK Form::ChildProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* control = reinterpret_cast<Control*>(ref);
    if (msg == WM_NCDESTROY) {
        // Must name the same procedure and id as Control::Subclass.
        RemoveWindowSubclass(wnd, ChildProc, 1);
        RemovePropW(wnd, kControlProp);
        // The control hears of its window's end (what it handed out about
        // the window must let go of it), but cannot keep the window.
        try {
            LRESULT ignored = 0;
            if (control) control->OnChildMessage(wnd, msg, wp, lp, ignored);
        } catch (...) {
            platform::LogSwallowedFailure("control's window end");
        }
        return DefSubclassProc(wnd, msg, wp, lp);
    }
    try {
        LRESULT result = 0;
        if (control && control->OnChildMessage(wnd, msg, wp, lp, result)) return result;
    } catch (...) {
        // Fall through to the default handling.
        platform::LogSwallowedFailure("control message " + std::to_string(msg));
    }
    return DefSubclassProc(wnd, msg, wp, lp);
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Runs by index and reads the size each time, because a hook may add or remove hooks, which
    // would invalidate iterators. The first hook that returns true ends the handling.
    for (size_t i = 0; i < hooks_.size(); ++i) {
        auto hook = hooks_[i].second;  // a hook may remove itself
        if (hook && hook(msg, wp, lp, result)) return result;
    }
    if (OnMessage(msg, wp, lp, result)) return result;

    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
        // Non-zero tells Windows that the background has been erased.
        return 1;
    }
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
        // High contrast may have been switched, or its colours changed.
        RefreshHighContrast();
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        break;
    // Disabled and read-only edit boxes ask through WM_CTLCOLORSTATIC as well, not just labels.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HWND child = reinterpret_cast<HWND>(lp);
        if (Control* c = ControlForWindow(child)) {
            if (HBRUSH b = c->OnCtlColor(reinterpret_cast<HDC>(wp), child)) return reinterpret_cast<LRESULT>(b);
        }
        break;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const int code = HIWORD(wp);
        if (Control* c = ControlForCommand(id)) {
            if (c->OnCommand(id, code)) return 0;
            // A command id known to a control goes no further than that control, apart from the
            // default handling.
            break;
        }
        // Enter and Escape from IsDialogMessage when no button took them.
        if (id == IDOK && defaultButton_) {
            defaultButton_->Click();
            return 0;
        }
        if (id == IDCANCEL && cancelButton_) {
            cancelButton_->Click();
            return 0;
        }
        break;
    }
    case DM_GETDEFID:
        // IsDialogMessage asks this when Enter is pressed. With 0 as the answer it sends IDOK
        // instead, which arrives in WM_COMMAND above.
        if (defaultButton_ && defaultButton_->Enabled() && defaultButton_->IsShowing()) {
            return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
        }
        return 0;
    case WM_DRAWITEM: {
        // Menus' items come without a window; those are the menu owner's.
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->CtlType == ODT_MENU) break;
        if (Control* c = ControlForWindow(item->hwndItem)) {
            if (c->OnDrawItem(*item)) return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (item->CtlType == ODT_MENU) break;
        // Found by id because the structure carries no window handle, and the message can come
        // while the control's window is still being made. The id is registered in the constructor,
        // so it is known by then.
        if (Control* c = ControlForCommand(static_cast<int>(item->CtlID))) {
            if (c->OnMeasureItem(*item)) return TRUE;
        }
        break;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (Control* c = ControlForWindow(hdr->hwndFrom)) {
            if (c->OnNotify(hdr, result)) return result;
        }
        break;
    }
    case WM_SHOWWINDOW:
        // lp is 0 when ShowWindow caused the change; other causes, such as an owner window being
        // minimised, do not run the hooks.
        if (lp == 0) {
            if (wp) OnShow();
            else OnHide();
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            ++activations_;
            // Like a dialog: the focus goes to the first control that takes it,
            // unless one of ours has it already.
            HWND focus = GetFocus();
            if (!focus || (focus != hwnd_ && !IsChild(hwnd_, focus))) {
                if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE)) ::SetFocus(first);
            }
            OnActivate(activations_ == 1);
            // Skips DefWindowProc, which would set the focus to the form itself and undo the
            // choice above.
            return 0;
        }
        OnDeactivate();
        break;
    case WM_CLOSE:
        if (OnClose() == CloseAction::Hide) {
            // Sets the result and leaves the hiding to ShowModal, which first enables the other
            // windows.
            if (modal_) SetModalResult(ModalResult::Cancel);
            else Hide();
        }
        // DefWindowProc must not see WM_CLOSE: it would destroy the window, which is meant to be
        // shown again.
        return 0;
    case WM_DPICHANGED:
        // wp carries the new dpi and lp the window rectangle the system suggests for it.
        DpiChanged(Dpi(HIWORD(wp)), reinterpret_cast<const RECT*>(lp));
        return 0;
    case kDpiChangedAfterParent:
        // A form inside another program's window (a band) follows its host.
        DpiChanged(Dpi::OfWindow(hwnd_), nullptr);
        return 0;
    case WM_SIZE:
        // A minimised window has an empty client area, which would push anchored controls to
        // negative places and sizes.
        if (wp != SIZE_MINIMIZED) {
            LayoutAnchors();
            OnResize();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace zq::ui
