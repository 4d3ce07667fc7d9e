/*
 * Copies a clipboard format out as raw bytes and puts hand-made blocks on it, so that tests can
 * compare exact memory. Both directions open the clipboard through app::ClipboardScope and give up
 * quietly if that fails.
 */
#include "tests/app/transfer/clipboard_reader.h"

#include <cstring>

#include "app/transfer/clipboard_files.h"

namespace zq::test {

std::optional<std::string> ClipboardBytes(UINT format) {
    app::ClipboardScope clipboard(nullptr);
    if (!clipboard.IsOpen()) return std::nullopt;
    HANDLE block = GetClipboardData(format);
    if (!block) return std::nullopt;
    const SIZE_T size = GlobalSize(block);
    const void* data = GlobalLock(block);
    if (!data) return std::nullopt;
    // Copied with its length while the block is locked, so NULs stay in and the result outlives
    // the clipboard's own block.
    std::string bytes(static_cast<const char*>(data), size);
    GlobalUnlock(block);
    return bytes;
}

UINT DropEffectFormat() { return RegisterClipboardFormatA(app::kPreferredDropEffect); }

void PutOnClipboard(HWND owner, const std::vector<std::pair<UINT, std::string>>& blocks) {
    // An emptied clipboard without an owner takes no data.
    static HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    app::ClipboardScope clipboard(owner ? owner : own);
    if (!clipboard.IsOpen()) return;
    EmptyClipboard();
    for (const auto& [format, bytes] : blocks) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        // Once this succeeds the system owns the block, so it is not freed here.
        SetClipboardData(format, block);
    }
}

std::string EffectBytes(DWORD effect) { return std::string(reinterpret_cast<const char*>(&effect), 4); }

}  // namespace zq::test
