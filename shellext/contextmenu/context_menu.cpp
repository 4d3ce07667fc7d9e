#include "shellext/contextmenu/context_menu.h"

#include "shellext/bands/search_here.h"
#include "shellext/common/com_server.h"
#include "shellext/common/debug_log.h"
#include "shellext/contextmenu/contextmenu_resource_ids.h"
#include "shellext/contextmenu/favourites.h"
#include "shellext/contextmenu/favourites_form.h"
#include "shellext/contextmenu/keyword_requests.h"
#include "shellext/contextmenu/keywords_menu.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/module.h"
#include "platform/win32/wide.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace zq::shellext {

namespace {

using platform::Narrow;
using platform::Widen;

// The "Keywords" item's picture, one for the module: the shell may keep
// showing a menu after it released the handler that built it. Drawn for the
// system's dpi, at which the shell draws its menus' pictures.
HBITMAP KeywordsPicture() {
    static const std::shared_ptr<ui::Image> image =
        ui::Image::FromResource(ZQ_IDR_CONTEXTMENU_KEYWORDS, ui::Dpi::OfSystem(), RT_RCDATA, ui::Instance());
    return image ? image->Bitmap() : nullptr;
}

// The selection's paths, taken wide and kept as UTF-8.
std::vector<std::string> DroppedPaths(IDataObject* data) {
    std::vector<std::string> paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
            if (path.empty()) continue;
            DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
            paths.push_back(Narrow(path));
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return paths;
}

std::string FolderPath(PCIDLIST_ABSOLUTE folder) {
    wchar_t path[MAX_PATH] = {};
    return SHGetPathFromIDListW(folder, path) ? Narrow(path) : std::string();
}

// The text for a caller that asks for it in the ANSI code page.
std::string ToCallersCodePage(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

// Copies `text` into the shell's buffer of `size` characters, cut to fit.
template <typename Char>
HRESULT CopyOut(const std::basic_string<Char>& text, Char* buffer, UINT size) {
    if (!buffer || size == 0) return E_INVALIDARG;
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n * sizeof(Char));
    buffer[n] = 0;
    return S_OK;
}

class KeywordsContextMenu final : public ComObject<KeywordsContextMenu, IShellExtInit, IContextMenu> {
public:
    static std::span<const InterfaceEntry<KeywordsContextMenu>> Interfaces() {
        static const InterfaceEntry<KeywordsContextMenu> table[] = {
            Answers<KeywordsContextMenu, IShellExtInit>(IID_IShellExtInit),
            Answers<KeywordsContextMenu, IContextMenu>(IID_IContextMenu),
        };
        return table;
    }

    // IShellExtInit: the selected items in the shell's order, or, for the
    // menu of a folder's background, that folder.
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY) noexcept override {
        return Guarded([&] {
            targets_.clear();
            folder_.clear();
            if (data) targets_ = DroppedPaths(data);
            if (targets_.empty() && folder) {
                std::string path = FolderPath(folder);
                if (!path.empty()) targets_.push_back(std::move(path));
            }
            // One folder, or a folder's background: it can be searched.
            if (targets_.size() == 1) {
                const std::wstring path = Widen(targets_[0]);
                const DWORD attributes = GetFileAttributesW(path.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) folder_ = path;
            }
            return S_OK;
        });
    }

    // IContextMenu
    STDMETHODIMP QueryContextMenu(HMENU menu, UINT position, UINT first, UINT last, UINT flags) noexcept override {
        return Guarded([&] {
            DebugLog("CM_EasyContextMenu1BeforePopup");
            UINT used = 0;
            if (!(flags & CMF_DEFAULTONLY) && !targets_.empty()) {
                FavouritesFile favourites;
                favourites.CreateWhenMissing();
                std::vector<MenuNode> items{BuildKeywordsMenu(favourites.Read(), GetAttributesList(targets_, nullptr))};
                if (!folder_.empty()) items.push_back(SearchHereItem());
                used = menu_.Insert(items, menu, position, first, last, KeywordsPicture());
            }
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, used);
        });
    }

    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override {
        return Guarded([&] {
            if (!info) return E_INVALIDARG;
            const InsertedCommand* command = Find(info);
            if (!command) return E_INVALIDARG;
            Run(*command, info);
            return S_OK;
        });
    }

    STDMETHODIMP GetCommandString(UINT_PTR offset, UINT type, UINT*, CHAR* name, UINT size) noexcept override {
        return Guarded([&]() -> HRESULT {
            const InsertedCommand* command = menu_.ByOffset(static_cast<UINT>(offset));
            if (!command) return E_INVALIDARG;
            switch (type) {
            case GCS_VALIDATEA:
            case GCS_VALIDATEW: return S_OK;
            case GCS_VERBA: return CopyOut(command->verb, name, size);
            case GCS_VERBW: return CopyOut(Widen(command->verb), reinterpret_cast<wchar_t*>(name), size);
            case GCS_HELPTEXTA: return CopyOut(ToCallersCodePage(Widen(command->help)), name, size);
            case GCS_HELPTEXTW: return CopyOut(Widen(command->help), reinterpret_cast<wchar_t*>(name), size);
            default: return E_INVALIDARG;
            }
        });
    }

