/*
 * Runs a search strip with a query box, a samples button and a filter menu, either inside a shell
 * band or as a window of its own. The constructor builds the controls from a BandDesign, and
 * OnCreate then loads the history and sets the starting filter. Enter passes from OnKeyDown to
 * QueryEditKeyDown, which checks the text, stores it in the history and sends it; typing goes
 * through QueryEditChange, which leaves the history alone. Both paths build their message in
 * QueryPayload, which appends the masks that ChooseFilter last set. BandHost callbacks carry what
 * depends on the surroundings, and an unset one is skipped or replaced by a default.
 */
#include "shellext/bands/band_form.h"

#include "messaging/channels.h"
#include "messaging/protocol.h"
#include "shellext/bands/band_filters.h"
#include "shellext/bands/band_resource_ids.h"
#include "shellext/bands/receiver.h"
#include "platform/win32/wide.h"
#include "shellext/common/debug_log.h"
#include "ui/dialogs.h"
#include "ui/image.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <cstddef>

namespace zq::shellext {

namespace {

using platform::Narrow;
using platform::Widen;

// Returns -1 for anything but a hex digit, which DecodeUrlPath uses to tell an escape from a plain
// percent sign.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace

// Percent escapes stand for bytes of UTF-8 text (ANSI when they are not, as
// with a URL that an older browser escaped in the code page).
std::wstring DecodeUrlPath(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != L'%') {
            out.push_back(text[i++]);
            continue;
        }
        // Adjacent escapes are gathered before conversion, because one character may take several
        // bytes: "%C3%A9" gives the bytes 195 and 169, which together are one letter. Converted
        // singly, neither would be valid UTF-8.
        std::string bytes;
        // Two characters must follow the percent sign, so a text ending in "%4" leaves the loop
        // and keeps its "%" as it stands.
        while (i + 2 < text.size() && text[i] == L'%' && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 3;
        }
        if (bytes.empty()) {
            out.push_back(text[i++]);  // a lone "%"
            continue;
        }
        out += Widen(messaging::ReceivedText(bytes));
    }
    return out;
}

// Only the value 1 turns the option on; a missing file, section or key gives the default 0.
bool AsYouTypeChosen(const std::string& optionsPath) {
    if (optionsPath.empty()) return false;
    return GetPrivateProfileIntW(L"SearchBox", L"AsYouType", 0, Widen(optionsPath).c_str()) == 1;
}

