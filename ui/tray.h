// The notification-area icon of the resident program: icon, hint, popup
// menu, click event, minimise to tray, and hiding and showing the main
// window and its taskbar button.
//
// It owns a hidden top-level window that receives the icon's callback
// messages and the shell's "TaskbarCreated" broadcast (a message-only window
// would not get broadcasts), after which it adds the icon again.
#pragma once

#include "ui/form.h"
#include "ui/handles.h"
#include "ui/menu.h"

#include <windows.h>

#include <functional>
#include <string>

namespace zq::ui {

class TrayIcon {
public:
    static constexpr size_t kMaxHint = 127;
    static constexpr UINT kCallbackMessage = WM_APP + 0x51;

    explicit TrayIcon(UINT iconId = 1);
    ~TrayIcon();  // removes the icon
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The icon: a handle that stays the caller's, or the small (16x16)
    // version of an icon resource of the exe (owned here).
    void SetIcon(HICON icon);
    bool LoadIconResource(int id);
    HICON Icon() const { return icon_; }

    // Puts the icon into the notification area (Shell_NotifyIconA NIM_ADD);
    // true when the shell took it. Remove takes it away.
    bool Add();
    bool Remove();
    bool IsAdded() const { return added_; }

    // Hint text; longer texts are cut to 127 characters. Updates a shown icon;
    // false when the shell refused the change.
    bool SetHint(const std::string& hint);
    const std::string& Hint() const { return hint_; }

    // The menu for a right click (not owned).
    void SetPopupMenu(PopupMenu* menu) { menu_ = menu; }
    PopupMenu* GetPopupMenu() const { return menu_; }
    // Shows the popup menu at the cursor with the tray pattern.
    void ShowMenu();

    // Left button released on the icon.
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

    // The main form that minimise-to-tray watches and that HideMainForm and
    // ShowMainForm act on (not owned; it must outlive the tray icon, or be
    // taken away with SetMainForm(nullptr) first).
    void SetMainForm(Form* form);
    Form* MainForm() const { return main_; }

    // While on, minimising the main form hides it (and its taskbar button)
    // instead, then runs onMinimizeToTray.
    void SetMinimizeToTray(bool on) { minimizeToTray_ = on; }
    bool MinimizeToTray() const { return minimizeToTray_; }
    std::function<void()> onMinimizeToTray;

    // Hides the main window (its taskbar button goes with it).
    void HideMainForm();
    // Restores the main window from minimised, shows it and brings it to the
    // foreground.
    void ShowMainForm();
    // The main window's taskbar button (Form::SetTaskbarButton).
    void HideTaskbarButton();
    void ShowTaskbarButton();

    // The hidden window that gets the callback messages.
    HWND MessageWindow() const { return wnd_; }
    // Handles one callback as the shell would send it (tests): `mouseMsg` is
    // WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK...
    void HandleCallback(UINT mouseMsg);

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    bool Notify(DWORD message);

    UINT iconId_;
    HWND wnd_ = nullptr;
    HICON icon_ = nullptr;
    UniqueIcon ownedIcon_;  // the icon LoadIconResource made
    bool added_ = false;
    std::string hint_;
    PopupMenu* menu_ = nullptr;
    Form* main_ = nullptr;
    int hookId_ = 0;
    bool minimizeToTray_ = false;
};

}  // namespace zq::ui
