// The formats a dragged file list is offered in, and TEnumFormatEtc, the
// enumerator over them that the data object hands to drop targets.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>

#include "app/transfer/com_object.h"

namespace zq::app {

// The one format on offer: CF_HDROP, no target device, the content aspect,
// every index, in global memory. Every enumerator reads this same table.
inline constexpr FORMATETC kFileListFormats[] = {
    {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
};

// IEnumFORMATETC over a table that outlives it. Created with one reference
// held by the creator.
class TEnumFormatEtc final : public SingleInterfaceObject<IEnumFORMATETC> {
public:
    TEnumFormatEtc(const FORMATETC* table, size_t count, size_t position = 0);

    // IEnumFORMATETC
    // Copies up to `count` entries from the current position and moves past
    // them; `fetched` (optional) gets the number copied. S_OK when all
    // `count` were there, else S_FALSE.
    STDMETHODIMP Next(ULONG count, FORMATETC* entries, ULONG* fetched) noexcept override;
    // Moves `count` entries on; past the end it stops at the end and answers S_FALSE.
    STDMETHODIMP Skip(ULONG count) noexcept override;
    STDMETHODIMP Reset() noexcept override;
    // A new enumerator over the same table at the same position.
    STDMETHODIMP Clone(IEnumFORMATETC** out) noexcept override;

private:
    const FORMATETC* table_;
    size_t count_;
    size_t position_;
};

}  // namespace zq::app
