/*
 * Two small dialogs edit parts of one ResultOrder held by their host: one the sorting fields, the
 * other the duplicates mode. Each loads its controls from the host when shown, and OK hands a
 * changed copy back through ApplyOrder. Cancel only hides the form, so edits left in the controls
 * are overwritten at the next showing.
 */
#include "app/results/sorting_form.h"

#include "resources/resource_ids.h"

namespace zq::app {
namespace {

// Width and height are those of the client area, without border and caption.
ui::FormOptions DialogOptions(const char* className, const char* caption, int width, int height) {
    ui::FormOptions o;
    o.className = className;
    o.caption = caption;
    o.clientWidth = width;
    o.clientHeight = height;
    o.border = ui::BorderStyle::Single;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = RGB(255, 255, 255);
    o.topMost = true;
    o.iconResource = ZQ_IDI_PROGRAM;
    return o;
}

const ui::FontSpec kVerdana = ui::FontSpec{}.Face("Verdana").Size(8);

}  // namespace

TSortingForm::TSortingForm(ResultOrderHost& host)
    : ui::Form(DialogOptions("TSortingForm", "Results sorting", 314, 370)), host_(host) {
    SortingGroup.onChange = [this] { SortingGroupClick(); };
    OkButton.onClick = [this] { Button1Click(); };
    OkButton.SetDefault(true);
    CancelButton.onClick = [this] { Button2Click(); };
    CancelButton.SetCancel(true);
}

void TSortingForm::FormShow() {
    const ResultOrder order = host_.CurrentOrder();
    SortingGroup.SetItemIndex(order.sortAlgorithm);
    CustomGroup.SetItemIndex(order.sortKey);
    OrderGroup.SetItemIndex(order.sortOrder);
    // Called directly so that the enabled state fits the loaded order whether or not SetItemIndex
    // raises onChange.
    SortingGroupClick();
}

// Algorithm 0 takes no key or direction, so both groups are greyed; they keep their selection,
// which OK still stores.
void TSortingForm::SortingGroupClick() {
    const bool custom = SortingGroup.ItemIndex() != 0;
    CustomGroup.SetEnabled(custom);
    OrderGroup.SetEnabled(custom);
}

void TSortingForm::Button1Click() {
    // Starts from the host's present order, not the one loaded in FormShow, so a duplicatesMode
    // applied meanwhile survives.
    ResultOrder order = host_.CurrentOrder();
    order.sortAlgorithm = SortingGroup.ItemIndex();
    order.sortKey = CustomGroup.ItemIndex();
    order.sortOrder = OrderGroup.ItemIndex();
    host_.ApplyOrder(order);
    Hide();
}

void TSortingForm::Button2Click() { Hide(); }

TDuplicatesForm::TDuplicatesForm(ResultOrderHost& host)
    : ui::Form(DialogOptions("TDuplicatesForm", "Duplicated files mode", 407, 254)), host_(host) {
    Text.SetFont(kVerdana);
    DublicatesGroup.SetFont(kVerdana);
    Note.SetFont(kVerdana);
    OkButton.onClick = [this] { Button1Click(); };
    OkButton.SetDefault(true);
    CancelButton.onClick = [this] { Button2Click(); };
    CancelButton.SetCancel(true);
}

void TDuplicatesForm::FormShow() { DublicatesGroup.SetItemIndex(host_.CurrentOrder().duplicatesMode); }

void TDuplicatesForm::Button1Click() {
    // Read afresh for the same reason: the three sorting fields pass through unchanged.
    ResultOrder order = host_.CurrentOrder();
    order.duplicatesMode = DublicatesGroup.ItemIndex();
    host_.ApplyOrder(order);
    Hide();
}

void TDuplicatesForm::Button2Click() { Hide(); }

}  // namespace zq::app
