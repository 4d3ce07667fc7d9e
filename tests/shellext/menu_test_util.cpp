/*
 * Stands in for the shell in the context-menu tests. A list of paths becomes a COM data object
 * with one double-null-terminated file list, copied into fresh global memory for each request. A
 * live menu is copied recursively into a tree of entries, which can then be flattened to one
 * string or searched by captions without touching the menu again. Input boxes block the thread
 * that shows them, so a second thread finds the box, records its texts and presses a button; that
 * thread must be joined before the record is read.
 */
#include "tests/shellext/menu_test_util.h"

#include "platform/win32/wide.h"
#include "tests/app/program_process.h"
#include "tests/shellext/band_test_util.h"

#include <cstring>

namespace zq::test {

namespace {

class DropData final : public IDataObject {
public:
    explicit DropData(const std::vector<std::wstring>& paths) {
        // Each path ends in a null and one more null ends the list: C:\a and C:\b take 4+1+4+1+1 =
        // 11 characters. No paths leave just the final null.
        for (const std::wstring& p : paths) files_ += p + L'\0';
        files_ += L'\0';
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count starts at 1 for the caller of NewDropData, who must release it. It is kept in
        // a local because refs_ is gone after the delete. The counting is not atomic, so
        // references belong to one thread.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const size_t bytes = sizeof(DROPFILES) + files_.size() * sizeof(wchar_t);
        // GHND zeroes the block, so the DROPFILES fields not set below stay 0.
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        // drop + 1 is the first byte after the header, the offset that pFiles announces.
        std::memcpy(drop + 1, files_.data(), files_.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object, the receiver owns the block and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        // tymed is a bit mask, so a request that allows other media besides global memory is
        // accepted too. GetData relies on the null check here.
        return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ULONG refs_ = 1;
    std::wstring files_;
};

}  // namespace

IDataObject* NewDropData(const std::vector<std::wstring>& paths) { return new DropData(paths); }

std::vector<MenuEntry> ReadMenu(HMENU menu) {
    std::vector<MenuEntry> entries;
    // An invalid menu gives -1, so the loop does not run and the result is empty.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_SUBMENU;
        info.dwTypeData = text;
        // The call overwrites cch with the caption's length, so it is set anew for each item. One
        // character of the zeroed buffer is kept back for the terminator.
        info.cch = 511;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        MenuEntry entry;
        entry.caption = (info.fType & MFT_SEPARATOR) ? "-" : platform::Narrow(text);
        entry.id = info.wID;
        if (info.hSubMenu) entry.children = ReadMenu(info.hSubMenu);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string Outline(const std::vector<MenuEntry>& entries) {
    std::string out;
    for (const MenuEntry& e : entries) {
        if (!out.empty()) out += "|";
        out += e.caption;
        if (!e.children.empty()) out += "[" + Outline(e.children) + "]";
    }
    return out;
}

const MenuEntry* Find(const std::vector<MenuEntry>& entries, const std::vector<std::string>& path) {
    const std::vector<MenuEntry>* level = &entries;
    const MenuEntry* found = nullptr;
    for (const std::string& caption : path) {
        found = nullptr;
        for (const MenuEntry& e : *level) {
            // There is no break, so the last of several equal captions wins. The pointer leads
            // into `entries` and holds only while that tree is unchanged.
            if (e.caption == caption) found = &e;
        }
        if (!found) return nullptr;
        level = &found->children;
    }
    return found;
}

InputBoxAnswer::InputBoxAnswer(const char* answer)
    : thread_([this, text = std::string(answer ? answer : ""), ok = answer != nullptr] {
          HWND box = WaitForWindow("ZqInputBox");
          if (!box) return;
          // Until it shows, its text may not be there yet.
          for (int i = 0; i < 500 && !IsWindowVisible(box); ++i) Sleep(10);
          char caption[256] = {}, prompt[256] = {}, value[256] = {};
          GetWindowTextA(box, caption, sizeof caption);
          GetWindowTextA(GetWindow(box, GW_CHILD), prompt, sizeof prompt);  // the first control
          HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
          GetWindowTextA(edit, value, sizeof value);
          seen_ = std::string(caption) + "|" + prompt + "|" + value;
          // Sent, not posted: the text is in place before the click below is queued. The click is
          // posted so that this thread need not wait while the box closes.
          if (ok) SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
          PostMessageA(FindWindowExA(box, nullptr, "Button", ok ? "OK" : "Cancel"), BM_CLICK, 0, 0);
      }) {}

InputBoxAnswer::~InputBoxAnswer() {
    if (thread_.joinable()) thread_.join();
}

std::string InputBoxAnswer::Seen() {
    // Joining makes the thread's write to seen_ visible here; joinable() lets this be called again
    // and lets the destructor follow.
    if (thread_.joinable()) thread_.join();
    return seen_;
}

}  // namespace zq::test
