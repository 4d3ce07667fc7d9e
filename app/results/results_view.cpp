// First, before <windows.h> makes LoadIcon a macro: TResult::LoadIcon is meant.
#include "engine/result.h"

#include "app/results/results_view.h"

#include <commctrl.h>
#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/failure_log.h"
#include "platform/win32/wide.h"
#include "ui/contrast.h"
#include "ui/font.h"
#include "ui/handles.h"

#undef LoadIcon

namespace zq::app {

std::string FormatFileSize(int64_t count, char decimalSeparator) {
    if (count < 10240) return std::to_string(count) + " B";
    if (count < 10485760) {
        return std::to_string(static_cast<int64_t>(std::nearbyint(static_cast<double>(count) / 1024.0))) + " KB";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(count) / 1048576.0);
    std::string s = text;
    if (size_t dot = s.find('.'); dot != std::string::npos) s[dot] = decimalSeparator;
    return s + " MB";
}

std::string FormatFileSize(int64_t count) {
    wchar_t sep[4] = {};
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 4);
    // An ASCII separator only: the text is UTF-8 and the rest of it ASCII.
    return FormatFileSize(count, n == 2 && sep[0] < 0x80 ? static_cast<char>(sep[0]) : '.');
}

std::string FormatDateAndTime(DateTime value) {
    if (value == 0 || !std::isfinite(value)) return {};
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(value, &st)) return {};
    // VariantTimeToSystemTime rounds to the second; midnight is a time part
    // of exactly zero.
    const bool midnight = value == std::trunc(value);
    wchar_t date[128] = {};
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128)) return {};
    std::string s = platform::Narrow(date);
    if (!midnight) {
        wchar_t time[128] = {};
        if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128)) s += " " + platform::Narrow(time);
    }
    return s;
}

std::string ShortenResultPath(const std::string& path, int maxWidth,
                              const std::function<int(const std::string&)>& width) {
    if (width(path) <= maxWidth) return path;
    // root (drive with its backslash), folders, then the name (a folder's
    // name keeps its trailing backslash).
    std::string body = path;
    bool trailing = !body.empty() && body.back() == '\\';
    if (trailing) body.pop_back();
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == '\\') {
            parts.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() < 2) return path;  // a bare name: nothing to take away
    std::string root = parts.front() + "\\";
    std::string name = parts.back() + (trailing ? "\\" : "");
    std::vector<std::string> folders(parts.begin() + 1, parts.end() - 1);
    bool hasRoot = true;
    auto join = [&] {
        std::string s = hasRoot ? root : std::string();
        for (const std::string& f : folders) s += f + "\\";
        return s + name;
    };
    for (;;) {
        if (!folders.empty() && folders.front() != "...") {
            folders.front() = "...";
        } else if (folders.size() >= 2) {
            folders.erase(folders.begin() + 1);
        } else if (hasRoot && !folders.empty()) {
            hasRoot = false;
        } else if (!folders.empty()) {
            folders.clear();
        } else if (hasRoot) {
            hasRoot = false;  // a name straight below the drive
        } else {
            return ui::EndWithEllipsis(name, maxWidth, width);
        }
        std::string s = join();
        if (width(s) <= maxWidth) return s;
    }
}

int ResultItemHeight(int viewMode, int lineHeight, ui::Dpi dpi) {
    switch (viewMode) {
    case 2:
        return lineHeight + dpi.Scale(10);
    case 3:
        return 3 * lineHeight + dpi.Scale(18);
    default:
        return 2 * lineHeight + dpi.Scale(12);
    }
}

int IconWidth(platform::IconHandle icon) {
    if (!icon) return 0;
    ICONINFO info{};
    if (!GetIconInfo(static_cast<HICON>(icon), &info)) return 0;
    BITMAP bm{};
    int w = 0;
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) w = bm.bmWidth;
    else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof bm, &bm)) w = bm.bmWidth;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return w;
}

