// What the context menu asks of the main program, on the file channel: the
// keywords a set of items share, and adding, deleting or renaming one.
// Paths and keywords are ANSI text; the paths are joined with "|".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace zq::shellext {

// One request: code and payload into "in.txt", starting the program when its
// window is missing. Nothing is sent without a program folder.
bool SendToKelm(unsigned code, std::string_view payload, HWND owner);

// The keywords every one of `paths` carries, in the first path's order;
// empty when there is none or no reply came within the reply wait.
std::vector<std::string> GetAttributesList(const std::vector<std::string>& paths, HWND owner);
void AddAttribute(const std::vector<std::string>& paths, const std::string& keyword, HWND owner);
void DeleteAttribute(const std::vector<std::string>& paths, const std::string& keyword, HWND owner);
void ModifyAttribute(const std::vector<std::string>& paths, const std::string& oldKeyword,
                     const std::string& newKeyword, HWND owner);

}  // namespace zq::shellext
