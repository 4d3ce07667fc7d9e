// The "Keywords" context menu as the shell uses it: the registered DLL
// created with CoCreateInstance, initialised with a selection or a folder's
// background, its menu put into a real menu and read back, its commands
// invoked by offset and by verb, against the real Zephyrquill.exe that keeps
// the keywords. Also the favourite keywords file and dialog.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/wide.h"
#include "shellext/common/guids.h"
#include "tests/app/accessible_reader.h"
#include "tests/app/program_fixture.h"
#include "tests/shellext/band_test_util.h"
#include "tests/shellext/menu_test_util.h"
#include "tests/support/test_util.h"
#include "tests/shellext/registration.h"
#include "tests/support/dpi_run.h"
#include "ui/dpi.h"

namespace zq::test {
namespace {

constexpr UINT kFirstId = 100;
const std::string kDefaultFavourites = "Nature|My Photos|Work|Important!|My Project";

std::wstring Wide(const std::string& text) { return platform::Widen(text); }
std::string Ansi(const std::wstring& text) { return std::string(text.begin(), text.end()); }
std::wstring ClsidText(const CLSID& clsid) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return text;
}

std::string IniPath(bool user) {
    return user ? UserHistory("WisketContextMenu.ini") : WindowsHistory("WisketContextMenu.ini");
}
// A value of the favourites file, which is written as UTF-8 after its mark.
std::string IniValue(const std::string& key, bool user = true) {
    const std::string text = ReadFile(IniPath(user));
    if (!text.starts_with("\xEF\xBB\xBF")) return "<no mark>";
    const std::string line = "\r\n" + key + "=";
    size_t at = text.find(line);
    if (at == std::string::npos) return "<missing>";
    at += line.size();
    return text.substr(at, text.find("\r\n", at) - at);
}
void RemoveFavourites() {
    for (bool user : {false, true}) {
        DeleteFileA(IniPath(user).c_str());
        RemoveDirectoryA(IniPath(user).c_str());
    }
}
// `text` under the section's line, or as it is when it starts with the mark.
void WriteFavourites(const std::string& text) {
    WriteFile(IniPath(true), text.starts_with("\xEF\xBB\xBF") ? text : "[FavoriteTags]\r\n" + text);
}

struct RegisteredMenu : RegisteredDlls {
    RegisteredMenu() : RegisteredDlls({"WisketContextMenu.dll"}) {}
};

// Names outside every ANSI code page, beside the plain ones.
const char kCyrillic[] = "Data\\Intl\\\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 \xD0\xB3\xD0\xBE\xD0\xB4.txt";
const char kChinese[] = "Data\\Intl\\\xE6\x8A\xA5\xE5\x91\x8A.txt";
const char kEmoji[] = "Data\\Intl\\emoji \xF0\x9F\x8E\x89 party.txt";
const char kHoliday[] = "\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA";  // a keyword in Cyrillic

class KeywordsMenuTest : public ProgramFixture {
protected:
    KeywordsMenuTest() {
        for (const char* name : {kCyrillic, kChinese, kEmoji}) drive.MakeFile(name, 10);
    }
    static void SetUpTestSuite() { registered = new RegisteredMenu; }
    static void TearDownTestSuite() {
        delete registered;
        registered = nullptr;
    }
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(registered->Ok()) << "regsvr32 failed";
        RemoveFavourites();
        log = folder + "shellext.log";
        SetEnvironmentVariableA("ZQ_SHELLEXT_LOG", log.c_str());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override {
        if (menu) menu->Release();
        CoUninitialize();
        SetEnvironmentVariableA("ZQ_SHELLEXT_LOG", nullptr);
        RemoveFavourites();
    }
    void AddKeywords(TCore& core) override {
        auto add = [&](const char* relative, std::vector<std::string> keywords) {
            for (const std::string& k : keywords) core.AddAttribute(platform::ToUtf16(Path(relative)), k);
        };
        add("Data\\Docs\\report.txt", {"Work", "Travel", "Nature"});
        add("Data\\Other\\report.doc", {"Nature", "Work"});
        add("Data\\Docs", {"My Photos"});
        add(kCyrillic, {kHoliday});
    }