TBandForm::TBandForm(const BandDesign& design, HWND parent, BandHost host)
    : Form({.className = design.formClass,
            .caption = "",
            .clientWidth = design.formWidth,
            .clientHeight = design.formHeight,
            .border = ui::BorderStyle::None,
            .position = ui::FormPosition::Designed,  // the owner places it
            .color = GetSysColor(COLOR_BTNFACE),
            // Without a parent: a box of its own above the taskbar.
            .topMost = parent == nullptr,
            .keyPreview = true,
            .taskbarButton = false,
            .parentWindow = parent}),
      design_(design),
      host_(std::move(host)),
      history_(design.historyName),
      QueryEdit(*this, design.queryBox, true),
      KWPanel(*this, design.logo, ui::PictureMode::Center),
      SpeedButton1(*this, design.samplesButton),
      FiltersButton(*this, design.filtersButton, true) {
    QueryEdit.SetAnchors(ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight);
    QueryEdit.SetDropDownRows(10);
    QueryEdit.SetAutoComplete(design.autoComplete);
    // The prompt is real text in the box, drawn in a muted colour. Code that reads the box
    // therefore compares with kInitialText, and GetReadyToType removes the prompt and restores the
    // normal colour.
    QueryEdit.SetTextColor(GetSysColor(COLOR_INACTIVECAPTION));
    QueryEdit.SetWideText(Widen(kInitialText));
    QueryEdit.onClick = [this] { GetReadyToType("EditClick"); };
    QueryEdit.onFocus = [this] {
        GetReadyToType(design_.tracesEditing ? "BeginEdit" : nullptr);
        if (host_.focusChanged) host_.focusChanged(true);
    };
    QueryEdit.onEdit = [this] { QueryEditChange(); };
    // Focus may only have moved to another control of this form; the host is told of a loss only
    // when it has left the form altogether.
    QueryEdit.onBlur = [this] {
        if (host_.focusChanged && !HasFocus()) host_.focusChanged(false);
    };

    KWPanel.SetBackColor(RGB(255, 255, 255));
    KWPanel.LoadResource(ZQ_IDR_BAND_LOGO);
    KWPanel.onClick = [this] { KWImageClick(); };

    SpeedButton1.SetAnchors(ui::kAnchorTop | ui::kAnchorRight);
    SpeedButton1.LoadResources(ZQ_IDR_BAND_SAMPLES, ZQ_IDR_BAND_SAMPLES);
    SpeedButton1.SetHint("Query Samples");
    SpeedButton1.onClick = [this] { SpeedButton1Click(); };

    // Each filter's picture, in menu order: the menu's image index is the
    // filter's own.
    for (const BandFilter& filter : kBandFilters) typesImages_.AddResource(filter.picture);
    FiltersButton.SetAnchors(ui::kAnchorTop | ui::kAnchorRight);
    // Must agree with the "*.*" that OnCreate puts in filterMasks_, or the button would show
    // another filter than the one sent.
    ShowFilterPicture(kAllFilesFilter);
    FiltersButton.SetHint("Filter results");
    FiltersButton.onClick = [this] { FiltersButtonClick(); };
    FiltersMenu.SetImages(&typesImages_);
    for (size_t i = 0; i < std::size(kBandFilters); ++i) {
        // The index is captured by value, so each item keeps its own number after the loop has
        // ended.
        FiltersMenu.Add(kBandFilters[i].caption, [this, i] { ChooseFilter(static_cast<int>(i)); })
            .SetImageIndex(static_cast<int>(i));
    }
}

TBandForm::~TBandForm() = default;