namespace {

int DcTextWidth(HDC dc, const std::string& s) {
    const std::wstring wide = platform::Widen(s);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

// ExtTextOutW: a name in any script is drawn as it is, with the font's
// fallback for characters the font lacks.
void Text(HDC dc, int x, int y, const std::string& s) {
    const std::wstring wide = platform::Widen(s);
    ExtTextOutW(dc, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

}  // namespace

void DrawResultItem(HDC dc, const RECT& rect, TResult& result, bool hover, const ResultDrawing& drawing) {
    try {
        // In high contrast the hover row is the system's highlight and a
        // missing result keeps the window colour with grey text.
        const COLORREF back = result.Missing ? ui::Themed(kMissingColor, COLOR_WINDOW)
                              : hover        ? ui::Themed(kHoverColor, COLOR_HIGHLIGHT)
                                             : ui::Themed(RGB(255, 255, 255), COLOR_WINDOW);
        const int textIndex = result.Missing ? COLOR_GRAYTEXT : hover ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
        const COLORREF textColor = ui::Themed(RGB(0, 0, 0), textIndex);
        ui::UniqueBrush brush(CreateSolidBrush(back));
        FillRect(dc, &rect, brush.Get());

        const int mode = drawing.viewMode;
        const ui::Dpi& dpi = drawing.dpi;
        // Offsets as designed at 96 dpi, scaled: X(40) is 40 designed pixels right of the item's left.
        const int L = rect.left, T = rect.top, W = rect.right - rect.left;
        auto X = [&](int designed) { return L + dpi.Scale(designed); };
        auto Y = [&](int designed) { return T + dpi.Scale(designed); };
        const int size = mode == 2 ? 16 : 32;
        if (!result.Icon || IconWidth(result.Icon) != size) result.LoadIcon(size == 32);
        if (result.Icon) {
            // The system's icon of this size, drawn at the display's size.
            const int iy = mode == 1 ? Y(2) : mode == 2 ? Y(3) : Y(13);
            DrawIconEx(dc, X(2), iy, static_cast<HICON>(result.Icon), dpi.Scale(size), dpi.Scale(size), 0, nullptr,
                       DI_NORMAL);
        }

        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColor);
        ui::SelectScope font(dc, drawing.regular);
        // Measured in the font selected at the time.
        auto measure = [&](const std::string& s) { return DcTextWidth(dc, s); };
        // Text runs from X(40) to 6 designed pixels before the right end.
        const int textWidth = W - dpi.Scale(46);
        auto shortened = [&](const std::string& path) { return ShortenResultPath(path, textWidth, measure); };
        if (mode == 2) {
            Text(dc, X(40), Y(4), shortened(result.Path));
            return;
        }
        Text(dc, X(40), Y(22), shortened(result.Path));
        if (mode == 3) {
            const std::string sizeLine = "Size: " + FormatFileSize(result.Size);
            Text(dc, X(40), Y(40), sizeLine);
            // A long size pushes the date on rather than running into it.
            Text(dc, std::max(X(150), X(40) + DcTextWidth(dc, sizeLine) + dpi.Scale(8)), Y(40),
                 "Created: " + FormatDateAndTime(result.CreatedTime));
        }
        SelectObject(dc, drawing.bold);
        const std::string name = ui::EndWithEllipsis(result.Name, textWidth, measure);
        Text(dc, X(40), Y(4), name);
        // The keyword follows the name where there is room for more than "...".
        const int keywordLeft = dpi.Scale(60) + DcTextWidth(dc, name);
        const int keywordWidth = W - dpi.Scale(6) - keywordLeft;
        if (!result.MatchedKeyword.empty() && keywordWidth > DcTextWidth(dc, "...")) {
            SetTextColor(dc, ui::Themed(kKeywordColor, textIndex));
            Text(dc, L + keywordLeft, Y(4), ui::EndWithEllipsis(result.MatchedKeyword, keywordWidth, measure));
        }
    } catch (...) {
        platform::LogSwallowedFailure("drawing a result");
        // The item stays partly drawn.
    }
}

// ---------------------------------------------------------------------------
// ResultListBox

ResultListBox::ResultListBox(ui::Container& parent, ui::Bounds bounds) : Control(parent, bounds) { Realize(); }

void ResultListBox::CreateWindows() {
    const DWORD style = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL |
                        LBS_OWNERDRAWFIXED | LBS_NODATA;
    hwnd_ = CreateChild("LISTBOX", "", style, 0, FormBounds(), id_);
    if (!hwnd_) return;
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, itemHeight_);
    if (shown_) SendMessageW(hwnd_, LB_SETCOUNT, static_cast<WPARAM>(shown_), 0);
    Subclass(hwnd_);
}

bool ResultListBox::OnChildMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (child != hwnd_) return false;
    if (access_.OnMessage(child, msg, wp, lp, result)) return true;
    if (onMessage && onMessage(msg, wp, lp, result)) return true;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_SETFOCUS:
        // The list box moves its focus rectangle itself: let it, then see
        // whether the item changed.
        result = DefSubclassProc(child, msg, wp, lp);
        AnnounceFocus();
        return true;
    case WM_KILLFOCUS:
        announced_ = -1;  // coming back is news again
        return false;
    default:
        return false;
    }
}

std::optional<std::string> ResultListBox::AccDefaultAction(int child) {
    if (child == 0 || !onOpen) return std::nullopt;
    return std::string("Open");
}

bool ResultListBox::AccDoDefaultAction(int child) {
    if (child == 0 || !onOpen) return false;
    onOpen(child - 1);
    return true;
}

