// The COM in-process server kit that each of our shell extension DLLs is
// built on: the table of classes a DLL serves, one class factory, the
// module's object and lock count, the four exports, and registration from a
// declarative table of registry entries.
//
// A DLL defines ServedClasses() and links the kit's objects; its .def file
// exports DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer, all implemented here.
#pragma once

#include "shellext/common/module_count.h"

#include <windows.h>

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
// becomes E_OUTOFMEMORY, anything else `onError`.
template <typename Body>
HRESULT Guarded(Body&& body, HRESULT onError = E_UNEXPECTED) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return onError;
    }
}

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
