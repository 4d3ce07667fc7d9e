// Shared plumbing of the widget layer's implementation; not for its users.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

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
// A window's text in UTF-8 (GetWindowTextW, then narrowed).
std::string WindowText(HWND wnd);
// ShellExecuteExW with UTF-8 arguments; "" leaves the verb or the
// parameters out. False when the system could not start it.
bool Execute(HWND owner, const std::string& verb, const std::string& file, const std::string& parameters, int show);
// A new command id for a control window, unique in the module.
int NextControlId();
// The encoder CLSID of a GDI+ image format ("image/png"); false if none.
bool EncoderClsid(const wchar_t* mime, CLSID& clsid);

}  // namespace zq::ui::detail
