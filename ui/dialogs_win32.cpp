#include "ui/dialogs.h"
#include "platform/win32/wide.h"

#include "ui/application.h"
#include "ui/controls.h"

#include <windows.h>

#include <string_view>

namespace zq::ui {

namespace {

Answer FromId(int id) {
    switch (id) {
    case IDOK: return Answer::Ok;
    case IDYES: return Answer::Yes;
    case IDNO: return Answer::No;
    default: return Answer::Cancel;
    }
}

// Puts the message box that this thread is about to activate in the
// top-most band. MB_TOPMOST asks for the same, but not every system honours
// it (Wine does not).
thread_local HHOOK tTopMostHook = nullptr;

LRESULT CALLBACK TopMostBoxHook(int code, WPARAM wp, LPARAM lp) {
    const HHOOK hook = tTopMostHook;
    if (code == HCBT_ACTIVATE) {
        wchar_t cls[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(wp), cls, 16);
        if (std::wstring_view(cls) == L"#32770") {
            SetWindowPos(reinterpret_cast<HWND>(wp), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    return CallNextHookEx(hook, code, wp, lp);
}

int Box(const std::string& text, UINT flags) {
    // Owned by the active window of ours, so that it is modal to it, and on
    // top: a window pinned on top (the results window) must never cover a
    // question, whoever asks it.
    HHOOK outer = tTopMostHook;
    tTopMostHook = SetWindowsHookExW(WH_CBT, TopMostBoxHook, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(GetActiveWindow(), platform::Widen(text).c_str(),
                                   platform::Widen(ApplicationTitle()).c_str(), flags | MB_TOPMOST);
    if (tTopMostHook) UnhookWindowsHookEx(tTopMostHook);
    tTopMostHook = outer;
    return answer;
}

// The plain input box: a prompt, a text box, OK and Cancel.
class InputForm : public Form {
public:
    InputForm(const std::string& caption, const std::string& prompt, const std::string& value)
        : Form({.className = "ZqInputBox", .caption = caption, .clientWidth = 332, .clientHeight = 112,
                .border = BorderStyle::Dialog}),
          prompt_(*this, {12, 12, 308, 28}, prompt),
          edit_(*this, {12, 44, 308, 21}, value),
          ok_(*this, {164, 78, 75, 23}, "OK"),
          cancel_(*this, {245, 78, 75, 23}, "Cancel") {
        ok_.SetDefault(true);
        ok_.SetModalResult(ModalResult::Ok);
        cancel_.SetCancel(true);
        cancel_.SetModalResult(ModalResult::Cancel);
    }
    std::string Value() const { return edit_.Value(); }

protected:
    void OnShow() override {
        edit_.SetFocus();
        edit_.SelectAll();
    }

private:
    Label prompt_;
    Edit edit_;
    Button ok_;
    Button cancel_;
};

class Win32Dialogs : public Dialogs {
public:
    void Inform(const std::string& text) override { Box(text, MB_OK | MB_ICONINFORMATION); }
    void Warn(const std::string& text, const std::string& title, HWND owner) override {
        MessageBoxW(owner, platform::Widen(text).c_str(), platform::Widen(title).c_str(), MB_OK | MB_ICONWARNING);
    }
    Answer WarnYesNoCancel(const std::string& text) override {
        return FromId(Box(text, MB_YESNOCANCEL | MB_ICONWARNING));
    }
    Answer ConfirmYesNo(const std::string& text) override { return FromId(Box(text, MB_YESNO | MB_ICONQUESTION)); }
    bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override {
        InputForm form(caption, prompt, value);
        if (!form.Create()) return false;
        if (form.ShowModal() != ModalResult::Ok) return false;
        value = form.Value();
        return true;
    }
};

Dialogs*& Installed() {
    static Dialogs* dialogs = nullptr;
    return dialogs;
}

}  // namespace

Dialogs& CurrentDialogs() {
    static Win32Dialogs real;
    return Installed() ? *Installed() : real;
}

void SetDialogs(Dialogs* dialogs) { Installed() = dialogs; }

}  // namespace zq::ui
