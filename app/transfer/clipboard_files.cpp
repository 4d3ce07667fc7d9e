#include "app/transfer/clipboard_files.h"

#include <shellapi.h>

#include <cstring>

#include "ui/dialogs.h"

namespace zq::app {
namespace {

constexpr uint32_t kFileListOffset = 20;

ClipboardAllocator& Allocator() {
    static ClipboardAllocator allocator = nullptr;
    return allocator;
}

// A movable, zero-filled, shareable block holding `bytes`; throws
// ClipboardError when there is no memory for it.
HGLOBAL AllocateBlock(std::string_view bytes) {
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
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

// The clipboard's owner while our lists are on it: a message-only window of
// the thread that first writes (an emptied clipboard without an owner
// refuses new data).
HWND ClipboardOwner() {
    static HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    return owner;
}

std::string EffectBlock(uint32_t effect) { return std::string(reinterpret_cast<const char*>(&effect), 4); }

}  // namespace

ClipboardAllocator SetClipboardAllocator(ClipboardAllocator allocator) {
    ClipboardAllocator previous = Allocator();
    Allocator() = allocator;
    return previous;
}

std::string FileListBlock(std::string_view text) {
    std::string block(kFileListOffset + text.size() + 2, '\0');
    std::memcpy(block.data(), &kFileListOffset, 4);
    std::memcpy(block.data() + kFileListOffset, text.data(), text.size());
    return block;
}

std::string JoinPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) {
        text += p;
        text += '\0';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

ClipboardScope::ClipboardScope(HWND owner) {
    for (int attempt = 0; attempt < 20 && !open_; ++attempt) {
        open_ = OpenClipboard(owner) != FALSE;
        if (!open_) Sleep(10);
    }
}

ClipboardScope::~ClipboardScope() {
    if (open_) CloseClipboard();
}

void CopyFilesToClipboard(const std::string& text) {
    HGLOBAL list = AllocateBlock(FileListBlock(text));
    ClipboardScope clipboard(ClipboardOwner());
    if (!clipboard.IsOpen()) {
        GlobalFree(list);
        return;
    }
    EmptyClipboard();
    PutOnClipboard(CF_HDROP, list);
}

void CutFilesToClipboard(const std::string& text) {
    ClipboardScope clipboard(ClipboardOwner());
    HGLOBAL list = AllocateBlock(FileListBlock(text));
    HGLOBAL effect = nullptr;
    try {
        effect = AllocateBlock(EffectBlock(kDropEffectMove));
    } catch (...) {
        GlobalFree(list);
        throw;
    }
    if (!clipboard.IsOpen()) {
        GlobalFree(list);
        GlobalFree(effect);
        return;
    }
    EmptyClipboard();
    PutOnClipboard(CF_HDROP, list);
    PutOnClipboard(RegisterClipboardFormatA(kPreferredDropEffect), effect);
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
    if (auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[MAX_PATH + 1] = {};
            if (DragQueryFileA(drop, i, name, sizeof name)) out.files.emplace_back(name);
        }
    }
    if (HANDLE effect = GetClipboardData(RegisterClipboardFormatA(kPreferredDropEffect))) {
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
