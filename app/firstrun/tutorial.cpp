/*
 * Builds a tour of several pages and moves through them with Back, Next and Skip. The constructor
 * creates the pages first and then puts labels on them through AddLabel and AddPoint; OnCreate
 * loads the banner and one picture for each page. Moves between pages go through GoToPage, which
 * keeps the two buttons in step with the page, and FormShow uses it to start at Intro. Finishing
 * and a confirmed Skip both end the form with the modal result Ok.
 */
#include "app/firstrun/tutorial.h"

#include "resources/resource_ids.h"
#include "ui/dialogs.h"
#include "ui/font.h"

namespace zq::app {
namespace {

ui::FormOptions TutorialOptions() {
    ui::FormOptions o;
    o.className = "TTutorial";
    o.caption = "Welcome to Zephyrquill!";
    o.clientWidth = 500;
    o.clientHeight = 380;
    o.border = ui::BorderStyle::Dialog;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = RGB(255, 255, 255);
    return o;
}

// The pages start right under the banner, which is 60 high, and end at 60 + 272 = 332, leaving 12
// above the buttons at 344.
constexpr int kPageTop = 60;
constexpr int kPageHeight = 272;
// The text stands right of the page picture: 16 + 200 for the picture and a gap of 16 make 232. It
// ends at 232 + 252 = 484, 16 short of the page's edge.
constexpr int kTextLeft = 232;
constexpr int kTextWidth = 252;

const ui::FontSpec& TitleFont() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ui::FontSpec f = ui::FontSpec::Pixels(16, true);
    return f;
}

// Marlett's "a" is a check mark: the ticks of the intro page.
const ui::FontSpec& TickFont() {
    static const ui::FontSpec f = ui::DefaultFont().Face("Marlett").Size(10);
    return f;
}

}  // namespace

TTutorial::TTutorial()
    : ui::Form(TutorialOptions()),
      Banner(*this, {0, 0, 500, 60}),
      BackButton(*this, {236, 344, 80, 25}, "< &Back"),
      NextButton(*this, {322, 344, 80, 25}, "&Next >"),
      SkipButton(*this, {412, 344, 75, 25}, "&Skip") {
    const COLORREF black = RGB(0, 0, 0);
    // Must run before the labels are added, because AddLabel and AddPoint dereference page_[page].
    // Pages are added in index order, so that the number given to ShowPage and the index into
    // page_ mean the same page.
    for (int i = 0; i < kPageCount; ++i) {
        page_[i] = std::make_unique<ui::Page>(*this, ui::Bounds{0, kPageTop, 500, kPageHeight});
        pictures_[i] = std::make_unique<ui::Picture>(*page_[i], ui::Bounds{16, 16, 200, 150});
        Pages.Add(*page_[i]);
    }
    const ui::FontSpec text = ui::DefaultFont();

    // Label positions count from the page's corner, not the form's: a top of 12 here is 72 in the
    // window, below the banner.
    AddLabel(Intro, {kTextLeft, 12, kTextWidth, 22}, "Welcome to Zephyrquill!", TitleFont(), black);
    AddPoint(Intro, 44, "Search any file on your computer with a single click.");
    AddPoint(Intro, 84,
             "Run programs and open documents as quickly as you think of their names, and move, copy or delete "
             "them right where you found them.");
    AddPoint(Intro, 140, "Attach keywords (tags) to files through Explorer's context menu and find files by them.");
    AddLabel(Intro, {kTextLeft, 200, kTextWidth, 32}, "Click Next to see how you can do all this with a single click",
             text.Bold(), black);

    AddLabel(Shortcuts, {kTextLeft, 12, kTextWidth, 22}, "Search from the taskbar", TitleFont(), black);
    AddLabel(Shortcuts, {kTextLeft, 44, kTextWidth, 60},
             "Type a file name, or any part of it, into the Zephyrquill search box on your taskbar and press "
             "Enter. The results appear at once just above the box.",
             text, black);
    AddLabel(Shortcuts, {kTextLeft, 110, kTextWidth, 32},
             "Click the \"?\" button beside the box to see examples of queries.", text, black);
    AddLabel(Shortcuts, {kTextLeft, 148, kTextWidth, 48},
             "The button next to it searches only pictures, videos, music or office documents.", text, black);

    AddLabel(Query, {kTextLeft, 12, kTextWidth, 22}, "Search inside a folder", TitleFont(), black);
    AddLabel(Query, {kTextLeft, 44, kTextWidth, 90},
             "Open a folder in Explorer and type into the Zephyrquill search box in Explorer's toolbar. Zephyrquill "
             "then searches only the folder you are looking at and all of its subfolders.",
             text, black);

    AddLabel(Results, {kTextLeft, 12, kTextWidth, 22}, "Open what you found", TitleFont(), black);
    AddLabel(Results, {kTextLeft, 44, kTextWidth, 32}, "Double-click a result to open it.", text, black);
    AddLabel(Results, {kTextLeft, 80, kTextWidth, 48},
             "Right-click a result to get the same context menu that Explorer shows for it.", text, black);

    AddLabel(SidePanel, {kTextLeft, 12, kTextWidth, 22}, "File details", TitleFont(), black);
    AddLabel(SidePanel, {kTextLeft, 44, kTextWidth, 110},
             "Rest the pointer on a result and its details appear in a popup beside the list. From there you can "
             "cut, copy or delete the file, open its parent folder, paste into the parent folder, and copy the "
             "file's name or full path.",
             text, black);

    AddLabel(ContextMenu, {kTextLeft, 12, kTextWidth, 22}, "Keywords", TitleFont(), black);
    AddLabel(ContextMenu, {kTextLeft, 44, kTextWidth, 120},
             "Right-click any file or folder in Explorer and open the Keywords submenu to add, edit or delete its "
             "keywords. Your favourite keywords wait in the same submenu, one click away. Every search box finds "
             "files by their keywords as well as by their names.",
             text, black);

    AddLabel(Final, {kTextLeft, 12, kTextWidth, 22}, "Thank you for your choice!", TitleFont(), black);
    AddLabel(Final, {kTextLeft, 44, kTextWidth, 60},
             "We hope Zephyrquill saves you a lot of time. You can take this tour again whenever you like: choose "
             "Quick Start Tour... in the menu of the tray icon.",
             text, black);
    // Uses the full width under the picture rather than the text column. The picture ends at 16 +
    // 150 = 166, so 176 leaves a gap of 10, and the bottom at 256 is still inside the page's 272.
    AddLabel(Final, {16, 176, 468, 80}, kTourFinalWarning, text.Bold(), RGB(255, 0, 0));

    NextButton.SetDefault(true);
    BackButton.onClick = [this] { BackButtonClick(); };
    NextButton.onClick = [this] { NextButtonClick(); };
    SkipButton.onClick = [this] { SkipButtonClick(); };
}

