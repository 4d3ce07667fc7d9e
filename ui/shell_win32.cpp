#include "ui/shell.h"

#include "ui/handles.h"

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

Shell*& Installed() {
    static Shell* shell = nullptr;
    return shell;
}

int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED && data) SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

}  // namespace

Shell& CurrentShell() { return Installed() ? *Installed() : Real(); }
void SetShell(Shell* shell) { Installed() = shell; }

bool ShellOpen(const std::string& target, const std::string& verb) {
    HINSTANCE r = ShellExecuteA(nullptr, verb.empty() ? nullptr : verb.c_str(), target.c_str(), nullptr, nullptr,
                                SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

namespace {

bool StartWith(const std::string& program, const std::string& parameters, int show) {
    HINSTANCE r = ShellExecuteA(nullptr, "open", program.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                                nullptr, show);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

}  // namespace

std::string SystemProgram(const std::string& name) {
    char dir[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    return (n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string("C:\\Windows\\System32")) + "\\" + name;
}

std::string WindowsProgram(const std::string& name) {
    char dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    return (n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string("C:\\Windows")) + "\\" + name;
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
    SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root);
    char display[MAX_PATH] = {};
    BROWSEINFOA bi{};
    bi.hwndOwner = owner;
    bi.pidlRoot = root;
    bi.pszDisplayName = display;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseCallback;
    bi.lParam = initialFolder.empty() ? 0 : reinterpret_cast<LPARAM>(initialFolder.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    std::string path;
    if (chosen) {
        char buf[MAX_PATH] = {};
        if (SHGetPathFromIDListA(chosen, buf)) path = buf;
        CoTaskMemFree(chosen);
    }
    if (root) CoTaskMemFree(root);
    return path;
}

std::string ProgramFolder() {
    char buf[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string path(buf, n);
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace zq::ui
