/*
 * Builds the samples window from a design and runs it on a thread of its own. The constructor lays
 * out the banner, headings, rows, rule and button by the design's client size. The button hides
 * the form, and OnHide then calls Quit, so a hidden window is not shown again.
 */
#include "shellext/common/samples_form.h"

#include "shellext/common/window_thread.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"

#include <memory>
#include <utility>
#include <vector>

namespace zq::shellext {

namespace {

constexpr int kBannerHeight = 60;

class TSamplesForm : public ui::Form {
public:
    TSamplesForm(const SamplesDesign& design, HWND host)
        : Form({.className = "TSamplesForm",
                .caption = "Query Samples",
                .clientWidth = design.clientWidth,
                .clientHeight = design.clientHeight,
                .border = ui::BorderStyle::Dialog,
                .topMost = true,
                .hostWindow = host}) {
        const int w = design.clientWidth;
        const int h = design.clientHeight;
        Banner.SetBackColor(RGB(0, 0, 0));
        Banner.LoadResource(design.bannerResource);
        Banner.SetBounds({0, 0, w, kBannerHeight});
        YouWrite.SetFont(Options().font.Bold());
        YouGet.SetFont(Options().font.Bold());
        // Only the mask row's meaning comes from the design; the other texts are the same for each
        // band.
        const std::pair<const char*, std::string> rows[] = {
            {"Name", "All files and folders, containing Name in their names"},
            {"Name1 Name2 ...", "All files and folders, containing Name1 and Name2 and ... in their names"},
            {"\"Name\"", "All files and folders with exactly this name"},
            {"Name.extension", "All files, containing Name in their names and with given extension"},
            {"Name\\", "All folders, containing Name in their names"},
            {".extension", "All files with given extension"},
            {"*mask?", design.maskMeaning},
        };
        // The rows share the height between the headings and the bottom strip. With a client
        // height of 440, y is 104 and each row gets (440 - 104 - 56) / 7 = 40, so the rows end at
        // 384, above the rule at 394. The 7 must equal the number of rows, or they overlap the
        // rule or leave a gap.
        int y = kBannerHeight + 44;
        const int rowHeight = (h - y - 56) / 7;
        for (const auto& [query, meaning] : rows) {
            Rows.push_back(std::make_unique<ui::Label>(*this, ui::Bounds{24, y, 150, rowHeight}, query));
            // The width leaves 24 at the right edge, like the left margin: 190 + (w - 214) = w -
            // 24.
            Rows.push_back(std::make_unique<ui::Label>(*this, ui::Bounds{190, y, w - 214, rowHeight}, meaning));
            y += rowHeight;
        }
        Rule.SetBackColor(RGB(200, 200, 200));
        Rule.SetBounds({0, h - 46, w, 1});
        CloseButton.SetBounds({w - 91, h - 35, 75, 25});
        // Escape and Enter both act as a click on Close.
        CloseButton.SetCancel(true);
        CloseButton.SetDefault(true);
        CloseButton.onClick = [this] { Hide(); };
    }

protected:
    // Each window is used once: hiding it ends its thread.
    void OnHide() override { ui::Quit(); }

private:
    // The controls take the form as their parent. The bounds given here for the banner, rule and
    // button are provisional; the constructor replaces them once the design's size is known.
    ui::Picture Banner{*this, {0, 0, 570, kBannerHeight}, ui::PictureMode::Center};
    ui::Label YouWrite{*this, {24, kBannerHeight + 16, 150, 16}, "If you write:"};
    ui::Label YouGet{*this, {190, kBannerHeight + 16, 200, 16}, "You will get:"};
    // Owns the row labels, which are freed before the form they belong to.
    std::vector<std::unique_ptr<ui::Label>> Rows;
    ui::Picture Rule{*this, {0, 0, 10, 1}};
    ui::Button CloseButton{*this, {0, 0, 75, 25}, "&Close"};
};

}  // namespace

void ShowQuerySamples(const SamplesDesign& design, HWND host) {
    // The design is copied into the thread's function, since the caller's may be gone by the time
    // it runs.
    StartWindowThread([design, host]() -> std::unique_ptr<ui::Form> {
        auto form = std::make_unique<TSamplesForm>(design, host);
        // No window, no form: the null result hands the thread nothing to show.
        if (!form->Create()) return nullptr;
        form->Show();
        return form;
    });
}

}  // namespace zq::shellext
