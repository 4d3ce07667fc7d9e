// WisketExplorerToolBand.dll: the tool band's in-process server.
#include "shellext/bands/band_design.h"
#include "shellext/bands/band_object.h"
#include "shellext/common/com_server.h"
#include "shellext/common/guids.h"

namespace zq::shellext {

namespace {

HRESULT Create(REFIID riid, void** out) { return CreateBand(ToolBandDesign(), kToolBandClsid, riid, out); }

std::vector<RegistryEntry> Registration() {
    // The class's name is the band's name in the shell's tool bar menus.
    std::vector<RegistryEntry> entries = ServerEntries(L"Zephyrquill", L"Zephyrquill Toolbar");
    // Explorer offers the band in its list of tool bars.
    entries.push_back({HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer\\Toolbar", L"{clsid}", L"", false});
    return entries;
}

const ServedClass kClasses[] = {{&kToolBandClsid, Create, Registration}};

}  // namespace

std::span<const ServedClass> ServedClasses() { return kClasses; }

}  // namespace zq::shellext
