/*
 * Lays out, paints and runs a row of picture buttons inside a single window; the items are plain
 * data, not windows. Layout turns items_ into rects_, one rectangle per item under the same index,
 * and painting, hit testing, tooltips and accessibility all read those. Whatever changes an item's
 * width or place therefore needs Layout first and UpdateTooltips after it. Mouse messages only
 * move the hot_ and pressed_ indexes, where -1 means none, until a release on the pressed item
 * goes to Click, which accessibility uses as well.
 */
#include "ui/toolbar.h"

#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/handles.h"
#include "ui/internal.h"

#include <commctrl.h>

#include <algorithm>

namespace zq::ui {

namespace {

const char kToolBarClass[] = "ZqToolBar";
constexpr int kImageSize = 24;
constexpr int kButtonHeight = 30;
constexpr int kPad = 4;          // around the picture
constexpr int kCaptionGap = 4;   // picture to caption
constexpr int kSeparatorWidth = 9;

// The frame of a highlighted item: the highlight colour darkened.
COLORREF Darker(COLORREF c) {
    // Whole-number arithmetic, rounded down per channel: the default highlight 226, 220, 209 gives
    // 169, 165, 156.
    return RGB(GetRValue(c) * 3 / 4, GetGValue(c) * 3 / 4, GetBValue(c) * 3 / 4);
}

}  // namespace

// Realize is called from this constructor because virtual calls made in a base constructor would
// not reach ToolBar's overrides.
ToolBar::ToolBar(Container& parent, Bounds bounds) : PaintedControl(parent, bounds) { Realize(); }

ToolBar::~ToolBar() {
    // The bar's window owns the tooltip, so Windows may already have destroyed it along with the
    // bar; hence the IsWindow test.
    if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

void ToolBar::CreateWindows() {
    // With CS_DBLCLKS the second of two quick presses arrives as WM_LBUTTONDBLCLK, which
    // OnPaintedMessage treats as an ordinary press.
    detail::RegisterClassOnce(kToolBarClass, DefWindowProcW, CS_DBLCLKS);
    hwnd_ = CreateChild(kToolBarClass, "", 0, 0, FormBounds(), id_);
    if (!hwnd_) return;
    Subclass(hwnd_);
    Layout();
    UpdateTooltips();
}

void ToolBar::ApplyFont() {
    Control::ApplyFont();
    // Laid out again for another dpi: the items' places and tips follow.
    Layout();
    UpdateTooltips();
    Invalidate();
}

// Reloads pictures only. Item places depend on the font as well and are worked out in ApplyFont.
void ToolBar::ApplyDpi() {
    for (Item& item : items_) LoadImage(item);
    Invalidate();
}

void ToolBar::LoadImage(Item& item) const {
    if (item.imageId == 0) return;
    // A picture that cannot be loaded now keeps the one it has.
    if (auto image = Image::FromResource(item.imageId, FormDpi())) item.image = std::move(image);
}

// The order counts: Layout must have given the new item its rectangle before UpdateTooltips and
// the next paint index rects_ by item.
int ToolBar::Add(Item item) {
    LoadImage(item);
    items_.push_back(std::move(item));
    Layout();
    UpdateTooltips();
    Invalidate();
    return Count() - 1;
}

int ToolBar::AddSeparator() {
    Item s;
    s.separator = true;
    s.enabled = false;
    return Add(std::move(s));
}

// Clears the whole group, this item included, and then sets the item. It does not call onClick, so
// code can set the state without running the action. Group 0 items are independent of each other.
// A bad index throws from at().
void ToolBar::SetChecked(int index, bool checked) {
    Item& item = items_.at(static_cast<size_t>(index));
    if (checked && item.group != 0) {
        for (Item& other : items_) {
            if (other.group == item.group) other.checked = false;
        }
    }
    item.checked = checked;
    Invalidate();
}

void ToolBar::SetItemEnabled(int index, bool enabled) {
    items_.at(static_cast<size_t>(index)).enabled = enabled;
    Invalidate();
}

void ToolBar::Click(int index) {
    // Unlike SetChecked, a bad index is ignored here, so -1 from ItemAt does no harm.
    if (index < 0 || index >= Count()) return;
    const Item& item = At(index);
    if (item.separator || !item.enabled || !enabled_) return;
    // Checked before the handler runs, so the handler already sees the new choice.
    if (item.group != 0) SetChecked(index, true);
    // A handler that adds an item can make items_ reallocate, which would leave item dangling and
    // destroy the function while it runs; the copy survives that.
    auto handler = item.onClick;  // the handler may change the bar
    if (handler) handler();
}

void ToolBar::SetColors(COLORREF background, COLORREF highlight) {
    background_ = background;
    highlight_ = highlight;
    Invalidate();
}

RECT ToolBar::ItemRect(int index) const {
    if (index < 0 || index >= static_cast<int>(rects_.size())) return {};
    return rects_[static_cast<size_t>(index)];
}

// Disabled items are found too; Paint and Click are what leave them inactive. PtInRect excludes
// the right and bottom edges, and the gap between two items belongs to neither.
int ToolBar::ItemAt(POINT p) const {
    for (int i = 0; i < static_cast<int>(rects_.size()); ++i) {
        if (!items_[static_cast<size_t>(i)].separator && PtInRect(&rects_[static_cast<size_t>(i)], p)) return i;
    }
    return -1;
}

void ToolBar::Layout() {
    rects_.clear();
    const Dpi dpi = FormDpi();
    const int buttonHeight = dpi.Scale(kButtonHeight);
    // Centres the row: a bar 36 high with buttons 30 high starts at 3. A bar lower than its
    // buttons starts at 0 and cuts them off at the bottom.
    const int top = std::max(0, (bounds_.height - buttonHeight) / 2);
    int x = dpi.Scale(2);
    // Unscaled, a picture button is 24 + 2 * 4 = 32 wide and runs from 2 to 34. A separator after
    // it runs from 35 to 44, and the next item starts at 45. Separators get a rectangle as well,
    // which keeps the indexes of rects_ and items_ equal.
    for (const Item& item : items_) {
        int w = dpi.Scale(kSeparatorWidth);
        if (!item.separator) {
            w = dpi.Scale(kImageSize + 2 * kPad);
            if (!item.caption.empty()) w += dpi.Scale(kCaptionGap) + TextWidth(item.caption, font_, dpi);
        }
        rects_.push_back({x, top, x + w, top + buttonHeight});
        x += w + dpi.Scale(1);
    }
}

void ToolBar::UpdateTooltips() {
    // Without a window there is nothing to attach tips to; CreateWindows calls this again once
    // there is one.
    if (!hwnd_) return;
    if (!tooltip_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   Instance(), nullptr);
        if (!tooltip_) return;
    }
    // One tool per item, id = index + 1; re-added whenever the items change.
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        TOOLINFOW ti{};
        // The V2 size leaves out the structure's last field, which older common controls do not
        // accept.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.hwnd = hwnd_;
        ti.uId = static_cast<UINT_PTR>(i + 1);
        // The tool is identified by window and id. Deleting it first makes room for a changed
        // rectangle or text, and does nothing for an item that had no tip.
        SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        const Item& item = items_[static_cast<size_t>(i)];
        if (item.separator || item.hint.empty()) continue;
        // The tooltip watches the bar's mouse messages itself, so OnPaintedMessage does not have
        // to relay them.
        ti.uFlags = TTF_SUBCLASS;
        ti.rect = rects_[static_cast<size_t>(i)];
        std::wstring hint = platform::Widen(item.hint);
        ti.lpszText = hint.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void ToolBar::SetHot(int index) {
    // Mouse moves arrive constantly; repainting only when the item changes avoids needless work.
    if (hot_ == index) return;
    hot_ = index;
    Invalidate();
}

void ToolBar::Paint(HDC dc) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    UniqueBrush back(CreateSolidBrush(Themed(background_, COLOR_WINDOW)));
    FillRect(dc, &client, back.Get());
    UniqueBrush light(CreateSolidBrush(Themed(highlight_, COLOR_HIGHLIGHT)));
    UniqueBrush frame(CreateSolidBrush(Themed(Darker(highlight_), COLOR_WINDOWTEXT)));
    // A checked item is filled a shade lighter than the one under the pointer.
    const COLORREF checkedColor = RGB((GetRValue(highlight_) + 255) / 2, (GetGValue(highlight_) + 255) / 2,
                                      (GetBValue(highlight_) + 255) / 2);
    UniqueBrush checkedBrush(CreateSolidBrush(Themed(checkedColor, COLOR_HIGHLIGHT)));
    SelectScope font(dc, FontHandle());
    SetBkMode(dc, TRANSPARENT);
    const Dpi dpi = FormDpi();
    const int imageSize = dpi.Scale(kImageSize);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Item& item = items_[static_cast<size_t>(i)];
        RECT r = rects_[static_cast<size_t>(i)];
        if (item.separator) {
            RECT line{(r.left + r.right) / 2, r.top + dpi.Scale(3), (r.left + r.right) / 2 + dpi.Scale(1),
                      r.bottom - dpi.Scale(3)};
            FillRect(dc, &line, frame.Get());
            continue;
        }
        // A disabled bar turns off all its items, whatever their own flags say.
        const bool active = item.enabled && enabled_;
        const bool hot = active && i == hot_;
        if (hot || item.checked) {
            // The pointer's colour wins over the checked one when both apply.
            FillRect(dc, &r, hot ? light.Get() : checkedBrush.Get());
            FrameRect(dc, &r, frame.Get());
        }
        // A pressed item moves its picture and caption by one pixel. It moves back when the
        // pointer slides off, which shows that releasing there will not click.
        const int shift = active && i == pressed_ && i == hot_ ? 1 : 0;
        // Unscaled, the picture sits 4 from the left edge and (30 - 24) / 2 = 3 from the top.
        RECT img{r.left + dpi.Scale(kPad) + shift, r.top + dpi.Scale(kButtonHeight - kImageSize) / 2 + shift, 0, 0};
        img.right = img.left + imageSize;
        img.bottom = img.top + imageSize;
        const Image* picture = active ? item.image.get()
                                      : (item.disabledImage ? item.disabledImage.get() : item.image.get());
        if (picture) {
            if (!active && !item.disabledImage) {
                // Faded: the picture blended at a third of its strength.
                UniqueMemoryDc mem(CreateCompatibleDC(dc));
                SelectScope sel(mem.Get(), picture->Bitmap());
                // The constant 85 of 255 is applied on top of the picture's own alpha, so
                // transparent parts stay transparent.
                BLENDFUNCTION blend{AC_SRC_OVER, 0, 85, AC_SRC_ALPHA};
                AlphaBlend(dc, img.left, img.top, imageSize, imageSize, mem.Get(), 0, 0,
                           picture->PixelWidth(), picture->PixelHeight(), blend);
            } else {
                picture->Draw(dc, img);
            }
        }
        if (!item.caption.empty()) {
            // The text colour has to pair with the fill: items filled from COLOR_HIGHLIGHT take
            // its matching text colour.
            const int onFill = hot || item.checked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
            SetTextColor(dc, active ? Themed(RGB(0, 0, 0), onFill) : GetSysColor(COLOR_GRAYTEXT));
            RECT text{img.right + dpi.Scale(kCaptionGap), r.top + shift, r.right, r.bottom + shift};
            const std::wstring caption = platform::Widen(item.caption);
            DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        }
    }
}