    // A new handler for `items` (paths below the test drive), or for the
    // background of the folder `background`.
    void Select(const std::vector<std::string>& items, const std::string& background = {}) {
        if (menu) menu->Release();
        menu = nullptr;
        ASSERT_EQ(CoCreateInstance(shellext::kContextMenuClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu,
                                   reinterpret_cast<void**>(&menu)),
                  S_OK);
        IShellExtInit* init = nullptr;
        ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
        if (background.empty()) {
            std::vector<std::wstring> paths;
            for (const std::string& item : items) paths.push_back(Wide(Path(item)));
            IDataObject* dropped = NewDropData(paths);
            EXPECT_EQ(init->Initialize(nullptr, dropped, nullptr), S_OK);
            dropped->Release();
        } else {
            PIDLIST_ABSOLUTE folderId = ILCreateFromPathW(Wide(Path(background)).c_str());
            ASSERT_NE(folderId, nullptr);
            EXPECT_EQ(init->Initialize(folderId, nullptr, nullptr), S_OK);
            ILFree(folderId);
        }
        init->Release();
    }
    // Builds the menu into a fresh popup menu and reads it back.
    std::vector<MenuEntry> Build() {
        HMENU popup = CreatePopupMenu();
        HRESULT hr = menu->QueryContextMenu(popup, 0, kFirstId, kFirstId + 1000, CMF_NORMAL);
        EXPECT_TRUE(SUCCEEDED(hr));
        std::vector<MenuEntry> entries = ReadMenu(popup);
        UINT highest = 0;
        for (const MenuEntry* e : Commands(entries)) highest = std::max(highest, e->id - kFirstId + 1);
        EXPECT_EQ(HRESULT_CODE(hr), static_cast<int>(highest));
        DestroyMenu(popup);
        return entries;
    }
    // The captions of the keyword items (after the designed items).
    std::string Keywords() {
        std::vector<MenuEntry> entries = Build();
        const MenuEntry* tags = Find(entries, {"Keywords"});
        if (!tags) return "<no menu>";
        std::string out;
        for (size_t i = 3; i < tags->children.size(); ++i) out += (i > 3 ? "|" : "") + tags->children[i].caption;
        return out;
    }
    std::string Favourites() {
        std::vector<MenuEntry> entries = Build();
        const MenuEntry* list = Find(entries, {"Keywords", "Add Favourite Keyword"});
        if (!list) return "<no menu>";
        std::string out;
        for (size_t i = 2; i < list->children.size(); ++i) out += (i > 2 ? "|" : "") + list->children[i].caption;
        return out;
    }
    // Builds the menu and chooses the item at `path` by its offset.
    HRESULT Choose(const std::vector<std::string>& path) {
        std::vector<MenuEntry> entries = Build();
        const MenuEntry* item = Find(entries, path);
        if (!item) return E_FAIL;
        CMINVOKECOMMANDINFO info{sizeof(info)};
        info.lpVerb = MAKEINTRESOURCEA(item->id - kFirstId);
        info.nShow = SW_SHOWNORMAL;
        return menu->InvokeCommand(&info);
    }
    // Keyword changes sent so far (traced before each is sent).
    size_t Changes() const {
        std::string text = ReadFile(log);
        size_t n = 0;
        for (const char* key : {"CM_AddAttribute", "CM_DeleteAttribute", "CM_ModifyAttribute"}) {
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) ++n;
        }
        return n;
    }

    static std::vector<const MenuEntry*> Commands(const std::vector<MenuEntry>& entries) {
        std::vector<const MenuEntry*> out;
        for (const MenuEntry& e : entries) {
            if (e.children.empty() && e.caption != "-") out.push_back(&e);
            for (const MenuEntry* c : Commands(e.children)) out.push_back(c);
        }
        return out;
    }

    // The caption of a (sub)menu that ends with a separator line, or "".
    static std::string EndingInALine(const std::vector<MenuEntry>& entries, const std::string& caption = "top") {
        if (!entries.empty() && entries.back().caption == "-") return caption;
        for (const MenuEntry& e : entries) {
            std::string found = EndingInALine(e.children, e.caption);
            if (!found.empty()) return found;
        }
        return {};
    }

    static RegisteredMenu* registered;
    IContextMenu* menu = nullptr;
    std::string log;
};
RegisteredMenu* KeywordsMenuTest::registered = nullptr;

const std::vector<std::string> kBoth{"Data\\Docs\\report.txt", "Data\\Other\\report.doc"};

