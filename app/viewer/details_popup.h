// The results window's side of the details popup and of the files menu:
// opening and placing the popup, keeping it beside the window, and the
// menu's three commands over the selection. What they need of the rest of
// the program comes through DetailsHost, so that the popup never reaches
// into the main window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/menu.h"

namespace zq {
struct TResult;
}

namespace zq::app {

struct Options;
class TViewer;

// Where the details popup goes beside the results window (ShortcutTimer),
// inside the work area of the window's monitor.
struct PopupPlacement {
    int left;
    int top;
};
PopupPlacement PlaceDetailsPopup(const RECT& window, int popupWidth, int popupHeight, int viewerOffset,
                                 const RECT& workArea);

// What the popup and its owner need from the results window they serve.
class DetailsHost {
public:
    virtual ~DetailsHost() = default;
    // Pinned and FileDetails are read and switched from the popup.
    virtual Options& Settings() = 0;
    // "Don't show this window" was chosen: FileDetails is 0 by now; the
    // menu's check mark follows and the options are saved.
    virtual void DetailsSwitchedOff() = 0;
    // The results window takes the focus (failures ignored).
    virtual void FocusResults() = 0;
    // The Path of every selected item of the result list, in list order.
    virtual std::vector<std::string> ListSelection() const = 0;
    // The current view's selection as the files menu takes it: in a list
    // every selected item not Missing, its Path as stored (a folder keeps its
    // trailing backslash); in the tree every selected node that exists.
    virtual std::vector<std::string> FilesMenuPaths() const = 0;
    // Puts the paths on the clipboard for a paste (copy) or a move (cut);
    // false when there were none.
    virtual bool FilesToClipboard(const std::vector<std::string>& paths, bool cut) = 0;
};

class DetailsPopupOwner {
public:
    // `window` is the results window the popup stands beside.
    DetailsPopupOwner(TViewer& viewer, ui::Form& window, DetailsHost& host)
        : viewer_(viewer), window_(window), host_(host) {}

    // Fills, places and shows the popup for `result` beside the window,
    // centred on `pointer` (screen); `fade` starts it translucent. Shown only
    // while the window is active, which then takes the focus back. False
    // when the item could not be listed (the popup is not shown then).
    bool OpenViewer(const TResult& result, POINT pointer, bool fade);
    // ShortcutTimer's step: the popup beside the window, ViewerOffset below
    // its top, kept 20 pixels above the desktop's bottom.
    void FollowWithViewer();
    bool ViewerVisible() const;
    void HideViewer();
    // The keyboard's way into the popup: it shows `result` (opened at
    // `centre`, screen, unless it shows it already) and takes the focus.
    // False when it did not.
    bool FocusForKeyboard(const TResult& result, POINT centre);

    // The files menu: "Cut all selected", "Copy all selected", "Delete all
    // selected", shown at a screen point.
    ui::PopupMenu& FilesMenu();
    void ShowFilesMenu(POINT screen);
    void Cut1Click();
    void Copy1Click();
    void Delete1Click();

    // The popup's distance below the window's top (0: it does not follow).
    int ViewerOffset = 0;

private:
    TViewer& viewer_;
    ui::Form& window_;
    DetailsHost& host_;
    ui::PopupMenu filesMenu_;
};

}  // namespace zq::app
