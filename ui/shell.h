// What our windows ask of the shell: opening documents and web pages,
// starting a helper program hidden (regsvr32), the folder browser, and for
// a result: the Open With dialog and the item's own context menu.
// Behind one interface, like the message boxes, so that tests can record
// the calls instead of starting programs.
#pragma once

#include <windows.h>

#include <string>

namespace zq::ui {

class Shell {
public:
    virtual ~Shell() = default;
    // ShellExecuteExW(target) with `verb` ("" = the default action) in a
    // normal window. True when the shell started it.
    virtual bool Open(const std::string& target, const std::string& verb) = 0;
    // Starts `program` with `parameters`, hidden, without a working folder,
    // without waiting (ShellExecuteA with SW_HIDE).
    virtual bool StartHidden(const std::string& program, const std::string& parameters) = 0;
    // Starts `program` with `parameters` in a normal window, without waiting
    // (ShellExecuteA with SW_SHOWNORMAL).
    virtual bool Start(const std::string& program, const std::string& parameters) = 0;
    // The folder browser: `title` above the tree, rooted at My Computer,
    // starting at `initialFolder`. The chosen path, or "" when cancelled.
    virtual std::string BrowseForFolder(HWND owner, const std::string& title,
                                        const std::string& initialFolder) = 0;
    // The shell's Open With dialog for `file`.
    virtual bool OpenWith(HWND owner, const std::string& file) = 0;
    // The shell's context menu of `path` (a folder may end with a
    // backslash) at `screen`; the chosen command is carried out.
    virtual bool ContextMenu(HWND owner, const std::string& path, POINT screen) = 0;
};

// The shell in use; never null (the real one until something else is
// installed). SetShell(nullptr) restores the real one.
Shell& CurrentShell();
void SetShell(Shell* shell);

// The real calls, for code that wants them whatever is installed.
bool ShellOpen(const std::string& target, const std::string& verb = {});
bool StartHiddenProcess(const std::string& program, const std::string& parameters);
bool StartProcess(const std::string& program, const std::string& parameters);
std::string BrowseForFolder(HWND owner, const std::string& title,
                            const std::string& initialFolder = "C:\\");
bool ShellOpenWith(HWND owner, const std::string& file);
bool ShowShellContextMenu(HWND owner, const std::string& path, POINT screen);
// A key of that name (".txt") exists under HKEY_CLASSES_ROOT; "" never.
bool IsRegisteredExtension(const std::string& extension);

// Folder of the running executable, with a trailing backslash.
std::string ProgramFolder();

// Full paths of the system's own programs: "regsvr32.exe" and "rundll32.exe"
// in the system folder, "explorer.exe" in the Windows folder. Started by a
// bare name, a copy planted in the working or program folder could run.
std::string SystemProgram(const std::string& name);
std::string WindowsProgram(const std::string& name);

}  // namespace zq::ui