TEST_F(KeywordsMenuTest, TheMenuHoldsTheDesignedItemsTheFavouritesAndTheSharedKeywords) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Select(kBoth);
    const std::string expected =
        "Keywords[Add Favourite Keyword[Edit Favourite Keywords List...|-|" + kDefaultFavourites +
        "]|Add Keyword...|-|Work[Edit This Keyword|Delete This Keyword]|Nature[Edit This Keyword|Delete This "
        "Keyword]]";
    EXPECT_EQ(Outline(Build()), expected);
    // Built again, by the same handler: everything once.
    EXPECT_EQ(Outline(Build()), expected);

    struct Case {
        std::vector<std::string> items;
        const char* background;
        const char* keywords;
        bool searchHere;  // one folder: "Search here" beside "Keywords"
    };
    const Case cases[] = {
        {{"Data\\Other\\report.doc", "Data\\Docs\\report.txt"}, "", "Nature|Work", false},  // the first item's order
        {{"Data\\Docs\\report.txt"}, "", "Work|Travel|Nature", false},
        {{"Data\\Docs\\report.txt", "Data\\Other\\report2.txt"}, "", "", false},
        {{}, "Data\\Docs", "My Photos", true},  // a folder's background: that folder's keywords, one with a space
        {{"Data\\Docs"}, "", "My Photos", true},
        {{"Data\\Docs", "Data\\Other"}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords);
        Select(c.items, c.background);
        EXPECT_EQ(Keywords(), c.keywords);
        std::vector<MenuEntry> entries = Build();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(EndingInALine(entries), "");
        EXPECT_EQ(entries[0].caption, "Keywords");
        EXPECT_EQ(entries.size() == 2 && entries[1].caption == "Search here", c.searchHere);
    }
    // Asked for the default command only, the handler adds nothing.
    HMENU popup = CreatePopupMenu();
    EXPECT_EQ(menu->QueryContextMenu(popup, 0, kFirstId, kFirstId + 1000, CMF_DEFAULTONLY), S_OK);
    EXPECT_EQ(GetMenuItemCount(popup), 0);
    DestroyMenu(popup);
    End(main);
}

// A picture of the menu as a shell shows it, with its submenus open.
constexpr std::chrono::milliseconds kMenuBound{10000};
TEST_F(KeywordsMenuTest, Screenshot) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Select(kBoth);
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirstId, kFirstId + 1000, CMF_NORMAL)));
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 40, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    SetForegroundWindow(owner);
    // The menus open, innermost first: keys go to the innermost.
    auto openMenus = [] {
        std::vector<HWND> open;
        for (HWND m = FindWindowA("#32768", nullptr); m; m = FindWindowExA(nullptr, m, "#32768", nullptr)) {
            if (IsWindowVisible(m)) open.push_back(m);
        }
        return open;
    };
    size_t menusShown = 0;
    std::thread keys([&] {
        // The menu window exists a moment before it is shown.
        if (!test::WaitUntil([&] { return !openMenus().empty(); }, kMenuBound)) {
            for (HWND m = FindWindowA("#32768", nullptr); m; m = FindWindowExA(nullptr, m, "#32768", nullptr)) {
                PostMessageA(m, WM_CANCELMODE, 0, 0);
            }
            return;
        }
        // Down marks "Keywords"; each Right opens the submenu of the marked item.
        PostMessageA(openMenus().front(), WM_KEYDOWN, VK_DOWN, 0);
        test::WaitUntil([&] { return (GetMenuState(popup, 0, MF_BYPOSITION) & MF_HILITE) != 0; }, kMenuBound);
        for (size_t depth : {size_t{2}, size_t{3}}) {
            std::vector<HWND> open = openMenus();
            if (open.empty()) break;
            PostMessageA(open.front(), WM_KEYDOWN, VK_RIGHT, 0);
            test::WaitUntil([&] { return openMenus().size() >= depth; }, kMenuBound);
        }
        menusShown = openMenus().size();
        // Painted before the picture: the menu's thread paints it while this one waits.
        for (HWND m : openMenus()) RedrawWindow(m, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT area{40, 40, 540, 200};
        SaveScreenshot("contextmenu_menu.png", &area);
        // Closed one by one; whatever is left is cancelled.
        for (std::vector<HWND> open = openMenus(); !open.empty(); open = openMenus()) {
            const size_t before = open.size();
            keybd_event(VK_ESCAPE, 0, 0, 0);
            keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
            if (!test::WaitUntil([&] { return openMenus().size() < before; }, kMenuBound)) {
                for (HWND m : open) PostMessageA(m, WM_CANCELMODE, 0, 0);
                test::WaitUntil([&] { return openMenus().empty(); }, kMenuBound);
                break;
            }
        }
    });
    TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, 60, 60, 0, owner, nullptr);
    keys.join();
    // The menu, "Keywords" and "Add Favourite Keyword" were on the screen.
    EXPECT_EQ(menusShown, 3u);
    DestroyMenu(popup);
    DestroyWindow(owner);
    End(main);
}

