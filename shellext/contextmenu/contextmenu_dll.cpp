// WisketContextMenu.dll: the "Keywords" context-menu handler's in-process
// server.
#include "messaging/channels.h"
#include "platform/win32/wide.h"
#include "shellext/common/com_server.h"
#include "shellext/common/guids.h"
#include "shellext/contextmenu/context_menu.h"

#include <mutex>

namespace zq::shellext {

namespace {

// The first handler of a process clears the request and reply files that an
// earlier run may have left in the exchange folder.
void ClearStaleExchangeFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (messaging::ProgramFolder().empty()) return;
        const std::string folder = messaging::ExchangeFolder();
        if (folder.empty()) return;
        for (const char* name : {messaging::kRequestFile, messaging::kReplyFile}) {
            const std::wstring path = platform::Widen(folder + name);
            if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(path.c_str());
        }
    });
}

HRESULT Create(REFIID riid, void** out) {
    ClearStaleExchangeFiles();
    return CreateKeywordsContextMenu(riid, out);
}

std::vector<RegistryEntry> Registration() {
    std::vector<RegistryEntry> entries = ServerEntries(L"Zephyrquill", L"Zephyrquill");
    // Files and folders of the file system, folders of the shell's name
    // space, and the background of an open folder.
    for (const wchar_t* type : {L"AllFilesystemObjects", L"Folder", L"Directory", L"Directory\\Background"}) {
        entries.push_back({HKEY_LOCAL_MACHINE,
                           std::wstring(L"Software\\Classes\\") + type + L"\\shellex\\ContextMenuHandlers\\Zephyrquill",
                           L"", L"{clsid}", true});
    }
    return entries;
}

const ServedClass kClasses[] = {{&kContextMenuClsid, Create, Registration}};

}  // namespace

std::span<const ServedClass> ServedClasses() { return kClasses; }

}  // namespace zq::shellext
