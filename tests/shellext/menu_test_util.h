// What the context-menu tests play of the shell: a data object holding the
// selected paths, the menu read back as an outline, and answering the input
// boxes that a command shows on the calling thread.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <thread>
#include <vector>

namespace zq::test {

// CF_HDROP with `paths`, in their order, as the shell hands a selection.
IDataObject* NewDropData(const std::vector<std::wstring>& paths);

struct MenuEntry {
    std::string caption;  // "-" for a separator line
    UINT id = 0;
    std::vector<MenuEntry> children;
};
std::vector<MenuEntry> ReadMenu(HMENU menu);
// "Keywords[Add Favourite Keyword[...|-|Nature]|Add Keyword...|-|Work[...]]".
std::string Outline(const std::vector<MenuEntry>& entries);
// The entry at the end of `path` (captions from the top), nullptr if none.
const MenuEntry* Find(const std::vector<MenuEntry>& entries, const std::vector<std::string>& path);

// Answers the next input box of this process from a thread of its own:
// notes its caption, prompt and default, then types `answer` and presses OK
// (Cancel for nullptr).
class InputBoxAnswer {
public:
    explicit InputBoxAnswer(const char* answer);
    ~InputBoxAnswer();
    // Joins the thread; what the box showed, "caption|prompt|default", or
    // "none" when no box came.
    std::string Seen();

private:
    std::thread thread_;
    std::string seen_ = "none";
};

}  // namespace zq::test