TEST_F(KeywordsMenuTest, EveryCommandChangesTheKeywordsOfTheSelection) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Select(kBoth);
    ASSERT_EQ(Choose({"Keywords", "Work", "Delete This Keyword"}), S_OK);
    EXPECT_EQ(Keywords(), "Nature");
    Select({"Data\\Docs\\report.txt"});
    EXPECT_EQ(Keywords(), "Travel|Nature");  // only from the selected items

    Select(kBoth);
    {
        InputBoxAnswer answer("Wild Life");
        ASSERT_EQ(Choose({"Keywords", "Nature", "Edit This Keyword"}), S_OK);
        EXPECT_EQ(answer.Seen(), "Edit Keyword|Enter new keyword|Nature");
    }
    EXPECT_EQ(Keywords(), "Wild Life");
    ASSERT_EQ(Choose({"Keywords", "Add Favourite Keyword", "My Photos"}), S_OK);
    EXPECT_EQ(Keywords(), "Wild Life|My Photos");
    {
        InputBoxAnswer answer("Travel Plans");
        ASSERT_EQ(Choose({"Keywords", "Add Keyword..."}), S_OK);
        EXPECT_EQ(answer.Seen(), "Add keyword|Enter new keyword for selected file(s)|");
    }
    EXPECT_EQ(Keywords(), "Wild Life|My Photos|Travel Plans");

    // Answers that would store an empty keyword, or none at all, send nothing.
    struct Case {
        std::vector<std::string> item;
        const char* answer;
    };
    const Case nothing[] = {
        {{"Keywords", "Add Keyword..."}, nullptr},
        {{"Keywords", "Add Keyword..."}, ""},
        {{"Keywords", "My Photos", "Edit This Keyword"}, ""},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.item.back() + (c.answer ? " answered empty" : " cancelled"));
        const size_t before = Changes();
        InputBoxAnswer answer(c.answer);
        ASSERT_EQ(Choose(c.item), S_OK);
        answer.Seen();
        EXPECT_EQ(Changes(), before);
        EXPECT_EQ(Keywords(), "Wild Life|My Photos|Travel Plans");
    }

    // By verb, as a program would invoke it.
    std::vector<MenuEntry> entries = Build();
    const MenuEntry* remove = Find(entries, {"Keywords", "Travel Plans", "Delete This Keyword"});
    ASSERT_NE(remove, nullptr);
    char verb[64] = {};
    ASSERT_EQ(menu->GetCommandString(remove->id - kFirstId, GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
    CMINVOKECOMMANDINFO info{sizeof(info)};
    info.lpVerb = verb;
    ASSERT_EQ(menu->InvokeCommand(&info), S_OK);
    EXPECT_EQ(Keywords(), "Wild Life|My Photos");
    info.lpVerb = "no such verb";
    EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
    info.lpVerb = MAKEINTRESOURCEA(500);
    EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
    End(main);
}

// The selection's wide paths reach the program as UTF-8, and its keywords
// come back so: a name outside the ANSI code page is tagged by its own path.
TEST_F(KeywordsMenuTest, NamesInAnyScriptAreTaggedByTheirExactPaths) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    struct Case {
        const char* item;
        std::string before;
    };
    const Case cases[] = {{kCyrillic, kHoliday}, {kChinese, ""}, {kEmoji, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Select({c.item});
        EXPECT_EQ(Keywords(), c.before);
        ASSERT_EQ(Choose({"Keywords", "Add Favourite Keyword", "Work"}), S_OK);
        EXPECT_EQ(Keywords(), c.before.empty() ? "Work" : c.before + "|Work");
    }
    Select({kCyrillic, kEmoji});
    EXPECT_EQ(Keywords(), "Work");
    End(main);
}

// A favourite keyword in Cyrillic given from the menu to names in other
// scripts: the keyword typed in lower case finds all three files, listed
// exactly as they are spelt.
TEST_F(KeywordsMenuTest, AKeywordInAnyScriptGivenFromTheMenuFindsItsFiles) {
    WriteFavourites(std::string("\xEF\xBB\xBF[FavoriteTags]\r\nCount=1\r\nTag0=") + kHoliday + "\r\n");
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    for (const char* item : {kChinese, kEmoji}) {
        SCOPED_TRACE(item);
        Select({item});
        ASSERT_EQ(Choose({"Keywords", "Add Favourite Keyword", kHoliday}), S_OK);
        EXPECT_EQ(Keywords(), kHoliday);
    }
    const std::string lowerCase = "\xD0\xBE\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA";  // the keyword, lower case
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, lowerCase + "|300|700|*.*", nullptr, kPatient, nullptr));
    std::vector<std::string> names;
    std::vector<std::string> expected;
    for (const std::string item : {kCyrillic, kChinese, kEmoji}) expected.push_back(item.substr(item.rfind('\\') + 1));
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(PumpUntil([&] {
        names = ChildNames(FindWindowExA(main, nullptr, "ListBox", nullptr));
        std::sort(names.begin(), names.end());
        return names == expected;
    })) << names.size() << " listed";
    End(main);
}

