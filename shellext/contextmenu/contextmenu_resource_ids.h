// Ids of the pictures embedded in the context-menu DLL (contextmenu.rc).
// Plain #defines because windres reads this file too.
#pragma once

#define ZQ_IDR_CONTEXTMENU_KEYWORDS 300  // 16x16 PNG, beside "Keywords"
