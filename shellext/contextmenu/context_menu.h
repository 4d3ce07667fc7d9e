// The context-menu handler: IShellExtInit takes the items the menu is for,
// IContextMenu puts the "Keywords" submenu into the shell's menu and carries
// out its commands.
#pragma once

#include <windows.h>

namespace zq::shellext {

HRESULT CreateKeywordsContextMenu(REFIID riid, void** out);

}  // namespace zq::shellext
