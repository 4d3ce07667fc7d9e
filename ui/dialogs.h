// Plain modal message boxes and the input box, behind one interface so that
// tests can answer them. The program installs the real one (Win32 message
// boxes); tests install a scripted one.
#pragma once

#include <windows.h>

#include <string>

namespace zq::ui {

enum class Answer { Ok, Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Information: text and an OK button.
    virtual void Inform(const std::string& text) = 0;
    // Warning with an OK button, its own title, modal to `owner`.
    virtual void Warn(const std::string& text, const std::string& title, HWND owner) = 0;
    // Warning with Yes, No and Cancel; only Yes proceeds.
    virtual Answer WarnYesNoCancel(const std::string& text) = 0;
    // Confirmation with Yes and No.
    virtual Answer ConfirmYesNo(const std::string& text) = 0;
    // The plain input box; false when cancelled.
    virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

// The dialogs in use; never null (the Win32 boxes until something else is
// installed). SetDialogs(nullptr) restores the Win32 boxes.
Dialogs& CurrentDialogs();
void SetDialogs(Dialogs* dialogs);

}  // namespace zq::ui