void ResultListBox::AnnounceFocus() {
    if (!hwnd_ || GetFocus() != hwnd_ || shown_ == 0) return;
    const int caret = ItemIndex();
    if (caret < 0 || caret >= shown_ || caret == announced_) return;
    announced_ = caret;
    ui::NotifyAccessible(EVENT_OBJECT_FOCUS, hwnd_, caret + 1);
    if (SendMessageW(hwnd_, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0) {
        ui::NotifyAccessible(EVENT_OBJECT_SELECTION, hwnd_, caret + 1);
    }
}

RECT ResultListBox::ItemRect(int index) const {
    RECT client{};
    if (hwnd_) GetClientRect(hwnd_, &client);
    // 64-bit: half a million items of 57 pixels overflow an int.
    const int64_t top = static_cast<int64_t>(index - TopIndex()) * itemHeight_;
    const auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return RECT{client.left, clamp(top), client.right, clamp(top + itemHeight_)};
}

std::optional<std::string> ResultListBox::AccName(int child) {
    if (child == 0) return std::nullopt;
    TResult* r = ResultAt(child - 1);
    return r ? std::optional(r->Name) : std::nullopt;
}

std::optional<std::string> ResultListBox::AccDescription(int child) {
    if (child == 0) return std::nullopt;
    TResult* r = ResultAt(child - 1);
    return r ? std::optional(r->Path) : std::nullopt;
}

std::optional<std::string> ResultListBox::AccValue(int child) {
    if (child == 0) return std::nullopt;
    TResult* r = ResultAt(child - 1);
    if (!r) return std::nullopt;
    // What the three-line layout shows below the path, and the keyword that
    // the layouts show beside the name.
    std::string value = "Size: " + FormatFileSize(r->Size);
    if (const std::string created = FormatDateAndTime(r->CreatedTime); !created.empty()) {
        value += ", Created: " + created;
    }
    if (!r->MatchedKeyword.empty()) value += ", Keyword: " + r->MatchedKeyword;
    return value;
}

std::optional<long> ResultListBox::AccRole(int child) { return child == 0 ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM; }

std::optional<long> ResultListBox::AccState(int child) {
    if (child == 0) return std::nullopt;
    const int index = child - 1;
    long state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE |
                 STATE_SYSTEM_FOCUSABLE;
    if (hwnd_ && SendMessageW(hwnd_, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0) state |= STATE_SYSTEM_SELECTED;
    if (Focused() && ItemIndex() == index) state |= STATE_SYSTEM_FOCUSED;
    const RECT r = ItemRect(index);
    if (!hwnd_ || !IsWindowVisible(hwnd_) || r.bottom <= 0 || r.top >= ClientHeight()) {
        state |= STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_INVISIBLE;
    }
    if (const TResult* result = ResultAt(index); result && result->Missing) state |= STATE_SYSTEM_UNAVAILABLE;
    return state;
}

std::optional<RECT> ResultListBox::AccLocation(int child) {
    if (child == 0 || !hwnd_) return std::nullopt;
    return ui::PartOnScreen(hwnd_, ItemRect(child - 1));
}

std::optional<int> ResultListBox::AccFocus() {
    if (!Focused()) return -1;
    const int caret = ItemIndex();
    return caret >= 0 && caret < shown_ ? caret + 1 : 0;
}

std::optional<std::vector<int>> ResultListBox::AccSelection() {
    std::vector<int> children = SelectedIndices();
    for (int& c : children) ++c;
    return children;
}

std::optional<int> ResultListBox::AccChildAt(POINT screen) {
    if (!hwnd_) return std::nullopt;
    const std::optional<POINT> p = ui::PointInClient(hwnd_, screen);
    if (!p) return std::nullopt;
    return ItemAt(*p) + 1;  // 0 below the last item
}

bool ResultListBox::AccSelect(int child, long flags) {
    if (!hwnd_ || child < 1 || child > shown_) return false;
    const WPARAM index = static_cast<WPARAM>(child - 1);
    if (flags & SELFLAG_TAKEFOCUS) {
        ::SetFocus(hwnd_);
        SetItemIndex(child - 1);
    }
    if (flags & SELFLAG_TAKESELECTION) {
        SendMessageW(hwnd_, LB_SETSEL, FALSE, -1);
        SendMessageW(hwnd_, LB_SETSEL, TRUE, static_cast<LPARAM>(index));
    } else if (flags & SELFLAG_ADDSELECTION) {
        SendMessageW(hwnd_, LB_SETSEL, TRUE, static_cast<LPARAM>(index));
    } else if (flags & SELFLAG_REMOVESELECTION) {
        SendMessageW(hwnd_, LB_SETSEL, FALSE, static_cast<LPARAM>(index));
    }
    AnnounceFocus();
    return true;
}

void ResultListBox::Clear() {
    // The window keeps its rows until EndUpdate, drawn empty should it paint
    // before then: each change of its count redraws the scroll bar, which
    // costs more than the rest of a typed query's refresh, so a refill
    // changes it once, not to 0 and back.
    added_ = 0;
    shown_ = 0;
    inOrder_ = true;
    reordered_.clear();
}

void ResultListBox::AddItem(const std::string&, TResult* result) {
    const size_t i = static_cast<size_t>(added_);
    if (inOrder_ && !(source_ && i < source_->size() && source_->Made(i) == result)) {
        // Not the order Results holds: keep pointers from here on.
        inOrder_ = false;
        reordered_.clear();
        for (size_t k = 0; k < i; ++k) reordered_.push_back((*source_)[k].get());
    }
    if (!inOrder_) reordered_.push_back(result);
    ++added_;
}

void ResultListBox::AddResults(ResultSet& results) {
    if (inOrder_ && added_ == 0 && &results == source_) {
        added_ = static_cast<int>(results.size());
        return;
    }
    ResultList::AddResults(results);
}

void ResultListBox::EndUpdate() {
    shown_ = added_;
    announced_ = -1;
    if (!hwnd_) return;
    // A new list: nothing selected, the focus rectangle on the first item
    // and the first item at the top, as an emptied and refilled list has.
    if (SendMessageW(hwnd_, LB_GETCOUNT, 0, 0) != shown_) {
        SendMessageW(hwnd_, LB_SETCOUNT, static_cast<WPARAM>(shown_), 0);
    }
    if (shown_ > 0) {
        SendMessageW(hwnd_, LB_SETSEL, FALSE, -1);
        SendMessageW(hwnd_, LB_SETCARETINDEX, 0, FALSE);
        SendMessageW(hwnd_, LB_SETANCHORINDEX, 0, 0);
        SendMessageW(hwnd_, LB_SETTOPINDEX, 0, 0);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    // Clients holding the list's object read its items anew.
    ui::NotifyAccessible(EVENT_OBJECT_REORDER, hwnd_);
}

TResult* ResultListBox::ResultAt(int index) const {
    if (index < 0 || index >= shown_) return nullptr;
    const size_t i = static_cast<size_t>(index);
    if (!inOrder_) return i < reordered_.size() ? reordered_[i] : nullptr;
    if (!source_ || i >= source_->size()) return nullptr;
    return (*source_)[i].get();
}

void ResultListBox::SetItemHeight(int height) {
    if (height == itemHeight_ && hwnd_) return;
    itemHeight_ = height;
    if (hwnd_) SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, height);
}

int ResultListBox::TopIndex() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0)) : 0; }

