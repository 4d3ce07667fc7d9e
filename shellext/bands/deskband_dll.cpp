// WisketDeskBand.dll: the desk band's in-process server.
#include "shellext/bands/band_design.h"
#include "shellext/bands/band_object.h"
#include "shellext/common/com_server.h"
#include "shellext/common/guids.h"

namespace zq::shellext {

namespace {

HRESULT Create(REFIID riid, void** out) { return CreateBand(DeskBandDesign(), kDeskBandClsid, riid, out); }

std::vector<RegistryEntry> Registration() {
    // The class's name is the band's name in the shell's tool bar menus.
    std::vector<RegistryEntry> entries = ServerEntries(L"Zephyrquill", L"Zephyrquill Desktop Panel");
    // The taskbar offers members of the desk band category.
    entries.push_back({HKEY_LOCAL_MACHINE,
                       L"Software\\Classes\\CLSID\\{clsid}\\Implemented Categories\\"
                       L"{00021492-0000-0000-C000-000000000046}",
                       L"", L"", true});
    return entries;
}

const ServedClass kClasses[] = {{&kDeskBandClsid, Create, Registration}};

}  // namespace

std::span<const ServedClass> ServedClasses() { return kClasses; }

}  // namespace zq::shellext
