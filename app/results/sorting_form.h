// The sorting and duplicates dialogs of the results window: they set the
// order and duplicates settings and re-run the last query while the list
// shows it. Created once, shown without blocking, hidden when closed.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace zq::app {

class TKelm;

class TSortingForm : public ui::Form {
public:
    explicit TSortingForm(TKelm& kelm);

    void FormShow();
    // Custom method and order count only with custom sorting.
    void SortingGroupClick();
    void Button1Click();  // OK
    void Button2Click();  // Cancel

    ui::RadioGroup SortingGroup{*this, {8, 8, 297, 89}, "Sorting algorithm",
                                {"Zephyrquill Heuristic Algorithm", "Custom sorting"}};
    ui::RadioGroup CustomGroup{*this, {8, 104, 297, 121}, "Custom sorting method",
                               {"By name", "By size", "By type", "By last access time"}};
    ui::RadioGroup OrderGroup{*this, {8, 232, 297, 89}, "Custom sorting order", {"Ascending", "Descending"}};
    ui::Button OkButton{*this, {80, 336, 75, 25}, "&OK"};
    ui::Button CancelButton{*this, {160, 336, 75, 25}, "&Cancel"};

protected:
    void OnShow() override { FormShow(); }

private:
    TKelm& kelm_;
};

class TDuplicatesForm : public ui::Form {
public:
    explicit TDuplicatesForm(TKelm& kelm);

    void FormShow();
    void Button1Click();  // OK
    void Button2Click();  // Cancel

    ui::Label Text{*this, {8, 8, 393, 41},
                   "Zephyrquill can merge or group search results with the same file names and sizes in list view "
                   "modes. Here you can set up desirable behaviour."};
    ui::RadioGroup DublicatesGroup{*this, {8, 56, 393, 129}, "Select duplicated files mode",
                                   {"Merge duplicated results. Show only the most relevant one.",
                                    "Group duplicated results in one place. ",
                                    "Don't merge or group duplicated results. "}};
    ui::Label Note{*this, {8, 192, 380, 25}, "Please note that these settings do nothing in Tree View mode."};
    ui::Button OkButton{*this, {116, 222, 75, 25}, "&OK"};
    ui::Button CancelButton{*this, {196, 222, 75, 25}, "&Cancel"};

protected:
    void OnShow() override { FormShow(); }

private:
    TKelm& kelm_;
};

}  // namespace zq::app
