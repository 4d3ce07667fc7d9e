// Reading the clipboard back in tests: a format's bytes as the block holds
// them, and writing hand-made blocks onto it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zq::test {

// The bytes of `format` on the clipboard (GlobalSize of the block), or
// nullopt when the clipboard has none.
std::optional<std::string> ClipboardBytes(UINT format);
UINT DropEffectFormat();
// Empties the clipboard and puts these blocks on it (format, bytes), for
// `owner` (nullptr: a window of the test's own).
void PutOnClipboard(HWND owner, const std::vector<std::pair<UINT, std::string>>& blocks);
// A "Preferred DropEffect" block holding `effect`.
std::string EffectBytes(DWORD effect);

}  // namespace zq::test
