// Popup menus: the tray menu and the results window's menu button.
//
// The items are objects that keep their state (caption, check mark, enabled,
// image); the menu handle is rebuilt from them when it is needed after a
// change. A chosen item's onClick runs after the menu has closed.
#pragma once

#include "ui/image.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zq::ui {

// Menu pictures by index (16x16 unless said otherwise).
class ImageList {
public:
    ImageList() = default;
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    // Index of the added picture, -1 when it could not be loaded.
    int Add(std::shared_ptr<const Image> image);
    int AddResource(int id, const char* type = RT_RCDATA);
    int Count() const { return static_cast<int>(images_.size()); }
    // A bitmap of the picture fit for a menu (premultiplied alpha), owned by
    // the list; nullptr for a bad index.
    HBITMAP MenuBitmap(int index) const;
    const Image* At(int index) const;

private:
    std::vector<std::shared_ptr<const Image>> images_;
    std::vector<UniqueBitmap> bitmaps_;
};

class PopupMenu;

class MenuItem {
public:
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    ~MenuItem();

    // Sub-items: the item becomes a submenu when it has any.
    MenuItem& Add(const std::string& caption, std::function<void()> onClick = {});
    MenuItem& AddSeparator();
    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem& At(int index) const { return *items_.at(static_cast<size_t>(index)); }
    MenuItem* ParentItem() const { return parent_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Index into the menu's ImageList (-1: no picture).
    int ImageIndex() const { return image_; }
    void SetImageIndex(int index);
    bool IsSeparator() const { return separator_; }

    // The command id of the item in its menu's handle.
    UINT Id() const { return id_; }
    // Runs onClick as a choice of the item would (when enabled).
    void Click();
    std::function<void()> onClick;

private:
    friend class PopupMenu;
    MenuItem(PopupMenu& menu, MenuItem* parent, std::string caption, bool separator);
    void Changed();
    HMENU Build() const;

    PopupMenu& menu_;
    MenuItem* parent_;
    std::string caption_;
    bool separator_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    int image_ = -1;
    UINT id_;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

class PopupMenu {
public:
    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Top-level items.
    MenuItem& Add(const std::string& caption, std::function<void()> onClick = {});
    MenuItem& AddSeparator();
    MenuItem& Root() { return *root_; }
    int Count() const { return root_->Count(); }
    MenuItem& At(int index) const { return root_->At(index); }

    // Pictures of the items (not owned; must outlive the menu's use).
    void SetImages(const ImageList* images);
    const ImageList* Images() const { return images_; }

    // The item with that caption anywhere in the menu (first found, depth
    // first), or with that command id; nullptr when there is none.
    MenuItem* Find(const std::string& caption) const;
    MenuItem* FindById(UINT id) const;

    // The menu handle, up to date with the items (rebuilt after changes; a
    // handle obtained earlier may then be gone).
    HMENU Handle();

    // Shows the menu at a screen point with `owner` receiving its messages,
    // waits for the choice, then runs the chosen item's onClick. Returns the
    // chosen item (nullptr: none). onPopup runs just before it shows.
    MenuItem* Popup(HWND owner, POINT screen, UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN);
    MenuItem* PopupAtCursor(HWND owner);
    // The tray pattern: SetForegroundWindow(owner), TrackPopupMenu, then
    // PostMessage(owner, WM_NULL) so that the menu closes when the user clicks
    // elsewhere.
    MenuItem* PopupFromTray(HWND owner);
    std::function<void()> onPopup;

private:
    friend class MenuItem;
    MenuItem* FindIn(const MenuItem& item, const std::string& caption) const;
    MenuItem* FindIdIn(const MenuItem& item, UINT id) const;
    UINT NextId() { return nextId_++; }

    std::unique_ptr<MenuItem> root_;
    const ImageList* images_ = nullptr;
    HMENU handle_ = nullptr;
    bool dirty_ = true;
    UINT nextId_ = 1;
};

}  // namespace zq::ui
