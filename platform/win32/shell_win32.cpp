// Windows side of platform/shell.h: the user's locale, shell links, the
// recent-documents folder and the system image lists.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::platform {

int LocaleCompare(const std::string& a, const std::string& b) {
    const std::u16string wa = ToUtf16(a), wb = ToUtf16(b);
    int r = CompareStringW(LOCALE_USER_DEFAULT, 0, reinterpret_cast<const wchar_t*>(wa.data()),
                           static_cast<int>(wa.size()), reinterpret_cast<const wchar_t*>(wb.data()),
                           static_cast<int>(wb.size()));
    if (r == 0) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);  // the call failed: plain bytes
    return r - CSTR_EQUAL;
}

std::string ResolveShortcut(const std::string& linkPath) {
    try {
        win32::ComInit com;
        win32::ComPtr<IShellLinkW> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    link.PutVoid()))) {
            return {};
        }
        win32::ComPtr<IPersistFile> file;
        if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) return {};
        if (FAILED(file->Load(Widen(linkPath).c_str(), STGM_READ))) return {};
        wchar_t target[MAX_PATH] = {};
        // The item list holds the target's wide name; the path field may
        // hold only its ANSI form.
        PIDLIST_ABSOLUTE item = nullptr;
        if (SUCCEEDED(link->GetIDList(&item)) && item) {
            const bool found = SHGetPathFromIDListW(item, target);
            CoTaskMemFree(item);
            if (found && target[0]) return Narrow(target);
        }
        if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) return {};
        return Narrow(target);
    } catch (...) {
        return {};
    }
}

std::string RecentDocumentsFolder() {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_RECENT, FALSE)) return {};
    std::string folder = Narrow(path);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

IconHandle LoadFileIcon(const std::string& path, bool large) {
    SHFILEINFOW info = {};
    UINT flags = SHGFI_SYSICONINDEX | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
    // The returned image list is the shared system one: never destroyed.
    auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(Widen(path).c_str(), 0, &info, sizeof(info), flags));
    if (!list) return nullptr;
    HICON icon = ImageList_GetIcon(list, info.iIcon, ILD_NORMAL);
    return icon;
}

void FreeFileIcon(IconHandle icon) {
    if (icon) DestroyIcon(static_cast<HICON>(icon));
}

}  // namespace zq::platform
