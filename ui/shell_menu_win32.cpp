// The shell's own context menu for one item and its Open With dialog.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "ui/handles.h"
#include "ui/internal.h"
#include "ui/shell.h"

namespace zq::ui {
namespace {

// The menu's submenus ("Send to", "Open with") are filled and drawn by the
// handler: the messages of the menu's owner go to it while the menu is up.
// A window of our own owns the menu, so whoever called needs to forward nothing.
struct MenuOwner {
    // Borrowed pointers: the ComPtrs in ShowShellContextMenu hold the references. Either may be
    // null, and MenuOwnerProc then tries the next way.
    IContextMenu2* menu2 = nullptr;
    IContextMenu3* menu3 = nullptr;
};

LRESULT CALLBACK MenuOwnerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* owner = reinterpret_cast<MenuOwner*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    // Null while CreateWindowExW is still running, because MakeMenuOwner stores the pointer only
    // afterwards; those first messages get default handling.
    if (owner) {
        switch (msg) {
        case WM_INITMENUPOPUP:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_MENUCHAR: {
            LRESULT result = 0;
            // IContextMenu3 goes first because it can hand back a result, which WM_MENUCHAR needs
            // to name the item for a typed key. A failure falls through to menu2.
            if (owner->menu3 && SUCCEEDED(owner->menu3->HandleMenuMsg2(msg, wp, lp, &result))) return result;
            // HandleMenuMsg gives no result, so one is made up here: 0 for WM_MENUCHAR lets the
            // system discard the key, TRUE marks the other messages as handled.
            if (owner->menu2 && SUCCEEDED(owner->menu2->HandleMenuMsg(msg, wp, lp))) return msg == WM_MENUCHAR ? 0 : TRUE;
            break;
        }
        default:
            break;
        }
    }
    return DefWindowProcW(wnd, msg, wp, lp);
}

HWND MakeMenuOwner(HWND parent, MenuOwner* owner) {
    static const wchar_t kClass[] = L"ZqShellMenuOwner";
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    // The first menu registers the class and later ones find it.
    if (!GetClassInfoW(instance, kClass, &wc)) {
        wc.lpfnWndProc = MenuOwnerProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
    }
    HWND wnd = CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
    if (wnd) SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return wnd;
}


}  // namespace

bool ShowShellContextMenu(HWND owner, const std::string& path, POINT screen) {
    std::string item = path;
    if (item.size() > 3 && item.back() == '\\') item.pop_back();  // "C:\" stays a drive
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHParseDisplayName(platform::Widen(item).c_str(), nullptr, &pidl, 0, nullptr)) || !pidl) return false;
    struct FreeIdList {
        PIDLIST_ABSOLUTE p;
        ~FreeIdList() { CoTaskMemFree(p); }
    } freeLater{pidl};

    ComPtr<IShellFolder> folder;
    // Points into pidl, so it is not freed on its own, and freeLater has to keep the list until
    // the function ends.
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(pidl, IID_IShellFolder, folder.PutVoid(), &child))) {
        return false;
    }
    ComPtr<IContextMenu> menu;
    if (FAILED(folder->GetUIObjectOf(owner, 1, &child, IID_IContextMenu, nullptr,
                                     menu.PutVoid())) ||
        !menu) {
        return false;
    }
    UniqueMenu popup(CreatePopupMenu());
    // Command ids start at 1 because TrackPopupMenuEx returns 0 when nothing was chosen.
    constexpr UINT kFirst = 1, kLast = 0x7FFF;
    if (!popup || FAILED(menu->QueryContextMenu(popup.Get(), 0, kFirst, kLast, CMF_NORMAL | CMF_EXPLORE))) return false;

    ComPtr<IContextMenu2> menu2;
    ComPtr<IContextMenu3> menu3;
    menu.As(menu2);
    menu.As(menu3);
    MenuOwner handlers{menu2.Get(), menu3.Get()};
    // Declared after the handlers and the interfaces, so that the window is destroyed before what
    // its procedure points at.
    UniqueWindow ownerWindow(MakeMenuOwner(owner, &handlers));
    // Without a window of our own the menu still opens on the caller's, but its messages then do
    // not reach MenuOwnerProc.
    HWND menuWindow = ownerWindow ? ownerWindow.Get() : owner;
    // A menu owned by a window that is not in front closes at once.
    SetForegroundWindow(menuWindow);
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(popup.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x,
                                                           screen.y, menuWindow, nullptr));
    // The empty message makes the thread leave its menu state properly; without it the next menu
    // may vanish as soon as it opens.
    PostMessageW(menuWindow, WM_NULL, 0, 0);
    // Dismissing is no failure: false is kept for a menu that could not be built or a command that
    // failed.
    if (chosen < kFirst) return true;  // dismissed

    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = sizeof info;
    info.fMask = CMIC_MASK_UNICODE | CMIC_MASK_PTINVOKE;
    info.hwnd = owner;
    // The handler knows its commands by offset from kFirst, so chosen id 5 is invoked as 4. The
    // number travels in place of a string pointer, in both the narrow and the wide field.
    info.lpVerb = MAKEINTRESOURCEA(chosen - kFirst);
    info.lpVerbW = MAKEINTRESOURCEW(chosen - kFirst);
    info.nShow = SW_SHOWNORMAL;
    info.ptInvoke = screen;
    return SUCCEEDED(menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info)));
}

bool ShellOpenWith(HWND owner, const std::string& file) {
    // Vista and later: the shell's own dialog; before: the rundll32 entry.
    using OpenWithFn = HRESULT(WINAPI*)(HWND, const OPENASINFO*);
    // Looked up at run time, since a direct import would keep the program from loading where the
    // function is missing.
    if (HMODULE shell = GetModuleHandleW(L"shell32.dll")) {
        if (auto openWith = reinterpret_cast<OpenWithFn>(
                reinterpret_cast<void*>(GetProcAddress(shell, "SHOpenWithDialog")))) {
            const std::wstring wide = platform::Widen(file);
            OPENASINFO info{};
            info.pcszFile = wide.c_str();
            info.oaifInFlags = OAIF_ALLOW_REGISTRATION | OAIF_EXEC;
            return SUCCEEDED(openWith(owner, &info));
        }
    }
    // OpenAs_RunDLL takes the rest of the command line as the path, spaces included, hence no
    // quotes. Success here means only that rundll32 was started.
    const std::string parameters = "shell32.dll,OpenAs_RunDLL " + file;
    const std::string rundll32 = SystemProgram("rundll32.exe");
    return detail::Execute(owner, "open", rundll32, parameters, SW_SHOWNORMAL);
}

bool IsRegisteredExtension(const std::string& extension) {
    // An empty name would open HKEY_CLASSES_ROOT itself and so count as registered. Extensions are
    // looked up with their dot, as in ".txt".
    if (extension.empty()) return false;
    return static_cast<bool>(win32::OpenRegistryKey(HKEY_CLASSES_ROOT, platform::Widen(extension).c_str(), KEY_READ));
}

}  // namespace zq::ui
