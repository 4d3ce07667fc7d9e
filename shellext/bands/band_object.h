// The band object the shell creates for each search box: what a band must
// be for the taskbar and for Explorer's tool bar (IDeskBand with
// IDockingWindow and IOleWindow, IObjectWithSite, IInputObject for the
// keyboard focus, IPersistStream for the taskbar's saved bands). It owns
// the band form, made when the shell gives it a site.
#pragma once

#include "shellext/bands/band_design.h"

#include <windows.h>

namespace zq::shellext {

HRESULT CreateBand(const BandDesign& design, const CLSID& clsid, REFIID riid, void** out);

}  // namespace zq::shellext