int ResultListBox::ItemIndex() const {
    return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0)) : -1;
}

bool ResultListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (onDrawItem) onDrawItem(static_cast<int>(item.itemID), item.hDC, item.rcItem, item.itemState);
    return true;
}

bool ResultListBox::OnMeasureItem(MEASUREITEMSTRUCT& item) {
    item.itemHeight = static_cast<UINT>(itemHeight_);
    return true;
}

ResultListBox::Place ResultListBox::CurrentPlace() const { return {ItemIndex(), TopIndex(), SelectedIndices()}; }

void ResultListBox::RestorePlace(const Place& place) {
    if (!hwnd_ || shown_ == 0) return;
    for (int i : place.selected) {
        if (i >= 0 && i < shown_) SendMessageW(hwnd_, LB_SETSEL, TRUE, i);
    }
    const int item = std::clamp(place.item, 0, shown_ - 1);
    SendMessageW(hwnd_, LB_SETANCHORINDEX, static_cast<WPARAM>(item), 0);
    SendMessageW(hwnd_, LB_SETTOPINDEX, static_cast<WPARAM>(std::clamp(place.top, 0, shown_ - 1)), 0);
    SetItemIndex(item);
}

void ResultListBox::SetItemIndex(int index) {
    if (!hwnd_) return;
    SendMessageW(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    AnnounceFocus();
}

int ResultListBox::ItemAt(POINT client) const {
    // Worked out from the fixed item height: LB_ITEMFROMPOINT answers in a
    // 16-bit word, too small for a list of half a million results.
    if (!hwnd_ || shown_ == 0 || client.y < 0 || client.x < 0 || itemHeight_ <= 0) return -1;
    RECT r{};
    GetClientRect(hwnd_, &r);
    if (client.x >= r.right || client.y >= r.bottom) return -1;
    const int64_t index = static_cast<int64_t>(TopIndex()) + client.y / itemHeight_;
    return index < shown_ ? static_cast<int>(index) : -1;
}

int ResultListBox::ClientHeight() const {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return r.bottom - r.top;
}

std::vector<int> ResultListBox::SelectedIndices() const {
    std::vector<int> out;
    if (!hwnd_) return out;
    LRESULT n = SendMessageW(hwnd_, LB_GETSELCOUNT, 0, 0);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    n = SendMessageW(hwnd_, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out.data()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

}  // namespace zq::app
