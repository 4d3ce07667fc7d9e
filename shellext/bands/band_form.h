// The search box band: a one-line strip inside the shell's tool bar with the
// query box and its history, the logo, the samples button and the filter
// button. One design for both bands; BandDesign holds their differences.
//
// The form is a child window of the host's window (the rebar of the
// taskbar or of an Explorer window). It knows the shell only through
// BandHost, which the band object fills in. Without a parent it is a box of
// its own, on top of other windows, that Escape or the loss of the focus
// hides (the main program's box where the shell hosts no bands).
#pragma once

#include "shellext/bands/band_design.h"
#include "shellext/bands/history.h"
#include "ui/combo_box.h"
#include "ui/controls.h"
#include "ui/flat_button.h"
#include "ui/form.h"
#include "ui/menu.h"

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace zq::shellext {

class TForm2;

inline constexpr char kInitialText[] = "         Enter your query here and press Enter...";

// A file URL's path with its percent escapes decoded ("C:/My%20Docs" gives
// "C:/My Docs"; escaped bytes are UTF-8, or ANSI when they are not).
std::wstring DecodeUrlPath(const std::wstring& text);

// [SearchBox] AsYouType of the user's options.ini at `optionsPath`:
// 1 sends the query at each change of the text; missing or 0, only Enter.
bool AsYouTypeChosen(const std::string& optionsPath);

// Size limits of the band, read by the host (designed at 96 dpi; the form
// answers them scaled for its host window).
struct BandConstraints {
    int minWidth = 200;
    int maxWidth = -1;  // none
    int minHeight = 22;
    int maxHeight = 22;
};

struct BandHost {
    std::function<std::wstring()> locationUrl;        // the Explorer window's LocationURL
    std::function<void(bool focused)> focusChanged;   // the band's box got or lost the focus
    std::function<void()> constraintsChanged;         // BandConstraints changed
    std::function<void(DWORD mask, DWORD state)> setBandState;  // this band in its band site
    // Set: a query goes here instead of to the main window (the main
    // program's own box, inside the main program).
    std::function<void(uint32_t code, const std::string& payload)> send;
    // A box of its own was hidden (Escape, the focus gone).
    std::function<void()> hidden;
    // Each change of the text sends the query at once ([SearchBox]
    // AsYouType); Enter still sends it and keeps it in the history.
    bool asYouType = false;
    // Set: the queries sent as the text changes go here instead (the main
    // program's own box, which searches any text but an empty one).
    std::function<void(const std::string& payload)> typed;
    // Set: Down in the box goes here (the own box moves into the results).
    std::function<bool()> down;
    // Set: the grey text the empty box shows, also while it has the focus
    // (the "Search here" box names its folder).
    std::wstring cue;
};

class TBandForm : public ui::Form {
public:
    TBandForm(const BandDesign& design, HWND parent, BandHost host);
    ~TBandForm() override;

    const BandDesign& Design() const { return design_; }
    // In the host window's pixels.
    BandConstraints Constraints() const;
    // The band's size the host asks for (DBIM_ACTUAL).
    SIZE ActualSize() const { return {ClientWidth(), Scale(kBandHeight)}; }
    void SetMinWidth(int width);
    // "1" shown, "0" hidden, empty before the first show (desk band).
    std::string ShownState() const { return shownState_ ? std::string(1, shownState_) : std::string(); }
    const std::string& FilterMasks() const { return filterMasks_; }
    ui::ComboBox& QueryBox() { return QueryEdit; }
    // The pictures it shows: the logo, the samples and the filters buttons.
    std::array<const ui::Picture*, 3> Pictures() const { return {&KWPanel, &SpeedButton1, &FiltersButton}; }
    void SetBandState(DWORD mask, DWORD state);
    // The shell shows or hides the band (ShowDW): the band's shown and
    // hidden events follow the shell's word, not the window's visibility,
    // which the host's rebar may change for its layout.
    void ShowBand(bool show);
    bool HasFocus() const;
    void FocusQueryBox();

    // The band's keyboard routing, from the shell's loop or ours; true when
    // the message was used up.
    bool TranslateKey(MSG& msg);

    // Handlers, public so that the receiver and tests can drive them.
    bool QueryEditKeyDown(UINT key);
    // The text changed under the user's hands.
    void QueryEditChange();
    // Puts `query` at the top of the history, as Enter does.
    void RememberQuery(const std::wstring& query);
    // Shows `query` selected whole, so that typing replaces it.
    void SelectQuery();
    void SaveHistory();
    void SendToKelm(uint32_t code, const std::string& payload);
    void FiltersButtonClick();
    void ChooseFilter(int item);  // EasyPopupMenuItem1Click..6Click by menu order
    // The filters button shows the picture of filter `filter`.
    void ShowFilterPicture(int filter);
    void SpeedButton1Click();
    void KWImageClick();

protected:
    void OnCreate() override;
    void OnHide() override;
    bool OnKeyDown(UINT vk, bool alt) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    void OnDpiChanged(ui::Dpi previous) override;

private:
    void GetReadyToType(const char* traceKey);
    void Warn(const std::string& text);
    void WMWindowPosChanging();
    std::string ExplorerFolder() const;
    // The protocol's query text: the query, where the box is, the folder
    // (tool band) and the filter.
    std::string QueryPayload(const std::string& query);

    const BandDesign& design_;
    BandHost host_;
    HistoryFile history_;
    BandConstraints constraints_;
    std::string filterMasks_ = "*.*";
    char shownState_ = '\0';
    bool updatingRebar_ = false;
    int asking_ = 0;  // a question of ours is up
    std::unique_ptr<TForm2> receiver_;
    ui::ImageList typesImages_;
    ui::PopupMenu FiltersMenu;

    ui::ComboBox QueryEdit;
    ui::Picture KWPanel;
    ui::FlatButton SpeedButton1;
    ui::FlatButton FiltersButton;
};

}  // namespace zq::shellext
