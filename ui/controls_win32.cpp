/*
 * Implements the controls over Win32 child windows, some of them system classes and some painted
 * here. A constructor stores its text or items before calling Realize, because CreateWindows
 * builds the window from those members. Setters change the member first and then either message
 * the window or invalidate it for Paint to read. User actions come back through OnCommand or
 * OnPaintedMessage, which update the state before running a copy of the handler. Default and
 * cancel buttons are pointers kept in the form, while a list's selection and caret live only in
 * its window.
 */
#include "ui/controls.h"

#include "ui/application.h"
#include "ui/contrast.h"
#include "ui/handles.h"
#include "ui/internal.h"

#include <commctrl.h>

#include <algorithm>

namespace zq::ui {

namespace {

const char kLabelClass[] = "ZqLabel";
const char kPictureClass[] = "ZqPicture";

// Label and Picture call this before CreateChild, since Windows cannot create a window of a class
// that is not registered.
void RegisterCustomClasses() {
    // Drawn by the controls' subclass procedures; the class itself does the
    // default.
    detail::RegisterClassOnce(kLabelClass, DefWindowProcW, CS_DBLCLKS);
    detail::RegisterClassOnce(kPictureClass, DefWindowProcW, CS_DBLCLKS);
}

RECT ClientRect(HWND wnd) {
    RECT r{};
    GetClientRect(wnd, &r);
    return r;
}


}  // namespace

// ---------------------------------------------------------------------------
// Label

Label::Label(Container& parent, Bounds bounds, std::string text) : PaintedControl(parent, bounds) {
    text_ = std::move(text);
    Realize();
}

void Label::CreateWindows() {
    RegisterCustomClasses();
    hwnd_ = CreateChild(kLabelClass, text_, 0, 0, FormBounds(), id_);
    if (hwnd_) Subclass(hwnd_);
}

void Label::SetTextColor(COLORREF color) {
    color_ = color;
    Invalidate();
}

void Label::SetAlignment(Align align) {
    align_ = align;
    Invalidate();
}

void Label::SetWordWrap(bool wrap) {
    wrap_ = wrap;
    Invalidate();
}

void Label::SetPathEllipsis(bool on) {
    pathEllipsis_ = on;
    Invalidate();
}

void Label::SetShowPrefix(bool on) {
    showPrefix_ = on;
    Invalidate();
}

// Passes the designed width together with the dpi. Paint draws this same string, so what callers
// read here matches what is on screen.
std::string Label::DrawnText() const {
    return pathEllipsis_ ? ShortenPath(text_, bounds_.width, font_, FormDpi()) : text_;
}

// Fills the whole client area first, so text left from an earlier paint cannot show through the
// transparent drawing. The colour comes from the virtual CurrentColor, which is how a link's hover
// colour gets here; a disabled label takes the system's grey whether or not high contrast is on.
void Label::Paint(HDC dc) {
    RECT r = ClientRect(hwnd_);
    FillRect(dc, &r, OwnerForm().BackgroundBrush());
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, enabled_ ? Themed(CurrentColor(), COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    SelectScope font(dc, FontHandle());
    // A shortened path stays on one line even when wrap_ is true, because it was fitted to a
    // single line's width.
    UINT flags = wrap_ && !pathEllipsis_ ? DT_WORDBREAK : DT_SINGLELINE;
    if (!showPrefix_) flags |= DT_NOPREFIX;
    if (align_ == Align::Center) flags |= DT_CENTER;
    if (align_ == Align::Right) flags |= DT_RIGHT;
    const std::wstring wide = platform::Widen(DrawnText());
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, flags);
    PaintFocus(dc, r);
}

bool Label::OnPaintedMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& result) {
    // Returning false leaves hit testing to the usual handling, so a LinkLabel, whose Interactive
    // is true, still receives the mouse.
    if (msg != WM_NCHITTEST || Interactive()) return false;
    // Plain text lets the pointer through to the form.
    result = HTTRANSPARENT;
    return true;
}

// ---------------------------------------------------------------------------
// LinkLabel

LinkLabel::LinkLabel(Container& parent, Bounds bounds, std::string text)
    : Label(parent, bounds, std::move(text)) {
    color_ = kNormalColor;
}

void LinkLabel::SetColors(COLORREF normal, COLORREF hover) {
    color_ = normal;
    hover_ = hover;
    Invalidate();
}