// Pixels of a window on the screen in shades of grey (neither the white
// behind text nor black), as grey text leaves them.
int GreyPixels(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    HDC screen = GetDC(nullptr);
    int grey = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = GetPixel(screen, x, y);
            if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) > 40 &&
                GetRValue(c) < 200) {
                ++grey;
            }
        }
    }
    ReleaseDC(nullptr, screen);
    return grey;
}

TEST_F(KeywordsMenuTest, SearchHereOpensABoxThatSearchesBelowTheFolder) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Select({"Data\\Docs"});
    ASSERT_EQ(Choose({"Search here"}), S_OK);
    HWND box = test::WaitForWindow("TZqSearchHere");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(ThreadOf(box), GetCurrentThreadId());  // a window thread of its own
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(box) != FALSE; }));
    HWND combo = FindWindowExA(box, nullptr, "ComboBox", nullptr);
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    // Empty, the box names the folder it searches: grey text drawn in it.
    EXPECT_EQ(GetWindowTextLengthW(edit), 0);
    EXPECT_TRUE(PumpUntil([&] { return GreyPixels(edit) > 20; }));
    RECT shown{};
    GetWindowRect(box, &shown);
    SaveScreenshot("search_here.png", &shown);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"report"));
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    // report.txt only: report.doc and report2.txt lie outside Data\Docs.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) && ListCount(main) == 1; }));
    // Gone once the user turned to the results.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    End(main);
}

TEST_F(KeywordsMenuTest, TheFavouritesFileGivesTheFavourites) {
    Select(kBoth);
    SetPath("");  // no program: favourites only, at once
    struct Case {
        const char* file;  // nullptr: no file
        const char* favourites;
    };
    const Case cases[] = {
        {nullptr, kDefaultFavourites.c_str()},
        {"Count=0\r\nTag0=Old\r\n", ""},
        {"Count=2\r\nTag0=Red\r\nTag1=R&D\r\nTag2=Never read\r\n", "Red|R&&D"},  // "&" shown, not a mnemonic
        {"Count=3\r\nTag0=A\r\nTag2=C\r\n", "A||C"},                            // a missing entry is empty
        {"Count=x\r\nTag0=A\r\n", ""},
        {"Count=-4\r\nTag0=A\r\n", ""},
        // An older version's ANSI file, and the new form after its mark.
        {"Count=2\r\nTag0=Caf\xE9\r\nTag1= \"quoted\" \r\n", "Caf\xC3\xA9|quoted"},
        {"\xEF\xBB\xBF[FavoriteTags]\r\nCount=2\r\nTag0=\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA\r\ntag1=\xF0\x9F\x8E\x89\r\n",
         "\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA|\xF0\x9F\x8E\x89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        RemoveFavourites();
        if (c.file) WriteFavourites(c.file);
        EXPECT_EQ(Favourites(), c.favourites);
        EXPECT_EQ(Keywords(), "");
        // No keywords, and maybe no favourites: no line left hanging below the last item.
        EXPECT_EQ(EndingInALine(Build()), "");
    }
    // The missing file was made with the defaults, in order.
    RemoveFavourites();
    Build();
    EXPECT_EQ(IniValue("Count"), "5");
    EXPECT_EQ(IniValue("Tag0") + "|" + IniValue("Tag1") + "|" + IniValue("Tag2") + "|" + IniValue("Tag3") + "|" +
                  IniValue("Tag4"),
              kDefaultFavourites);

    EXPECT_FALSE(Exists(IniPath(false))) << "the Windows folder is never written";

    // An older version's file is saved once in the new form, all it held kept.
    RemoveFavourites();
    WriteFile(IniPath(true), "[Other]\r\nKept=1\r\n[FavoriteTags]\r\nCount=1\r\nTag0=Caf\xE9\r\nTag5=Stale\r\n");
    EXPECT_EQ(Favourites(), "Caf\xC3\xA9");
    EXPECT_EQ(ReadFile(IniPath(true)),
              "\xEF\xBB\xBF[Other]\r\nKept=1\r\n[FavoriteTags]\r\nCount=1\r\nTag0=Caf\xC3\xA9\r\nTag5=Stale\r\n");

    // An older version's file in the Windows folder is taken over once into
    // the user's folder, which is read from then on.
    RemoveFavourites();
    WriteFile(IniPath(false), "[FavoriteTags]\r\nCount=1\r\nTag0=Windows copy\r\n");
    EXPECT_EQ(Favourites(), "Windows copy");
    EXPECT_EQ(IniValue("Tag0"), "Windows copy");
    WriteFile(IniPath(false), "[FavoriteTags]\r\nCount=1\r\nTag0=Changed later\r\n");
    EXPECT_EQ(Favourites(), "Windows copy");
    RemoveFavourites();
}

TEST_F(KeywordsMenuTest, BuildingTheMenuStartsTheProgramWhenItIsNotRunning) {
    ASSERT_EQ(FindWindowA("TKelm", nullptr), nullptr);
    Select(kBoth);
    EXPECT_EQ(Keywords(), "Work|Nature");
    HWND main = WaitForWindow();
    ASSERT_NE(main, nullptr);
    End(main);
}

// Chooses a tray menu item of the program by keys: `downs` from the top,
// then into each submenu.
void ChooseFromTrayMenu(DWORD pid, const std::vector<int>& downsPerLevel) {
    HWND tray = WindowOf(pid, "ZqTrayWindow");
    ASSERT_NE(tray, nullptr);
    PostMessageA(tray, WM_APP + 0x51, 0, WM_RBUTTONUP);
    HWND shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = WindowOf(pid, "#32768")) && IsWindowVisible(shown); }));
    for (size_t level = 0; level < downsPerLevel.size(); ++level) {
        for (int i = 0; i < downsPerLevel[level]; ++i) PostMessageA(shown, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(shown, WM_KEYDOWN, level + 1 < downsPerLevel.size() ? VK_RIGHT : VK_RETURN, 0);
        PumpUntil([] { return false; }, 200);
    }
}

