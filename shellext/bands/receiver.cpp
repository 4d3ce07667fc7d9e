/*
 * Turns the codes carried by WM_COPYDATA messages into calls on the band form. OnMessage takes
 * just the dwData code out of the message, and WMCopyData picks the action for it. The window
 * holds no state of its own but a reference to the form, which must outlive it.
 */
#include "shellext/bands/receiver.h"

#include "messaging/protocol.h"
#include "shellext/bands/band_form.h"
#include "shellext/common/debug_log.h"

#include <shlobj.h>

namespace zq::shellext {

TForm2::TForm2(TBandForm& band)
    : Form({.className = "TForm2",
            .caption = "DeskBandReceiver",
            .clientWidth = 175,
            .clientHeight = 138,
            .position = ui::FormPosition::Designed,
            .taskbarButton = false}),
      BandForm(band) {}

bool TForm2::OnMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_COPYDATA) return false;
    result = 0;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    // The sender's data block is not read. The message counts as handled with result 0 even when
    // the code is unknown; the shown state goes back through SendToKelm instead.
    if (data) WMCopyData(data->dwData);
    return true;
}

void TForm2::WMCopyData(uintptr_t code) {
    DebugLog("EasyDeskBandForm2.WMCopyData");
    switch (code) {
    case messaging::CD_CMD_DeskBandShow: {
        DebugLog("CD_CMD_DeskBandShow");
        BandForm.SetBandState(BSSF_VISIBLE, BSSF_VISIBLE | BSSF_NOTITLE | BSSF_UNDELETEABLE);
        std::wstring text = BandForm.QueryBox().WideText();
        std::wstring initial(kInitialText, kInitialText + sizeof kInitialText - 1);
        // A box that still holds its initial text gets no focus. sizeof counts the closing null,
        // hence the 1 taken off above.
        if (text != initial) {
            SetFocus(BandForm.Handle());
            BandForm.FocusQueryBox();
        }
        break;
    }
    case messaging::CD_CMD_DeskBandHide:
        DebugLog("CD_CMD_DeskBandHide");
        BandForm.SetBandState(BSSF_VISIBLE, 0);
        BandForm.SetMinWidth(300);
        break;
    case messaging::CD_CMD_State:
        BandForm.SendToKelm(messaging::CD_CMD_State, BandForm.ShownState());
        break;
    default:
        break;
    }
}

}  // namespace zq::shellext
