#include "ui/module.h"

#include "ui/internal.h"

#include <commctrl.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

// The image base of the module this copy of the layer is linked into (the
// linker defines it for every exe and DLL).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace zq::ui {

namespace {

std::mutex& ClassLock() {
    static std::mutex lock;
    return lock;
}

std::set<std::string>& RegisteredClasses() {
    static std::set<std::string> classes;
    return classes;
}

}  // namespace

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

namespace detail {

void EnsureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                   ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&icc);
    });
}

bool RegisterClassOnce(const char* name, WNDPROC proc, UINT style, HCURSOR cursor) {
    std::lock_guard<std::mutex> hold(ClassLock());
    if (RegisteredClasses().count(name)) return true;
    // Wide, so that the window procedures get UTF-16 text in their messages.
    const std::wstring wideName = platform::Widen(name);
    // Class names are atoms of at most 255 characters. Windows refuses a
    // longer one; Wine's wide registration overruns its heap with it.
    if (wideName.empty() || wideName.size() > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.hCursor = cursor ? cursor : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = wideName.c_str();
    // Classes are per module: "already exists" would be a class of this very
    // module left from an earlier life, whose procedure we cannot vouch for.
    // Replace it when no window uses it; otherwise fail.
    if (!RegisterClassExW(&wc)) {
        if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS || !UnregisterClassW(wideName.c_str(), Instance()) ||
            !RegisterClassExW(&wc)) {
            return false;
        }
    }
    RegisteredClasses().insert(name);
    return true;
}

std::string WindowText(HWND wnd) {
    const int len = GetWindowTextLengthW(wnd);
    if (len <= 0) return {};
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    const int got = GetWindowTextW(wnd, text.data(), len + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return platform::Narrow(text);
}

int NextControlId() {
    // Above IDOK..IDHELP and small enough for a WORD in WM_COMMAND.
    static std::atomic<int> next{1000};
    int id = next.fetch_add(1);
    if (id >= 0xFFF0) {
        next = 1000;
        id = next.fetch_add(1);
    }
    return id;
}

}  // namespace detail

void ReleaseModuleResources() {
    {
        std::lock_guard<std::mutex> hold(ClassLock());
        auto& classes = RegisteredClasses();
        for (auto it = classes.begin(); it != classes.end();) {
            // Fails while a window of the class lives; it is then kept.
            if (UnregisterClassW(platform::Widen(*it).c_str(), Instance())) it = classes.erase(it);
            else ++it;
        }
    }
    detail::ReleaseFonts();
    detail::ReleaseGdiplus();
}

}  // namespace zq::ui