void TBandForm::OnCreate() {
    // EasyIEToolBandFormCreate / EasyDeskBandFormCreate
    std::vector<std::wstring> lines = history_.Load();
    QueryEdit.SetItems(std::move(lines));
    if (design_.hasReceiver) {
        receiver_ = std::make_unique<TForm2>(*this);
        receiver_->Create();
    }
    filterMasks_ = "*.*";
    QueryEdit.SetCue(host_.cue);
    // Holds until ShowBand(true) lowers the minimum to 100.
    SetMinWidth(300);
    // The logo sits over the leading spaces of the initial text.
    SetWindowPos(KWPanel.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TBandForm::OnHide() {
    if (host_.hidden) host_.hidden();
}

// shownState_ changes only in designs with a receiver; the others leave it as it was.
void TBandForm::ShowBand(bool show) {
    if (show) {
        Show();
        // EasyIEToolBandFormShow / EasyDeskBandFormShow
        SetMinWidth(100);
        if (design_.hasReceiver) shownState_ = '1';
    } else {
        Hide();
        // EasyDeskBandFormHide
        if (design_.hasReceiver) shownState_ = '0';
    }
}

// Widths are in design pixels here; Constraints scales them. An unchanged width returns early and
// spares the host a new layout.
void TBandForm::SetMinWidth(int width) {
    if (constraints_.minWidth == width) return;
    constraints_.minWidth = width;
    if (host_.constraintsChanged) host_.constraintsChanged();
}

// Scales a copy, so the stored sizes stay in design pixels and a change of dpi cannot add up. At
// 150 % a minimum width of 100 becomes 150. A maxWidth of zero or less is passed on unscaled.
BandConstraints TBandForm::Constraints() const {
    BandConstraints c = constraints_;
    for (int* size : {&c.minWidth, &c.minHeight, &c.maxHeight}) *size = Scale(*size);
    if (c.maxWidth > 0) c.maxWidth = Scale(c.maxWidth);
    return c;
}

void TBandForm::OnDpiChanged(ui::Dpi) {
    // The host asks for the band's sizes again.
    if (host_.constraintsChanged) host_.constraintsChanged();
}

void TBandForm::SetBandState(DWORD mask, DWORD state) {
    if (host_.setBandState) host_.setBandState(mask, state);
}

// GetFocus sees only windows attached to this thread's input, so it gives null when another
// program has the focus. IsChild also covers nested windows, such as the edit field inside the
// combo box.
bool TBandForm::HasFocus() const {
    HWND focus = GetFocus();
    return focus && Handle() && (focus == Handle() || IsChild(Handle(), focus));
}

void TBandForm::FocusQueryBox() {
    if (HWND edit = QueryEdit.EditHandle()) ::SetFocus(edit);
    else QueryEdit.SetFocus();
}

bool TBandForm::TranslateKey(MSG& msg) { return PreTranslate(msg); }

// Runs on clicks as well as on each focus, so it must bear repeating: it clears the box only while
// that still holds the prompt, never a typed query. A null key means no trace.
void TBandForm::GetReadyToType(const char* traceKey) {
    // QueryEditClick / QueryEditBeginEdit / KWImageClick
    if (traceKey && design_.tracesEditing) DebugLog(traceKey);
    KWPanel.Hide();
    if (QueryEdit.WideText() == Widen(kInitialText)) QueryEdit.SetWideText(L"");
    QueryEdit.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
}

void TBandForm::KWImageClick() {
    GetReadyToType("EditClick");
    FocusQueryBox();
}

// Returning true consumes the key. Escape hides only a box without a parent, and not while the
// list is open, so that the key can still reach the list.
bool TBandForm::OnKeyDown(UINT vk, bool alt) {
    if (!IsChildForm() && vk == VK_ESCAPE && !QueryEdit.DroppedDown()) {
        Hide();
        return true;
    }
    // The host may decline the Down key by returning false; the key then goes on to the query box
    // as usual.
    if (!alt && vk == VK_DOWN && host_.down && !QueryEdit.DroppedDown() && HasFocus() && host_.down()) return true;
    if (alt || vk != VK_RETURN || !HasFocus()) return false;
    return QueryEditKeyDown(vk);
}

void TBandForm::Warn(const std::string& text) {
    // The dialog takes the activation from this window. While the count is above zero, OnMessage
    // does not hide the box for that.
    ++asking_;
    ui::CurrentDialogs().Warn(text, "Warning", Handle());
    --asking_;
}

// A refused query also returns true, so Enter is used up and goes no further. Nothing is stored or
// sent until all checks have passed.
bool TBandForm::QueryEditKeyDown(UINT key) {
    if (key != VK_RETURN) return false;
    if (QueryEdit.DroppedDown()) QueryEdit.ShowDropDown(false);
    const std::wstring text = QueryEdit.WideText();
    if (design_.ignoresEmptyQuery && text.empty()) return true;
    // The bar separates the fields of the payload; one inside the query would shift every field
    // after it.
    if (text.find(L'|') != std::wstring::npos) {
        Warn("Please do not use symbol \"|\" in your query!");
        return true;
    }
    // Counts UTF-16 units, so a single character outside the basic plane counts as two and passes.
    if (text.size() == 1) {
        Warn("Please enter a query of at least 2 characters!");
        return true;
    }
    const std::string query = Narrow(text);
    RememberQuery(text);
    // The text was copied before the list changed, and is put back now that items have been
    // deleted and inserted.
    QueryEdit.SetWideText(text);
    // The same flag picks the command here and the folder field in QueryPayload, so the code
    // always matches the number of fields.
    SendToKelm(design_.sendsFolder ? messaging::CD_CMD_ExplorerQuery : messaging::CD_CMD_DeskBandQuery,
               QueryPayload(query));
    return true;
}

// Moves a repeated query to the top instead of listing it twice, and keeps the newest spelling:
// "cats", "Dogs" with "dogs" added becomes "dogs", "cats".
void TBandForm::RememberQuery(const std::wstring& query) {
    const auto& items = QueryEdit.Items();
    for (int i = 0; i < QueryEdit.Count(); ++i) {
        if (SameIgnoringCase(items[static_cast<size_t>(i)], query)) {
            QueryEdit.DeleteItem(i);
            break;
        }
    }
    QueryEdit.InsertItem(0, query);
    SaveHistory();
}

// With a folder the result looks like "report|100|200|C:/My Docs|*.*", without one like
// "report|100|200|*.*". The masks come last because they may contain bars themselves, as in
// "*.doc|*.jpg". The numbers are the screen position of the form's top left corner.
std::string TBandForm::QueryPayload(const std::string& query) {
    POINT corner{0, 0};
    ClientToScreen(Handle(), &corner);
    std::string payload = query + "|" + std::to_string(corner.x) + "|" + std::to_string(corner.y) + "|";
    if (design_.sendsFolder) payload += ExplorerFolder() + "|";
    payload += filterMasks_;
    return payload;
}

void TBandForm::QueryEditChange() {
    if (!host_.asYouType) return;
    const std::wstring text = QueryEdit.TypedText();
    if (text == Widen(kInitialText)) return;
    const std::string query = Narrow(text);
    // Single characters go through on this path, unlike the one below. An empty string tells the
    // host that the box is empty.
    if (host_.typed) {
        // The own box shows every query as it grows, and none for an
        // empty box.
        if (query.find('|') == std::string::npos) host_.typed(query.empty() ? std::string() : QueryPayload(query));
        return;
    }
    // What Enter would refuse with a warning is only not sent while typing.
    if (text.empty() || text.size() == 1 || text.find(L'|') != std::wstring::npos) return;
    // The main program takes the focus for its results: the typing goes on
    // here, where the caret was.
    DWORD start = 0, end = 0;
    SendMessageW(QueryEdit.EditHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SendToKelm(design_.sendsFolder ? messaging::CD_CMD_ExplorerQuery : messaging::CD_CMD_DeskBandQuery,
               QueryPayload(query));
    const HWND top = GetAncestor(Handle(), GA_ROOT);
    // Asks for the foreground only if another window has it by now.
    if (top && GetForegroundWindow() != top) SetForegroundWindow(top);
    FocusQueryBox();
    // Gaining the focus can select the whole text, and the next key would then replace it.
    // Restoring the saved selection lets typing continue at the caret.
    SendMessageW(QueryEdit.EditHandle(), EM_SETSEL, start, end);
}

void TBandForm::SelectQuery() {
    if (QueryEdit.WideText() == Widen(kInitialText)) return;
    // The range from 0 to -1 selects the whole text, so the next key replaces the old query.
    if (HWND edit = QueryEdit.EditHandle()) SendMessageW(edit, EM_SETSEL, 0, -1);
}

std::string TBandForm::ExplorerFolder() const {
    // An empty result still leaves its field in the payload, as in "report|100|200||*.*", so the
    // masks keep their place.
    if (!host_.locationUrl) return {};
    std::wstring url = host_.locationUrl();
    // "file:///C:/My%20Docs" -> "C:/My Docs" (escapes of UTF-8 bytes); the
    // main program turns the slashes round.
    if (url.size() <= 8) return {};
    return Narrow(DecodeUrlPath(url.substr(8)));
}

// RememberQuery inserts at the top, so cutting from the end drops the queries that were used
// longest ago.
void TBandForm::SaveHistory() {
    while (static_cast<size_t>(QueryEdit.Count()) > kHistoryLimit) QueryEdit.DeleteItem(QueryEdit.Count() - 1);
    // A history that cannot be written never keeps a query from being sent.
    if (!history_.Save(QueryEdit.Items())) DebugLog("DB_HistoryNotSaved");
}

// A host with its own send function takes the message entirely; otherwise it goes to the main
// window, with this form's handle and tracing to the debug log.
void TBandForm::SendToKelm(uint32_t code, const std::string& payload) {
    if (host_.send) {
        host_.send(code, payload);
        return;
    }
    messaging::SendToMainWindow(code, payload, Handle(), messaging::Waits{},
                                [](std::string_view key) { DebugLog(key); });
}

void TBandForm::FiltersButtonClick() {
    RECT r{};
    GetWindowRect(FiltersButton.Handle(), &r);
    FiltersMenu.Popup(Handle(), {r.left, r.bottom});
}

// Takes effect with the next query; choosing a filter sends nothing itself.
void TBandForm::ChooseFilter(int item) {
    if (item < 0 || static_cast<size_t>(item) >= std::size(kBandFilters)) return;
    const BandFilter& filter = kBandFilters[item];
    std::string masks = filter.masks ? filter.masks : "";
    if (!filter.masks) {
        // Keeps OnMessage from hiding the box while the question is open, as in Warn.
        ++asking_;
        const bool answered = ui::CurrentDialogs().InputBox(
            "Custom filter", "Enter file masks separated by | (e.g. *.doc|*.jpg)", masks);
        --asking_;
        // A cancelled or empty answer leaves both the old masks and the old picture in place.
        if (!answered ||
            masks.empty()) {
            return;
        }
    }
    filterMasks_ = masks;
    ShowFilterPicture(item);
}

void TBandForm::ShowFilterPicture(int filter) {
    const int picture = kBandFilters[static_cast<size_t>(filter)].picture;
    FiltersButton.LoadResources(picture, picture);
}

void TBandForm::SpeedButton1Click() { ShowQuerySamples(design_.samples, Handle()); }

bool TBandForm::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // A box of its own goes away once the user turns to something else
    // (not to a question of its own, such as the custom filter).
    if (msg == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE && !IsChildForm() && asking_ == 0) Hide();
    if (msg != WM_WINDOWPOSCHANGING) return false;
    // The default handling runs first, since it may still adjust the proposed size. Returning true
    // afterwards keeps the message from being handled twice.
    result = DefWindowProcW(Handle(), msg, wp, lp);
    WMWindowPosChanging();
    return true;
}

void TBandForm::WMWindowPosChanging() {
    if (IsAppThemed()) InvalidateRect(Handle(), nullptr, FALSE);
    // Only a rebar parent has band sizes to correct; under any other parent, or none, the work
    // ends after the repaint.
    HWND rebar = GetParent(Handle());
    wchar_t cls[32] = {};
    if (!rebar || !GetClassNameW(rebar, cls, static_cast<int>(std::size(cls))) || lstrcmpiW(cls, REBARCLASSNAMEW) != 0) {
        return;
    }
    // Setting the band's sizes moves this window again: once is enough.
    if (updatingRebar_) return;
    updatingRebar_ = true;
    const int count = static_cast<int>(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW info{};
        // Gives the structure's size without its later fields, because older common controls
        // reject a size they do not know.
        info.cbSize = offsetof(REBARBANDINFOW, rcChevronLocation);
        info.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
        if (!SendMessageW(rebar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&info))) continue;
        // The band is found by its child window, since its index changes when the user rearranges
        // the bands.
        if (info.hwndChild != Handle()) continue;
        const UINT width = static_cast<UINT>(ClientWidth());
        const UINT minWidth = static_cast<UINT>(Constraints().minWidth);
        const UINT ideal = static_cast<UINT>(Scale(300));
        // Writing only on a difference avoids needless layouts, as each write makes the rebar
        // arrange its bands again.
        if (info.cxIdeal != ideal || info.cx != width || info.cxMinChild != minWidth) {
            // The mask leaves out RBBIM_CHILD, so the child window is not assigned anew. The child
            // heights go back as they were read.
            info.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
            info.cxIdeal = ideal;
            info.cx = width;
            info.cxMinChild = minWidth;
            SendMessageW(rebar, RB_SETBANDINFOW, i, reinterpret_cast<LPARAM>(&info));
        }
        break;
    }
    updatingRebar_ = false;
}

}  // namespace zq::shellext
