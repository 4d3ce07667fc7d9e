/*
 * Keeps one notification-area icon in step with the object's fields: each change of icon or hint
 * refills a whole NOTIFYICONDATAW in Notify and, once the icon has been added, sends it as
 * NIM_MODIFY. The shell answers through the hidden window, whose procedure finds the object in
 * GWLP_USERDATA and passes mouse messages to HandleCallback. added_ records whether the shell
 * holds the icon, and Add, Remove and the restart handling go by it. The main form is reached
 * through a message hook that captures this object, so the hook has to be taken off before the
 * object ends.
 */
#include "ui/tray.h"

#include "platform/failure_log.h"
#include "ui/application.h"
#include "ui/internal.h"

#include <shellapi.h>

#include <cstring>
#include <iterator>

namespace zq::ui {

namespace {
const char kTrayClass[] = "ZqTrayWindow";
// The number is assigned at run time and is the same for every process that registers this string,
// which is how it matches the shell's broadcast. Being no constant, it is compared with if and
// cannot be a case label.
UINT TaskbarCreatedMessage() {
    static UINT msg = RegisterWindowMessageW(L"TaskbarCreated");
    return msg;
}
}  // namespace

TrayIcon::TrayIcon(UINT iconId) : iconId_(iconId) {
    detail::EnsureInitialised();
    detail::RegisterClassOnce(kTrayClass, WindowProc, 0);
    // A hidden top-level window: "TaskbarCreated" is broadcast to top-level
    // windows only.
    wnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, platform::Widen(kTrayClass).c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(), this);
}

// The icon goes first, because NIM_DELETE names it by wnd_, which must still exist. The hook goes
// next, since its lambda holds this object.
TrayIcon::~TrayIcon() {
    Remove();
    SetMainForm(nullptr);
    if (wnd_) {
        // DestroyWindow still sends messages to the window. With the pointer cleared they go to
        // DefWindowProcW and not to an object that is being destroyed.
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
}

void TrayIcon::SetIcon(HICON icon) {
    icon_ = icon;
    if (added_) Notify(NIM_MODIFY);
}

bool TrayIcon::LoadIconResource(int id) {
    HICON icon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (!icon) return false;
    // The new icon is handed to the shell before Reset gives up the one loaded earlier, so a shown
    // icon is not left with a destroyed handle in between.
    SetIcon(icon);
    ownedIcon_.Reset(icon);
    return true;
}

bool TrayIcon::Notify(DWORD message) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = wnd_;
    nid.uID = iconId_;
    // The shell finds the icon to delete by window and id, so the other fields can stay zero.
    if (message != NIM_DELETE) {
        nid.uFlags = NIF_MESSAGE | NIF_TIP | (icon_ ? NIF_ICON : 0);
        nid.uCallbackMessage = kCallbackMessage;
        nid.hIcon = icon_;
        lstrcpynW(nid.szTip, platform::Widen(hint_).c_str(), static_cast<int>(std::size(nid.szTip)));
    }
    return Shell_NotifyIconW(message, &nid) != FALSE;
}

bool TrayIcon::Add() {
    if (!wnd_) return false;
    if (added_) return Notify(NIM_MODIFY);
    added_ = Notify(NIM_ADD);
    return added_;
}

bool TrayIcon::Remove() {
    if (!added_) return true;
    added_ = false;
    return Notify(NIM_DELETE);
}

bool TrayIcon::SetHint(const std::string& hint) {
    // The limit is the tip's, in UTF-16 units; a pair of surrogates stays whole.
    std::wstring wide = platform::Widen(hint);
    if (wide.size() > kMaxHint) {
        size_t keep = kMaxHint;
        // If unit 127 is the first half of a pair, the cut falls to 126 units and drops the whole
        // character.
        if (IS_HIGH_SURROGATE(wide[keep - 1])) --keep;
        wide.resize(keep);
    }
    hint_ = platform::Narrow(wide);
    return added_ ? Notify(NIM_MODIFY) : true;
}

void TrayIcon::ShowMenu() {
    if (menu_ && wnd_) menu_->PopupFromTray(wnd_);
}

void TrayIcon::SetMainForm(Form* form) {
    if (main_ && hookId_) main_->RemoveMessageHook(hookId_);
    hookId_ = 0;
    main_ = form;
    if (!main_) return;
    hookId_ = main_->AddMessageHook([this](UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
        if (!minimizeToTray_) return false;
        // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
        // before the comparison.
        bool minimising = (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_MINIMIZE);
        if (!minimising && !(msg == WM_SIZE && wp == SIZE_MINIMIZED)) return false;
        // SC_MINIMIZE is answered here, so the window never goes iconic; a
        // window minimised some other way stays iconic while hidden, and
        // ShowMainForm restores it.
        HideMainForm();
        if (onMinimizeToTray) {
            // A copy is run, so the handler may replace or clear onMinimizeToTray while it is
            // running.
            auto handler = onMinimizeToTray;
            handler();
        }
        result = 0;
        // True ends the handling of SC_MINIMIZE here. WM_SIZE goes on to the form, whose window
        // has really changed state.
        return minimising;
    });
}

void TrayIcon::HideMainForm() {
    if (main_) main_->Hide();
}

void TrayIcon::ShowMainForm() {
    if (!main_) return;
    if (!main_->Created() && !main_->Create()) return;
    RestoreAndForeground(main_->Handle());
}

void TrayIcon::HideTaskbarButton() {
    if (main_) main_->SetTaskbarButton(false);
}

void TrayIcon::ShowTaskbarButton() {
    if (main_) main_->SetTaskbarButton(true);
}

void TrayIcon::HandleCallback(UINT mouseMsg) {
    // The chosen handler is copied for the same reason as in the minimise hook, and no member is
    // touched after it has run.
    std::function<void()> handler;
    switch (mouseMsg) {
    case WM_LBUTTONUP:
        handler = onClick;
        break;
    case WM_LBUTTONDBLCLK:
        handler = onDoubleClick;
        break;
    case WM_RBUTTONUP:
        ShowMenu();
        return;
    default:
        return;
    }
    if (handler) handler();
}

LRESULT CALLBACK TrayIcon::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        // WM_NCCREATE carries the pointer given to CreateWindowExW. Messages that come before it
        // find no object and get the default handling.
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* tray = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!tray) return DefWindowProcW(wnd, msg, wp, lp);
    try {
        if (msg == kCallbackMessage) {
            tray->HandleCallback(static_cast<UINT>(lp));
            return 0;
        }
        if (msg == TaskbarCreatedMessage() && tray->added_) {
            // Explorer restarted: its notification area is empty again. A
            // shell that kept the icon refuses the add; then it is still there.
            tray->added_ = false;
            if (!tray->Add()) tray->added_ = tray->Notify(NIM_MODIFY);
            return 0;
        }
    } catch (...) {
        platform::LogSwallowedFailure("tray icon message " + std::to_string(msg));
        return 0;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace zq::ui
