// The extensions' own files (band histories, favourite keywords) are written
// as UTF-8 after its mark; older versions wrote them in the ANSI code page
// with no mark (or, for the tool band's history, UTF-16 after its mark).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zq::shellext {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The text of such a file, whichever way it was written. `current`: whether
// it was in the form written today (valid UTF-8 after its mark).
std::wstring SettingsText(std::string_view bytes, bool* current = nullptr);

}  // namespace zq::shellext
