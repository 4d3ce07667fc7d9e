/*
 * Builds the clipboard blocks for a file list in memory, hands them over, and reads such a list
 * back. Text with NUL-separated paths becomes byte strings, AllocateBlock copies these into global
 * memory, and PutOnClipboard passes them on while a ClipboardScope holds the clipboard open. Every
 * block is allocated before EmptyClipboard runs, so running out of memory does not cost the user
 * the old contents. Until SetClipboardData accepts a block, the code here must free it.
 */
#include "app/transfer/clipboard_files.h"

#include <shellapi.h>

#include <cstring>

#include "platform/win32/wide.h"
#include "ui/dialogs.h"

namespace zq::app {
namespace {

constexpr uint32_t kFileListOffset = 20;

// Returned by reference so that SetClipboardAllocator can assign to it; null selects GlobalAlloc.
ClipboardAllocator& Allocator() {
    static ClipboardAllocator allocator = nullptr;
    return allocator;
}

// A movable, zero-filled, shareable block holding `bytes`; throws
// ClipboardError when there is no memory for it.
HGLOBAL AllocateBlock(std::string_view bytes) {
    // SetClipboardData requires memory allocated as movable, which is why the block must be locked
    // to get a pointer for the copy.
    const UINT flags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE;
    HGLOBAL block = Allocator() ? Allocator()(flags, bytes.size()) : GlobalAlloc(flags, bytes.size());
    if (!block) throw ClipboardError();
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        throw ClipboardError();
    }
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Hands `block` to the clipboard; frees it when the clipboard refuses it.
void PutOnClipboard(UINT format, HGLOBAL block) {
    // Once accepted, the block belongs to the system and must be neither freed nor written here.
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

// The clipboard's owner while our lists are on it: a message-only window of
// the thread that first writes (an emptied clipboard without an owner
// refuses new data).
HWND ClipboardOwner() {
    // Created on the first call and reused by every later copy or cut.
    static HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    return owner;
}

// The value's four bytes in memory order: 2 becomes 02 00 00 00 on little-endian Windows.
std::string EffectBlock(uint32_t effect) { return std::string(reinterpret_cast<const char*>(&effect), 4); }

// The view borrows the string's storage, so `wide` must outlive it; callers keep the string in a
// named local.
std::string_view WideBytes(const std::wstring& wide) {
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

UINT WideFileNameFormat() { return RegisterClipboardFormatW(kWideFileNameFormat); }

UINT DropEffectFormat() { return RegisterClipboardFormatW(platform::Widen(kPreferredDropEffect).c_str()); }

}  // namespace

ClipboardAllocator SetClipboardAllocator(ClipboardAllocator allocator) {
    ClipboardAllocator previous = Allocator();
    Allocator() = allocator;
    return previous;
}

std::string FileListBlock(std::string_view text) {
    // The NULs between the paths carry over into the wide text one for one.
    const std::wstring paths = platform::Widen(text);
    const std::string_view wide = WideBytes(paths);
    // Zero filling supplies the drop point, the non-client flag and the two closing NULs. For
    // "C:\a", 4 units, the block is 20 + 8 + 4 = 32 bytes.
    std::string block(kFileListOffset + wide.size() + 2 * sizeof(wchar_t), '\0');
    const uint32_t isWide = 1;
    std::memcpy(block.data(), &kFileListOffset, 4);
    std::memcpy(block.data() + 16, &isWide, 4);
    std::memcpy(block.data() + kFileListOffset, wide.data(), wide.size());
    return block;
}

std::string WideFileNameBlock(std::string_view text) {
    // With a single path find gives npos, and substr then takes the whole text.
    const std::wstring first = platform::Widen(text.substr(0, text.find('\0')));
    std::string block(WideBytes(first));
    block.append(sizeof(wchar_t), '\0');
    return block;
}

std::string JoinPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) {
        text += p;
        text += '\0';
    }
    // FileListBlock adds the closing NULs itself, so only separators stay: "a" and "b" give a,
    // NUL, b. An empty list gives "".
    if (!text.empty()) text.pop_back();
    return text;
}

ClipboardScope::ClipboardScope(HWND owner) {
    // At most 20 tries with 10 ms after each failure, so the calling thread can block for about
    // 200 ms. Callers must check IsOpen afterwards.
    for (int attempt = 0; attempt < 20 && !open_; ++attempt) {
        open_ = OpenClipboard(owner) != FALSE;
        if (!open_) Sleep(10);
    }
}

ClipboardScope::~ClipboardScope() {
    if (open_) CloseClipboard();
}

void CopyFilesToClipboard(const std::string& text) {
    // Both blocks are made before the clipboard is opened, which keeps it open only briefly.
    HGLOBAL list = AllocateBlock(FileListBlock(text));
    HGLOBAL name = nullptr;
    try {
        name = AllocateBlock(WideFileNameBlock(text));
    } catch (...) {
        GlobalFree(list);
        throw;
    }
    ClipboardScope clipboard(ClipboardOwner());
    if (!clipboard.IsOpen()) {
        // Nothing was handed over, so both blocks are still ours. The caller is not told that the
        // copy did not happen.
        GlobalFree(list);
        GlobalFree(name);
        return;
    }
    // Makes the window that opened the clipboard its owner, so it must come before the blocks are
    // set.
    EmptyClipboard();
    PutOnClipboard(CF_HDROP, list);
    PutOnClipboard(WideFileNameFormat(), name);
}

void CutFilesToClipboard(const std::string& text) {
    // Opened before the allocations, unlike in the copy; if one throws, the destructor closes the
    // clipboard again, not yet emptied.
    ClipboardScope clipboard(ClipboardOwner());
    HGLOBAL list = AllocateBlock(FileListBlock(text));
    HGLOBAL name = nullptr;
    HGLOBAL effect = nullptr;
    try {
        name = AllocateBlock(WideFileNameBlock(text));
        effect = AllocateBlock(EffectBlock(kDropEffectMove));
    } catch (...) {
        GlobalFree(list);
        // `effect` needs no release: it is allocated last, so when anything in the try block
        // throws it is still null.
        if (name) GlobalFree(name);
        throw;
    }
    if (!clipboard.IsOpen()) {
        GlobalFree(list);
        GlobalFree(name);
        GlobalFree(effect);
        return;
    }
    EmptyClipboard();
    PutOnClipboard(CF_HDROP, list);
    PutOnClipboard(WideFileNameFormat(), name);
    PutOnClipboard(DropEffectFormat(), effect);
}

void PutFilesOnClipboard(const std::string& text, bool cut) {
    try {
        cut ? CutFilesToClipboard(text) : CopyFilesToClipboard(text);
    } catch (const ClipboardError& e) {
        ui::CurrentDialogs().Inform(e.what());
    }
}

ClipboardFileList ReadOpenClipboardFiles() {
    ClipboardFileList out;
    // The handles obtained here stay the clipboard's property and are not freed.
    if (auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
        // The shell widens an 8-bit list from the system code page.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFileW(drop, i, nullptr, 0);
            if (length == 0) continue;
            std::wstring name(length + 1, L'\0');
            // `length` leaves out the NUL but the buffer size passed must count it; resizing to
            // the returned length cuts it off again.
            name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
            out.files.push_back(platform::Narrow(name));
        }
    }
    if (HANDLE effect = GetClipboardData(DropEffectFormat())) {
        // A block under 4 bytes leaves `effect` empty, and so does one that cannot be locked.
        if (GlobalSize(effect) >= 4) {
            if (const void* data = GlobalLock(effect)) {
                uint32_t value = 0;
                std::memcpy(&value, data, 4);
                out.effect = value;
                GlobalUnlock(effect);
            }
        }
    }
    return out;
}

}  // namespace zq::app
