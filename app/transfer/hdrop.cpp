/*
 * Turns a list of paths into a CF_HDROP memory block and offers it through COM. A drop target
 * finds the format through EnumFormatEtc or QueryGetData and then calls GetData, which builds a
 * block from the list as it stands at that moment. Setting data, change notifications and writing
 * into the caller's memory are refused.
 */
#include "app/transfer/hdrop.h"

#include <shlobj.h>

#include <cstring>
#include <iterator>
#include <new>

#include "app/transfer/enum_formats.h"
#include "platform/win32/wide.h"

namespace zq::app {

static_assert(sizeof(DROPFILES) == 20, "the path list starts at offset 20");

HGLOBAL TDragDropInfo::CreateHDrop() const {
    // All paths are widened before the allocation, because the block's size counts UTF-16 units
    // and not the UTF-8 bytes that are stored.
    std::vector<std::wstring> wide;
    wide.reserve(files_.size());
    size_t units = 1;
    for (const std::string& file : files_) {
        wide.push_back(platform::Widen(file));
        units += wide.back().size() + 1;
    }
    const size_t size = sizeof(DROPFILES) + units * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
    if (!block) return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    auto* header = reinterpret_cast<DROPFILES*>(bytes);
    header->pFiles = sizeof(DROPFILES);
    header->pt = dropPoint_;
    header->fNC = nonClient_ ? -1 : 0;
    header->fWide = TRUE;
    // The block is zero-filled: every terminator and the final NUL are there.
    auto* next = reinterpret_cast<wchar_t*>(bytes + sizeof(DROPFILES));
    for (const std::wstring& file : wide) {
        std::memcpy(next, file.data(), file.size() * sizeof(wchar_t));
        next += file.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

STDMETHODIMP THDropDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) noexcept {
    if (!medium) return E_POINTER;
    // The medium is cleared before the format is checked, so a refused call leaves no stale handle
    // for the caller to release.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    // With no release object here, whoever receives the medium frees the block.
    medium->pUnkForRelease = nullptr;
    if (QueryGetData(format) != S_OK || info_.Files().empty()) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = info_.CreateHDrop();
    return S_OK;
}

STDMETHODIMP THDropDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) noexcept { return DV_E_FORMATETC; }

STDMETHODIMP THDropDataObject::QueryGetData(FORMATETC* format) noexcept {
    if (format && format->dwAspect == DVASPECT_CONTENT && format->cfFormat == CF_HDROP &&
        format->tymed == TYMED_HGLOBAL) {
        return S_OK;
    }
    return DV_E_FORMATETC;
}

STDMETHODIMP THDropDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) noexcept {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP THDropDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) noexcept { return E_NOTIMPL; }

STDMETHODIMP THDropDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    *out = new (std::nothrow) TEnumFormatEtc(kFileListFormats, std::size(kFileListFormats));
    // The nothrow new answers null when memory is short; an exception could not leave this
    // noexcept method and would end the program.
    return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP THDropDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) noexcept {
    if (connection) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP THDropDataObject::DUnadvise(DWORD) noexcept { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP THDropDataObject::EnumDAdvise(IEnumSTATDATA** out) noexcept {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace zq::app