// Answers the program's question with Yes and its note with OK.
void ConfirmSwitch(DWORD pid) {
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = WindowOf(pid, "#32770")) != nullptr; }));
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    ASSERT_TRUE(PumpUntil([&] { return (box = WindowOf(pid, "#32770")) != nullptr; }));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// What regsvr32 reports in a message box is closed as a user would.
bool WaitForMenuHandler(bool registered, const std::string& dll) {
    const std::string key = "Software\\Classes\\CLSID\\" + Ansi(ClsidText(shellext::kContextMenuClsid)) +
                            "\\InprocServer32";
    return PumpUntil([&] {
        for (HWND box = FindWindowA("#32770", nullptr); box; box = FindWindowExA(nullptr, box, "#32770", nullptr)) {
            char text[256] = {};
            GetWindowTextA(box, text, sizeof text);
            if (std::string(text).find("egsvr32") != std::string::npos) PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        char value[MAX_PATH] = {};
        LONG size = sizeof value;
        const bool present = RegQueryValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, &size) == ERROR_SUCCESS;
        return present == registered && (!registered || _stricmp(value, dll.c_str()) == 0);
    });
}

TEST_F(KeywordsMenuTest, TheTroubleshootingSwitchUnregistersAndRegistersTheMenu) {
    const std::string dll = File("WisketContextMenu.dll");
    ASSERT_TRUE(CopyFileA(BuiltDll("WisketContextMenu.dll").c_str(), dll.c_str(), FALSE));
    ASSERT_EQ(Regsvr32(dll), 0u);
    // A regsvr32.exe planted beside the program and in its working folder (a
    // second Zephyrquill, which would end at once and register nothing) is
    // never what the switch runs: the menu's registration must change.
    char workingFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, workingFolder);
    const std::string planted[] = {File("regsvr32.exe"), std::string(workingFolder) + "\\regsvr32.exe"};
    for (const std::string& fake : planted) ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), fake.c_str(), FALSE)) << fake;
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    // Options (below Show Results and Search Box), then Troubleshooting,
    // then the sixth switch.
    const std::vector<int> item{3, 2, 5};
    ChooseFromTrayMenu(pid_, item);
    ConfirmSwitch(pid_);
    auto disabled = [&] {
        char value[8] = {};
        GetPrivateProfileStringA("Troubleshooting", "DisableContextMenu", "", value, sizeof value,
                                 Data("options.ini").c_str());
        return std::string(value);
    };
    EXPECT_TRUE(WaitForMenuHandler(false, dll));
    EXPECT_EQ(disabled(), "1");
    ChooseFromTrayMenu(pid_, item);  // on again: no questions
    EXPECT_TRUE(WaitForMenuHandler(true, dll));
    EXPECT_EQ(disabled(), "0");
    End(main);
    // The suite's own copy again, for the tests that follow.
    EXPECT_EQ(Regsvr32(InstalledDll("WisketContextMenu.dll")), 0u);
    for (const std::string& fake : planted) DeleteFileA(fake.c_str());
}

