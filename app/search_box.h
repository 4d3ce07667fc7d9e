// The program's own search box, for shells that host no desk bands (the
// taskbar of Windows 11 has none): the desk band's box, with its history,
// filters, samples and refusals, in a small window above the taskbar beside
// the tray. A global hotkey opens it, and so does a click on the tray icon
// when there is no desk band; Escape or turning to another window hides it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zq::shellext {
class TBandForm;
}

namespace zq::app {

class ProgramLogo;

struct Hotkey {
    UINT modifiers;  // MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN
    UINT key;        // a virtual key
};
// "Ctrl+Alt+Space", "Shift+Win+F", "Alt+F12" (names in any letter case,
// joined by "+"); nullopt for empty or unreadable text.
std::optional<Hotkey> ParseHotkey(const std::string& text);

// Whether the shell can host a desk band: every Windows before Windows 11.
bool ShellHostsDeskBands();

class SearchBox {
public:
    using Send = std::function<void(uint32_t code, const std::string& payload)>;
    using Typed = std::function<void(const std::string& payload)>;
    using Down = std::function<bool()>;
    // `send`: where a query entered goes (the main window's own message
    // handling); `typed`: the query as the text changes (empty payload: the
    // box is empty); `down`: Down in the box, true when it was used.
    explicit SearchBox(Send send, Typed typed = {}, Down down = {});
    ~SearchBox();
    SearchBox(const SearchBox&) = delete;
    SearchBox& operator=(const SearchBox&) = delete;

    // Shows the box above the taskbar beside the tray, with the focus in it
    // and its last query selected, so that typing replaces it.
    void Show();
    // Puts `query` at the top of the box's history, as Enter does.
    void Remember(const std::string& query);
    void Hide();
    bool IsVisible() const;
    shellext::TBandForm* Form() { return form_.get(); }
    // The program's logo at the box's left end (null before the first show).
    HWND LogoHandle() const;

    // The global hotkey, on `owner`'s WM_HOTKEY with id kHotkeyId. False
    // when another program holds it.
    static constexpr int kHotkeyId = 0x5A51;
    static bool RegisterHotkey(HWND owner, const Hotkey& hotkey);
    static void UnregisterHotkey(HWND owner);

private:
    Send send_;
    Typed typed_;
    Down down_;
    std::unique_ptr<shellext::TBandForm> form_;
    std::unique_ptr<ProgramLogo> logo_;  // on form_, so it goes first
};

}  // namespace zq::app
