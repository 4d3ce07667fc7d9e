/*
 * Serves COM objects from a table of classes and writes or removes the registry values that
 * announce them. DllGetClassObject looks a class id up with Find and wraps the row in a
 * ClassFactory, whose CreateInstance calls the row's create function. Registration expands the
 * placeholders in each row's entries and writes them; unregistration walks the same entries to
 * remove them. Objects and locks share the module count, which DllCanUnloadNow reads. The exports
 * run their work inside Guarded, so exceptions become error codes.
 */
#include "shellext/common/com_server.h"

#include "platform/win32/handles.h"
#include "shellext/common/debug_log.h"
#include "ui/module.h"

#include <olectl.h>

#include <atomic>
#include <mutex>

namespace zq::shellext {

namespace {


// One factory type serves every class; what it makes depends on the row it was given. It keeps a
// reference to that row, so the table behind ServedClasses() must outlive the factory.
class ClassFactory : public ComObject<ClassFactory, IClassFactory> {
public:
    explicit ClassFactory(const ServedClass& served) : served_(served) {}

    static std::span<const InterfaceEntry<ClassFactory>> Interfaces() {
        // One row is enough: AnswerQuery gives the first row's pointer for IUnknown too.
        static const InterfaceEntry<ClassFactory> table[] = {Answers<ClassFactory, IClassFactory>(IID_IClassFactory)};
        return table;
    }