// The favourites dialog: on a thread of its own, so the test drives it from
// here as a user would.
class FavouritesDialogTest : public KeywordsMenuTest {
protected:
    HWND OpenDialog() {
        Select(kBoth);
        SetPath("");
        EXPECT_EQ(Choose({"Keywords", "Add Favourite Keyword", "Edit Favourite Keywords List..."}), S_OK);
        HWND dialog = test::WaitForWindow("TWisketFavouritesForm");
        if (dialog) PumpUntil([&] { return IsWindowVisible(dialog) != FALSE; });
        return dialog;
    }
    static HWND List(HWND dialog) { return FindWindowExA(dialog, nullptr, "ListBox", nullptr); }
    static std::string Items(HWND dialog) {
        std::string out;
        const LRESULT n = SendMessageA(List(dialog), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[256] = {};
            SendMessageA(List(dialog), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out += (i ? "|" : "") + std::string(text);
        }
        return out;
    }
    static void Click(HWND dialog, const char* caption) {
        SendMessageA(FindWindowExA(dialog, nullptr, "Button", caption), BM_CLICK, 0, 0);
    }
    static bool Closed(HWND dialog) {
        return PumpUntil([&] { return !IsWindow(dialog); });
    }
};

TEST_F(FavouritesDialogTest, OkWritesTheListAndCancelLeavesTheFile) {
    HWND dialog = OpenDialog();  // the menu made the file with the defaults
    ASSERT_NE(dialog, nullptr);
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Favourite Keywords");
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 477);
    EXPECT_EQ(client.bottom, 269);
    EXPECT_EQ(Items(dialog), kDefaultFavourites);
    EXPECT_GT(SendMessageA(List(dialog), LB_GETSEL, 0, 0), 0);  // the first entry is selected
    // A second command brings the same dialog forward.
    EXPECT_EQ(Choose({"Keywords", "Add Favourite Keyword", "Edit Favourite Keywords List..."}), S_OK);
    EXPECT_EQ(test::WaitForWindow("TWisketFavouritesForm"), dialog);
    RECT shown{};
    GetWindowRect(dialog, &shown);
    PumpUntil([] { return false; }, 300);
    SaveScreenshot("contextmenu_favourites.png", &shown);

    // Three of five deleted: Count 2, the rest stay in the file unread.
    SendMessageA(List(dialog), LB_SETSEL, FALSE, -1);
    for (int i : {0, 2, 4}) SendMessageA(List(dialog), LB_SETSEL, TRUE, i);
    Click(dialog, "&Delete keyword");
    EXPECT_EQ(Items(dialog), "My Photos|Important!");
    Click(dialog, "&OK");
    ASSERT_TRUE(Closed(dialog));
    EXPECT_EQ(IniValue("Count"), "2");
    EXPECT_EQ(IniValue("Tag0"), "My Photos");
    EXPECT_EQ(IniValue("Tag1"), "Important!");
    EXPECT_EQ(IniValue("Tag4"), "My Project");
    EXPECT_EQ(Favourites(), "My Photos|Important!");

    // Edits and Cancel: the file stays as it was.
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Items(dialog), "My Photos|Important!");
    Click(dialog, "&Delete keyword");
    EXPECT_EQ(Items(dialog), "Important!");
    Click(dialog, "&Cancel");
    ASSERT_TRUE(Closed(dialog));
    EXPECT_EQ(Favourites(), "My Photos|Important!");

    // Everything deleted and OK: Count 0, and the defaults do not come back.
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (int i : {0, 1}) SendMessageA(List(dialog), LB_SETSEL, TRUE, i);
    Click(dialog, "&Delete keyword");
    Click(dialog, "&OK");
    ASSERT_TRUE(Closed(dialog));
    EXPECT_EQ(IniValue("Count"), "0");
    EXPECT_EQ(Favourites(), "");
}

// The dialog at 96, 144 and 192 dpi, each in a process of its own started
// at that dpi: the dialog and its controls at their scaled sizes and places.
TEST(FavouritesDisplayScale, TheDialogScalesWithTheDpi) {
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        EXPECT_TRUE(RunTestAtDpi("FavouritesAtDpi.Measure", dpi));
    }
}

using FavouritesAtDpi = FavouritesDialogTest;

