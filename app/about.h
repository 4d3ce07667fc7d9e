// TAboutForm: the program picture, the version and the maker's pages.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace zq::app {

class Program;

class TAboutForm : public ui::Form {
public:
    explicit TAboutForm(Program& program);

    void FormShow();

    ui::Picture Picture1;
    ui::Label NameLabel;
    ui::Label VersionLabel;
    ui::LinkLabel HomePageLink;
    ui::LinkLabel ProductLink;
    ui::LinkLabel SupportLink;
    ui::Button OkButton;

protected:
    void OnCreate() override;
    void OnShow() override { FormShow(); }

private:
    Program& program_;
};

}  // namespace zq::app