private:
    const InsertedCommand* Find(const CMINVOKECOMMANDINFO* info) const {
        // A verb comes as text (ANSI, or UTF-16 in the extended form); an
        // offset as a number in the pointer's low word.
        const bool unicode = info->cbSize >= sizeof(CMINVOKECOMMANDINFOEX) && (info->fMask & CMIC_MASK_UNICODE);
        if (unicode) {
            auto ex = reinterpret_cast<const CMINVOKECOMMANDINFOEX*>(info);
            if (!IS_INTRESOURCE(ex->lpVerbW)) return menu_.ByVerb(Narrow(ex->lpVerbW));
        }
        if (!IS_INTRESOURCE(info->lpVerb)) return menu_.ByVerb(info->lpVerb);
        return menu_.ByOffset(LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb)));
    }

    void Run(const InsertedCommand& command, const CMINVOKECOMMANDINFO* info) {
        const HWND owner = info->hwnd;
        if (command.command == MenuCommand::EditFavourites) {
            ShowFavouritesForm(FavouritesFile(), owner);
            return;
        }
        if (command.command == MenuCommand::SearchHere) {
            if (!folder_.empty()) ShowSearchHere(folder_, InvokePoint(info));
            return;
        }
        if (targets_.empty()) return;
        switch (command.command) {
        case MenuCommand::AddFavourite:
            if (command.keyword == "-") return;
            DebugLog("FavouritesLineItemInvokeCommand: " + std::to_string(targets_.size()));
            // An empty favourite (a missing entry) tags nothing.
            if (!command.keyword.empty()) AddAttribute(targets_, command.keyword, owner);
            return;
        case MenuCommand::AddKeyword: {
            std::string keyword;
            // Cancel or an empty answer: nothing to add.
            if (ui::CurrentDialogs().InputBox("Add keyword", "Enter new keyword for selected file(s)", keyword) &&
                !keyword.empty()) {
                AddAttribute(targets_, keyword, owner);
            }
            return;
        }
        case MenuCommand::EditKeyword: {
            DebugLog("ModifyAttributeInvokeCommand");
            std::string renamed = command.keyword;
            // Cancel gives the old name back; an empty name would lose the
            // keyword, so it renames nothing.
            if (!ui::CurrentDialogs().InputBox("Edit Keyword", "Enter new keyword", renamed)) renamed = command.keyword;
            if (!renamed.empty()) ModifyAttribute(targets_, command.keyword, renamed, owner);
            return;
        }
        case MenuCommand::DeleteKeyword:
            DebugLog("DeleteAttributeInvokeCommand");
            DeleteAttribute(targets_, command.keyword, owner);
            return;
        case MenuCommand::EditFavourites:
        case MenuCommand::SearchHere:
        case MenuCommand::None: return;
        }
    }

    // Where the menu was opened, or the pointer.
    static POINT InvokePoint(const CMINVOKECOMMANDINFO* info) {
        if (info->cbSize >= sizeof(CMINVOKECOMMANDINFOEX) && (info->fMask & CMIC_MASK_PTINVOKE)) {
            return reinterpret_cast<const CMINVOKECOMMANDINFOEX*>(info)->ptInvoke;
        }
        POINT at{};
        GetCursorPos(&at);
        return at;
    }

    std::vector<std::string> targets_;
    std::wstring folder_;  // the one folder of the menu, if it is one
    KeywordsMenu menu_;
};

}  // namespace

HRESULT CreateKeywordsContextMenu(REFIID riid, void** out) { return CreateAndQuery<KeywordsContextMenu>(riid, out); }

}  // namespace zq::shellext
