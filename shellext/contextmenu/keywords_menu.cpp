/*
 * Turns lists of favourites and shared keywords into a tree of nodes, then walks that tree into a
 * Win32 menu. Insert and Submenu both go through InsertNode, which recurses into children and
 * appends a record to commands_ for each command that gets an id. The id is `first` plus the
 * record's place in commands_, so the offset the shell hands back is an index into that vector.
 * ByOffset and ByVerb read the same records, so they find something only after an Insert, and each
 * Insert discards what the one before recorded.
 */
#include "shellext/contextmenu/keywords_menu.h"

#include "platform/win32/wide.h"

namespace zq::shellext {

namespace {

MenuNode Separator() { return {"-"}; }

MenuNode Command(std::string caption, MenuCommand command, std::string keyword = {}, bool literal = false) {
    return {std::move(caption), command, std::move(keyword), {}, literal};
}

// Keywords and favourites are shown as they are: "&" is not a mnemonic.
std::wstring MenuText(const std::string& caption, bool literal) {
    std::wstring text = platform::Widen(caption);
    if (!literal) return text;
    std::wstring out;
    for (wchar_t c : text) {
        out.push_back(c);
        // "R&D" leaves here as "R&&D", which the menu draws as "R&D"; a single "&" would disappear
        // and underline the D instead.
        if (c == L'&') out.push_back(L'&');
    }
    return out;
}

// The index tells apart commands that can occur more than once: the second favourite gets
// "zq.keywords.favourite.1". The other verbs stand alone and ignore it.
std::string VerbOf(MenuCommand command, size_t index) {
    switch (command) {
    case MenuCommand::EditFavourites: return "zq.keywords.editfavourites";
    case MenuCommand::AddKeyword: return "zq.keywords.add";
    case MenuCommand::SearchHere: return "zq.searchhere";
    case MenuCommand::AddFavourite: return "zq.keywords.favourite." + std::to_string(index);
    case MenuCommand::EditKeyword: return "zq.keywords.edit." + std::to_string(index);
    case MenuCommand::DeleteKeyword: return "zq.keywords.delete." + std::to_string(index);
    case MenuCommand::None: break;
    }
    return {};
}

std::string HelpOf(MenuCommand command, const std::string& keyword) {
    switch (command) {
    case MenuCommand::EditFavourites: return "Edits the list of favourite keywords.";
    case MenuCommand::AddKeyword: return "Adds a new keyword to the selected items.";
    case MenuCommand::SearchHere: return "Opens a search box that searches below this folder.";
    case MenuCommand::AddFavourite: return "Adds the keyword \"" + keyword + "\" to the selected items.";
    case MenuCommand::EditKeyword: return "Renames the keyword \"" + keyword + "\" of the selected items.";
    case MenuCommand::DeleteKeyword: return "Removes the keyword \"" + keyword + "\" from the selected items.";
    case MenuCommand::None: break;
    }
    return {};
}

}  // namespace

// Inserted depth first, favourites {a, b} and keyword {x} give these offsets: 0 edits the list, 1
// is a, 2 is b, 3 adds a keyword, 4 renames x and 5 deletes it.
MenuNode BuildKeywordsMenu(const std::vector<std::string>& favourites, const std::vector<std::string>& keywords) {
    MenuNode addFavourite{"Add Favourite Keyword"};
    addFavourite.children.push_back(Command("Edit Favourite Keywords List...", MenuCommand::EditFavourites));
    // A line only between two groups: none closes a group with nothing after it.
    if (!favourites.empty()) addFavourite.children.push_back(Separator());
    for (const std::string& favourite : favourites) {
        addFavourite.children.push_back(Command(favourite, MenuCommand::AddFavourite, favourite, true));
    }
    MenuNode tags{"Keywords"};
    tags.children.push_back(std::move(addFavourite));
    tags.children.push_back(Command("Add Keyword...", MenuCommand::AddKeyword));
    if (!keywords.empty()) tags.children.push_back(Separator());
    for (const std::string& keyword : keywords) {
        MenuNode item{keyword};
        item.literal = true;
        item.children.push_back(Command("Edit This Keyword", MenuCommand::EditKeyword, keyword));
        item.children.push_back(Command("Delete This Keyword", MenuCommand::DeleteKeyword, keyword));
        tags.children.push_back(std::move(item));
    }
    return tags;
}

MenuNode SearchHereItem() { return Command("Search here", MenuCommand::SearchHere); }

UINT KeywordsMenu::Insert(const std::vector<MenuNode>& items, HMENU menu, UINT position, UINT first, UINT last,
                          HBITMAP picture) {
    commands_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        InsertNode(menu, position + static_cast<UINT>(i), items[i], first, last, i == 0 ? picture : nullptr);
    }
    // Separators and submenu entries take no id, so the ids used are dense and their number is
    // also the highest offset plus one.
    return static_cast<UINT>(commands_.size());
}

void KeywordsMenu::InsertNode(HMENU menu, UINT position, const MenuNode& node, UINT first, UINT last,
                              HBITMAP picture) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    if (node.caption == "-" && node.children.empty()) {
        item.fMask = MIIM_FTYPE;
        item.fType = MFT_SEPARATOR;
        InsertMenuItemW(menu, position, TRUE, &item);
        return;
    }
    std::wstring text = MenuText(node.caption, node.literal);
    item.fMask = MIIM_STRING;
    item.dwTypeData = text.data();
    if (picture) {
        item.fMask |= MIIM_BITMAP;
        item.hbmpItem = picture;
    }
    if (!node.children.empty()) {
        item.fMask |= MIIM_SUBMENU;
        // The children are inserted, and take their ids, before this entry is put into its own
        // menu. Once attached, the submenu belongs to the parent menu and is destroyed with it.
        item.hSubMenu = Submenu(node, first, last);
    } else if (node.command != MenuCommand::None) {
        // With first 100 and last 102, three commands get 100 to 102; a fourth would need 103 and
        // is dropped before a record is made, which keeps commands_ in step with the ids.
        if (first + commands_.size() > last) return;  // the shell's range is used up
        size_t index = 0;
        // Counts the earlier records of the same command, so each kind is numbered from 0 on its
        // own: the third favourite finds two and gets suffix 2.
        for (const InsertedCommand& c : commands_) index += c.command == node.command ? 1 : 0;
        item.fMask |= MIIM_ID;
        item.wID = first + static_cast<UINT>(commands_.size());
        // Pushed only after wID was taken from the size; the other way round every id would be one
        // too high for its record.
        commands_.push_back({node.command, node.keyword, VerbOf(node.command, index), HelpOf(node.command, node.keyword)});
    }
    InsertMenuItemW(menu, position, TRUE, &item);
}

HMENU KeywordsMenu::Submenu(const MenuNode& node, UINT first, UINT last) {
    HMENU sub = CreatePopupMenu();
    UINT position = 0;
    for (const MenuNode& child : node.children) InsertNode(sub, position++, child, first, last, nullptr);
    return sub;
}

// The pointer leads into commands_, so it is valid only until the next Insert.
const InsertedCommand* KeywordsMenu::ByOffset(UINT offset) const {
    return offset < commands_.size() ? &commands_[offset] : nullptr;
}

const InsertedCommand* KeywordsMenu::ByVerb(std::string_view verb) const {
    for (const InsertedCommand& c : commands_) {
        if (!c.verb.empty() && c.verb == verb) return &c;
    }
    return nullptr;
}

}  // namespace zq::shellext