void LinkLabel::Click() {
    if (!enabled_) return;
    // Calls a copy, so a handler that assigns a new onClick does not destroy the function it is
    // running in.
    auto handler = onClick;
    if (handler) handler();
}

bool LinkLabel::OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
        // TRUE ends the cursor processing; otherwise the default handling would put the class or
        // parent cursor back over the hand.
        result = TRUE;
        return true;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
        // Mouse moves arrive in a stream, so the label repaints only when Track returns true.
        if (pointer_.Track(child, msg)) Invalidate();
        result = 0;
        return true;
    case WM_LBUTTONUP: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT r = ClientRect(child);
        if (PtInRect(&r, p)) Click();
        result = 0;
        return true;
    }
    default:
        return Label::OnPaintedMessage(child, msg, wp, lp, result);
    }
}

// ---------------------------------------------------------------------------
// Button

Button::Button(Container& parent, Bounds bounds, std::string caption) : Control(parent, bounds) {
    text_ = std::move(caption);
    Realize();
}

// The form holds plain pointers to its default and cancel buttons, so they must be cleared before
// this object is gone.
Button::~Button() {
    Form& form = OwnerForm();
    if (form.defaultButton_ == this) form.defaultButton_ = nullptr;
    if (form.cancelButton_ == this) form.cancelButton_ = nullptr;
}

