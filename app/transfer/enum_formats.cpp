#include "app/transfer/enum_formats.h"

#include <new>

namespace zq::app {

TEnumFormatEtc::TEnumFormatEtc(const FORMATETC* table, size_t count, size_t position)
    : table_(table), count_(count), position_(position < count ? position : count) {}

STDMETHODIMP TEnumFormatEtc::Next(ULONG count, FORMATETC* entries, ULONG* fetched) noexcept {
    if (count > 0 && !entries) return E_POINTER;
    ULONG copied = 0;
    // Whole entries: the structure is 20 bytes on 32-bit Windows and 32 on
    // 64-bit, and a target reads it at its own size.
    while (copied < count && position_ < count_) entries[copied++] = table_[position_++];
    if (fetched) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
}

STDMETHODIMP TEnumFormatEtc::Skip(ULONG count) noexcept {
    if (count_ - position_ < count) {
        position_ = count_;
        return S_FALSE;
    }
    position_ += count;
    return S_OK;
}

STDMETHODIMP TEnumFormatEtc::Reset() noexcept {
    position_ = 0;
    return S_OK;
}

STDMETHODIMP TEnumFormatEtc::Clone(IEnumFORMATETC** out) noexcept {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TEnumFormatEtc(table_, count_, position_);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zq::app
