/*
 * Edits the indexing area in the dialog's controls and writes it to the options on OK. FormShow
 * fills the controls from the options, the add, delete and radio handlers change the controls
 * alone, and OkButtonClick stores the result and passes it to the engine. changed_ records that
 * the user touched something since the last fill, and fromMenu_ records who opened the dialog;
 * together they decide whether OK offers a reindex.
 */
#include "app/firstrun/indexing_area.h"

#include "app/kelm.h"
#include "app/program.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

namespace zq::app {
namespace {

ui::FormOptions AreaOptions() {
    ui::FormOptions o;
    o.className = "TIndexingAreaForm";
    o.caption = "Indexing area";
    o.clientWidth = 400;
    o.clientHeight = 352;
    o.border = ui::BorderStyle::Dialog;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = GetSysColor(COLOR_BTNFACE);
    o.iconResource = ZQ_IDI_PROGRAM;
    return o;
}

// Gives folders one common form for comparing: "C:\Docs" becomes "C:\Docs\", while "C:\" and an
// empty path stay as they are.
std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path.push_back('\\');
    return path;
}

}  // namespace

TIndexingAreaForm::TIndexingAreaForm(Program& program)
    : ui::Form(AreaOptions()),
      AreaRadioGroup(*this, {8, 8, 384, 64}, "Indexing area",
                     {"Index a&ll available drives", "Index &selected drives and folders only"}),
      FoldersGroup(*this, {8, 80, 384, 228}, "Only these drives and folders will be indexed:"),
      FoldersList(FoldersGroup, {10, 20, 364, 134}, true),
      NoteLabel(FoldersGroup, {10, 160, 364, 16}, "Note: subfolders of these folders will be indexed as well"),
      AddButton(FoldersGroup, {10, 190, 170, 25}, "&Add drive or folder..."),
      DeleteButton(FoldersGroup, {190, 190, 120, 25}, "&Delete selected"),
      OkButton(*this, {232, 318, 75, 25}, "&OK"),
      CancelButton(*this, {317, 318, 75, 25}, "&Cancel"),
      program_(program) {
    OkButton.SetDefault(true);
    CancelButton.SetCancel(true);
    AreaRadioGroup.onChange = [this] { RadioGroupClick(); };
    AddButton.onClick = [this] { AddButtonClick(); };
    DeleteButton.onClick = [this] { DeleteButtonClick(); };
    OkButton.onClick = [this] { OkButtonClick(); };
    CancelButton.onClick = [this] { CancelButtonClick(); };
}

void TIndexingAreaForm::ShowDialog(bool fromMenu) {
    // Stored before the form is shown, because OkButtonClick needs it long after this call has
    // returned.
    fromMenu_ = fromMenu;
    if (IsVisible()) FormShow();  // shown again: start over from the settings
    Show();
}

void TIndexingAreaForm::FormShow() {
    const app::Options& o = program_.Kelm.Opts;
    // Item 0 stands for the whole computer and item 1 for the list. An AreaAll other than 1
    // selects the list.
    AreaRadioGroup.SetItemIndex(o.AreaAll == 1 ? 0 : 1);
    FoldersList.Clear();
    for (const std::string& f : o.AreaFolders) FoldersList.Add(f);
    EnableList();
    // Comes last, so that the flag ends up false even if filling the controls has called
    // RadioGroupClick.
    changed_ = false;
}

// The list and its buttons only matter for the second choice.
void TIndexingAreaForm::EnableList() {
    bool selected = AreaRadioGroup.ItemIndex() == 1;
    FoldersList.SetEnabled(selected);
    AddButton.SetEnabled(selected);
    DeleteButton.SetEnabled(selected);
}

void TIndexingAreaForm::RadioGroupClick() {
    EnableList();
    changed_ = true;
}

void TIndexingAreaForm::AddButtonClick() {
    std::string folder = ui::CurrentShell().BrowseForFolder(Handle(), kBrowseTitle, "C:\\");
    if (folder.empty()) return;
    folder = WithBackslash(folder);
    std::string lower = platform::LowerCase(folder);
    for (const std::string& f : FoldersList.Items()) {
        // Compares without regard to case or a missing final backslash: a listed "c:\docs" matches
        // a picked "C:\Docs\". Nesting is not checked, so "C:\Docs\Old\" is still added beside
        // "C:\Docs\".
        if (platform::LowerCase(WithBackslash(f)) == lower) return;  // already listed
    }
    FoldersList.Add(folder);
    changed_ = true;
}

void TIndexingAreaForm::DeleteButtonClick() {
    // With nothing selected the list stays the same, and changed_ must not turn true and cause a
    // needless offer.
    if (FoldersList.SelectedCount() == 0) return;
    FoldersList.DeleteSelected();
    changed_ = true;
}

void TIndexingAreaForm::OkButtonClick() {
    TKelm& kelm = program_.Kelm;
    // The reverse of the mapping in FormShow: item 0 is stored as 1, the other choice as 0. The
    // folder list is stored in both cases, so it survives a switch to all drives.
    kelm.Opts.AreaAll = AreaRadioGroup.ItemIndex() == 0 ? 1 : 0;
    kelm.Opts.AreaFolders = FoldersList.Items();
    kelm.SaveOptions();
    kelm.LoadOptions();
    // The engine takes the area now, so that the next build (the one offered
    // below, or the wizard's that opened us) indexes what was chosen.
    if (kelm.Core) kelm.Core->SetIndexingArea(kelm.Opts.AreaAll == 1, &kelm.Opts.AreaFolders);
    // The question comes last in the condition, so it is asked just for changes made from the
    // menu. changed_ counts actions, not differences: adding a folder and deleting it again still
    // brings the offer.
    if (changed_ && fromMenu_ && ui::CurrentDialogs().ConfirmYesNo(kReindexOffer) == ui::Answer::Yes) {
        // While this flag is set, the wizard's Cancel button asks the first-run question before a
        // build. It is cleared ahead of the reindex call, which is a later run.
        kelm.FirstRunWizard = false;
        kelm.Reindexnow1Click();
    }
    Hide();
}

// Nothing needs undoing: the edits live in the controls, and the next FormShow replaces them from
// the options.
void TIndexingAreaForm::CancelButtonClick() { Hide(); }

}  // namespace zq::app
