// Helpers of the widget layer's tests.
#pragma once

#include "ui/application.h"

#include <windows.h>

#include <functional>
#include <string>

namespace zq::ui::test {

// Runs messages until `done` holds or `ms` pass; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, unsigned ms = 3000) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        PumpMessagesFor(10);
    }
    return true;
}

// A key pressed on the window that has the focus, through our message loop.
inline void PressKey(UINT vk, bool alt = false) {
    HWND target = GetFocus();
    UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    LPARAM altBit = alt ? (1 << 29) : 0;
    // The character message comes from TranslateMessage, as for a real key.
    PostMessageA(target, down, vk, 1 | altBit);
    PostMessageA(target, up, vk, static_cast<LPARAM>(0xC0000001) | altBit);
    ProcessMessages();
}

// A folder of the build machine as a path this process can write to. Under
// Wine "\\?\unix\..." reaches any host path, also without a Z: drive.
inline std::string HostFolder(const std::string& unixPath) {
    std::string p = "\\\\?\\unix";
    for (char c : unixPath) p += c == '/' ? '\\' : c;
    if (p.back() != '\\') p += '\\';
    return p;
}

}  // namespace zq::ui::test
