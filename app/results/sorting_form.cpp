#include "app/results/sorting_form.h"

#include "app/kelm.h"
#include "resources/resource_ids.h"

namespace zq::app {
namespace {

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

TSortingForm::TSortingForm(TKelm& kelm)
    : ui::Form(DialogOptions("TSortingForm", "Results sorting", 314, 370)), kelm_(kelm) {
    SortingGroup.onChange = [this] { SortingGroupClick(); };
    OkButton.onClick = [this] { Button1Click(); };
    OkButton.SetDefault(true);
    CancelButton.onClick = [this] { Button2Click(); };
    CancelButton.SetCancel(true);
}

void TSortingForm::FormShow() {
    SortingGroup.SetItemIndex(kelm_.SortAlgorithm);
    CustomGroup.SetItemIndex(kelm_.SortKey);
    OrderGroup.SetItemIndex(kelm_.SortOrder);
    SortingGroupClick();
}

void TSortingForm::SortingGroupClick() {
    const bool custom = SortingGroup.ItemIndex() != 0;
    CustomGroup.SetEnabled(custom);
    OrderGroup.SetEnabled(custom);
}

void TSortingForm::Button1Click() {
    kelm_.SortAlgorithm = SortingGroup.ItemIndex();
    kelm_.SortKey = CustomGroup.ItemIndex();
    kelm_.SortOrder = OrderGroup.ItemIndex();
    if (kelm_.ListVisible()) kelm_.ReRun();
    Hide();
}

void TSortingForm::Button2Click() { Hide(); }

TDuplicatesForm::TDuplicatesForm(TKelm& kelm)
    : ui::Form(DialogOptions("TDuplicatesForm", "Duplicated files mode", 407, 254)), kelm_(kelm) {
    Text.SetFont(kVerdana);
    DublicatesGroup.SetFont(kVerdana);
    Note.SetFont(kVerdana);
    OkButton.onClick = [this] { Button1Click(); };
    OkButton.SetDefault(true);
    CancelButton.onClick = [this] { Button2Click(); };
    CancelButton.SetCancel(true);
}

void TDuplicatesForm::FormShow() { DublicatesGroup.SetItemIndex(kelm_.DuplicatesMode); }

void TDuplicatesForm::Button1Click() {
    kelm_.DuplicatesMode = DublicatesGroup.ItemIndex();
    if (kelm_.ListVisible()) kelm_.ReRun();
    Hide();
}

void TDuplicatesForm::Button2Click() { Hide(); }

}  // namespace zq::app
