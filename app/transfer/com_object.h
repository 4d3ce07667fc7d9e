// COM plumbing of the drag objects: IUnknown for an object with one
// interface of its own.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/win32/handles.h"
#include "shellext/common/com_server.h"

namespace zq::app {

// The count of the extensions' COM kit, QueryInterface for IUnknown and
// `Interface`. An object starts with one reference, its creator's. The
// count comes first in the layout, so that its delete of itself frees the
// object at its own address.
template <class Interface>
class SingleInterfaceObject : private shellext::ComObjectBase, public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) noexcept override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return ReleaseImpl(); }
};

using win32::ComPtr;

}  // namespace zq::app