// Creates a label on the given page and records it twice: owned_ keeps it alive, and labels_ holds
// a plain pointer to find it by page. A pointer in labels_ is therefore good for as long as its
// entry in owned_ exists.
ui::Label& TTutorial::AddLabel(int page, ui::Bounds bounds, const char* text, ui::FontSpec font, COLORREF color) {
    auto label = std::make_unique<ui::Label>(*page_[page], bounds, text);
    label->SetFont(font);
    label->SetTextColor(color);
    // Taken before the move below empties the unique_ptr. The label itself stays where it is on
    // the heap, so the reference holds even when owned_ grows.
    ui::Label& ref = *label;
    labels_[page].push_back(&ref);
    owned_.push_back(std::move(label));
    return ref;
}

// Puts a green tick at the left of the text column and the text 20 further right, narrowed by the
// same 20 so that its right edge stays at 484. The tick goes into owned_ alone, so labels_ lists
// the text and not the tick.
void TTutorial::AddPoint(int page, int top, const char* text) {
    auto tick = std::make_unique<ui::Label>(*page_[page], ui::Bounds{kTextLeft, top, 16, 16}, "a");
    tick->SetFont(TickFont());
    tick->SetTextColor(RGB(0, 128, 0));
    owned_.push_back(std::move(tick));
    AddLabel(page, {kTextLeft + 20, top, kTextWidth - 20, 52}, text, ui::DefaultFont(), RGB(0, 0, 0));
}

void TTutorial::OnCreate() {
    Banner.LoadResource(ZQ_IDR_TOUR_BANNER);
    // Picture numbers are computed, not looked up: page 0 takes ZQ_IDR_TOUR_PAGE_FIRST, page 1 the
    // number after it. The resource numbers must stay consecutive and in page order.
    for (int i = 0; i < kPageCount; ++i) pictures_[i]->LoadResource(ZQ_IDR_TOUR_PAGE_FIRST + i);
}

// A tour left halfway begins again at the first page when the form is next shown.
void TTutorial::FormShow() { GoToPage(Intro); }

// Does not check the index; the callers in this class keep it between Intro and Final. A page
// change that went around this method would leave the Back button and the Next caption as they
// were for the old page.
void TTutorial::GoToPage(int index) {
    Pages.ShowPage(index);
    BackButton.SetEnabled(index != Intro);
    NextButton.SetText(index == Final ? "&Finish" : "&Next >");
}

void TTutorial::NextButtonClick() {
    // Decides by the page number, not by the caption, so the button's text can be changed without
    // touching this test.
    if (CurrentPage() >= Final) {
        SetModalResult(ui::ModalResult::Ok);
        return;
    }
    GoToPage(CurrentPage() + 1);
}

void TTutorial::BackButtonClick() {
    // Repeats the limit that the disabled Back button already sets, so a call from elsewhere
    // cannot go below the first page.
    if (CurrentPage() > Intro) GoToPage(CurrentPage() - 1);
}

void TTutorial::SkipButtonClick() {
    // Any answer but Yes leaves the tour on its current page. Yes gives the same result as Finish,
    // so the result does not show whether the tour was read to its end.
    if (ui::CurrentDialogs().ConfirmYesNo(kSkipQuestion) == ui::Answer::Yes) SetModalResult(ui::ModalResult::Ok);
}

}  // namespace zq::app
