// COM plumbing of the drag objects: IUnknown for an object with one
// interface of its own, and an owner of one reference.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <utility>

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

// Owns one reference to a COM object: adopts the pointer it is given (a new
// object's first reference, an out parameter's) and releases it at the end.
template <class T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* adopted) : p_(adopted) {}
    ~ComRef() { Reset(); }
    ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComRef& operator=(ComRef&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The slot for an out parameter, emptied first.
    T** Put() {
        Reset();
        return &p_;
    }
    void Reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

}  // namespace zq::app
