/*
 * Lays out one instruction window and fills it with two sets of text and pictures. InstructionForm
 * does the work: its constructor places the labels, the picture and the OK button, and OnCreate
 * loads the picture. TFormDeskbar and TFormToolbar just pass their strings and picture number, and
 * ForOwnSearchBox can replace the deskbar's text after construction.
 */
#include "app/firstrun/instructions.h"

#include "resources/resource_ids.h"
#include "ui/font.h"

namespace zq::app {
namespace {

ui::FormOptions InstructionOptions(const char* className, const char* caption) {
    ui::FormOptions o;
    o.className = className;
    o.caption = caption;
    o.clientWidth = 452;
    o.clientHeight = 330;
    o.border = ui::BorderStyle::Dialog;
    // Goes together with OnClose returning None: the first removes the box, the second refuses
    // close requests that come another way, such as from the keyboard.
    o.closeBox = false;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = RGB(255, 255, 255);
    return o;
}

}  // namespace

// The picture number is kept in a field because the picture is loaded later, in OnCreate. The
// strings go straight to the form and its labels.
InstructionForm::InstructionForm(const char* className, const char* caption, const char* explanation,
                                 int pictureId, const char* instruction)
    : ui::Form(InstructionOptions(className, caption)),
      ImportantLabel(*this, {16, 14, 420, 18}, kImportantLine),
      ExplanationLabel(*this, {16, 42, 420, 64}, explanation),
      Picture1(*this, {16, 114, 420, 90}, ui::PictureMode::Center),
      InstructionLabel(*this, {16, 216, 420, 60}, instruction),
      OkButton(*this, {188, 290, 75, 25}, "OK"),
      pictureId_(pictureId) {
    ImportantLabel.SetFont(ui::DefaultFont().Bold());
    ImportantLabel.SetTextColor(RGB(255, 0, 0));
    InstructionLabel.SetFont(ui::DefaultFont().Bold());
    OkButton.SetDefault(true);
    // With closing refused, this modal result is the window's way out; without it a modal run
    // would not end.
    OkButton.SetModalResult(ui::ModalResult::Ok);
}

void InstructionForm::OnCreate() { Picture1.LoadResource(pictureId_); }

TFormDeskbar::TFormDeskbar()
    : InstructionForm("TFormDeskbar", "Activating Deskbar...",
                      "You will now activate Zephyrquill Deskbar. With Zephyrquill Deskbar you will be able to search "
                      "for files on your computer, open documents and run programs with a single click. This needs "
                      "to be done only once.",
                      ZQ_IDR_DESKBAR_HOWTO,
                      "To activate Zephyrquill Deskbar right now right-click your taskbar and click "
                      "Toolbars->Zephyrquill. Thank you!") {}

void TFormDeskbar::ForOwnSearchBox(const std::string& hotkey) {
    SetCaption("Your Zephyrquill search box");
    ExplanationLabel.SetText(
        "This taskbar has no room for the Zephyrquill Deskbar, so Zephyrquill brings its own search box. In it you "
        "search for files on your computer as you type, open documents and run programs with a single click.");
    // Both variants stop at the icon and without a full stop, because the text added below begins
    // with ". Its menu", where "Its" means the icon. With "Ctrl+F" the sentence reads "To open the
    // search box, press Ctrl+F or click the Zephyrquill icon beside the clock"; an empty hotkey
    // leaves out the key.
    std::string how = hotkey.empty() ? std::string("To open the search box, click the Zephyrquill icon beside the clock")
                                     : "To open the search box, press " + hotkey +
                                           " or click the Zephyrquill icon beside the clock";
    InstructionLabel.SetText(how + ". Its menu has the item Search Box too, and Options, Search Box Key... to choose "
                                   "another key. Thank you!");
}

TFormToolbar::TFormToolbar()
    : InstructionForm("TFormToolbar", "Activating Explorer Toolbar...",
                      "You will now activate Zephyrquill Toolbar. With Zephyrquill Toolbar you will be able to "
                      "search for files below the folder you are in with a single click. This needs to be done only "
                      "once.",
                      ZQ_IDR_TOOLBAR_HOWTO,
                      "To activate Zephyrquill Toolbar right now open My Computer, right-click its toolbar and "
                      "select Zephyrquill. Thank you!") {}

}  // namespace zq::app
