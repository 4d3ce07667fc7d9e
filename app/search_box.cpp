#include "app/search_box.h"

#include "shellext/bands/band_design.h"
#include "shellext/bands/band_form.h"
#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "ui/handles.h"
#include "ui/module.h"
#include "ui/monitors.h"
#include "ui/painted_control.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zq::app {

// The program's icon at the size its bounds have on the box's display. The
// icon holds pictures of 16, 24, 32 and 48 pixels, so at 100, 150 and 200 %
// the logo is drawn from one of its own size, never stretched into a blur.
class ProgramLogo : public ui::PaintedControl {
public:
    ProgramLogo(ui::Container& parent, ui::Bounds bounds) : PaintedControl(parent, bounds) { Realize(); }

protected:
    void CreateWindows() override {
        hwnd_ = CreateChild("STATIC", "", SS_OWNERDRAW, 0, FormBounds(), id_);
        if (hwnd_) Subclass(hwnd_);
    }
    void Paint(HDC dc) override {
        RECT r{};
        GetClientRect(hwnd_, &r);
        FillRect(dc, &r, OwnerForm().BackgroundBrush());
        const int size = std::min(r.right, r.bottom);
        if (size <= 0) return;
        if (size != iconSize_) {
            // Loaded anew for each size: a shared icon would keep the first size asked for.
            icon_.Reset(static_cast<HICON>(
                LoadImageW(ui::Instance(), MAKEINTRESOURCEW(ZQ_IDI_PROGRAM), IMAGE_ICON, size, size, 0)));
            iconSize_ = size;
        }
        if (icon_) {
            DrawIconEx(dc, (r.right - size) / 2, (r.bottom - size) / 2, icon_.Get(), size, size, 0, nullptr,
                       DI_NORMAL);
        }
    }

private:
    ui::UniqueIcon icon_;
    int iconSize_ = 0;
};

namespace {

// Where the logo stands in the box as designed (96 dpi): a 16-pixel icon at
// the left end, centred in the box's height.
constexpr ui::Bounds kLogoBounds{12, 12, 16, 16};

// The band's initial text without the spaces it leaves for the band's logo:
// the own box shows it grey while it is empty.
std::wstring InitialTextCue() {
    std::wstring text = platform::Widen(shellext::kInitialText);
    text.erase(0, text.find_first_not_of(L' '));
    return text;
}

// The box's face: the window colour inside a thin line of the system's
// shadow colour, as the taskbar's search box and the system's flyouts have.
void PaintFace(const ui::Form& box, HDC dc) {
    RECT r{};
    GetClientRect(box.Handle(), &r);
    FillRect(dc, &r, box.BackgroundBrush());
    HBRUSH line = GetSysColorBrush(COLOR_BTNSHADOW);
    for (int i = std::max(1, box.Scale(1)); i > 0; --i) {
        FrameRect(dc, &r, line);
        InflateRect(&r, -1, -1);
    }
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<UINT> KeyNamed(const std::string& name) {
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    if (name.size() >= 2 && name[0] == 'f') {
        const std::string digits = name.substr(1);
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
            const int n = std::stoi(digits);
            if (n >= 1 && n <= 24) return static_cast<UINT>(VK_F1 + n - 1);
        }
    }
    static const std::pair<const char*, UINT> named[] = {
        {"space", VK_SPACE}, {"enter", VK_RETURN}, {"tab", VK_TAB},       {"insert", VK_INSERT},
        {"home", VK_HOME},   {"end", VK_END},      {"pause", VK_PAUSE},   {"scrolllock", VK_SCROLL},
    };
    for (const auto& [text, vk] : named) {
        if (name == text) return vk;
    }
    return std::nullopt;
}

// A shadow, and the rounded corners of Windows 11 where the system has them
// (elsewhere the call fails and the corners stay square).
void LookLikeTheSystem(HWND box) {
    SetClassLongPtrW(box, GCL_STYLE, GetClassLongPtrW(box, GCL_STYLE) | CS_DROPSHADOW);
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    if (HMODULE dwm = LoadLibraryW(L"dwmapi.dll")) {
        auto set = reinterpret_cast<SetAttribute>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
        constexpr DWORD kCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
        const DWORD round = 2;                   // DWMWCP_ROUND
        if (set) set(box, kCornerPreference, &round, sizeof round);
        FreeLibrary(dwm);
    }
}

}  // namespace

