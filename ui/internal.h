// Shared plumbing of the widget layer's implementation; not for its users.
#pragma once

#include <windows.h>

#include <string>

namespace zq::ui::detail {

// InitCommonControlsEx and the like, once per process.
void EnsureInitialised();
// GdiplusStartup once per module; decoded pictures are plain DIB sections,
// so GDI+ is needed only while decoding and encoding.
bool EnsureGdiplus();
// Module clean-up (see ui/module.h): GdiplusShutdown, and the cached fonts.
void ReleaseGdiplus();
void ReleaseFonts();
// Registers a window class once per name; false with the error kept in
// GetLastError when registration failed.
bool RegisterClassOnce(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS,
                       HCURSOR cursor = nullptr);
// A new command id for a control window, unique in the module.
int NextControlId();
// The encoder CLSID of a GDI+ image format ("image/png"); false if none.
bool EncoderClsid(const wchar_t* mime, CLSID& clsid);

}  // namespace zq::ui::detail
