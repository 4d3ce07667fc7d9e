// The class ids of our three shell extensions. Registering and unregistering
// both use them, so they never change from one version to the next.
#pragma once

#include <windows.h>

namespace zq::shellext {

// {6B1D9A3E-4C2F-4E8B-9A51-2F7C3D8E1A40}
inline constexpr CLSID kToolBandClsid = {0x6b1d9a3e, 0x4c2f, 0x4e8b, {0x9a, 0x51, 0x2f, 0x7c, 0x3d, 0x8e, 0x1a, 0x40}};
// {6B1D9A3E-4C2F-4E8B-9A51-2F7C3D8E1A41}
inline constexpr CLSID kDeskBandClsid = {0x6b1d9a3e, 0x4c2f, 0x4e8b, {0x9a, 0x51, 0x2f, 0x7c, 0x3d, 0x8e, 0x1a, 0x41}};
// {6B1D9A3E-4C2F-4E8B-9A51-2F7C3D8E1A42}
inline constexpr CLSID kContextMenuClsid = {0x6b1d9a3e, 0x4c2f, 0x4e8b,
                                             {0x9a, 0x51, 0x2f, 0x7c, 0x3d, 0x8e, 0x1a, 0x42}};

}  // namespace zq::shellext
