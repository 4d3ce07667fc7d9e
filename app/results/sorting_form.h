// The sorting and duplicates dialogs of the results window: they set the
// order and duplicates settings and re-run the last query while the list
// shows it. Created once, shown without blocking, hidden when closed.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace zq::app {

// The settings the two dialogs show and change.
struct ResultOrder {
    int sortAlgorithm = 0;  // 0: heuristic, 1: custom
    int sortKey = 0;        // custom: name, size, type, time
    int sortOrder = 0;      // custom: ascending, descending
    int duplicatesMode = 0;
};

// The results window as the dialogs see it.
class ResultOrderHost {
public:
    virtual ~ResultOrderHost() = default;
    virtual ResultOrder CurrentOrder() const = 0;
    // OK in a dialog: the settings taken, and the query shown run again with
    // them while the list shows it.
    virtual void ApplyOrder(const ResultOrder& order) = 0;
};

class TSortingForm : public ui::Form {
public:
    explicit TSortingForm(ResultOrderHost& host);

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
    ResultOrderHost& host_;
};

class TDuplicatesForm : public ui::Form {
public:
    explicit TDuplicatesForm(ResultOrderHost& host);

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
    ResultOrderHost& host_;
};

}  // namespace zq::app
