/*
 * Routes what the program asks of the Windows shell through one replaceable object, and holds the
 * real actions behind it. CurrentShell gives the object installed with SetShell, or else a
 * built-in one that forwards to the free functions. Opening documents and starting programs all
 * end in detail::Execute, which differs only by verb, parameters and show mode. The free functions
 * can also be called directly, and then bypass an installed replacement.
 */
#include "ui/shell.h"

#include "ui/handles.h"
#include "ui/internal.h"

#include <shellapi.h>
#include <shlobj.h>

namespace zq::ui {

namespace {

class RealShell : public Shell {
public:
    bool Open(const std::string& target, const std::string& verb) override { return ShellOpen(target, verb); }
    bool StartHidden(const std::string& program, const std::string& parameters) override {
        return StartHiddenProcess(program, parameters);
    }
    bool Start(const std::string& program, const std::string& parameters) override {
        return StartProcess(program, parameters);
    }
    std::string BrowseForFolder(HWND owner, const std::string& title, const std::string& initial) override {
        // The ui:: qualifier matters: unqualified, the name would find this method again and
        // recurse without end.
        return ui::BrowseForFolder(owner, title, initial);
    }
    bool OpenWith(HWND owner, const std::string& file) override { return ShellOpenWith(owner, file); }
    bool ContextMenu(HWND owner, const std::string& path, POINT screen) override {
        return ShowShellContextMenu(owner, path, screen);
    }
};

RealShell& Real() {
    static RealShell shell;
    return shell;
}

// The slot is returned by reference so that SetShell can write it. It does not own the object:
// whoever installs one has to reset it to null before that object goes away. There is no lock
// around it.
Shell*& Installed() {
    static Shell* shell = nullptr;
    return shell;
}

int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
    // The folder can be selected only once the dialog exists, so it waits for BFFM_INITIALIZED.
    // TRUE says that data is a path string and not an item list.
    if (msg == BFFM_INITIALIZED && data) SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

Shell& CurrentShell() { return Installed() ? *Installed() : Real(); }
void SetShell(Shell* shell) { Installed() = shell; }

namespace detail {

bool Execute(HWND owner, const std::string& verb, const std::string& file, const std::string& parameters, int show) {
    // These strings must live until ShellExecuteExW returns, because info holds bare pointers into
    // them.
    const std::wstring wideVerb = platform::Widen(verb);
    const std::wstring wideFile = platform::Widen(file);
    const std::wstring wideParameters = platform::Widen(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error box from the shell: a failure shows only in the return value.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    // A null verb asks for the file type's default action, which need not be "open".
    info.lpVerb = verb.empty() ? nullptr : wideVerb.c_str();
    info.lpFile = wideFile.c_str();
    info.lpParameters = parameters.empty() ? nullptr : wideParameters.c_str();
    info.nShow = show;
    return ShellExecuteExW(&info) != FALSE;
}

}  // namespace detail

bool ShellOpen(const std::string& target, const std::string& verb) {
    return detail::Execute(nullptr, verb, target, {}, SW_SHOWNORMAL);
}

namespace {

bool StartWith(const std::string& program, const std::string& parameters, int show) {
    return detail::Execute(nullptr, "open", program, parameters, show);
}

}  // namespace

std::string SystemProgram(const std::string& name) {
    std::string dir = platform::WideOut([](wchar_t* b, unsigned n) { return GetSystemDirectoryW(b, n); });
    // The fallback keeps the path absolute, so a program is not searched for by bare name.
    // "rundll32.exe" gives "C:\Windows\System32\rundll32.exe".
    return (dir.empty() ? std::string("C:\\Windows\\System32") : dir) + "\\" + name;
}

std::string WindowsProgram(const std::string& name) {
    std::string dir = platform::WideOut([](wchar_t* b, unsigned n) { return GetWindowsDirectoryW(b, n); });
    return (dir.empty() ? std::string("C:\\Windows") : dir) + "\\" + name;
}

bool StartHiddenProcess(const std::string& program, const std::string& parameters) {
    return StartWith(program, parameters, SW_HIDE);
}

bool StartProcess(const std::string& program, const std::string& parameters) {
    return StartWith(program, parameters, SW_SHOWNORMAL);
}

std::string BrowseForFolder(HWND owner, const std::string& title, const std::string& initialFolder) {
    ComInit com;
    LPITEMIDLIST root = nullptr;
    // Roots the tree at the computer's drives. If this fails, root stays null and the dialog
    // starts from the desktop.
    SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root);
    wchar_t display[MAX_PATH] = {};
    const std::wstring wideTitle = platform::Widen(title);
    const std::wstring initial = platform::Widen(initialFolder);
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.pidlRoot = root;
    bi.pszDisplayName = display;
    bi.lpszTitle = wideTitle.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseCallback;
    // BrowseCallback gets this pointer while the dialog runs, so initial has to outlive
    // SHBrowseForFolderW.
    bi.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderW(&bi);
    std::string path;
    if (chosen) {
        wchar_t buf[MAX_PATH] = {};
        // Fails for an item with no place in the file system; path then stays empty, the same
        // answer as for a cancelled dialog.
        if (SHGetPathFromIDListW(chosen, buf)) path = platform::Narrow(buf);
        CoTaskMemFree(chosen);
    }
    if (root) CoTaskMemFree(root);
    return path;
}

std::string ProgramFolder() {
    const std::string path =
        platform::WideOut([](wchar_t* b, unsigned n) { return GetModuleFileNameW(nullptr, b, n); });
    size_t slash = path.find_last_of("\\/");
    // Keeps the trailing separator, so a file name can be appended directly: "C:\App\zq.exe" gives
    // "C:\App\".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace zq::ui
