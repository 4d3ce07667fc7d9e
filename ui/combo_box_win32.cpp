/*
 * Wraps a system drop-down combo box and keeps its items in items_, which the getters read and the
 * changing methods mirror into the window. Until the window exists, setters only store their
 * values; CreateWindows then applies them and subclasses both the box and its edit field. While
 * the user types, OnChildMessage notes whether the key erases, then CBN_EDITUPDATE runs Complete
 * and CBN_EDITCHANGE calls onEdit. TypedText takes the offered completion off again.
 */
#include "ui/combo_box.h"

#include <commctrl.h>
#include <wchar.h>

#include <utility>

#include "ui/handles.h"

namespace zq::ui {

ComboBox::ComboBox(Container& parent, Bounds bounds, bool) : Control(parent, bounds) {
    Realize();
}

namespace {
// A drop-down combo box's window height includes its list.
Bounds WithList(Bounds b, int rows, Dpi dpi) {
    // For 10 rows this adds 162 units, scaled to the dpi, below the box itself.
    b.height += dpi.Scale(rows * 16 + 2);
    return b;
}
}  // namespace

void ComboBox::ApplyBounds() {
    if (!hwnd_) return;
    Bounds b = WithList(FormBounds(), rows_, FormDpi());
    SetWindowPos(hwnd_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
    FillDesignedHeight();
}

void ComboBox::FillDesignedHeight() {
    // The selection field fills the control's height. The edges round it are
    // the system's, which need not grow with the display's dpi (Wine keeps
    // them at 96 dpi's): measured once the field is set, and the field made
    // up for them, so that the box is as high as its bounds at any dpi.
    const WPARAM field = static_cast<WPARAM>(-1);
    // A first guess at the edges, corrected by measuring. With a height of 24 and Scale(6) giving
    // 6, the field is set to 18; if the box then measures 22, 2 are missing and the field becomes
    // 20.
    const int height = bounds_.height - Scale(6);
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, field, height);
    RECT r{};
    if (!GetWindowRect(hwnd_, &r)) return;
    const int missing = bounds_.height - (r.bottom - r.top);
    // A correction that would leave the field no height is not sent.
    if (missing != 0 && height + missing > 0) SendMessageW(hwnd_, CB_SETITEMHEIGHT, field, height + missing);
}

void ComboBox::CreateWindows() {
    Bounds b = WithList(FormBounds(), rows_, FormDpi());
    hwnd_ = CreateChild("COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                        0, b, id_);
    if (!hwnd_) return;
    COMBOBOXINFO info{sizeof(info)};
    // edit_ stays null if this fails, so code that uses the edit field tests it first.
    if (GetComboBoxInfo(hwnd_, &info)) edit_ = info.hwndItem;
    FillDesignedHeight();
    SendMessageW(hwnd_, CB_SETMINVISIBLE, rows_, 0);
    for (const std::wstring& item : items_) {
        SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SetWindowTextW(hwnd_, pendingText_.c_str());
    Subclass(hwnd_);
    if (edit_) Subclass(edit_);
}

std::wstring ComboBox::WideText() const {
    if (!hwnd_) return pendingText_;
    int len = GetWindowTextLengthW(hwnd_);
    // One more than the length, for the terminator that GetWindowTextW writes. The string is then
    // cut to what was really copied, since the reported length may be too large.
    std::wstring s(static_cast<size_t>(len) + 1, L'\0');
    len = GetWindowTextW(hwnd_, s.data(), len + 1);
    s.resize(static_cast<size_t>(len));
    return s;
}

void ComboBox::SetWideText(const std::wstring& text) {
    pendingText_ = text;
    if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
}

void ComboBox::InsertItem(int index, const std::wstring& item) {
    // An index out of range, -1 included, means the end. It is settled before either list changes,
    // so that items_ and the window insert at the same place.
    if (index < 0 || index > Count()) index = Count();
    items_.insert(items_.begin() + index, item);
    if (hwnd_) SendMessageW(hwnd_, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(item.c_str()));
}

void ComboBox::DeleteItem(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    if (hwnd_) SendMessageW(hwnd_, CB_DELETESTRING, index, 0);
}

void ComboBox::SetItems(std::vector<std::wstring> items) {
    items_ = std::move(items);
    if (!hwnd_) return;
    std::wstring text = WideText();  // CB_RESETCONTENT empties the edit field too
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& item : items_) {
        SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SetWindowTextW(hwnd_, text.c_str());
}

void ComboBox::SetDropDownRows(int rows) {
    rows_ = rows;
    if (hwnd_) SendMessageW(hwnd_, CB_SETMINVISIBLE, rows_, 0);
}

void ComboBox::SetTextColor(COLORREF color) {
    color_ = color;
    if (edit_) InvalidateRect(edit_, nullptr, TRUE);
}

void ComboBox::ShowDropDown(bool show) {
    if (hwnd_) SendMessageW(hwnd_, CB_SHOWDROPDOWN, show, 0);
}

bool ComboBox::DroppedDown() const { return hwnd_ && SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0); }

void ComboBox::Complete() {
    // After Backspace or Delete nothing is offered; otherwise removing the selected rest would
    // bring it straight back.
    if (!autoComplete_ || erasing_ || !edit_) return;
    std::wstring typed = WideText();
    if (typed.empty()) return;
    DWORD start = 0, end = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (end != typed.size()) return;  // typing in the middle: leave it
    for (const std::wstring& item : items_) {
        // The first longer item that matches wins, whatever its case. Typing "ber" with "Berlin"
        // in the list gives "berlin" with "lin" selected, so the next character typed replaces the
        // offer.
        if (item.size() > typed.size() && _wcsnicmp(item.c_str(), typed.c_str(), typed.size()) == 0) {
            // What was typed stays as typed; the rest is offered selected.
            std::wstring completed = typed + item.substr(typed.size());
            SetWindowTextW(hwnd_, completed.c_str());
            SendMessageW(edit_, EM_SETSEL, typed.size(), -1);
            return;
        }
    }
}

std::wstring ComboBox::TypedText() const {
    std::wstring text = WideText();
    if (!edit_) return text;
    DWORD start = 0, end = 0;
    // With "berlin" in the field and 3 to 6 selected, the result is "ber".
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // A completion is the selected rest of the text.
    if (start < end && end == text.size()) text.resize(start);
    return text;
}

bool ComboBox::OnCommand(int, int code) {
    switch (code) {
    case CBN_SETFOCUS:
        // Calls a copy, so that a handler may replace or clear onFocus while it runs; the other
        // handlers are called the same way.
        if (auto handler = onFocus) handler();
        return true;
    case CBN_KILLFOCUS:
        if (auto handler = onBlur) handler();
        return true;
    case CBN_EDITUPDATE:
        // This notification comes before CBN_EDITCHANGE, so onEdit already finds the completed
        // text and needs TypedText for what was typed.
        Complete();
        return true;
    case CBN_EDITCHANGE:
        if (auto handler = onEdit) handler();
        return true;
    default:
        return false;
    }
}

void ComboBox::SetCue(std::wstring cue) {
    cue_ = std::move(cue);
    if (edit_) InvalidateRect(edit_, nullptr, TRUE);
}

bool ComboBox::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // The edit field sends this to its parent, the combo box, so it arrives for hwnd_ and not for
    // edit_. The brush belongs to the system and must not be deleted.
    if (child == hwnd_ && msg == WM_CTLCOLOREDIT) {
        HDC dc = reinterpret_cast<HDC>(wp);
        ::SetTextColor(dc, color_);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return true;
    }
    if (child != edit_) return false;
    if (msg == WM_PAINT && !cue_.empty() && GetWindowTextLengthW(edit_) == 0) {
        // The edit field paints first, which also validates its update region; the cue is then
        // drawn over the finished background. EM_GETRECT gives the field's own text rectangle, so
        // the cue stands where typed text would.
        result = DefSubclassProc(edit_, msg, wp, lp);
        WindowDc dc(edit_);
        RECT r{};
        SendMessageW(edit_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        SelectScope font(dc.Get(), FontHandle());
        SetBkMode(dc.Get(), TRANSPARENT);
        ::SetTextColor(dc.Get(), GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc.Get(), cue_.c_str(), static_cast<int>(cue_.size()), &r,
                  DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_EDITCONTROL);
        return true;
    }
    // Delete has no character; Backspace has both.
    if (msg == WM_KEYDOWN) erasing_ = wp == VK_BACK || wp == VK_DELETE;
    if (msg == WM_CHAR) erasing_ = wp == VK_BACK;
    if (msg == WM_LBUTTONDOWN) {
        if (auto handler = onClick) handler();
    }
    // Keys and clicks are only observed; false lets the edit field handle them as usual.
    return false;
}

}  // namespace zq::ui
