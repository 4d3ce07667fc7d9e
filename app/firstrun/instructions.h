// TFormDeskbar and TFormToolbar: the two activation instructions of the first
// run, each a window without a close box that only its OK button closes.
#pragma once

#include <string>

#include "ui/controls.h"
#include "ui/form.h"

namespace zq::app {

inline constexpr char kImportantLine[] = "Important! Read this carefully and do it right now!";

class InstructionForm : public ui::Form {
public:
    InstructionForm(const char* className, const char* caption, const char* explanation, int pictureId,
                    const char* instruction);

    ui::Label ImportantLabel;
    ui::Label ExplanationLabel;
    ui::Picture Picture1;
    ui::Label InstructionLabel;
    ui::Button OkButton;

protected:
    void OnCreate() override;
    // Only the OK button closes it.
    ui::CloseAction OnClose() override { return ui::CloseAction::None; }

private:
    int pictureId_;
};

class TFormDeskbar : public InstructionForm {
public:
    TFormDeskbar();
    // Where the taskbar hosts no desk bands: the program's own search box
    // instead, opened by `hotkey` (empty: none) or the tray icon.
    void ForOwnSearchBox(const std::string& hotkey);
};

class TFormToolbar : public InstructionForm {
public:
    TFormToolbar();
};

}  // namespace zq::app
