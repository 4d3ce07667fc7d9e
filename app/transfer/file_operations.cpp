#include "app/transfer/file_operations.h"

#include <shellapi.h>

#include "app/transfer/clipboard_files.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"
#include "ui/shell.h"

namespace zq::app {
namespace {

// A double-NUL-terminated wide list as the shell's file operation takes it.
std::wstring ShellList(const std::vector<std::string>& paths) {
    std::wstring list;
    for (const std::string& p : paths) {
        list += platform::Widen(p);
        list += L'\0';
    }
    list += L'\0';
    return list;
}

// The last part of a path (a folder's without its trailing backslash).
std::string NameOf(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FolderHasEntries(const std::string& folder) {
    bool any = false;
    platform::ListFolder(folder, [&](const platform::DirEntry&) {
        any = true;
        return false;
    });
    return any;
}

}  // namespace

bool ShellFileOperation(HWND owner, UINT operation, const std::vector<std::string>& from,
                        const std::vector<std::string>& to) {
    if (from.empty()) return true;
    const std::wstring source = ShellList(from);
    const std::wstring target = ShellList(to);
    SHFILEOPSTRUCTW op{};
    op.hwnd = owner;
    op.wFunc = operation;
    op.pFrom = source.c_str();
    op.pTo = to.empty() ? nullptr : target.c_str();
    op.fFlags = FOF_ALLOWUNDO | (to.size() == from.size() ? FOF_MULTIDESTFILES : 0);
    const int result = SHFileOperationW(&op);
    return result == 0 && !op.fAnyOperationsAborted;
}

void DeleteItem(HWND owner, const std::string& path) {
    if (path.empty()) return;
    if (path.back() != '\\') {
        ShellFileOperation(owner, FO_DELETE, {path});
        return;
    }
    const std::string folder = path.substr(0, path.size() - 1);
    // A folder with nothing in it has no contents to delete first; shells
    // differ in how they answer a pattern that matches nothing, so the
    // folder goes at once.
    if (FolderHasEntries(path) && !ShellFileOperation(owner, FO_DELETE, {folder + "\\*.*"})) return;
    ShellFileOperation(owner, FO_DELETE, {folder});
}

PasteOperation PasteOperationFor(std::optional<uint32_t> effect) {
    if (!effect || *effect == 1 || *effect == 5) return PasteOperation::Copy;
    if (*effect == kDropEffectMove) return PasteOperation::Move;
    return PasteOperation::Nothing;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void PasteFilesInto(HWND owner, const std::string& destination) {
    if (!IsClipboardFormatAvailable(CF_HDROP)) return;
    ClipboardScope clipboard(owner);
    if (!clipboard.IsOpen()) return;
    const ClipboardFileList list = ReadOpenClipboardFiles();
    const PasteOperation operation = PasteOperationFor(list.effect);
    if (operation == PasteOperation::Nothing || list.files.empty()) return;
    // Each item to its own name in the destination, in one operation: the
    // same on Windows as the folder alone, and Wine cancels a move of several
    // items into a folder given alone.
    std::vector<std::string> targets;
    for (const std::string& file : list.files) targets.push_back(destination + NameOf(file));
    ShellFileOperation(owner, operation == PasteOperation::Move ? FO_MOVE : FO_COPY, list.files, targets);
}

std::string ExplorerSelectParameters(const std::string& path) { return "/select,\"" + path + "\""; }

void OpenParentFolder(const std::string& path) {
    ui::CurrentShell().Start(ui::WindowsProgram("explorer.exe"), ExplorerSelectParameters(path));
}

}  // namespace zq::app
