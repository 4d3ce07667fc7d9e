/*
 * Edits the favourite keywords in a list that is a working copy: showing the form fills it from
 * the file, the buttons change only the list, and OK writes it back. ShowFavouritesForm claims the
 * process's single slot under gOpenLock, then hands StartWindowThread a lambda that makes and
 * shows the form on the new thread. Hiding the form frees the slot and ends that thread's message
 * loop.
 */
#include "shellext/contextmenu/favourites_form.h"

#include "shellext/common/window_thread.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <mutex>

namespace zq::shellext {

namespace {

void Forget(HWND wnd);

class TWisketFavouritesForm : public ui::Form {
public:
    TWisketFavouritesForm(FavouritesFile file, HWND host)
        : Form({.className = "TWisketFavouritesForm",
                .caption = "Favourite Keywords",
                .clientWidth = 477,
                .clientHeight = 269,
                .border = ui::BorderStyle::Single,
                .minimizeBox = false,
                .color = GetSysColor(COLOR_BTNFACE),
                .hostWindow = host}),
          file_(std::move(file)) {
        ListBox1.onDoubleClick = [this] { EditTagButtonClick(); };
        AddTagButton.onClick = [this] { AddTagButtonClick(); };
        EditTagButton.onClick = [this] { EditTagButtonClick(); };
        DeleteTagButton.onClick = [this] { DeleteTagButtonClick(); };
        OKButton.onClick = [this] { OKButtonClick(); };
        OKButton.SetDefault(true);
        CancelButton.onClick = [this] { Hide(); };
        CancelButton.SetCancel(true);
        Panel1Shadow.SetBackColor(GetSysColor(COLOR_BTNSHADOW));
        Panel1Light.SetBackColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    }

protected:
    void OnShow() override {
        ListBox1.Clear();
        // A gap in the file is listed as an empty line: Count=3 without Tag1 gives three lines,
        // the second one empty.
        for (const std::string& favourite : file_.Read()) ListBox1.Add(favourite);
        if (ListBox1.Count() > 0) {
            ListBox1.SetItemIndex(0);
            ListBox1.SetSelected(0, true);
        }
        ListBox1.SetFocus();
    }
    // Hidden by OK, Cancel, Escape or the close box: the thread ends, and
    // the next showing makes a new dialog.
    void OnHide() override {
        // The slot is freed before the loop is told to end, so a later ShowFavouritesForm starts a
        // new dialog instead of raising one that is going away.
        Forget(Handle());
        ui::Quit();
    }

private:
    void AddTagButtonClick() {
        std::string keyword;
        if (ui::CurrentDialogs().InputBox("Add keyword", "Enter keyword's name", keyword) && !keyword.empty()) {
            ListBox1.Add(keyword);
        }
    }
    void EditTagButtonClick() {
        const int current = ListBox1.ItemIndex();
        if (current < 0 || current >= ListBox1.Count()) return;
        std::string keyword = ListBox1.Item(current);
        if (!ui::CurrentDialogs().InputBox("Edit keyword", "Edit keyword's name", keyword) || keyword.empty()) return;
        ListBox1.SetItem(current, keyword);
    }
    void DeleteTagButtonClick() { ListBox1.DeleteSelected(); }
    void OKButtonClick() {
        // After a failed write the form stays open with the list intact, so the user's edits are
        // not lost.
        if (!file_.Write(ListBox1.Items())) {
            ui::CurrentDialogs().Warn("The favourite keywords could not be saved.", "Favourite Keywords", Handle());
            return;
        }
        Hide();
    }

    FavouritesFile file_;
    ui::ListBox ListBox1{*this, {8, 8, 353, 217}, true};
    ui::Button AddTagButton{*this, {368, 8, 105, 25}, "&Add keyword..."};
    ui::Button EditTagButton{*this, {368, 40, 105, 25}, "&Edit keyword..."};
    ui::Button DeleteTagButton{*this, {368, 72, 105, 25}, "&Delete keyword"};
    // Panel1: a lowered line above the buttons.
    ui::Picture Panel1Shadow{*this, {8, 232, 353, 1}};
    ui::Picture Panel1Light{*this, {8, 233, 353, 2}};
    ui::Button OKButton{*this, {208, 240, 75, 25}, "&OK"};
    ui::Button CancelButton{*this, {288, 240, 73, 25}, "&Cancel"};
};

// The dialog of this process: being made, or shown.
std::mutex gOpenLock;
// True from the claim until the window is made or has failed; gOpen is null meanwhile. Both are
// used from several threads and need gOpenLock.
bool gStarting = false;
HWND gOpen = nullptr;

void Forget(HWND wnd) {
    std::lock_guard<std::mutex> hold(gOpenLock);
    if (gOpen == wnd) gOpen = nullptr;
}

}  // namespace

void ShowFavouritesForm(FavouritesFile file, HWND host) {
    HWND open = nullptr;
    {
        std::lock_guard<std::mutex> hold(gOpenLock);
        if (gStarting) return;
        open = gOpen;
        if (!open) gStarting = true;
    }
    // Done with the lock released: the dialog's own thread takes it in Forget, and waiting on that
    // thread while holding it could hang both.
    if (open) {
        ui::BringToForeground(open);
        return;
    }
    // Captured by value, because the lambda may run after this function has returned.
    auto open_form = [file = std::move(file), host]() -> std::unique_ptr<ui::Form> {
        auto form = std::make_unique<TWisketFavouritesForm>(file, host);
        const bool made = form->Create();
        {
            // Both change under one lock, so no caller sees an empty slot in between; and before
            // Show, so that OnHide finds the handle recorded.
            std::lock_guard<std::mutex> hold(gOpenLock);
            gStarting = false;
            gOpen = made ? form->Handle() : nullptr;
        }
        if (!made) return nullptr;
        form->Show();
        return form;
    };
    // The lambda never ran, so the claim is undone here; otherwise every later call would return
    // at the gStarting check.
    if (!StartWindowThread(std::move(open_form))) {
        std::lock_guard<std::mutex> hold(gOpenLock);
        gStarting = false;
    }
}

}  // namespace zq::shellext
