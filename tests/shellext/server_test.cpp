// Our three DLLs as COM servers: what regsvr32 writes and removes, and the
// answers of the four exports.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure_log.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "shellext/common/com_server.h"
#include "shellext/common/guids.h"
#include "tests/shellext/registration.h"

namespace zq::test {
namespace {

using shellext::kContextMenuClsid;
using shellext::kDeskBandClsid;
using shellext::kToolBandClsid;

// The braced form takes 38 characters and a null, which fits into 40.
std::wstring Text(const CLSID& clsid) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return text;
}

// A string value, nullopt when the key or the value is missing.
std::optional<std::wstring> Value(const std::wstring& key, const std::wstring& name) {
    const win32::UniqueRegistryKey opened = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, key.c_str(), KEY_QUERY_VALUE);
    if (!opened) return std::nullopt;
    wchar_t data[1024] = {};
    // The size offered is one character short of the zeroed buffer, so data stored without a null
    // still ends in one. A longer value fails the query and reads as missing.
    DWORD size = sizeof data - sizeof(wchar_t), type = 0;
    // A null name asks for the key's default value, which callers here write as an empty name.
    LONG rc = RegQueryValueExW(opened.Get(), name.empty() ? nullptr : name.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(data), &size);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(data);
}

// Looks at the key alone, so that an empty key left behind by unregistering still counts as
// present.
bool KeyExists(const std::wstring& key) {
    return static_cast<bool>(win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, key.c_str(), KEY_QUERY_VALUE));
}

struct Server {
    const char* dll;
    CLSID clsid;
    CLSID foreign;  // another DLL's class
    const wchar_t* description;
    IID object;     // what the shell asks its objects for
};
// Each row is checked for its own entries and for the absence of those that belong to the other
// kinds. `foreign` must differ from `clsid`, since the export test expects it to be refused.
const Server kServers[] = {
    {"WisketExplorerToolBand.dll", kToolBandClsid, kDeskBandClsid, L"Zephyrquill Toolbar", IID_IDeskBand},
    {"WisketDeskBand.dll", kDeskBandClsid, kToolBandClsid, L"Zephyrquill Desktop Panel", IID_IDeskBand},
    {"WisketContextMenu.dll", kContextMenuClsid, kToolBandClsid, L"Zephyrquill", IID_IContextMenu},
};
// The object classes whose context menus get the keywords.
const wchar_t* const kMenuTypes[] = {L"AllFilesystemObjects", L"Folder", L"Directory", L"Directory\\Background"};
// The default value of this key names the handler by its class id in text form.
std::wstring MenuHandlerKey(const wchar_t* type) {
    return std::wstring(L"Software\\Classes\\") + type + L"\\shellex\\ContextMenuHandlers\\Zephyrquill";
}

const std::wstring kApproved = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
const std::wstring kToolbars = L"Software\\Microsoft\\Internet Explorer\\Toolbar";
const std::wstring kDeskBandCategory = L"\\Implemented Categories\\{00021492-0000-0000-C000-000000000046}";