std::optional<Hotkey> ParseHotkey(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text + "+") {
        if (c == ' ') continue;
        if (c != '+') {
            part.push_back(c);
            continue;
        }
        if (part.empty()) return std::nullopt;
        parts.push_back(Lower(part));
        part.clear();
    }
    if (parts.empty()) return std::nullopt;
    Hotkey hotkey{0, 0};
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "ctrl" || p == "control") hotkey.modifiers |= MOD_CONTROL;
        else if (p == "alt") hotkey.modifiers |= MOD_ALT;
        else if (p == "shift") hotkey.modifiers |= MOD_SHIFT;
        else if (p == "win") hotkey.modifiers |= MOD_WIN;
        else return std::nullopt;
    }
    std::optional<UINT> key = KeyNamed(parts.back());
    // A key alone would be taken from every program's typing.
    if (!key || hotkey.modifiers == 0) return std::nullopt;
    hotkey.key = *key;
    return hotkey;
}

bool ShellHostsDeskBands() {
    using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto getVersion = reinterpret_cast<GetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{sizeof(version)};
    if (!getVersion || getVersion(&version) != 0) return true;
    // Windows 11 is version 10.0 from build 22000 on.
    return version.dwMajorVersion < 10 || version.dwBuildNumber < 22000;
}

SearchBox::SearchBox(Send send, Typed typed, Down down)
    : send_(std::move(send)), typed_(std::move(typed)), down_(std::move(down)) {}

SearchBox::~SearchBox() = default;

void SearchBox::Show() {
    if (!form_) {
        shellext::BandHost host;
        host.send = send_;
        // Results follow the typing here whenever the program takes them.
        host.asYouType = static_cast<bool>(typed_);
        host.typed = typed_;
        host.down = down_;
        host.cue = InitialTextCue();
        form_ = std::make_unique<shellext::TBandForm>(shellext::SearchBoxDesign(), nullptr, host);
        form_->SetColor(GetSysColor(COLOR_WINDOW));
        // Empty from the start, the cue in its place: the initial text's
        // leading spaces make room for the band's logo, and here the frame
        // has the logo.
        ui::ComboBox& query = form_->QueryBox();
        query.SetWideText(L"");
        query.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        query.SetFont(ui::DefaultFont().Size(10));
        logo_ = std::make_unique<ProgramLogo>(*form_, kLogoBounds);
        form_->AddMessageHook([box = form_.get()](UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
            if (msg != WM_ERASEBKGND) return false;
            PaintFace(*box, reinterpret_cast<HDC>(wp));
            result = 1;
            return true;
        });
        if (!form_->Create()) {
            logo_.reset();
            form_.reset();
            return;
        }
        LookLikeTheSystem(form_->Handle());
    }
    // Above the taskbar, at the tray's end of it, on the monitor the user
    // works on (where the pointer is).
    POINT pointer{};
    GetCursorPos(&pointer);
    const RECT work = ui::WorkAreaAt(pointer);
    RECT frame{};
    GetWindowRect(form_->Handle(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(form_->Handle(), HWND_TOPMOST, work.right - width - form_->Scale(8),
                 work.bottom - height - form_->Scale(8), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    form_->Show();
    SetForegroundWindow(form_->Handle());
    form_->FocusQueryBox();
    form_->SelectQuery();
}

void SearchBox::Remember(const std::string& query) {
    if (form_ && !query.empty()) form_->RememberQuery(platform::Widen(query));
}

void SearchBox::Hide() {
    if (form_) form_->Hide();
}

bool SearchBox::IsVisible() const { return form_ && form_->IsVisible(); }

HWND SearchBox::LogoHandle() const { return logo_ ? logo_->Handle() : nullptr; }

bool SearchBox::RegisterHotkey(HWND owner, const Hotkey& hotkey) {
    return ::RegisterHotKey(owner, kHotkeyId, hotkey.modifiers | MOD_NOREPEAT, hotkey.key) != FALSE;
}

void SearchBox::UnregisterHotkey(HWND owner) { ::UnregisterHotKey(owner, kHotkeyId); }

}  // namespace zq::app
