/*
 * Sets up an about box whose links follow the current options. The constructor places the controls
 * and connects the clicks, OnCreate loads the picture, and FormShow decides from the options which
 * links are visible and what the home page link says. OK hides the form without a modal result, so
 * the same object can be shown again.
 */
#include "app/about.h"

#include "app/kelm.h"
#include "app/program.h"
#include "resources/resource_ids.h"
#include "ui/shell.h"

namespace zq::app {
namespace {

ui::FormOptions AboutOptions() {
    ui::FormOptions o;
    o.className = "TAboutForm";
    o.caption = "About Zephyrquill";
    o.clientWidth = 340;
    o.clientHeight = 180;
    o.border = ui::BorderStyle::Dialog;
    o.position = ui::FormPosition::DesktopCenter;
    o.color = RGB(255, 255, 255);
    return o;
}

// The link labels are plain: no bold, no underline.
const ui::FontSpec& PlainLinkFont() { return ui::DefaultFont(); }

}  // namespace

TAboutForm::TAboutForm(Program& program)
    : ui::Form(AboutOptions()),
      Picture1(*this, {16, 16, 96, 96}),
      NameLabel(*this, {128, 16, 196, 20}, "Zephyrquill"),
      VersionLabel(*this, {128, 40, 196, 16}, "Version 1.0"),
      HomePageLink(*this, {128, 66, 196, 16}),
      ProductLink(*this, {128, 84, 196, 16}, "Product information"),
      SupportLink(*this, {128, 102, 196, 16}, "Support"),
      OkButton(*this, {132, 144, 75, 25}, "&OK"),
      program_(program) {
    NameLabel.SetFont(ui::FontSpec::Pixels(16, true));
    for (ui::LinkLabel* link : {&HomePageLink, &ProductLink, &SupportLink}) {
        link->SetFont(PlainLinkFont());
        link->SetColors(ui::LinkLabel::kNormalColor, ui::LinkLabel::kHoverColor);
    }
    // The handlers read the address from the options when the click comes, not here, so a later
    // change of the options needs no new handler.
    HomePageLink.onClick = [this] { ui::CurrentShell().Open(program_.Kelm.Opts.HomePage, "open"); };
    ProductLink.onClick = [this] { ui::CurrentShell().Open(program_.Kelm.Opts.ProductPage, "open"); };
    SupportLink.onClick = [this] { ui::CurrentShell().Open(program_.Kelm.Opts.SupportPage, "open"); };
    OkButton.SetDefault(true);
    OkButton.SetCancel(true);
    OkButton.onClick = [this] { Hide(); };
}

void TAboutForm::OnCreate() { Picture1.LoadResource(ZQ_IDR_ABOUT); }

// The home page link reads as the address it opens. A link with no real
// address behind it (the built-in placeholders) is not shown.
void TAboutForm::FormShow() {
    const auto& opts = program_.Kelm.Opts;
    HomePageLink.SetVisible(IsRealWebAddress(opts.HomePage));
    ProductLink.SetVisible(IsRealWebAddress(opts.ProductPage));
    SupportLink.SetVisible(IsRealWebAddress(opts.SupportPage));
    std::string home = program_.Kelm.Opts.HomePage;
    for (const char* scheme : {"https://", "http://"}) {
        if (home.rfind(scheme, 0) == 0) home.erase(0, std::string(scheme).size());
    }
    // Takes off one slash at most. The empty test must come first, since back() on an empty string
    // is undefined.
    if (!home.empty() && home.back() == '/') home.pop_back();
    HomePageLink.SetText(home);
}

}  // namespace zq::app
