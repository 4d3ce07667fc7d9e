#include "tests/shellext/band_test_util.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/data_places.h"
#include "ui/screenshot.h"

namespace zq::test {

namespace {

struct Search {
    const char* cls;
    HWND found;
};

// Returning FALSE ends the enumeration at the first visible match; hidden windows are passed over,
// so the caller's polling also waits for the window to show.
BOOL CALLBACK MatchClass(HWND wnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (std::string(cls) == s->cls && IsWindowVisible(wnd)) {
        s->found = wnd;
        return FALSE;
    }
    return TRUE;
}

// The whole text must be equal, not just contain the wanted one. The buffer cuts texts at 511
// characters, so a longer one never matches.
BOOL CALLBACK MatchText(HWND child, LPARAM lp) {
    auto* want = reinterpret_cast<std::pair<std::string, bool>*>(lp);
    char text[512] = {};
    GetWindowTextA(child, text, sizeof text);
    if (want->first == text) want->second = true;
    return !want->second;
}

// A negative csidl selects the Windows folder.
std::string Folder(int csidl) {
    char dir[MAX_PATH] = {};
    if (csidl < 0) GetWindowsDirectoryA(dir, MAX_PATH);
    else SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, dir);
    return dir;
}

StandInMainWindow* gStandIn = nullptr;

}  // namespace

HWND WaitForThreadWindow(DWORD thread, const char* cls) {
    for (DWORD waited = 0; waited < kWaitMs; waited += 20) {
        Search s{cls, nullptr};
        EnumThreadWindows(thread, MatchClass, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(20);
    }
    return nullptr;
}

HWND WaitForWindow(const char* cls) {
    for (DWORD waited = 0; waited < kWaitMs; waited += 20) {
        // Other processes may own windows of the same class, so the search goes on past them.
        // Hidden windows count here, unlike in WaitForThreadWindow.
        for (HWND wnd = FindWindowExA(nullptr, nullptr, cls, nullptr); wnd;
             wnd = FindWindowExA(nullptr, wnd, cls, nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(wnd, &process);
            if (process == GetCurrentProcessId()) return wnd;
        }
        Sleep(20);
    }
    return nullptr;
}

DWORD ThreadOf(HWND wnd) { return GetWindowThreadProcessId(wnd, nullptr); }

bool ChildShowsText(HWND wnd, const std::string& text) {
    std::pair<std::string, bool> want{text, false};
    EnumChildWindows(wnd, MatchText, reinterpret_cast<LPARAM>(&want));
    return want.second;
}

std::string WindowsHistory(const char* name) { return Folder(-1) + "\\" + name; }
std::string UserHistory(const char* name) {
    const std::string folder = platform::UserDataPlaces().roaming;
    platform::MakeFolders(folder);
    // No separator is added, so the roaming path must already end with one.
    return folder + name;
}

void RemoveHistories() {
    for (const char* name : {"WisketDesktopBand.history", "WisketExplorerToolBar.history"}) {
        DeleteFileA(WindowsHistory(name).c_str());
        // DeleteFileA does not remove a directory, so one bearing the history's name is removed
        // here, provided it is empty.
        RemoveDirectoryA(WindowsHistory(name).c_str());
        DeleteFileA(UserHistory(name).c_str());
    }
}

// Low byte first, with no mark or terminator: "A" (0x0041) becomes 41 00.
std::string Utf16Bytes(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

void SaveScreenshot(const std::string& name, const RECT* area) {
    std::string dir = WinePath(ZQ_SCREENSHOT_DIR_UNIX);
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string path = dir + "\\" + name;
    EXPECT_TRUE(area ? ui::SaveScreenImage(*area, path) : ui::SaveScreenImage(path)) << name;
}

POINT BandCorner(const BandHost& host) {
    POINT p{0, 0};
    ClientToScreen(host.BandWindow(), &p);
    return p;
}

StandInMainWindow::StandInMainWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TKelm";
    RegisterClassA(&wc);
    // Set before the window is created, so Proc can already find the object during creation.
    gStandIn = this;
    wnd_ = CreateWindowExA(0, "TKelm", "Zephyrquill", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

StandInMainWindow::~StandInMainWindow() {
    DestroyWindow(wnd_);
    gStandIn = nullptr;
}

LRESULT CALLBACK StandInMainWindow::Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA && gStandIn) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        std::string payload = data->lpData ? static_cast<const char*>(data->lpData) : "";
        // Recorded before any reply, so messages the reply provokes come later in the list.
        gStandIn->messages.push_back({data->dwData, payload});
        if (data->dwData == messaging::CD_CMD_State) {
            messaging::SendCopyData(messaging::FindReceiverWindow(), wnd,
                                    payload == "1" ? messaging::CD_CMD_DeskBandHide : messaging::CD_CMD_DeskBandShow,
                                    "0");
        }
        return 1;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace zq::test