// Nothing thrown inside a COM method reaches the shell: it becomes a result
// code, and leaves a line in the failure log.
TEST(ShellExtensionServer, AThrowingMethodAnswersACodeAndIsLogged) {
    struct Case {
        const char* name;
        std::function<HRESULT()> body;
        HRESULT expected;
        std::vector<std::string> logged;
    };
    // Guarded gets E_FAIL as its fallback. S_FALSE shows that a success code passes through
    // unchanged and is not logged; bad_alloc has a code of its own; the thrown int has no message,
    // so its line ends after the context.
    const Case cases[] = {
        {"answers", [] { return S_FALSE; }, S_FALSE, {}},
        {"throws", []() -> HRESULT { throw std::runtime_error("menu gone"); }, E_FAIL,
         {"failure dropped: a call from the shell: menu gone"}},
        {"runs out of memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY,
         {"failure dropped: a call from the shell: std::bad_alloc"}},
        {"throws a non-exception", []() -> HRESULT { throw 7; }, E_FAIL, {"failure dropped: a call from the shell"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        // The callback holds `lines` by reference, so it must be taken off before the vector goes
        // out of scope. The check in between is an EXPECT, which does not leave the loop early.
        platform::SetFailureLog([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(shellext::Guarded(c.body, E_FAIL), c.expected);
        platform::SetFailureLog(nullptr);
        EXPECT_EQ(lines, c.logged);
    }
}

TEST(ShellExtensionServer, RegsvrWritesEveryEntryAndRemovesThemAgain) {
    for (const Server& s : kServers) {
        SCOPED_TRACE(s.dll);
        const std::wstring classKey = L"Software\\Classes\\CLSID\\" + Text(s.clsid);
        // Exactly one of these is true in each row; they decide which optional entries must be
        // there and which must not.
        const bool toolBand = s.clsid == kToolBandClsid;
        const bool deskBand = s.clsid == kDeskBandClsid;
        const bool menu = s.clsid == kContextMenuClsid;
        // The server registers the path it was loaded from, so the copy in the program folder is
        // used and compared with below.
        const std::string installed = InstalledDll(s.dll);
        ASSERT_FALSE(installed.empty());
        ASSERT_EQ(Regsvr32(installed), 0u);

        EXPECT_EQ(Value(classKey, L""), L"Zephyrquill");  // the name in the shell's tool bar menus
        EXPECT_EQ(Value(classKey, L"Description"), s.description);
        std::optional<std::wstring> server = Value(classKey + L"\\InprocServer32", L"");
        // Must stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(server);
        // Widens char by char, which matches the registry text as long as the path is plain ASCII.
        EXPECT_EQ(*server, std::wstring(installed.begin(), installed.end()));  // its full path
        EXPECT_EQ(Value(classKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
        EXPECT_EQ(Value(kApproved, Text(s.clsid)), s.description);
        EXPECT_EQ(Value(kToolbars, Text(s.clsid)).has_value(), toolBand);
        EXPECT_EQ(KeyExists(classKey + kDeskBandCategory), deskBand);
        for (const wchar_t* type : kMenuTypes) {
            // For the two bands the default value must be missing under all four types; for the
            // menu DLL it is the class id.
            EXPECT_EQ(Value(MenuHandlerKey(type), L""), menu ? std::optional(Text(s.clsid)) : std::nullopt);
        }

        ASSERT_EQ(Regsvr32(installed, true), 0u);
        // A registry key cannot outlive its parent, so this covers InprocServer32 and the category
        // key as well.
        EXPECT_FALSE(KeyExists(classKey));
        // The approved list and the toolbar key are shared with other extensions, so only our own
        // values in them must be gone.
        EXPECT_FALSE(Value(kApproved, Text(s.clsid)));
        EXPECT_FALSE(Value(kToolbars, Text(s.clsid)));
        for (const wchar_t* type : kMenuTypes) EXPECT_FALSE(KeyExists(MenuHandlerKey(type)));
        // Once more changes nothing and fails nothing.
        EXPECT_EQ(Regsvr32(installed, true), 0u);
    }
}

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT(STDAPICALLTYPE*)();

// Loads straight from the build folder: these tests call the exports themselves and need no
// registration.
HMODULE LoadBuiltDll(const char* name) { return LoadLibraryW(platform::Widen(BuiltDll(name)).c_str()); }

// Gives null for a missing export, which the callers assert on. Going through void* allows the
// cast to a function pointer of another signature.
template <class Fn>
Fn Export(HMODULE dll, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Puts each test's thread in a single-threaded apartment, in keeping with the registered threading
// model. Tests must release their COM pointers before TearDown ends it.
class ServerExports : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ServerExports, AnswerAsAnInProcessServerMust) {
    for (const Server& s : kServers) {
        SCOPED_TRACE(s.dll);
        HMODULE dll = LoadBuiltDll(s.dll);
        ASSERT_NE(dll, nullptr);
        auto getClassObject = Export<GetClassObjectFn>(dll, "DllGetClassObject");
        auto canUnload = Export<CanUnloadFn>(dll, "DllCanUnloadNow");
        ASSERT_TRUE(getClassObject && canUnload);
        // Only looked up, not called, since calling them would change the registry.
        ASSERT_TRUE(GetProcAddress(dll, "DllRegisterServer") && GetProcAddress(dll, "DllUnregisterServer"));

        EXPECT_EQ(getClassObject(s.clsid, IID_IClassFactory, nullptr), E_POINTER);
        // A pointer preset to 1 shows that the callee cleared it; starting from null would prove
        // nothing.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(getClassObject(s.foreign, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(out, nullptr);
        out = reinterpret_cast<void*>(1);
        EXPECT_EQ(getClassObject(s.clsid, IID_IUnknown, &out), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(out, nullptr);
        // The refused requests above must not have left anything that keeps the DLL loaded.
        EXPECT_EQ(canUnload(), S_OK);

        IClassFactory* factory = nullptr;
        ASSERT_EQ(getClassObject(s.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE);
        // Any non-null outer object asks for aggregation, and the factory is at hand. IUnknown is
        // the interface COM requires in that case, so the refusal cannot be blamed on the
        // interface asked for.
        IUnknown* outer = factory;
        void* aggregated = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(aggregated, nullptr);
        IUnknown* band = nullptr;
        // Every COM interface starts with the IUnknown methods, so one pointer type serves both
        // the bands and the context menu.
        ASSERT_EQ(factory->CreateInstance(nullptr, s.object, reinterpret_cast<void**>(&band)), S_OK);
        if (s.object == IID_IDeskBand) {
            IPersistStream* persist = nullptr;
            ASSERT_EQ(band->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
            CLSID persisted{};
            // A band must name its own class here, as this id is what a host stores to create it
            // again.
            EXPECT_EQ(persist->GetClassID(&persisted), S_OK);
            EXPECT_TRUE(persisted == s.clsid);
            persist->Release();
        }
        IUnknown* notServed = reinterpret_cast<IUnknown*>(1);
        // Each kind of object is asked for the interface of the other kind.
        const IID& foreignObject = s.object == IID_IDeskBand ? IID_IContextMenu : IID_IDeskBand;
        EXPECT_EQ(band->QueryInterface(foreignObject, reinterpret_cast<void**>(&notServed)), E_NOINTERFACE);
        EXPECT_EQ(notServed, nullptr);

        // From here the holds on the DLL are counted down: factory, object and lock make three,
        // then releasing the factory leaves two and releasing the object leaves one.
        factory->LockServer(TRUE);
        factory->Release();
        EXPECT_EQ(canUnload(), S_FALSE);  // the band and the lock
        band->Release();
        EXPECT_EQ(canUnload(), S_FALSE);  // the lock
        // The first factory is gone, so a new one is needed to unlock. The lock belongs to the
        // server, not to the factory that set it. Unlocking and releasing this factory bring the
        // holds to none.
        ASSERT_EQ(getClassObject(s.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        factory->LockServer(FALSE);
        factory->Release();
        EXPECT_EQ(canUnload(), S_OK);
        FreeLibrary(dll);
    }
}

// Every interface a class answers for, with COM's identity rule: asked
// through any of them for IUnknown, an object gives the same pointer; an
// interface it lacks gives E_NOINTERFACE and a null pointer.
struct Answers {
    const char* dll;
    CLSID clsid;
    std::vector<IID> object;
};
// Lists what each object must answer besides IUnknown, which the identity check asks for
// separately.
const Answers kAnswers[] = {
    {"WisketExplorerToolBand.dll", kToolBandClsid,
     {IID_IOleWindow, IID_IDockingWindow, IID_IDeskBand, IID_IObjectWithSite, IID_IInputObject, IID_IPersist,
      IID_IPersistStream}},
    {"WisketDeskBand.dll", kDeskBandClsid,
     {IID_IOleWindow, IID_IDockingWindow, IID_IDeskBand, IID_IObjectWithSite, IID_IInputObject, IID_IPersist,
      IID_IPersistStream}},
    {"WisketContextMenu.dll", kContextMenuClsid, {IID_IShellExtInit, IID_IContextMenu}},
};
// An interface none of our objects has.
const IID kUnknownInterface = {0x5f3c1b2a, 0x94d7, 0x4e21, {0x8a, 0x6b, 0x1c, 0x2d, 0x3e, 0x4f, 0x50, 0x61}};

// An ASSERT that fails in here returns from this helper only; the calling test goes on.
void ExpectOneIdentity(IUnknown* object, const std::vector<IID>& interfaces) {
    IUnknown* identity = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    for (size_t i = 0; i < interfaces.size(); ++i) {
        // The number is the place in the list, from 0: for a band, "interface 3" is
        // IID_IObjectWithSite.
        SCOPED_TRACE("interface " + std::to_string(i));
        IUnknown* asked = nullptr;
        ASSERT_EQ(object->QueryInterface(interfaces[i], reinterpret_cast<void**>(&asked)), S_OK);
        ASSERT_NE(asked, nullptr);
        IUnknown* back = nullptr;
        ASSERT_EQ(asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        // Compared while references to both are held, so equal addresses mean the same living
        // object.
        EXPECT_EQ(back, identity);
        back->Release();
        asked->Release();
    }
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(kUnknownInterface, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    identity->Release();
}

TEST_F(ServerExports, FactoriesAndObjectsAnswerTheirInterfacesWithOneIdentity) {
    for (const Answers& a : kAnswers) {
        SCOPED_TRACE(a.dll);
        HMODULE dll = LoadBuiltDll(a.dll);
        ASSERT_NE(dll, nullptr);
        auto getClassObject = Export<GetClassObjectFn>(dll, "DllGetClassObject");
        ASSERT_TRUE(getClassObject);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(getClassObject(a.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        {
            SCOPED_TRACE("class factory");
            ExpectOneIdentity(factory, {IID_IClassFactory});
        }
        // An object may come back through a different interface pointer for each request, so the
        // identity must hold from every starting point. A band is created seven times and asked
        // for seven interfaces each time.
        for (const IID& asked : a.object) {
            SCOPED_TRACE("object created for one of its interfaces");
            IUnknown* object = nullptr;
            ASSERT_EQ(factory->CreateInstance(nullptr, asked, reinterpret_cast<void**>(&object)), S_OK);
            ExpectOneIdentity(object, a.object);
            object->Release();
        }
        void* none = reinterpret_cast<void*>(1);
        // The factory must pass on the object's refusal and hand out no pointer.
        EXPECT_EQ(factory->CreateInstance(nullptr, kUnknownInterface, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        // Must come before FreeLibrary, because the code of Release lives in the DLL.
        factory->Release();
        FreeLibrary(dll);
    }
}

}  // namespace
}  // namespace zq::test