bool ToolBar::OnPaintedMessage(HWND child, UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    // The casts through short keep the sign. While the mouse is captured the pointer can be left
    // of or above the bar, and -1 arrives as 65535. For messages that carry no position p is
    // simply not used.
    const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    switch (msg) {
    case WM_MOUSEMOVE:
        pointer_.Track(child, msg);
        SetHot(ItemAt(p));
        result = 0;
        return true;
    case WM_MOUSELEAVE:
        pointer_.Track(child, msg);
        SetHot(-1);
        result = 0;
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        pressed_ = ItemAt(p);
        // Capture brings the release here even when the button comes up outside the bar; otherwise
        // pressed_ would stay set.
        if (pressed_ >= 0) SetCapture(child);
        Invalidate();
        result = 0;
        return true;
    case WM_LBUTTONUP: {
        // Saved first, because ReleaseCapture sends WM_CAPTURECHANGED, which resets pressed_.
        // Click comes last, with the press fully ended, since its handler may run a message loop
        // of its own.
        const int was = pressed_;
        pressed_ = -1;
        if (GetCapture() == child) ReleaseCapture();
        Invalidate();
        if (was >= 0 && ItemAt(p) == was) Click(was);
        result = 0;
        return true;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the press is dropped and a later release clicks
        // nothing.
        pressed_ = -1;
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Accessibility

std::optional<std::string> ToolBar::AccName(int child) {
    // Child 0 is the bar itself and child n is item n - 1 in all these methods. A number past the
    // last item throws from At.
    if (child == 0) return PaintedControl::AccName(child);
    const Item& item = At(child - 1);
    if (item.separator) return std::nullopt;
    // A picture alone has no text to read out, so its hint serves as the name.
    return item.caption.empty() ? item.hint : item.caption;
}

std::optional<std::string> ToolBar::AccDescription(int child) {
    if (child == 0) return std::nullopt;
    const Item& item = At(child - 1);
    if (item.separator || item.hint.empty()) return std::nullopt;
    return item.hint;
}

std::optional<long> ToolBar::AccRole(int child) {
    if (child == 0) return ROLE_SYSTEM_TOOLBAR;
    return At(child - 1).separator ? ROLE_SYSTEM_SEPARATOR : ROLE_SYSTEM_PUSHBUTTON;
}

std::optional<long> ToolBar::AccState(int child) {
    if (child == 0) return std::nullopt;
    const int index = child - 1;
    const Item& item = At(index);
    long state = 0;
    if (!IsShowing() || !hwnd_ || !IsWindowVisible(hwnd_)) state |= STATE_SYSTEM_INVISIBLE;
    // A separator reports at most that it is invisible; the other states belong to buttons.
    if (item.separator) return state;
    if (item.checked) state |= STATE_SYSTEM_CHECKED;
    if (!item.enabled || !enabled_) state |= STATE_SYSTEM_UNAVAILABLE;
    if (index == hot_) state |= STATE_SYSTEM_HOTTRACKED;
    if (index == pressed_) state |= STATE_SYSTEM_PRESSED;
    return state;
}

std::optional<RECT> ToolBar::AccLocation(int child) {
    if (child == 0 || !hwnd_) return std::nullopt;
    return PartOnScreen(hwnd_, ItemRect(child - 1));
}

std::optional<int> ToolBar::AccChildAt(POINT screen) {
    if (!hwnd_) return std::nullopt;
    const std::optional<POINT> p = PointInClient(hwnd_, screen);
    if (!p) return std::nullopt;
    // ItemAt gives -1 between items and on separators, which becomes 0, the bar itself. Item 2
    // becomes child 3.
    return ItemAt(*p) + 1;
}

std::optional<std::string> ToolBar::AccDefaultAction(int child) {
    if (child == 0 || At(child - 1).separator) return std::nullopt;
    return std::string("Press");
}

bool ToolBar::AccDoDefaultAction(int child) {
    if (child == 0) return false;
    const Item& item = At(child - 1);
    // Repeats the tests in Click because Click returns nothing, and the caller has to learn that
    // the action was refused.
    if (item.separator || !item.enabled || !enabled_) return false;
    Click(child - 1);
    return true;
}

}  // namespace zq::ui