    // IClassFactory: a new object of the class; no aggregation.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) noexcept override {
        return Guarded([&]() -> HRESULT {
            if (!out) return E_POINTER;
            *out = nullptr;
            if (outer) return CLASS_E_NOAGGREGATION;
            return served_.create(riid, out);
        });
    }
    // Keeps the DLL loaded while locked.
    STDMETHODIMP LockServer(BOOL lock) noexcept override {
        // Each lock must be matched by one unlock, or the count never returns to zero and the DLL
        // stays loaded.
        if (lock) ModuleAddRef();
        else ModuleRelease();
        return S_OK;
    }

private:
    const ServedClass& served_;
};

// The pointer leads into the DLL's own table and is not to be freed; null means that the class is
// not served.
const ServedClass* Find(REFCLSID clsid) {
    for (const ServedClass& served : ServedClasses()) {
        if (*served.clsid == clsid) return &served;
    }
    return nullptr;
}

std::wstring Replace(std::wstring text, const std::wstring& what, const std::wstring& with) {
    // The search goes on behind the inserted text, so a replacement that contains `what` cannot
    // cause an endless loop.
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The class id goes in first and the path last, so a path that happens to contain "{clsid}" is
// kept as it is.
std::wstring Expand(const std::wstring& text, const ServedClass& served, const std::wstring& path) {
    return Replace(Replace(text, L"{clsid}", ClsidText(*served.clsid)), L"{path}", path);
}

// The DLL's full path, or empty when Windows cannot tell it.
std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(ui::Instance(), path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A path that did not fit returns the full buffer size, so only a smaller count is a
        // complete path. Otherwise the buffer doubles: 260, 520, 1040 characters and so on.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::wstring ClsidText(const CLSID& clsid) {
    // The text takes 38 characters with its braces and hyphens, plus the closing null, so 40 is
    // enough.
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return text;
}

// The placeholders are left in the entries for WriteRegistry and RemoveRegistry to fill in. The
// approval list is shared with other programs, so its entry does not own the key.
std::vector<RegistryEntry> ServerEntries(const std::wstring& name, const std::wstring& description) {
    const std::wstring classKey = L"Software\\Classes\\CLSID\\{clsid}";
    return {
        {HKEY_LOCAL_MACHINE, classKey, L"", name, true},
        {HKEY_LOCAL_MACHINE, classKey, L"Description", description, true},
        {HKEY_LOCAL_MACHINE, classKey + L"\\InprocServer32", L"", L"{path}", true},
        {HKEY_LOCAL_MACHINE, classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment", true},
        {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
         L"{clsid}", description, false},
    };
}

// Stops at the first failure and leaves the values already written in place.
LONG WriteRegistry(const ServedClass& served, const std::wstring& modulePath) {
    for (const RegistryEntry& e : served.registration()) {
        LONG rc = ERROR_SUCCESS;
        const win32::UniqueRegistryKey key =
            win32::CreateRegistryKey(e.root, Expand(e.key, served, modulePath).c_str(), KEY_SET_VALUE, &rc);
        if (!key) return rc;
        std::wstring data = Expand(e.data, served, modulePath);
        // Names are expanded as well: the approval entry's value name is the class id itself.
        std::wstring name = Expand(e.name, served, modulePath);
        // The size is in bytes and includes the closing null: "Ab" is written as 6 bytes.
        rc = RegSetValueExW(key.Get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

// Unlike writing, this carries on after a failure, so that as much as possible is removed, and
// returns the first error.
LONG RemoveRegistry(const ServedClass& served) {
    LONG first = ERROR_SUCCESS;
    auto note = [&](LONG rc) {
        // A key or value that is already gone counts as removed. Entries rely on this: several
        // name the same class key, which the first of them deletes with its subkeys.
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && first == ERROR_SUCCESS) first = rc;
    };
    for (const RegistryEntry& e : served.registration()) {
        std::wstring key = Expand(e.key, served, L"");
        if (e.ownsKey) {
            note(RegDeleteTreeW(e.root, key.c_str()));
            note(RegDeleteKeyW(e.root, key.c_str()));
            continue;
        }
        LONG rc = ERROR_SUCCESS;
        const win32::UniqueRegistryKey opened = win32::OpenRegistryKey(e.root, key.c_str(), KEY_SET_VALUE, &rc);
        if (!opened) {
            note(rc);
            continue;
        }
        std::wstring name = Expand(e.name, served, L"");
        note(RegDeleteValueW(opened.Get(), name.empty() ? nullptr : name.c_str()));
    }
    return first;
}

void LogFailuresToDebugLog() {
    // Set once per module, however many threads come in.
    static std::once_flag once;
    std::call_once(once, [] { platform::SetFailureLog([](std::string_view line) { DebugLog(line); }); });
}

}  // namespace zq::shellext

using zq::shellext::Guarded;

// The four exports of an in-process server (named in each DLL's .def file).

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    zq::shellext::LogFailuresToDebugLog();
    HRESULT hr = Guarded(
        [&]() -> HRESULT {
            if (riid != IID_IClassFactory) return CLASS_E_CLASSNOTAVAILABLE;
            const zq::shellext::ServedClass* served = zq::shellext::Find(clsid);
            if (!served) return CLASS_E_CLASSNOTAVAILABLE;
            return zq::shellext::CreateAndQuery<zq::shellext::ClassFactory>(riid, out, *served);
        },
        CLASS_E_CLASSNOTAVAILABLE);
    // A failure inside the guarded body, an exception included, must not leave a pointer with the
    // caller.
    if (FAILED(hr)) *out = nullptr;
    return hr;
}

STDAPI DllCanUnloadNow() {
    return Guarded(
        []() -> HRESULT {
            // S_FALSE keeps the DLL loaded. Resources are released only at zero, when no object or
            // window can still need them.
            if (zq::shellext::ModuleObjectCount() != 0) return S_FALSE;
            // About to be unloaded: nothing of ours may stay registered.
            zq::ui::ReleaseModuleResources();
            return S_OK;
        },
        S_FALSE);
}

STDAPI DllRegisterServer() {
    return Guarded(
        []() -> HRESULT {
            const std::wstring path = zq::shellext::ModulePath();
            // Without a path the server entry would point nowhere, so nothing is written.
            if (path.empty()) return SELFREG_E_CLASS;
            for (const auto& served : zq::shellext::ServedClasses()) {
                if (LONG rc = zq::shellext::WriteRegistry(served, path)) return HRESULT_FROM_WIN32(rc);
            }
            return S_OK;
        },
        SELFREG_E_CLASS);
}

STDAPI DllUnregisterServer() {
    return Guarded(
        []() -> HRESULT {
            // Every class is tried even if an earlier one failed; the first error decides the
            // result.
            LONG first = ERROR_SUCCESS;
            for (const auto& served : zq::shellext::ServedClasses()) {
                LONG rc = zq::shellext::RemoveRegistry(served);
                if (first == ERROR_SUCCESS) first = rc;
            }
            return first == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(first);
        },
        SELFREG_E_CLASS);
}
