// What the engine asks of the desktop shell and of the user's locale: the
// order of names, shortcut targets, the recent-documents folder and file
// icons. Windows answers through the shell; POSIX has no shell of that kind,
// so there the shortcut, folder and icon answers are empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zq::platform {

// Orders two 8-bit texts by the user's locale: negative when `a` goes first,
// 0 when the locale sees them as equal, positive otherwise.
int LocaleCompare(const std::string& a, const std::string& b);

// Bytes taken by the UTF-8 character that starts `text` (at least 1 when
// `text` is not empty; a stray byte is one).
size_t CharLength(std::string_view text);

// The target path of the shell link at `linkPath`, preferring a network
// (UNC) form; empty when it cannot be read.
std::string ResolveShortcut(const std::string& linkPath);

// The user's recent-documents folder, without a trailing backslash; empty
// when there is none.
std::string RecentDocumentsFolder();

// A shell icon owned by whoever received it; free it with FreeFileIcon.
using IconHandle = void*;

// The icon the shell shows for `path` (large: 32 by 32, else 16 by 16), or
// nullptr.
IconHandle LoadFileIcon(const std::string& path, bool large);
void FreeFileIcon(IconHandle icon);

}  // namespace zq::platform
