// First, before <windows.h> makes LoadIcon a macro: TResult::LoadIcon is meant.
#include "engine/result.h"

#include "app/viewer/viewer.h"

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>

#include "app/results/results_view.h"
#include "app/settings/options.h"
#include "app/transfer/clipboard_files.h"
#include "app/transfer/file_operations.h"
#include "app/viewer/details_popup.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"
#include "ui/image.h"


namespace zq::app {
namespace {

// The window comes without a border, so Paint draws the frame, and its place is set later through
// SetPosition.
ui::FormOptions ViewerOptions() {
    ui::FormOptions o;
    o.className = "TViewer";
    o.clientWidth = TViewer::kWidth;
    o.clientHeight = TViewer::kHeight;
    o.border = ui::BorderStyle::None;
    o.position = ui::FormPosition::Designed;
    o.color = GetSysColor(COLOR_INFOBK);
    o.font = ui::FontSpec{}.Face("MS Sans Serif").Size(8);
    o.taskbarButton = false;
    o.topMost = true;
    o.keyPreview = true;  // Esc and F6 from any of its buttons
    return o;
}

std::string WithoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the popup writes

std::string AttributeNames(uint32_t a) {
    using namespace platform;
    // "AnyFile" needs all six of these bits at once. The names come out in the order of the table
    // below, so an archived read-only file gives "ReadOnly, Archive"; bits outside the six add
    // nothing, and with none set the text is empty.
    const uint32_t all = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory | kAttrArchive;
    struct Name {
        bool on;
        const char* text;
    } const names[] = {
        {(a & kAttrDirectory) != 0, "Directory"}, {(a & kAttrReadOnly) != 0, "ReadOnly"},
        {(a & kAttrSystem) != 0, "SystemFile"},   {(a & kAttrVolume) != 0, "Volume ID"},
        {(a & kAttrArchive) != 0, "Archive"},     {(a & all) == all, "AnyFile"},
        {(a & kAttrHidden) != 0, "Hidden"},
    };
    std::string text;
    for (const Name& n : names) {
        if (!n.on) continue;
        if (!text.empty()) text += ", ";
        text += n.text;
    }
    return text;
}

std::string FallbackTypeName(const std::string& path) {
    const size_t slash = path.find_last_of("\\:");
    const size_t dot = path.rfind('.');
    std::string extension;
    // The dot counts only after the last separator. In C:\a.b\readme the dot is at 4 and the
    // backslash at 6, so there is no extension and the result is "File"; D:\notes.txt gives "TXT
    // File".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) extension = path.substr(dot + 1);
    // The cast to unsigned char is required, since toupper is undefined for the negative values
    // that non-ASCII bytes can have as char.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string text = extension + " File";
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

std::string FileTypeDescription(const std::string& path) {
    SHFILEINFOW info{};
    // SHGFI_USEFILEATTRIBUTES makes the shell answer from the name and the attributes passed,
    // without looking at the file. A failed call or a blank type name leads to the fallback.
    if (SHGetFileInfoW(platform::Widen(path).c_str(), 0, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES)) {
        std::string name = platform::Narrow(info.szTypeName);
        if (name.find_first_not_of(' ') != std::string::npos) return name;
    }
    return FallbackTypeName(path);
}

// ---------------------------------------------------------------------------
// Controls of the popup

IconBox::IconBox(ui::Container& parent, ui::Bounds bounds) : PaintedControl(parent, bounds) { Realize(); }

void IconBox::CreateWindows() {
    hwnd_ = CreateChild("STATIC", "", SS_OWNERDRAW, 0, FormBounds(), id_);
    if (hwnd_) Subclass(hwnd_);
}

void IconBox::SetIcon(HICON icon) {
    icon_.Reset(icon);
    Invalidate();
}

void IconBox::Paint(HDC dc) {
    RECT r{};
    GetClientRect(hwnd_, &r);
    // The background is filled first, or the previous icon would show through the transparent
    // parts of the new one. Without an icon the box stays empty.
    FillRect(dc, &r, OwnerForm().BackgroundBrush());
    // 32 pixels as designed, at the popup's dpi.
    const int size = Scale(32);
    if (icon_) DrawIconEx(dc, 0, 0, icon_.Get(), size, size, 0, nullptr, DI_NORMAL);
}

InfoBox::InfoBox(ui::Container& parent, ui::Bounds bounds, bool scrollBar)
    : Control(parent, bounds), scrollBar_(scrollBar) {
    // This has to follow the setting of scrollBar_, which CreateWindows reads to choose the window
    // style.
    Realize();
}

void InfoBox::CreateWindows() {
    DWORD style = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    if (scrollBar_) style |= WS_VSCROLL;
    hwnd_ = CreateChild("EDIT", text_, style, 0, FormBounds(), id_);
}

void InfoBox::CopyAll() {
    if (!hwnd_) return;
    // WM_COPY takes just the selection, so the whole text is selected for the copy and the
    // selection is removed again afterwards.
    SendMessageW(hwnd_, EM_SETSEL, 0, -1);
    SendMessageW(hwnd_, WM_COPY, 0, 0);
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

// ---------------------------------------------------------------------------
// TViewer

TViewer::TViewer(DetailsHost& host)
    : ui::Form(ViewerOptions()), Timer1(1), host_(host) {
    // Each row ties a button to its caption and picture. Another operation button also needs an
    // entry in the tab stop list and an onClick handler below.
    struct Operation {
        ui::FlatButton& button;
        const char* caption;
        int picture;
    } const operations[] = {
        {SpeedButton1, "Cut", ZQ_IDR_VIEWER_CUT},
        {SpeedButton2, "Copy", ZQ_IDR_VIEWER_COPY},
        {SpeedButton3, "Delete", ZQ_IDR_VIEWER_DELETE},
        {SpeedButton4, "Open parent folder", ZQ_IDR_VIEWER_FOLDER},
        {SpeedButton5, "Paste into folder", ZQ_IDR_VIEWER_PASTE},
    };
    for (const Operation& o : operations) {
        o.button.SetCaption(o.caption);
        o.button.LoadResource(o.picture);
    }
    NameMemo.SetFont(ui::FontSpec{}.Face("Verdana").Size(9).Bold());
    PathMemo.SetFont(ui::FontSpec{}.Face("MS Sans Serif").Size(8));
    OperationsLabel.SetText(kFileOperationsText);
    HideLabel.SetColors(RGB(0, 0, 255), RGB(0, 0, 255));
    HideLabel.SetFont(ui::FontSpec{}.Face("MS Sans Serif").Size(8).Underline());
    HideLabel.SetWordWrap(false);
    for (ui::Label* l : {&OperationsLabel, &FolderLabel, &TypeLabel, &SizeValue, &CreatedValue, &ModifiedValue,
                         &AccessValue, &AttributesValue}) {
        l->SetWordWrap(false);
    }

    SpeedButton6.LoadResource(ZQ_IDR_VIEWER_TEXT);
    SpeedButton6.SetHint("Copy file name to clipboard");
    SpeedButton7.LoadResource(ZQ_IDR_VIEWER_TEXT);
    SpeedButton7.SetHint("Copy file path to clipboard");
    PinOut.LoadResource(ZQ_IDR_VIEWER_PIN_OUT);
    PinOut.SetHint("Keep this window on screen");
    PinIn.LoadResource(ZQ_IDR_VIEWER_PIN_IN);
    PinIn.SetHint("Stop keeping this window on screen");
    // The keyboard's stops, in the order they are read: name, path, the
    // file's and the folder's operations, the link, the pin.
    for (ui::Control* c : std::initializer_list<ui::Control*>{&SpeedButton6, &SpeedButton7, &SpeedButton1,
                                                              &SpeedButton2, &SpeedButton3, &SpeedButton4,
                                                              &SpeedButton5, &HideLabel, &PinOut, &PinIn}) {
        // TakeFocus passes over any child without this flag.
        c->SetTabStop(true);
    }

    SpeedButton1.onClick = [this] { SpeedButton1Click(); };
    SpeedButton2.onClick = [this] { SpeedButton2Click(); };
    SpeedButton3.onClick = [this] { SpeedButton3Click(); };
    SpeedButton4.onClick = [this] { SpeedButton4Click(); };
    SpeedButton5.onClick = [this] { SpeedButton5Click(); };
    SpeedButton6.onClick = [this] { SpeedButton6Click(); };
    SpeedButton7.onClick = [this] { SpeedButton7Click(); };
    HideLabel.onClick = [this] { HideLabelClick(); };
    PinOut.onClick = [this] { PinOutClick(); };
    PinIn.onClick = [this] { PinInClick(); };
    Timer1.onTimer = [this] { Timer1Timer(); };
}

// The timer's handler captures this, so it is stopped before the members it uses are destroyed.
TViewer::~TViewer() { Timer1.Stop(); }

void TViewer::FormCreate() {
    // The layered style must be set before ApplyAlpha, because Windows accepts an opacity only for
    // a layered window.
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
    ApplyAlpha();
    ShowPinButtons(host_.Settings().Pinned == 1);
    Timer1.Start();
}

void TViewer::ShowPinButtons(bool pinned) {
    PinIn.SetVisible(pinned);
    // One of the two buttons shows at a time, offering the change that its click makes: PinIn
    // appears while the popup is pinned, and clicking it unpins.
    PinOut.SetVisible(!PinIn.Visible());
}

// Collects the item's data in locals and changes shown_ and the controls only once the item is
// found. A failed lookup throws with the previous item still displayed; OpenViewer catches that
// and answers false.
void TViewer::ShowFile(const TResult& result) {
    ShownFile next;
    next.name = result.Name;
    next.path = result.Path;
    next.isFolder = !next.path.empty() && next.path.back() == '\\';

    // The item itself, every attribute kind included; its size in full
    // (64 bits), where a signed 32-bit size would turn a 3 GB file negative.
    platform::DirEntry entry;
    if (!platform::FindItem(WithoutTrailingBackslash(next.path), entry)) {
        throw std::runtime_error("cannot list " + next.path);
    }
    auto icon = static_cast<HICON>(platform::LoadFileIcon(next.path, true));
    // The copy gives the popup a handle of its own, independent of the one the result keeps.
    if (!icon && result.Icon) icon = CopyIcon(static_cast<HICON>(result.Icon));

    // next is moved from here, so the code below reads shown_.
    shown_ = std::move(next);
    Image1.SetIcon(icon);
    NameMemo.SetText(shown_.name);
    PathMemo.SetText(shown_.path);
    TypeLabel.SetText(FileTypeDescription(shown_.path));
    SizeCaption.SetVisible(!shown_.isFolder);
    SizeValue.SetVisible(!shown_.isFolder);
    if (!shown_.isFolder) SizeValue.SetText(FormatFileSize(static_cast<int64_t>(entry.size)));
    AttributesValue.SetText(AttributeNames(entry.attributes));
    CreatedValue.SetText(FormatDateAndTime(platform::FileTimeToDateTime(entry.creationTime)));
    ModifiedValue.SetText(FormatDateAndTime(platform::FileTimeToDateTime(entry.lastWriteTime)));
    AccessValue.SetText(FormatDateAndTime(platform::FileTimeToDateTime(entry.lastAccessTime)));
}

void TViewer::SetAlpha(int alpha) {
    alpha_ = std::clamp(alpha, 0, 255);
    ApplyAlpha();
}

void TViewer::ApplyAlpha() {
    // Before the window exists the value is only kept in alpha_, and FormCreate applies it.
    if (Handle()) SetLayeredWindowAttributes(Handle(), 0, static_cast<BYTE>(alpha_), LWA_ALPHA);
}

void TViewer::Timer1Timer() {
    // A fade that OpenViewer starts at 100 runs 131, 162, 193, 224, 255 and is complete after five
    // ticks. From other starts SetAlpha clamps the last step to 255, after which ticks change
    // nothing.
    if (alpha_ != 255) SetAlpha(alpha_ + 31);
}

void TViewer::RestoreOperationsLabel() {
    OperationsLabel.SetTextColor(RGB(0, 0, 0));
    OperationsLabel.SetText(kFileOperationsText);
}

void TViewer::FormShow() {
    RestoreOperationsLabel();
    deleteArmed_ = false;
}

void TViewer::Shape1MouseMove() {
    // The label is reset only when its text or colour differs, since this runs on every mouse move
    // over the form.
    if (OperationsLabel.Text() != kFileOperationsText || OperationsLabel.TextColor() != RGB(0, 0, 0)) {
        RestoreOperationsLabel();
    }
}

std::vector<std::string> TViewer::ChosenPaths() const {
    std::vector<std::string> paths = host_.ListSelection();
    // With exactly one item selected, the popup's own item is taken, even if the selected one is
    // different. With several, the operation covers the whole selection, whether or not the shown
    // item is in it; with none, the list is empty.
    if (paths.size() == 1) return {shown_.path};
    return paths;
}

void TViewer::PutOnClipboard(bool cut) {
    std::string text;
    for (const std::string& path : ChosenPaths()) {
        text += WithoutTrailingBackslash(path);
        // A NUL ends each path, so the text has embedded NULs and must travel as a std::string;
        // read as a C string it would stop after the first path.
        text += '\0';
    }
    PutFilesOnClipboard(text, cut);
}

void TViewer::SpeedButton1Click() { PutOnClipboard(true); }
void TViewer::SpeedButton2Click() { PutOnClipboard(false); }

// The first click only puts the question in the label and arms the button; a click while it is
// armed deletes. FormShow disarms it, so a popup shown anew asks again.
void TViewer::SpeedButton3Click() {
    if (!deleteArmed_) {
        OperationsLabel.SetTextColor(kConfirmDeleteColor);
        OperationsLabel.SetText(kConfirmDeleteText);
        deleteArmed_ = true;
        return;
    }
    // The paths keep their trailing backslash, by which DeleteItem recognises a folder. The list
    // is taken once before the first deletion, and cancelling one item does not stop the rest.
    for (const std::string& path : ChosenPaths()) DeleteItem(Handle(), path);
    Hide();
}

void TViewer::SpeedButton4Click() { OpenParentFolder(shown_.path); }

// For a file this is the folder that contains it; for a folder it is the shown folder itself,
// since FolderOf keeps everything up to the last backslash.
void TViewer::SpeedButton5Click() { PasteFilesInto(Handle(), FolderOf(shown_.path)); }

void TViewer::SpeedButton6Click() { NameMemo.CopyAll(); }
void TViewer::SpeedButton7Click() { PathMemo.CopyAll(); }

void TViewer::HideLabelClick() {
    ui::CurrentDialogs().Inform(kRestoreViewerMessage);
    // The option must be 0 before DetailsSwitchedOff, which updates the check mark and saves the
    // options.
    host_.Settings().FileDetails = 0;
    host_.DetailsSwitchedOff();
    Hide();
}

void TViewer::PinOutClick() {
    host_.Settings().Pinned = 1;
    ShowPinButtons(true);
    // ShowPinButtons has just hidden the clicked button, so the focus moves to the results window
    // instead of staying on a hidden control.
    host_.FocusResults();
}

void TViewer::PinInClick() {
    host_.Settings().Pinned = 0;
    ShowPinButtons(false);
    host_.FocusResults();
}

// Gives the focus to the first child that is a tab stop, showing and enabled, and tries no other.
// The answer is whether that child really got it, because Windows may refuse to bring the window
// to the front.
bool TViewer::TakeFocus() {
    if (!IsVisible()) return false;
    for (ui::Control* c : Children()) {
        if (!c->TabStop() || !c->IsShowing() || !c->Enabled()) continue;
        SetForegroundWindow(Handle());
        c->SetFocus();
        return c->Focused();
    }
    return false;
}

bool TViewer::HoldsFocus() const {
    const HWND focus = GetFocus();
    // GetFocus sees only this thread's windows and is null while another program has the keyboard.
    // IsChild covers the popup's buttons.
    return Handle() && focus && (focus == Handle() || IsChild(Handle(), focus));
}

void TViewer::OnHide() {
    // When the focus is elsewhere it stays there, so hiding the popup does not pull the user out
    // of another window.
    if (HoldsFocus()) host_.FocusResults();
}

bool TViewer::OnKeyDown(UINT vk, bool alt) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Shift is not tested, so Shift+F6 counts as F6. The popup stays open; only the focus leaves
    // it.
    if (alt || ctrl || (vk != VK_ESCAPE && vk != VK_F6)) return false;
    host_.FocusResults();
    return true;
}

void TViewer::Paint(HDC dc) {
    RECT r{};
    GetClientRect(Handle(), &r);
    FillRect(dc, &r, BackgroundBrush());
    // The frame comes after the fill, which would otherwise paint over it.
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

bool TViewer::OnMessage(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    // The move is noted and then passed on like any other message. Over a child window Windows
    // sends it to that child, so this sees the form's own surface.
    if (msg == WM_MOUSEMOVE) Shape1MouseMove();
    return ui::HandlePaintMessages(Handle(), msg, wp, result, [this](HDC dc) { Paint(dc); });
}

}  // namespace zq::app
