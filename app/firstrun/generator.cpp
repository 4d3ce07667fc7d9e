/*
 * Runs the index build from a button click and keeps the window responsive meanwhile.
 * NextButtonClick calls IndexAllDrives; during the build ProcessPendingMessages dispatches waiting
 * messages, so a Cancel click can be handled while NextButtonClick is still on the stack. The two
 * sides share kelm.IndexingNow: NextButtonClick sets it, CloseWizard clears it, and its value
 * after the build decides between saving and giving up. FormShow puts back the controls that an
 * earlier run changed.
 */
#include "app/firstrun/generator.h"

#include <random>

#include "app/firstrun/aphorisms.h"
#include "app/kelm.h"
#include "app/program.h"
#include "resources/resource_ids.h"
#include "ui/application.h"
#include "ui/font.h"

namespace zq::app {
namespace {

ui::FormOptions GeneratorOptions() {
    ui::FormOptions o;
    o.className = "TGenerator";
    o.caption = "Indexing Wizard";
    o.clientWidth = 500;
    o.clientHeight = 314;
    o.border = ui::BorderStyle::Single;
    o.minimizeBox = true;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = RGB(255, 255, 255);
    o.iconResource = ZQ_IDI_PROGRAM;
    return o;
}

// The text column starts 16 to the right of the picture (164 + 16 = 180) and ends at 180 + 304 =
// 484, 16 short of the client width of 500.
constexpr int kTextLeft = 180;
constexpr int kTextWidth = 304;

}  // namespace

TGenerator::TGenerator(Program& program)
    : ui::Form(GeneratorOptions()),
      Picture1(*this, {0, 0, 164, 314}),
      Label8(*this, {kTextLeft, 16, kTextWidth, 24}, kWizardTitle),
      Label10(*this, {kTextLeft, 52, kTextWidth, 64}, kWizardText),
      IndexingAreaLabel(*this, {kTextLeft, 284, 120, 16}, "Set indexing area..."),
      AphorismLabel(*this, {kTextLeft, 122, kTextWidth, 66}),
      AuthorLabel(*this, {kTextLeft, 186, kTextWidth, 16}),
      ProgressBar(*this, {kTextLeft, 208, kTextWidth, 18}),
      IndexerLabel(*this, {kTextLeft, 230, kTextWidth, 46}),
      NextButton(*this, {314, 279, 80, 25}, kNextCaption),
      CancelButton(*this, {404, 279, 80, 25}, "&Cancel"),
      AphorismsTimer(15000),
      KelmHide(100),
      program_(program) {
    Label8.SetFont(ui::FontSpec::Pixels(16, true));
    IndexingAreaLabel.SetFont(ui::DefaultFont().Underline());
    IndexingAreaLabel.SetColors(RGB(0, 0, 255), RGB(0, 0, 255));
    AuthorLabel.SetAlignment(ui::Align::Right);
    AuthorLabel.SetFont(ui::DefaultFont().Italic());
    ProgressBar.SetRange(0, 100);
    ProgressBar.Hide();
    NextButton.SetDefault(true);
    CancelButton.SetCancel(true);

    NextButton.onClick = [this] { NextButtonClick(); };
    CancelButton.onClick = [this] { CancelButtonClick(); };
    IndexingAreaLabel.onClick = [this] { IndexingAreaLabelClick(); };
    AphorismsTimer.onTimer = [this] { AphorismsTimerTimer(); };
    KelmHide.onTimer = [this] { KelmHideTimer(); };
}

void TGenerator::OnCreate() { Picture1.LoadResource(ZQ_IDR_WIZARD); }

// Undoes what NextButtonClick did to the controls. The caption matters most: NextButtonClick reads
// it as its state, so a leftover Finish caption would close the wizard instead of starting a
// build.
void TGenerator::FormShow() {
    TKelm& kelm = program_.Kelm;
    NextButton.SetEnabled(true);
    IndexerLabel.SetText("");
    AphorismLabel.SetText("");
    AuthorLabel.SetText("");
    kelm.IndexingNow = false;
    ProgressBar.SetPosition(0);
    ProgressBar.Hide();
    Label8.SetText(kWizardTitle);
    Label10.SetText(kWizardText);
    AphorismLabel.Show();
    NextButton.SetText(kNextCaption);
    CancelButton.Show();
    IndexerLabel.Show();
    // A finished build hid these two; a new start of the wizard needs them.
    AuthorLabel.Show();
    IndexingAreaLabel.Show();
}

void TGenerator::NextButtonClick() {
    // One button has two jobs, told apart by its caption. Whoever changes kFinishCaption's use on
    // this button changes this test as well.
    if (NextButton.Text() == kFinishCaption) {
        SetModalResult(ui::ModalResult::Ok);
        return;
    }
    TKelm& kelm = program_.Kelm;
    // Stands before the first change to the controls, so without an engine the click leaves the
    // wizard as it was.
    if (!kelm.Core) return;
    ProgressBar.Show();
    IndexingAreaLabel.Hide();
    // Messages are dispatched during the build, so an enabled button could start a second build
    // inside the first.
    NextButton.SetEnabled(false);
    kelm.IndexingNow = true;
    // The backup timer rests while the index is being built. Both branches below start it again.
    kelm.BackupTimer.Stop();
    AphorismsTimer.Start();
    // Shows the first saying at once; the timer's own first tick comes 15 seconds later.
    AphorismsTimerTimer();

    kelm.DebugLog("generator_start");
    kelm.Core->IndexAllDrives();

    // Still true unless CloseWizard cleared it during the build. After a cancel nothing is saved
    // here and Opts.Indexed keeps its old value.
    if (kelm.IndexingNow) {
        TCore& core = *kelm.Core;
        kelm.DebugLog("generator_generated");
        core.SaveDB();
        kelm.DebugLog("generator_saved");
        core.SeedFromRecentDocuments();
        kelm.DebugLog("generator_extensions");
        core.SaveHistory();
        kelm.DebugLog("generator_extensions_saved");
        // Set after SaveDB and SaveHistory have been called, so the stored options do not call the
        // program indexed before its data has been written out. The reload and the watchers
        // follow.
        kelm.Opts.Indexed = 1;
        kelm.SaveOptions();
        kelm.DebugLog("generator_options_saved");
        core.LoadDB();
        kelm.DebugLog("generator_db_loaded");
        core.LoadHistory();
        kelm.DebugLog("generator_extensions_loaded");
        kelm.StartWatchers();
        kelm.DebugLog("generator_watches_activated");
        if (kelm.Opts.IndexRemovables == 1) core.IndexRemovableDrives();
        kelm.DebugLog("generator_removables_indexed");
        kelm.IndexingNow = false;
        AphorismsTimer.Stop();
        kelm.BackupTimer.Start();

        Label8.SetText(kWizardDoneTitle);
        Label10.SetText(std::to_string(core.IndexedCount()) + kWizardDoneCount);
        NextButton.SetText(kFinishCaption);
        AphorismLabel.Hide();
        NextButton.SetEnabled(true);
        // Disabled through the build, it lost the focus: Enter finishes.
        NextButton.SetFocus();
        CancelButton.Hide();
        IndexerLabel.Hide();
        AuthorLabel.Hide();
        ProgressBar.Hide();
        kelm.TrayIcon.SetHint(kTrayHint);
        kelm.DebugLog("generator_end");
    } else {
        AphorismsTimer.Stop();
        kelm.BackupTimer.Start();
        kelm.TrayIcon.SetHint(kTrayHint);
    }
    // Reached on both paths, with IndexingNow false and the backup timer running again. The early
    // returns above skip it.
    kelm.FinishDeferredClose();
}

void TGenerator::CancelButtonClick() {
    TKelm& kelm = program_.Kelm;
    const char* question = nullptr;
    // Before a first-run build the first question applies, during a build the second, and
    // otherwise the wizard closes without asking. The visibility test covers the finished page:
    // Cancel is hidden there, but the close box still lands here and should not ask about
    // cancelling.
    if (kelm.FirstRunWizard && !kelm.IndexingNow && CancelButton.Visible()) {
        question = kCancelFirstRunQuestion;
    } else if (kelm.IndexingNow) {
        question = kCancelBuildQuestion;
    }
    if (question && ui::CurrentDialogs().ConfirmYesNo(question) != ui::Answer::Yes) return;
    CloseWizard();
}

// During a build this runs inside NextButtonClick's call to IndexAllDrives. Clearing IndexingNow
// sends that method to its give-up branch when the build returns. The modal result is Ok here as
// well as after Finish, so it does not tell a caller which of the two happened.
void TGenerator::CloseWizard() {
    TKelm& kelm = program_.Kelm;
    if (kelm.Core) kelm.Core->StopIndexing();
    kelm.IndexingNow = false;
    SetModalResult(ui::ModalResult::Ok);
}

// The close box behaves as the Cancel button, questions included.
ui::CloseAction TGenerator::OnClose() {
    CancelButtonClick();
    return ui::CloseAction::None;
}

void TGenerator::AphorismsTimerTimer() {
    // Draws 1 to 19, both ends included, and the next line subtracts 1 to get elements 0 to 18.
    // The draws are independent, so the same saying can come twice in a row.
    std::uniform_int_distribution<int> pick(1, static_cast<int>(kAphorisms.size()));
    const Aphorism& a = kAphorisms[static_cast<size_t>(pick(program_.Kelm.Random) - 1)];
    AphorismLabel.SetText(a.saying);
    // A trailing blank keeps the italic overhang of the last letter inside
    // the right-aligned label.
    AuthorLabel.SetText(std::string(a.author) + " ");
}

void TGenerator::KelmHideTimer() {
    // Stopping first makes this a single action for one start of the timer, not a repeated one.
    KelmHide.Stop();
    program_.Kelm.TrayIcon.HideMainForm();
}

void TGenerator::IndexingAreaLabelClick() { program_.IndexingArea.ShowFromWizard(); }

bool TGenerator::ProgressVisible() { return IsVisible(); }

void TGenerator::ShowIndexingPath(std::string_view prefix, std::string_view path) {
    // Allows for two lines of text, each 20 scaled units narrower than the label: with a width of
    // 304 and no scaling, (304 - 20) * 2 = 568. The prefix is not part of the measured text.
    int width = (IndexerLabel.GetBounds().width - IndexerLabel.Scale(20)) * 2;
    IndexerLabel.SetText(std::string(prefix) +
                         ui::ShortenPath(std::string(path), width, IndexerLabel.Font(), IndexerLabel.FormDpi()));
}

void TGenerator::SetProgressPosition(int position) { ProgressBar.SetPosition(position); }

void TGenerator::SetTrayHint(const std::string& hint) { program_.Kelm.TrayIcon.SetHint(hint); }

void TGenerator::ProcessPendingMessages() {
    // A WM_QUIT in the middle of the build: stop it, the loop will end.
    if (!ui::ProcessMessages() && program_.Kelm.Core) program_.Kelm.Core->StopIndexing();
}

}  // namespace zq::app
