// File operations carried out by the Windows shell, with its own
// confirmations, progress and error reports: deleting to the Recycle Bin,
// copying or moving the clipboard's files into a folder, and Explorer
// opened on an item's folder with the item selected. The index learns of
// the effects through the change watcher, not from here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::app {

// Deletes `path` to the Recycle Bin (allow undo). A folder (trailing
// backslash) goes in two steps: its contents by the pattern F\*.*, then, if
// that succeeded, F itself. `owner` owns the shell's windows.
void DeleteItem(HWND owner, const std::string& path);

enum class PasteOperation { Copy, Move, Nothing };
// What a paste does for the clipboard's "Preferred DropEffect" (absent,
// 1 and 5 copy; 2 moves; anything else does nothing).
PasteOperation PasteOperationFor(std::optional<uint32_t> effect);

// "Paste into folder": copies or moves the clipboard's files into
// `destination` (a folder path ending with a backslash) as the effect
// says. Nothing without CF_HDROP data. The clipboard stays open for the
// whole operation and keeps its content, also after a move.
void PasteFilesInto(HWND owner, const std::string& destination);

// The folder part of `path`: everything up to and including its last
// backslash (a folder's path is its own folder).
std::string FolderOf(const std::string& path);

// The parameters that make explorer.exe open the folder of `path` with the
// item selected.
std::string ExplorerSelectParameters(const std::string& path);
// Starts Explorer so (through ui::CurrentShell, normal window).
void OpenParentFolder(const std::string& path);

// One shell file operation (FO_DELETE, FO_COPY, FO_MOVE) with undo; true
// when it ran to the end without being cancelled. `to`: one target for each
// item of `from`, or none (a delete).
bool ShellFileOperation(HWND owner, UINT operation, const std::vector<std::string>& from,
                        const std::vector<std::string>& to = {});

}  // namespace zq::app
