// TIndexingAreaForm: the drives and folders the index is limited to.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace zq::app {

class Program;

inline constexpr char kReindexOffer[] =
    "Zephyrquill needs to reindex your hard disk to make selected changes. Do you want to reindex it right now "
    "(recommnded)?";
inline constexpr char kBrowseTitle[] = "Please select directory or drive to add";

class TIndexingAreaForm : public ui::Form {
public:
    explicit TIndexingAreaForm(Program& program);

    // Shows the dialog non-modally; opened from the menu, OK offers a reindex
    // after changes, opened from the wizard's link it does not.
    void ShowFromMenu() { ShowDialog(true); }
    void ShowFromWizard() { ShowDialog(false); }

    void FormShow();
    void RadioGroupClick();
    void AddButtonClick();
    void DeleteButtonClick();
    void OkButtonClick();
    void CancelButtonClick();

    bool Changed() const { return changed_; }
    bool OpenedFromMenu() const { return fromMenu_; }

    ui::RadioGroup AreaRadioGroup;
    ui::GroupBox FoldersGroup;
    ui::ListBox FoldersList;
    ui::Label NoteLabel;
    ui::Button AddButton;
    ui::Button DeleteButton;
    ui::Button OkButton;
    ui::Button CancelButton;

protected:
    void OnShow() override { FormShow(); }

private:
    void ShowDialog(bool fromMenu);
    void EnableList();
    Program& program_;
    bool fromMenu_ = false;
    bool changed_ = false;
};

}  // namespace zq::app
