/*
 * Opens a result's path through the shell and records the use in the core's histories, and answers
 * the small questions about disk, menu position and keys that go with it. No state is kept between
 * calls.
 */
#include "app/results/result_actions.h"

#include "engine/text_rules.h"
#include "platform/platform.h"
#include "ui/shell.h"

namespace zq::app {

bool PathExists(const std::string& path) { return platform::ItemExists(path); }

bool IsExistingFolder(const std::string& path) {
    // Folder results end with a backslash; a path without one may still name a folder.
    if (!path.empty() && path.back() == '\\') return platform::ItemExists(path);
    platform::DirEntry entry;
    return platform::FindItem(path, entry) && entry.IsDirectory();
}

void OpenResultPath(TCore& core, HWND owner, const std::string& path, int extensionUses) {
    ui::Shell& shell = ui::CurrentShell();
    std::string opened = path;
    if (platform::LowerCase(path).find(".lnk") != std::string::npos) {
        opened = core.ResolveShortcut(path);
        shell.Open(opened, "");
    } else if (ui::IsRegisteredExtension(std::string(ExtensionOf(path))) || IsExistingFolder(path)) {
        shell.Open(path, "");
    } else {
        shell.OpenWith(owner, path);
    }
    // For a shortcut this is the target, so the histories count the file behind it.
    core.RecordFileUse(opened);
    const DateTime now = platform::Now();
    for (int i = 0; i < extensionUses; ++i) core.RecordExtensionUse(opened, now);
}

POINT MenuRequestPoint(HWND window, LPARAM lp, const RECT& caret) {
    // The keyboard's request has no pointer position. A row from 40 to 80 with left 0 gives
    // (3,60), already in client coordinates.
    if (lp == -1) return {caret.left + 3, (caret.top + caret.bottom) / 2};
    // The signed casts keep positions on monitors left of or above the primary one.
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ScreenToClient(window, &p);
    return p;
}

bool OnlyCtrlHeld() {
    return (GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000);
}


}  // namespace zq::app
