// The dragged file list: TDragDropInfo collects the paths and builds the
// shell's CF_HDROP block from them; THDropDataObject offers that block to
// drop targets as an IDataObject.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

#include "app/transfer/com_object.h"

namespace zq::app {

// CF_HDROP block (DROPFILES, UTF-16 paths), one movable, zero-filled global
// block of 20 + 2 * (sum(length + 1) + 1) bytes, lengths in UTF-16 units:
//   offset  0  4  20, the offset of the first path
//   offset  4  4  drop point x
//   offset  8  4  drop point y
//   offset 12  4  non-client flag: -1 when set, else 0
//   offset 16  4  1: the paths are UTF-16LE text
//   offset 20     each path and a NUL character, in list order, then one
//                 more NUL character
class TDragDropInfo {
public:
    TDragDropInfo(POINT dropPoint, bool nonClient) : dropPoint_(dropPoint), nonClient_(nonClient) {}

    // Appends a path (UTF-8) as it is (a folder keeps its trailing backslash).
    void AddFile(const std::string& path) { files_.push_back(path); }
    const std::vector<std::string>& Files() const { return files_; }

    // A new block, owned by the caller from then on; nullptr when the memory
    // cannot be had.
    HGLOBAL CreateHDrop() const;

private:
    POINT dropPoint_;
    bool nonClient_;
    std::vector<std::string> files_;
};

// IDataObject offering its paths as CF_HDROP in global memory, a fresh block
// for each GetData. Created with one reference held by the creator.
class THDropDataObject final : public SingleInterfaceObject<IDataObject> {
public:
    THDropDataObject(POINT dropPoint, bool nonClient) : info_(dropPoint, nonClient) {}

    void AddFile(const std::string& path) { info_.AddFile(path); }

    // IDataObject
    // Clears `medium`; then, for a format QueryGetData accepts and a list
    // that is not empty, a new CF_HDROP block in it.
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) noexcept override;
    // DV_E_FORMATETC: the block is never written into the caller's memory.
    STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) noexcept override;
    // S_OK only for the content aspect, CF_HDROP and global memory alone.
    STDMETHODIMP QueryGetData(FORMATETC* format) noexcept override;
    // No target device in `out`; E_NOTIMPL.
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) noexcept override;
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) noexcept override;
    // The offered formats for DATADIR_GET; nothing can be set.
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) noexcept override;
    STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) noexcept override;
    STDMETHODIMP DUnadvise(DWORD connection) noexcept override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** out) noexcept override;

private:
    TDragDropInfo info_;
};

}  // namespace zq::app
