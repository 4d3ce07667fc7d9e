// TTutorial: the quick start tour, seven pages behind a banner.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"

namespace zq::app {

inline constexpr char kSkipQuestion[] =
    "If you haven't seen this tutorial before, we recommend that you do not skip it. It is really interesting! "
    "Are you sure you want to skip the tutorial?";
inline constexpr char kTourFinalWarning[] =
    "Important: If this is the first time you run Zephyrquill, it will now index your hard drives. This will "
    "take 2-3 minutes only. Please do not use Zephyrquill search during this process. Indexing needs to be done "
    "only once. Later Zephyrquill will reflect all changes in your file system automatically.";

// Each page index selects one entry in page_, pictures_ and labels_, so the three arrays have to
// stay in step with PageIndex.
class TTutorial : public ui::Form {
public:
    // kPageCount stands last and so equals the number of pages, 7, which sizes the arrays below; a
    // new page has to go in before it.
    enum PageIndex { Intro, Shortcuts, Query, Results, SidePanel, ContextMenu, Final, kPageCount };

    TTutorial();

    void FormShow();
    void NextButtonClick();
    void BackButtonClick();
    void SkipButtonClick();
    int CurrentPage() const { return Pages.PageIndex(); }
    void GoToPage(int index);

    ui::Picture Banner;
    ui::Button BackButton;
    ui::Button NextButton;
    ui::Button SkipButton;
    ui::PageGroup Pages;

    // Every label of a page, in order (the first is the page title).
    const std::vector<ui::Label*>& PageLabels(int page) const { return labels_[static_cast<size_t>(page)]; }

protected:
    void OnCreate() override;
    // The form's show hook leads to the public FormShow(), so both ways in run the same code.
    void OnShow() override { FormShow(); }

private:
    ui::Label& AddLabel(int page, ui::Bounds bounds, const char* text, ui::FontSpec font, COLORREF color);
    void AddPoint(int page, int top, const char* text);

    std::array<std::unique_ptr<ui::Page>, kPageCount> page_;
    std::array<std::unique_ptr<ui::Picture>, kPageCount> pictures_;
    // Plain pointers that own nothing: they are usable only while the labels they point to exist.
    std::array<std::vector<ui::Label*>, kPageCount> labels_;
    // Declared last, so these labels are destroyed first, before the pictures and pages above.
    std::vector<std::unique_ptr<ui::Label>> owned_;
};

}  // namespace zq::app
