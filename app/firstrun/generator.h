// TGenerator: the indexing wizard. It runs the whole-index build in the
// foreground, shows its progress (as the build's IndexingObserver), a new
// saying every 15 seconds, and after a complete build saves and reloads the
// index and marks the program as indexed.
#pragma once

#include <string>
#include <string_view>

#include "engine/host.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"

namespace zq::app {

class Program;

inline constexpr char kWizardTitle[] = "Welcome to Indexing Wizard!";
inline constexpr char kWizardText[] =
    "Zephyrquill needs to index your hard disk. This will take no more than several minutes and needs to be "
    "done only once. Please click Next to start indexing.";
inline constexpr char kWizardDoneTitle[] = "Indexing is completed.";
inline constexpr char kWizardDoneCount[] = " files are in the index now.";
inline constexpr char kNextCaption[] = "&Next >";
inline constexpr char kFinishCaption[] = "&Finish";
inline constexpr char kCancelFirstRunQuestion[] =
    "Indexing is important for Zephyrquill to work properly. It will finish in several minutes. Are you sure you "
    "want to cancel indexing?";
inline constexpr char kCancelBuildQuestion[] =
    "If you stop indexing now, Zephyrquill will not work properly. Indexing will be finished in several "
    "minutes. However, Zephyrquill can finish this process next time. Are you sure you want to cancel indexing?";

class TGenerator : public ui::Form, public IndexingObserver {
public:
    explicit TGenerator(Program& program);

    void FormShow();
    void NextButtonClick();
    void CancelButtonClick();
    void AphorismsTimerTimer();
    void KelmHideTimer();
    void IndexingAreaLabelClick();

    // IndexingObserver: the build's progress.
    bool ProgressVisible() override;
    void ShowIndexingPath(std::string_view prefix, std::string_view path) override;
    void SetProgressPosition(int position) override;
    void SetTrayHint(const std::string& hint) override;
    void ProcessPendingMessages() override;

    ui::Picture Picture1;
    ui::Label Label8;
    ui::Label Label10;
    ui::LinkLabel IndexingAreaLabel;
    ui::Label AphorismLabel;
    ui::Label AuthorLabel;
    ui::ProgressBar ProgressBar;
    ui::Label IndexerLabel;
    ui::Button NextButton;
    ui::Button CancelButton;
    ui::Timer AphorismsTimer;
    ui::Timer KelmHide;

protected:
    void OnCreate() override;
    void OnShow() override { FormShow(); }
    ui::CloseAction OnClose() override;

private:
    void CloseWizard();
    Program& program_;
};

}  // namespace zq::app
