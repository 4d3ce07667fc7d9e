// "Search here": the tool band's search box in a window of its own, for one
// folder, where the shell shows no tool bands. Opened from a folder's
// context menu; its queries search below that folder.
#pragma once

#include <windows.h>

#include <string>

namespace zq::shellext {

// Opens the box at `at` (screen) on a window thread of its own; returns at
// once. `folder` is a full path ("C:\Docs").
void ShowSearchHere(const std::wstring& folder, POINT at);

// The empty box's grey text: it names the folder searched ("C:\Docs\Letters"
// gives "Search in Letters", "D:\" gives "Search in D:\").
std::wstring SearchHereCue(const std::wstring& folder);

// "C:\My Docs\100%" as a file URL, "file:///C:/My%20Docs/100%25".
std::wstring FolderUrl(const std::wstring& folder);

}  // namespace zq::shellext