TEST_F(FavouritesAtDpi, Measure) {
    const int dpi = ChildDpi();
    if (dpi == 0) GTEST_SKIP() << "run at each dpi by FavouritesDisplayScale";
    ui::BecomePerMonitorDpiAware();
    ASSERT_EQ(ui::Dpi::OfWindow(nullptr).Value(), dpi) << "the process did not start at that dpi";
    auto scaled = [&](int designed) { return MulDiv(designed, dpi, 96); };
    // The "Keywords" item's picture is the one drawn for the system's dpi,
    // at which the shell draws it: 16 pixels as designed.
    {
        Select(kBoth);
        SetPath("");
        HMENU popup = CreatePopupMenu();
        ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirstId, kFirstId + 1000, CMF_NORMAL)));
        BITMAP picture{};
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            MENUITEMINFOW item{sizeof(item)};
            item.fMask = MIIM_BITMAP;
            if (GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &item) && item.hbmpItem) {
                GetObjectW(item.hbmpItem, sizeof(picture), &picture);
            }
        }
        DestroyMenu(popup);
        EXPECT_EQ(picture.bmWidth, scaled(16));
        EXPECT_EQ(picture.bmHeight, scaled(16));
    }
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_NEAR(client.right, scaled(477), 2);
    EXPECT_NEAR(client.bottom, scaled(269), 2);
    struct Part {
        HWND wnd;
        RECT designed;  // left, top, width, height
    } const parts[] = {
        {List(dialog), {8, 8, 353, 217}},
        {FindWindowExA(dialog, nullptr, "Button", "&Add keyword..."), {368, 8, 105, 25}},
        {FindWindowExA(dialog, nullptr, "Button", "&Delete keyword"), {368, 72, 105, 25}},
        {FindWindowExA(dialog, nullptr, "Button", "&OK"), {208, 240, 75, 25}},
        {FindWindowExA(dialog, nullptr, "Button", "&Cancel"), {288, 240, 73, 25}},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(testing::Message() << p.designed.left << "," << p.designed.top);
        ASSERT_NE(p.wnd, nullptr);
        RECT r{};
        GetWindowRect(p.wnd, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_NEAR(r.left, scaled(p.designed.left), 1);
        EXPECT_NEAR(r.top, scaled(p.designed.top), 1);
        EXPECT_NEAR(r.right - r.left, scaled(p.designed.right), 1);
        EXPECT_NEAR(r.bottom - r.top, scaled(p.designed.bottom), 2);
    }
    if (dpi != 96) {
        PumpUntil([] { return false; }, 300);
        RECT shown{};
        GetWindowRect(dialog, &shown);
        SaveScreenshot("contextmenu_favourites_" + std::to_string(dpi) + ".png", &shown);
    }
    Click(dialog, "&Cancel");
    EXPECT_TRUE(Closed(dialog));
}

TEST_F(FavouritesDialogTest, AddAndEditAskForTheName) {
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* action;  // "add", "edit" (the button) or "double-click"
        const char* answer;  // nullptr: Cancel
        const char* seen;
        const char* items;
    };
    const Case cases[] = {
        {"add", "Holidays", "Add keyword|Enter keyword's name|", "Nature|My Photos|Work|Important!|My Project|Holidays"},
        {"add", "", "Add keyword|Enter keyword's name|", "Nature|My Photos|Work|Important!|My Project|Holidays"},
        {"edit", "Wildlife", "Edit keyword|Edit keyword's name|Nature",
         "Wildlife|My Photos|Work|Important!|My Project|Holidays"},
        {"double-click", nullptr, "Edit keyword|Edit keyword's name|Wildlife",
         "Wildlife|My Photos|Work|Important!|My Project|Holidays"},
        {"double-click", "", "Edit keyword|Edit keyword's name|Wildlife",
         "Wildlife|My Photos|Work|Important!|My Project|Holidays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + (c.answer ? c.answer : "cancelled"));
        SendMessageA(List(dialog), LB_SETCARETINDEX, 0, FALSE);
        InputBoxAnswer answer(c.answer);
        HWND list = List(dialog);
        if (std::string(c.action) == "add") {
            PostMessageA(FindWindowExA(dialog, nullptr, "Button", "&Add keyword..."), BM_CLICK, 0, 0);
        } else if (std::string(c.action) == "edit") {
            PostMessageA(FindWindowExA(dialog, nullptr, "Button", "&Edit keyword..."), BM_CLICK, 0, 0);
        } else {
            PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        }
        EXPECT_EQ(answer.Seen(), c.seen);
        PumpUntil([&] { return Items(dialog) == c.items; }, 2000);
        EXPECT_EQ(Items(dialog), c.items);
    }
    PostMessageA(List(dialog), WM_KEYDOWN, VK_ESCAPE, 0);  // Escape is Cancel
    ASSERT_TRUE(Closed(dialog));
    EXPECT_EQ(Favourites(), kDefaultFavourites);
}

}  // namespace
}  // namespace zq::test
