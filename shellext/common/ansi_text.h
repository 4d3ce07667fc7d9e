// Conversions between the shell's UTF-16 and the system ANSI code page, in
// which the extensions' settings files and the file channel's paths are kept.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zq::shellext {

// Bytes that are not valid text of `codePage` are read as ANSI text.
std::wstring FromCodePage(UINT codePage, std::string_view bytes);
inline std::wstring FromAnsi(std::string_view text) { return FromCodePage(CP_ACP, text); }
std::string ToAnsi(std::wstring_view text);

}  // namespace zq::shellext
