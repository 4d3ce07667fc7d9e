// The desk band's hidden receiver window (class TForm2, caption
// "DeskBandReceiver"): the main program finds it to ask whether the desk
// band is shown and to show or hide it. One per desk band form, gone with it.
#pragma once

#include "ui/form.h"

namespace zq::shellext {

class TBandForm;

class TForm2 : public ui::Form {
public:
    explicit TForm2(TBandForm& band);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void WMCopyData(uintptr_t code);
    TBandForm& BandForm;
};

}  // namespace zq::shellext
