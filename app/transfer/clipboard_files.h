// The clipboard's file list: the CF_HDROP block that the results window's
// Ctrl+C and Ctrl+X, the tree's, the files menu and the details popup put on
// the clipboard, and what "Paste into folder" reads back.
//
// The block (one movable, zero-filled, shareable global memory block):
//   offset 0   4 bytes  20, the offset of the file list
//   offset 4   4 bytes  drop point x: 0
//   offset 8   4 bytes  drop point y: 0
//   offset 12  4 bytes  non-client flag: 0
//   offset 16  4 bytes  wide-character flag: 1 (UTF-16 names)
//   offset 20  2n + 4   the text in UTF-16LE (paths separated by NUL
//                       characters), two NUL characters
// exactly 20 + 2n + 4 bytes for n UTF-16 units. Beside it "FileNameW": the
// first path in UTF-16LE and a NUL character, for programs that read one
// name only. A cut adds "Preferred DropEffect": 4 bytes, 2.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zq::app {

inline constexpr char kPreferredDropEffect[] = "Preferred DropEffect";
inline constexpr wchar_t kWideFileNameFormat[] = L"FileNameW";
inline constexpr char kAllocationFailed[] = "Could not allocate memory.";
inline constexpr uint32_t kDropEffectCopy = 1;
inline constexpr uint32_t kDropEffectMove = 2;
inline constexpr uint32_t kDropEffectLink = 4;

// A clipboard block could not be allocated; what() is kAllocationFailed.
class ClipboardError : public std::runtime_error {
public:
    ClipboardError() : std::runtime_error(kAllocationFailed) {}
};

// The bytes of the file list block for `text` (UTF-8).
std::string FileListBlock(std::string_view text);
// The bytes of the "FileNameW" block: the first path of `text`.
std::string WideFileNameBlock(std::string_view text);

// `paths` joined with a NUL after each, the last NUL dropped.
std::string JoinPaths(const std::vector<std::string>& paths);

// Puts the file list of `text` on the emptied clipboard as CF_HDROP. Throws
// ClipboardError when the block cannot be allocated (the clipboard is left
// as it was then).
void CopyFilesToClipboard(const std::string& text);
// The same with "Preferred DropEffect" 2 beside it. Throws ClipboardError
// when a block cannot be allocated; the clipboard is closed again.
void CutFilesToClipboard(const std::string& text);

// CutFilesToClipboard (`cut`) or CopyFilesToClipboard, a failure shown to
// the user as the program shows errors (a message box with its text).
void PutFilesOnClipboard(const std::string& text, bool cut);

// What the clipboard holds as a file list: the names in UTF-8 (wide or 8-bit
// lists alike) and the "Preferred DropEffect" value, if any. Read with the
// clipboard open.
struct ClipboardFileList {
    std::vector<std::string> files;
    std::optional<uint32_t> effect;
};
ClipboardFileList ReadOpenClipboardFiles();

// Opens the clipboard for `owner` (a few tries: another program may hold it
// for a moment) and closes it again when it goes.
class ClipboardScope {
public:
    explicit ClipboardScope(HWND owner);
    ~ClipboardScope();
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_ = false;
};

// Tests: the allocation the writers use (nullptr: GlobalAlloc). Returns
// the previous one.
using ClipboardAllocator = HGLOBAL (*)(UINT flags, SIZE_T bytes);
ClipboardAllocator SetClipboardAllocator(ClipboardAllocator allocator);

}  // namespace zq::app
