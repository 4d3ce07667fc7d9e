// The "Keywords" submenu: what it holds for a set of favourites and shared
// keywords, put into the shell's menu with command ids from the range the
// shell gives, and each command found again by its offset or its verb.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace zq::shellext {

enum class MenuCommand { None, EditFavourites, AddFavourite, AddKeyword, EditKeyword, DeleteKeyword, SearchHere };

struct MenuNode {
    std::string caption;  // UTF-8; "-" is a separator line
    MenuCommand command = MenuCommand::None;
    std::string keyword;  // the keyword the command is about
    std::vector<MenuNode> children;  // any: a submenu
    bool literal = false;            // a keyword: "&" in it is no mnemonic
};

// "Keywords" with "Add Favourite Keyword" (the list's editor, a line, the
// favourites), "Add Keyword...", a line, then a submenu per shared keyword
// with "Edit This Keyword" and "Delete This Keyword".
MenuNode BuildKeywordsMenu(const std::vector<std::string>& favourites, const std::vector<std::string>& keywords);
// "Search here", beside "Keywords" on a folder or a folder's background.
MenuNode SearchHereItem();

struct InsertedCommand {
    MenuCommand command;
    std::string keyword;
    std::string verb;
    std::string help;
};

// One build of the menu: made afresh each time the shell asks, so nothing
// of an earlier build remains.
class KeywordsMenu {
public:
    // Inserts `items` into `menu` from `position` on, with ids from `first`
    // to `last`; commands beyond the range are left out. Returns the number
    // of ids used (the highest offset plus one). `picture` (may be null) is
    // shown beside the first item and must outlive the menu.
    UINT Insert(const std::vector<MenuNode>& items, HMENU menu, UINT position, UINT first, UINT last,
                HBITMAP picture);

    const InsertedCommand* ByOffset(UINT offset) const;
    const InsertedCommand* ByVerb(std::string_view verb) const;

private:
    HMENU Submenu(const MenuNode& node, UINT first, UINT last);
    void InsertNode(HMENU menu, UINT position, const MenuNode& node, UINT first, UINT last, HBITMAP picture);

    std::vector<InsertedCommand> commands_;  // by offset
};

}  // namespace zq::shellext