void Button::CreateWindows() {
    DWORD style = WS_TABSTOP | WS_GROUP | (IsDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    hwnd_ = CreateChild("BUTTON", text_, style, 0, FormBounds(), id_);
}

void Button::SetDefault(bool isDefault) {
    Form& form = OwnerForm();
    Button* old = form.defaultButton_;
    if (isDefault) form.defaultButton_ = this;
    else if (old == this) form.defaultButton_ = nullptr;
    // Restyles both the button that loses the role and the one that gains it. IsDefault reads the
    // form's pointer, so that had to change first: when OK takes over from Next, Next gets
    // BS_PUSHBUTTON and OK gets BS_DEFPUSHBUTTON. With no change of owner the same button is
    // simply styled twice.
    for (Button* b : {old, form.defaultButton_}) {
        if (b && b->hwnd_) {
            SendMessageW(b->hwnd_, BM_SETSTYLE, b->IsDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
    }
}

bool Button::IsDefault() const { return OwnerForm().defaultButton_ == this; }

void Button::SetCancel(bool isCancel) {
    Form& form = OwnerForm();
    if (isCancel) form.cancelButton_ = this;
    else if (form.cancelButton_ == this) form.cancelButton_ = nullptr;
}

bool Button::IsCancel() const { return OwnerForm().cancelButton_ == this; }

void Button::Click() {
    if (!enabled_) return;
    // The handler may run a long job with its own message loops; keep what
    // we need on the stack.
    auto handler = onClick;
    ModalResult result = modalResult_;
    Form& form = OwnerForm();
    if (handler) handler();
    if (result != ModalResult::None) form.SetModalResult(result);
}

bool Button::OnCommand(int, int code) {
    if (code == BN_CLICKED) {
        // Enter/Escape reach a disabled or hidden button through the
        // dialog manager too; only a button the user can see acts.
        if (IsShowing()) Click();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Edit

Edit::Edit(Container& parent, Bounds bounds, std::string text) : Control(parent, bounds) {
    text_ = std::move(text);
    Realize();
}

void Edit::CreateWindows() {
    // The flag keeps onChange quiet for any EN_CHANGE sent while the window is being created.
    // hwnd_ may not be assigned yet at that point, and Value then answers with text_.
    settingText_ = true;
    hwnd_ = CreateChild("EDIT", text_, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, FormBounds(), id_);
    settingText_ = false;
}

std::string Edit::Value() const {
    if (!hwnd_) return text_;
    return detail::WindowText(hwnd_);
}

void Edit::SelectAll() {
    if (hwnd_) SendMessageW(hwnd_, EM_SETSEL, 0, -1);
}

void Edit::ApplyText() {
    // SetWindowTextW on a one-line edit sends EN_CHANGE before it returns, so the flag has to
    // cover the whole call.
    settingText_ = true;
    if (hwnd_) SetWindowTextW(hwnd_, platform::Widen(text_).c_str());
    settingText_ = false;
}

bool Edit::OnCommand(int, int code) {
    if (code != EN_CHANGE) return false;
    // text_ follows the window for changes made in code too; only the handler is held back by
    // settingText_.
    text_ = Value();
    if (!settingText_ && onChange) {
        auto handler = onChange;
        handler();
    }
    return true;
}

// ---------------------------------------------------------------------------
// GroupBox

GroupBox::GroupBox(Container& parent, Bounds bounds, std::string caption) : Control(parent, bounds) {
    text_ = std::move(caption);
    Realize();
}

void GroupBox::CreateWindows() { hwnd_ = CreateChild("BUTTON", text_, BS_GROUPBOX, 0, FormBounds(), id_); }

// Adds up the offsets of the containers around it. With a parent origin of (100, 50) and this box
// at (10, 20), a control designed at (5, 5) lands at (115, 75) before scaling.
POINT GroupBox::Origin() const {
    POINT o = Control::Parent().Origin();
    return {o.x + bounds_.left, o.y + bounds_.top};
}

void GroupBox::ApplyVisible() {
    Control::ApplyVisible();
    RefreshChildren();
}

// The controls inside are placed from Origin, which depends on bounds_, so they have to be placed
// again whenever the box moves.
void GroupBox::ApplyBounds() {
    Control::ApplyBounds();
    RefreshChildren();
}

// ---------------------------------------------------------------------------
// RadioGroup

RadioGroup::RadioGroup(Container& parent, Bounds bounds, std::string caption, std::vector<std::string> items)
    : Control(parent, bounds), items_(std::move(items)) {
    text_ = std::move(caption);
    // One command id per item, in item order, and made before Realize because CreateWindows looks
    // them up. OnCommand turns an id back into an index by its position here.
    for (size_t i = 0; i < items_.size(); ++i) radioIds_.push_back(NewCommandId());
    Realize();
}

RadioGroup::~RadioGroup() {
    // IsWindow skips items whose creation failed and windows that were already destroyed along
    // with their parent.
    for (HWND w : radios_) {
        if (IsWindow(w)) DestroyWindow(w);
    }
    radios_.clear();
}

Bounds RadioGroup::ItemBounds(int index) const {
    // Items share the height below the caption evenly, as the classic
    // radio group lays them out.
    Bounds g = FormBounds();
    // At least 1, so a group without items does not divide by zero.
    const int n = std::max(1, Count());
    const int th = LineHeight(font_, FormDpi());
    const int avail = g.height - th - Scale(5);
    const int itemHeight = avail / n;
    // Pixels left over by the division are split above and below the items. If Scale leaves
    // numbers unchanged, height 105, line height 13 and four items give avail 87, itemHeight 21
    // and remainder 3, so top is 13 + 1 + 1 = 15 and the items start at 15, 36, 57 and 78.
    const int top = th + Scale(1) + (avail % n) / 2;
    return {g.left + Scale(8), g.top + top + index * itemHeight, g.width - Scale(10), itemHeight};
}

void RadioGroup::CreateWindows() {
    hwnd_ = CreateChild("BUTTON", text_, BS_GROUPBOX, 0, FormBounds(), id_);
    if (!hwnd_) return;
    radios_.clear();
    for (int i = 0; i < Count(); ++i) {
        // WS_GROUP on the first item alone makes the radios one group for the arrow keys.
        // BS_RADIOBUTTON does not check itself on a click, so SetItemIndex has to set all the
        // checks.
        DWORD style = BS_RADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        // The checked item (else the first) takes the Tab stop.
        if (i == (index_ >= 0 ? index_ : 0)) style |= WS_TABSTOP;
        HWND r = CreateChild("BUTTON", items_[static_cast<size_t>(i)], style, 0, ItemBounds(i),
                             radioIds_[static_cast<size_t>(i)]);
        if (r && i == index_) SendMessageW(r, BM_SETCHECK, BST_CHECKED, 0);
        radios_.push_back(r);
    }
}

std::vector<HWND> RadioGroup::ExtraWindows() const { return radios_; }

HWND RadioGroup::ItemHandle(int index) const {
    if (index < 0 || index >= static_cast<int>(radios_.size())) return nullptr;
    return radios_[static_cast<size_t>(index)];
}

void RadioGroup::SetItemIndex(int index) {
    // An index out of range clears the choice; the Tab stop then falls back to the first item so
    // the keyboard can still reach the group.
    if (index < -1 || index >= Count()) index = -1;
    index_ = index;
    for (int i = 0; i < static_cast<int>(radios_.size()); ++i) {
        HWND r = radios_[static_cast<size_t>(i)];
        // BM_SETCHECK sends no BN_CLICKED, so choosing an item from code does not run onChange.
        SendMessageW(r, BM_SETCHECK, i == index_ ? BST_CHECKED : BST_UNCHECKED, 0);
        LONG_PTR style = GetWindowLongPtrW(r, GWL_STYLE);
        bool stop = i == (index_ >= 0 ? index_ : 0);
        SetWindowLongPtrW(r, GWL_STYLE, stop ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    }
}

void RadioGroup::ApplyBounds() {
    Control::ApplyBounds();
    for (int i = 0; i < static_cast<int>(radios_.size()); ++i) {
        Bounds b = ItemBounds(i);
        SetWindowPos(radios_[static_cast<size_t>(i)], nullptr, b.left, b.top, b.width, b.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool RadioGroup::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return false;
    auto it = std::find(radioIds_.begin(), radioIds_.end(), id);
    if (it == radioIds_.end()) return false;
    int index = static_cast<int>(it - radioIds_.begin());
    // Clicking the item already chosen changes nothing and runs no handler, but still counts as
    // handled.
    if (index != index_ && enabled_) {
        // Comes before the handler, so that onChange reads the new ItemIndex.
        SetItemIndex(index);
        auto handler = onChange;
        if (handler) handler();
    }
    return true;
}

// ---------------------------------------------------------------------------
// ListBox

ListBox::ListBox(Container& parent, Bounds bounds, bool multiSelect) : Control(parent, bounds), multi_(multiSelect) {
    Realize();
}

void ListBox::CreateWindows() {
    // There is no LBS_SORT, so the window keeps insertion order and an index means the same item
    // in items_ and in the window. Sorting the window would break Delete, SetItem and the
    // selection calls.
    DWORD style = WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                  (multi_ ? LBS_EXTENDEDSEL : 0);
    hwnd_ = CreateChild("LISTBOX", "", style, WS_EX_CLIENTEDGE, FormBounds(), id_);
    if (!hwnd_) return;
    // Items added while there was no window are held in items_ and filled in here.
    for (const auto& item : items_) {
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(item).c_str()));
    }
}

int ListBox::Add(const std::string& item) {
    items_.push_back(item);
    if (hwnd_) SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(item).c_str()));
    return Count() - 1;
}

void ListBox::Delete(int index) {
    // An index outside the list is ignored, so items_ and the window stay in step.
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    if (hwnd_) SendMessageW(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void ListBox::SetItem(int index, const std::string& item) {
    if (index < 0 || index >= Count()) return;
    items_[static_cast<size_t>(index)] = item;
    if (!hwnd_) return;
    // Selection and caret are read before the delete, since a list box cannot change an item's
    // text in place and both are lost with the old string.
    const bool selected = Selected(index);
    const int caret = ItemIndex();
    SendMessageW(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageW(hwnd_, LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(platform::Widen(item).c_str()));
    SetSelected(index, selected);
    // Restored last, because selecting an item in a multi-select list can move the caret.
    if (caret >= 0) SetItemIndex(caret);
}

void ListBox::Clear() {
    items_.clear();
    if (hwnd_) SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
}

bool ListBox::Selected(int index) const {
    if (!hwnd_ || index < 0 || index >= Count()) return false;
    // LB_GETSEL gives a positive number for a selected item, 0 for an unselected one and LB_ERR,
    // which is negative, on failure.
    if (multi_) return SendMessageW(hwnd_, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    return SendMessageW(hwnd_, LB_GETCURSEL, 0, 0) == index;
}

void ListBox::SetSelected(int index, bool selected) {
    // The range check matters beyond tidiness: LB_SETSEL with index -1 would select or clear every
    // item at once.
    if (!hwnd_ || index < 0 || index >= Count()) return;
    if (multi_) {
        SendMessageW(hwnd_, LB_SETSEL, selected, index);
    } else if (selected) {
        SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    } else if (Selected(index)) {
        SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
}

std::vector<int> ListBox::SelectedIndices() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i) {
        if (Selected(i)) out.push_back(i);
    }
    return out;
}

void ListBox::DeleteSelected() {
    auto sel = SelectedIndices();
    // Goes from the last index to the first, because each delete moves the later items up. With 1
    // and 3 selected, deleting 1 first would turn the old item 3 into item 2, and Delete(3) would
    // remove the old item 4.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) Delete(*it);
}

int ListBox::ItemIndex() const {
    if (!hwnd_) return -1;
    // A multi-select list reports the caret, which need not be selected; a single-select list
    // reports its selection.
    LRESULT r = SendMessageW(hwnd_, multi_ ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0);
    // A caret index of 0 in an empty list is not an item, so anything at or past Count() also
    // becomes -1.
    return r == LB_ERR || r >= Count() ? -1 : static_cast<int>(r);
}

void ListBox::SetItemIndex(int index) {
    if (!hwnd_) return;
    if (multi_) SendMessageW(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    else SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool ListBox::OnCommand(int, int code) {
    std::function<void()> handler;
    if (code == LBN_SELCHANGE) handler = onSelectionChange;
    else if (code == LBN_DBLCLK) handler = onDoubleClick;
    else return false;
    // A notification nobody listens to is still reported as handled.
    if (handler) handler();
    return true;
}

// ---------------------------------------------------------------------------
// ProgressBar

ProgressBar::ProgressBar(Container& parent, Bounds bounds) : Control(parent, bounds) { Realize(); }

void ProgressBar::CreateWindows() {
    hwnd_ = CreateChild("msctls_progress32", "", PBS_SMOOTH, 0, FormBounds(), id_);
    if (!hwnd_) return;
    // The range goes first, as the control limits a position to the range it has at that moment.
    SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void ProgressBar::SetRange(int min, int max) {
    min_ = min;
    // Keeps min_ <= max_, which std::clamp requires. SetRange(10, 5) becomes 10 to 10, and a
    // position of 0 moves to 10.
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    if (hwnd_) SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void ProgressBar::SetPosition(int position) {
    position_ = std::clamp(position, min_, max_);
    if (hwnd_) SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

// ---------------------------------------------------------------------------
// Picture

Picture::Picture(Container& parent, Bounds bounds, PictureMode mode) : PaintedControl(parent, bounds), mode_(mode) {
    Realize();
}

void Picture::SetBackColor(COLORREF color) {
    backBrush_.Reset(CreateSolidBrush(color));
    Invalidate();
}

HBRUSH Picture::BackBrush() const { return backBrush_ ? backBrush_.Get() : OwnerForm().BackgroundBrush(); }

void Picture::CreateWindows() {
    RegisterCustomClasses();
    hwnd_ = CreateChild(kPictureClass, "", 0, 0, FormBounds(), id_);
    if (hwnd_) Subclass(hwnd_);
}

Picture::ImageSource Picture::ResourceSource(int id, const char* type) {
    // The source is kept for later dpi changes, and `type` is captured as a pointer, not as text,
    // so it must stay valid as long as the source does. FileSource captures its own copy of the
    // path.
    return [id, type](Dpi dpi) { return Image::FromResource(id, dpi, type); };
}

Picture::ImageSource Picture::FileSource(const std::string& path) {
    return [path](Dpi dpi) { return Image::FromFile(path, dpi); };
}

bool Picture::Load(ImageSource source) {
    auto image = source(FormDpi());
    if (!image) return false;
    SetImage(std::move(image));
    // Must follow SetImage, which clears source_; the other way round the picture would not reload
    // at another dpi.
    source_ = std::move(source);
    return true;
}

bool Picture::LoadResource(int id, const char* type) { return Load(ResourceSource(id, type)); }

bool Picture::LoadFile(const std::string& path) { return Load(FileSource(path)); }

void Picture::SetImage(std::shared_ptr<const Image> image) {
    image_ = std::move(image);
    source_ = nullptr;
    Invalidate();
}

void Picture::ApplyDpi() {
    // A picture given through SetImage has no source and stays as it is.
    if (!source_) return;
    // A picture that cannot be loaded now keeps the one it has.
    if (auto image = source_(FormDpi())) image_ = std::move(image);
    Invalidate();
}

void Picture::SetMode(PictureMode mode) {
    mode_ = mode;
    Invalidate();
}

void Picture::Click() {
    if (!enabled_) return;
    auto handler = onClick;
    if (handler) handler();
}

void Picture::Paint(HDC dc) {
    RECT r = ClientRect(hwnd_);
    FillRect(dc, &r, BackBrush());
    const Image* image = CurrentImage();
    if (!image) {
        PaintFocus(dc, r);
        return;
    }
    RECT dest = r;
    if (mode_ != PictureMode::Stretch) {
        // The picture as designed, at the display's size.
        const int w = Scale(image->Width()), h = Scale(image->Height());
        // The client area starts at 0, so r.right is its width. A picture larger than the bounds
        // gets a negative offset: 140 wide in 100 gives x = -20, and 20 pixels are cut off on
        // either side.
        int x = mode_ == PictureMode::Center ? (r.right - w) / 2 : 0;
        int y = mode_ == PictureMode::Center ? (r.bottom - h) / 2 : 0;
        dest = {x, y, x + w, y + h};
    }
    image->Draw(dc, dest);
    // Drawn after the picture, which would otherwise cover the focus mark.
    PaintFocus(dc, r);
}

bool Picture::OnKeyPress() {
    // Without a handler the key is left unhandled.
    if (!onClick || !enabled_) return false;
    Click();
    return true;
}

bool Picture::OnPaintedMessage(HWND child, UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_NCHITTEST:
        if (onClick) return false;
        // A picture nobody clicks is part of the form (a frame piece, say).
        result = HTTRANSPARENT;
        return true;
    case WM_LBUTTONDOWN:
        pressed_ = true;
        // With the capture held, the release arrives here even if the pointer has left the
        // picture.
        SetCapture(child);
        Invalidate();
        result = 0;
        return true;
    case WM_LBUTTONUP: {
        // A release whose press began elsewhere is not a click.
        if (!pressed_) return false;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure
        // before it returns.
        pressed_ = false;
        ReleaseCapture();
        Invalidate();
        // Captured coordinates can be negative and arrive as unsigned words: 65531 is -5 once cast
        // to short. PtInRect then rejects it, so dragging off the picture before letting go
        // cancels the click.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT r = ClientRect(child);
        if (PtInRect(&r, p)) Click();
        result = 0;
        return true;
    }
    case WM_CAPTURECHANGED:
        pressed_ = false;
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// ImageButton

ImageButton::ImageButton(Container& parent, Bounds bounds) : Picture(parent, bounds, PictureMode::Stretch) {
    EnsureTooltip();
}

ImageButton::~ImageButton() {
    // The tooltip is owned by the form's window, not by hwnd_, so it does not go away with the
    // button; it may already be gone if the form's window was destroyed first.
    if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

void ImageButton::CreateWindows() {
    Picture::CreateWindows();
    EnsureTooltip();
}

void ImageButton::EnsureTooltip() {
    // Safe to call repeatedly: it creates one tooltip, and only once there is both a window and a
    // hint.
    if (tooltip_ || !hwnd_ || hint_.empty()) return;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, OwnerForm().Handle(),
                               nullptr, Instance(), nullptr);
    if (!tooltip_) return;
    std::wstring text = platform::Widen(TipText());
    TOOLINFOW ti{};
    // The size without the structure's last, reserved field, which older common controls also
    // accept.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = OwnerForm().Handle();
    // The form's handle and this window's handle together identify the tool, so UpdateTooltip has
    // to fill in the same pair. TTF_SUBCLASS lets the tooltip watch the mouse over the button by
    // itself.
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    ti.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ImageButton::SetHint(const std::string& hint) {
    hint_ = hint;
    UpdateTooltip();
}

void ImageButton::SetShortcut(const std::string& keys) {
    shortcut_ = keys;
    UpdateTooltip();
}

// "Print" with the shortcut "Ctrl+P" becomes "Print (Ctrl+P)".
std::string ImageButton::TipText() const { return shortcut_.empty() ? hint_ : hint_ + " (" + shortcut_ + ")"; }

void ImageButton::UpdateTooltip() {
    // A shortcut set before the hint creates nothing yet; it appears once SetHint gets here, since
    // TipText reads both.
    if (!tooltip_) {
        EnsureTooltip();
        return;
    }
    std::wstring text = platform::Widen(TipText());
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = OwnerForm().Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    ti.lpszText = text.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ImageButton::SetImages(std::shared_ptr<const Image> normal, std::shared_ptr<const Image> over) {
    image_ = std::move(normal);
    over_ = std::move(over);
    source_ = nullptr;
    overSource_ = nullptr;
    Invalidate();
}

bool ImageButton::LoadPair(ImageSource normalSource, ImageSource overSource) {
    auto normal = normalSource(FormDpi());
    auto over = overSource(FormDpi());
    // Both pictures are loaded before either is stored, so a failure cannot leave a new picture
    // paired with an old one.
    if (!normal || !over) return false;
    SetImages(std::move(normal), std::move(over));
    // SetImages clears both sources, so they are stored after it.
    source_ = std::move(normalSource);
    overSource_ = std::move(overSource);
    return true;
}

bool ImageButton::LoadFiles(const std::string& normalPath, const std::string& overPath) {
    return LoadPair(FileSource(normalPath), FileSource(overPath));
}

bool ImageButton::LoadResources(int normalId, int overId, const char* type) {
    return LoadPair(ResourceSource(normalId, type), ResourceSource(overId, type));
}

void ImageButton::ApplyDpi() {
    Picture::ApplyDpi();
    if (!overSource_) return;
    // Here the two pictures stand alone: one that fails to reload keeps its old image even if the
    // other was replaced.
    if (auto over = overSource_(FormDpi())) over_ = std::move(over);
}

const Image* ImageButton::CurrentImage() const {
    // Without a pointer-over picture the normal one is drawn in every state.
    if ((Hovered() || pressed_) && over_) return over_.get();
    return image_.get();
}

bool ImageButton::OnPaintedMessage(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_NCHITTEST:
        // Unlike a plain Picture, it takes the mouse even without onClick, so hovering and the
        // tooltip still work.
        result = HTCLIENT;
        return true;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
        if (pointer_.Track(child, msg)) Invalidate();
        result = 0;
        return true;
    default:
        return Picture::OnPaintedMessage(child, msg, wp, lp, result);
    }
}

// ---------------------------------------------------------------------------
// Page

Page::Page(Container& parent, Bounds bounds) : parent_(parent), bounds_(bounds) {}

Page::~Page() = default;

POINT Page::Origin() const {
    POINT o = parent_.Origin();
    return {o.x + bounds_.left, o.y + bounds_.top};
}

void Page::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    // The page has no window to hide, so its controls are shown or hidden one by one from
    // ShowsChildren.
    RefreshChildren();
}

void PageGroup::Add(Page& page) {
    pages_.push_back(&page);
    // index_ still refers to the pages added earlier, so a page joins hidden and appears only
    // through ShowPage.
    page.SetVisible(index_ == PageCount() - 1);
}

void PageGroup::ShowPage(int index) {
    index_ = index >= 0 && index < PageCount() ? index : -1;
    for (int i = 0; i < PageCount(); ++i) {
        // The others are hidden first, so two pages are not visible at the same moment.
        if (i != index_) pages_[static_cast<size_t>(i)]->SetVisible(false);
    }
    if (index_ >= 0) pages_[static_cast<size_t>(index_)]->SetVisible(true);
}

// ---------------------------------------------------------------------------
// What screen readers are told of the clickable painted controls

namespace {

constexpr char kPressAction[] = "Press";

}  // namespace

std::optional<long> LinkLabel::AccRole(int child) {
    // Child 0 is the control itself in the accessibility interface; these controls answer nothing
    // for other ids.
    return child == 0 ? std::optional<long>(ROLE_SYSTEM_LINK) : std::nullopt;
}

std::optional<std::string> LinkLabel::AccDefaultAction(int child) {
    return child == 0 ? std::optional<std::string>("Jump") : std::nullopt;
}

bool LinkLabel::AccDoDefaultAction(int child) {
    // Click checks enabled_ too, but does so silently; testing here lets the screen reader hear
    // that nothing was done.
    if (child != 0 || !enabled_) return false;
    Click();
    return true;
}

std::optional<long> Picture::AccRole(int child) {
    if (child != 0) return std::nullopt;
    // Decided at each query, so assigning onClick later changes the role.
    return onClick ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_GRAPHIC;
}

std::optional<std::string> Picture::AccDefaultAction(int child) {
    return child == 0 && onClick ? std::optional<std::string>(kPressAction) : std::nullopt;
}

bool Picture::AccDoDefaultAction(int child) {
    if (child != 0 || !onClick || !enabled_) return false;
    Click();
    return true;
}

std::optional<std::string> ImageButton::AccName(int child) {
    // A text set on the control wins over the hint.
    if (child == 0 && Text().empty() && !hint_.empty()) return hint_;
    return Picture::AccName(child);
}

std::optional<std::string> ImageButton::AccKeyboardShortcut(int child) {
    if (child == 0 && !shortcut_.empty()) return shortcut_;
    return std::nullopt;
}

bool LinkLabel::OnKeyPress() {
    if (!enabled_) return false;
    Click();
    return true;
}

}  // namespace zq::ui
