// The COM in-process server kit that each of our shell extension DLLs is
// built on: the table of classes a DLL serves, one class factory, the
// module's object and lock count, the four exports, and registration from a
// declarative table of registry entries.
//
// A DLL defines ServedClasses() and links the kit's objects; its .def file
// exports DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer, all implemented here.
#pragma once

#include "platform/failure_log.h"
#include "shellext/common/module_count.h"

#include <windows.h>
#include <unknwn.h>

#include <new>
#include <span>
#include <string>
#include <vector>

namespace zq::shellext {

// One registry value that registering writes. Unregistering removes it again:
// the whole key when `ownsKey` (a class key, a handler key), else only the
// value (a value in a list that other programs share). In `key` and `data`,
// "{clsid}" stands for the class id and "{path}" for the DLL's full path.
struct RegistryEntry {
    HKEY root;
    std::wstring key;
    std::wstring name;  // empty: the key's default value
    std::wstring data;
    bool ownsKey;
};

struct ServedClass {
    const CLSID* clsid;
    // Makes a new object and asks it for `riid`.
    HRESULT (*create)(REFIID riid, void** out);
    std::vector<RegistryEntry> (*registration)();
};

// Defined by each DLL: the classes it serves.
std::span<const ServedClass> ServedClasses();

// The entries every in-process server of ours has: the class key with its
// name and "Description", the server with the DLL's path and the apartment
// model, and the shell's approval.
std::vector<RegistryEntry> ServerEntries(const std::wstring& name, const std::wstring& description);

// "{6B1D9A3E-...}".
std::wstring ClsidText(const CLSID& clsid);

// Writes or removes a class's entries; the first failure's error code (0: done).
LONG WriteRegistry(const ServedClass& served, const std::wstring& modulePath);
LONG RemoveRegistry(const ServedClass& served);

// Runs a COM method's body so that no exception leaves it: out of memory
// becomes E_OUTOFMEMORY, anything else `onError`. Either is logged (see
// LogFailuresToDebugLog).
template <typename Body>
HRESULT Guarded(Body&& body, HRESULT onError = E_UNEXPECTED) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        platform::LogSwallowedFailure("a call from the shell");
        return E_OUTOFMEMORY;
    } catch (...) {
        platform::LogSwallowedFailure("a call from the shell");
        return onError;
    }
}

// Sends the failures caught in this module to DebugLog (a sink only where a
// test host set one). Cheap and idempotent: called on the way in from COM,
// not from DllMain.
void LogFailuresToDebugLog();

// Reference counting shared by our COM objects: counts itself in the
// module while it lives.
class ComObjectBase {
public:
    ComObjectBase() { ModuleAddRef(); }
    virtual ~ComObjectBase() { ModuleRelease(); }
    ComObjectBase(const ComObjectBase&) = delete;
    ComObjectBase& operator=(const ComObjectBase&) = delete;

protected:
    ULONG AddRefImpl() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG ReleaseImpl() {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

private:
    LONG refs_ = 1;
};

// One row of an object's interface table: an interface it answers
// QueryInterface for, and how to reach that interface from the object.
template <class Object>
struct InterfaceEntry {
    const IID* iid;
    IUnknown* (*cast)(Object& object) noexcept;
};

template <class Object, class Interface>
IUnknown* CastTo(Object& object) noexcept {
    return static_cast<Interface*>(&object);
}

// The row for `Interface`, whose id is `iid`.
template <class Object, class Interface>
constexpr InterfaceEntry<Object> Answers(const IID& iid) {
    return {&iid, &CastTo<Object, Interface>};
}

// QueryInterface answered from a table. IUnknown is always the first row's
// interface, so that every IUnknown the object hands out is the same
// pointer (COM's identity rule).
template <class Object>
HRESULT AnswerQuery(Object& object, std::span<const InterfaceEntry<Object>> table, REFIID riid,
                    void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* found = nullptr;
    if (riid == IID_IUnknown && !table.empty()) {
        found = table.front().cast(object);
    } else {
        for (const InterfaceEntry<Object>& row : table) {
            if (*row.iid == riid) {
                found = row.cast(object);
                break;
            }
        }
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *out = found;
    return S_OK;
}

// IUnknown of a COM class of ours: the count of ComObjectBase and
// QueryInterface from `Derived::Interfaces()`, a span of
// InterfaceEntry<Derived> whose first row is the object's identity.
template <class Derived, class... Bases>
class ComObject : public ComObjectBase, public Bases... {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) noexcept override {
        return AnswerQuery<Derived>(static_cast<Derived&>(*this), Derived::Interfaces(), riid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return ReleaseImpl(); }
};

// Makes a T (reference count 1), asks it for `riid` and drops the first
// reference, so that a failed QueryInterface frees it.
template <typename T, typename... Args>
HRESULT CreateAndQuery(REFIID riid, void** out, Args&&... args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

}  // namespace zq::shellext
