// COM plumbing of the drag objects: IUnknown for an object with one
// interface of its own.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/win32/handles.h"
#include "shellext/common/com_server.h"

namespace zq::app {

// The extensions' COM kit for an object with one interface of its own
// besides IUnknown. An object starts with one reference, its creator's.
template <class Interface>
class SingleInterfaceObject : public shellext::ComObject<SingleInterfaceObject<Interface>, Interface> {
public:
    static std::span<const shellext::InterfaceEntry<SingleInterfaceObject>> Interfaces() {
        static const shellext::InterfaceEntry<SingleInterfaceObject> table[] = {
            shellext::Answers<SingleInterfaceObject, Interface>(__uuidof(Interface))};
        return table;
    }
};

using win32::ComPtr;

}  // namespace zq::app
