/*
 * Keeps a menu as a tree of item objects and turns it into a Win32 menu handle on demand. Changing
 * an item only sets the menu's dirty flag; the next call to Handle() destroys the old handle and
 * builds the whole tree anew. Showing the menu yields a command id, which is looked up in the
 * tree, and the item found runs its handler once the menu is closed. Pictures are borrowed from an
 * ImageList, which has to outlive the handle built with them.
 */
#include "ui/menu.h"
#include "platform/win32/wide.h"

namespace zq::ui {

// ---------------------------------------------------------------------------
// ImageList

int ImageList::Add(std::shared_ptr<const Image> image) {
    // The -1 for a null picture is also the "no picture" index of an item, so the result can go
    // straight to SetImageIndex.
    if (!image) return -1;
    // Menus draw a 32-bit premultiplied bitmap with its alpha; the list owns
    // the copy it hands out.
    bitmaps_.emplace_back(image->CopyBitmap());
    // Comes after the copy, since the move leaves `image` null. Both vectors grow together, so one
    // index serves both.
    images_.push_back(std::move(image));
    return Count() - 1;
}

// Menus are drawn at the system's dpi.
int ImageList::AddResource(int id, const char* type) { return Add(Image::FromResource(id, Dpi::OfSystem(), type)); }

HBITMAP ImageList::MenuBitmap(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return bitmaps_[static_cast<size_t>(index)].Get();
}

const Image* ImageList::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return images_[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------------------
// MenuItem

MenuItem::MenuItem(PopupMenu& menu, MenuItem* parent, std::string caption, bool separator)
    : menu_(menu), parent_(parent), caption_(std::move(caption)), separator_(separator), id_(menu.NextId()) {}

MenuItem::~MenuItem() = default;

// The returned reference stays valid as more items are added: the vector holds pointers, so only
// these move when it grows.
MenuItem& MenuItem::Add(const std::string& caption, std::function<void()> onClickHandler) {
    items_.push_back(std::unique_ptr<MenuItem>(new MenuItem(menu_, this, caption, false)));
    items_.back()->onClick = std::move(onClickHandler);
    Changed();
    return *items_.back();
}

MenuItem& MenuItem::AddSeparator() {
    items_.push_back(std::unique_ptr<MenuItem>(new MenuItem(menu_, this, "-", true)));
    Changed();
    return *items_.back();
}

// A run of changes costs one rebuild, at the next Handle(). A menu already on screen does not show
// them.
void MenuItem::Changed() { menu_.dirty_ = true; }

void MenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed();
}

void MenuItem::SetChecked(bool checked) {
    checked_ = checked;
    Changed();
}

void MenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Changed();
}

void MenuItem::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

void MenuItem::SetImageIndex(int index) {
    image_ = index;
    Changed();
}

// Runs a copy of the handler, so a handler that assigns a new onClick does not destroy the
// function being executed. Visibility is not checked: a hidden item still acts when clicked from
// code.
void MenuItem::Click() {
    if (!enabled_ || separator_) return;
    auto handler = onClick;
    if (handler) handler();
}

HMENU MenuItem::Build() const {
    HMENU menu = CreatePopupMenu();
    // One column for the check mark or the picture, as the tray menu wants.
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    info.dwStyle = MNS_CHECKORBMP;
    SetMenuInfo(menu, &info);
    // Counts inserted items only: with the second of three hidden, the others land at 0 and 1.
    // Choices are matched by id, so the shift does no harm.
    UINT pos = 0;
    for (const auto& item : items_) {
        if (!item->visible_) continue;
        MENUITEMINFOW mii{};
        // Declared outside the branch because dwTypeData points into it until InsertMenuItemW has
        // copied the text.
        std::wstring caption;
        mii.cbSize = sizeof(mii);
        if (item->separator_) {
            mii.fMask = MIIM_FTYPE;
            mii.fType = MFT_SEPARATOR;
        } else {
            mii.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
            mii.wID = item->id_;
            caption = platform::Widen(item->caption_);
            mii.dwTypeData = caption.data();
            mii.fState = (item->checked_ ? MFS_CHECKED : 0u) | (item->enabled_ ? 0u : MFS_DISABLED);
            if (!item->items_.empty()) {
                mii.fMask |= MIIM_SUBMENU;
                // Once attached, the submenu belongs to its parent, so destroying the top handle
                // frees the whole tree.
                mii.hSubMenu = item->Build();
            }
            const ImageList* images = menu_.images_;
            if (images && item->image_ >= 0) {
                // An index beyond the list gives nullptr, and the item then appears without a
                // picture.
                if (HBITMAP b = images->MenuBitmap(item->image_)) {
                    mii.fMask |= MIIM_BITMAP;
                    mii.hbmpItem = b;
                }
            }
        }
        InsertMenuItemW(menu, pos++, TRUE, &mii);
    }
    return menu;
}

