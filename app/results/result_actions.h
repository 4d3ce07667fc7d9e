// What the list and the tree both do with a result's path.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/core.h"

namespace zq::app {

// Opens `path` as a double-click does: a shortcut opens its target; a file
// of a registered type or a folder opens with the shell; anything else gets
// the Open With dialog. The file opened goes into the file history and
// `extensionUses` times into the extension history.
void OpenResultPath(TCore& core, HWND owner, const std::string& path, int extensionUses);

// True when `path` (a folder may end with a backslash) names a file or a folder.
bool PathExists(const std::string& path);
// True when `path` names an existing folder.
bool IsExistingFolder(const std::string& path);

// Where a menu request (WM_CONTEXTMENU's `lp`) points in `window`'s client
// area: the pointer, or for the menu key the caret's item `caret`.
POINT MenuRequestPoint(HWND window, LPARAM lp, const RECT& caret);
// Ctrl is held, Shift and Alt are not: the clipboard keys' condition.
bool OnlyCtrlHeld();

}  // namespace zq::app