// ---------------------------------------------------------------------------
// PopupMenu

PopupMenu::PopupMenu() : root_(new MenuItem(*this, nullptr, {}, false)) {}

PopupMenu::~PopupMenu() {
    if (handle_) DestroyMenu(handle_);
}

MenuItem& PopupMenu::Add(const std::string& caption, std::function<void()> onClick) {
    return root_->Add(caption, std::move(onClick));
}

MenuItem& PopupMenu::AddSeparator() { return root_->AddSeparator(); }

// Bitmap handles are written into the menu when it is built, so another list needs a rebuild.
// Adding pictures to the same list does not set the flag.
void PopupMenu::SetImages(const ImageList* images) {
    images_ = images;
    dirty_ = true;
}

// Tests a child before its own sub-items, and those before the next sibling. Separators are passed
// over, so looking for "-" does not return one; hidden items are found.
MenuItem* PopupMenu::FindIn(const MenuItem& item, const std::string& caption) const {
    for (const auto& child : item.items_) {
        if (!child->separator_ && child->caption_ == caption) return child.get();
        if (MenuItem* found = FindIn(*child, caption)) return found;
    }
    return nullptr;
}

MenuItem* PopupMenu::FindIdIn(const MenuItem& item, UINT id) const {
    for (const auto& child : item.items_) {
        if (child->id_ == id) return child.get();
        if (MenuItem* found = FindIdIn(*child, id)) return found;
    }
    return nullptr;
}

MenuItem* PopupMenu::Find(const std::string& caption) const { return FindIn(*root_, caption); }
// TrackPopupMenu returns 0 when nothing was chosen, and added items are numbered from 1, so 0
// means no item.
MenuItem* PopupMenu::FindById(UINT id) const { return id ? FindIdIn(*root_, id) : nullptr; }

HMENU PopupMenu::Handle() {
    if (dirty_ || !handle_) {
        if (handle_) DestroyMenu(handle_);
        handle_ = root_->Build();
        dirty_ = false;
    }
    return handle_;
}

MenuItem* PopupMenu::Popup(HWND owner, POINT screen, UINT flags) {
    // Runs before Handle(), so whatever it changes in the items is already in the menu that opens.
    if (onPopup) {
        auto handler = onPopup;
        handler();
    }
    HMENU menu = Handle();
    // TPM_RETURNCMD makes the choice the return value instead of a WM_COMMAND to the owner. Ids
    // come from one counter for the whole menu, so one search covers the submenus too.
    UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, flags | TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                screen.x, screen.y, 0, owner, nullptr));
    MenuItem* item = FindById(cmd);
    // The menu has closed: the handler may show windows, even this menu.
    if (item) item->Click();
    return item;
}

MenuItem* PopupMenu::PopupAtCursor(HWND owner) {
    POINT p{};
    GetCursorPos(&p);
    return Popup(owner, p);
}

MenuItem* PopupMenu::PopupFromTray(HWND owner) {
    // Without the foreground the menu would not close on a click elsewhere;
    // the WM_NULL makes the next click after it work (a known shell quirk).
    SetForegroundWindow(owner);
    // Read before onPopup runs, so the menu opens where the pointer was even if the handler takes
    // a while.
    POINT p{};
    GetCursorPos(&p);
    if (onPopup) {
        auto handler = onPopup;
        handler();
    }
    HMENU menu = Handle();
    UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RIGHTALIGN |
                                                          TPM_BOTTOMALIGN,
                                                p.x, p.y, 0, owner, nullptr));
    // Posted before Click(), since a handler that opens a modal window would otherwise hold it
    // back until that window closes.
    PostMessageW(owner, WM_NULL, 0, 0);
    MenuItem* item = FindById(cmd);
    if (item) item->Click();
    return item;
}

}  // namespace zq::ui
