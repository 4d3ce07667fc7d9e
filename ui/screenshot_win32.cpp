/*
 * Copies a rectangle of the screen into a 32-bit DIB section and writes it as PNG or BMP,
 * depending on the path's ending. Whole-screen and window captures both reduce to that rectangle;
 * a window is repainted first. Pixels come from the screen, so anything lying over a window is in
 * its picture.
 */
#include "ui/screenshot.h"

#include "ui/application.h"
#include "ui/handles.h"
#include "ui/internal.h"

#include <objidl.h>
#include <gdiplus.h>

#include <fstream>
#include <filesystem>
#include <vector>

namespace zq::ui {

namespace {

bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The cast matters for UTF-8 bytes above 127: tolower is undefined for negative values.
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

bool SaveBmp(HBITMAP bmp, int w, int h, const void* bits, const std::string& path) {
    (void)bmp;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = w;
    // A negative height marks the rows as top-down, matching the section the pixels come from.
    ih.biHeight = -h;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding: 100 x 50 gives 20000 bytes, and a file of 20054 with
    // the 54 bytes of headers.
    const DWORD size = static_cast<DWORD>(w) * static_cast<DWORD>(h) * 4;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + size;
    std::ofstream out(std::filesystem::path(platform::Widen(path)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
    out.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
    out.write(static_cast<const char*>(bits), size);
    // The stream remembers a failed open and the writes then do nothing, so one test at the end
    // covers it.
    return static_cast<bool>(out);
}

bool SavePng(HBITMAP bmp, const std::string& path) {
    CLSID png;
    if (!detail::EncoderClsid(L"image/png", png)) return false;
    Gdiplus::Bitmap image(bmp, nullptr);
    // A constructor cannot return an error, so the status is asked for separately.
    if (image.GetLastStatus() != Gdiplus::Ok) return false;
    return image.Save(platform::Widen(path).c_str(), &png, nullptr) == Gdiplus::Ok;
}

}  // namespace

bool SaveScreenImage(const RECT& rect, const std::string& path) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Empty or inverted rectangles are refused here, so the sizes below are positive.
    if (w <= 0 || h <= 0) return false;
    WindowDc screen(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bmp(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bmp) return false;
    {
        // The block ends the bitmap's selection before its pixels are used: GDI+ must not be given
        // a bitmap still selected into a DC.
        UniqueMemoryDc mem(CreateCompatibleDC(screen.Get()));
        SelectScope sel(mem.Get(), bmp.Get());
        // CAPTUREBLT includes layered windows, which a plain copy may leave out.
        if (!BitBlt(mem.Get(), 0, 0, w, h, screen.Get(), rect.left, rect.top, SRCCOPY | CAPTUREBLT)) return false;
    }
    // GDI may batch its drawing; without the flush, `bits` could be read before the copy has
    // reached it.
    GdiFlush();
    if (EndsWithPng(path)) {
        // Opaque pixels: the screen has no alpha worth keeping.
        auto* px = static_cast<uint32_t*>(bits);
        // Sets the top byte alone: 0x00336699 becomes 0xFF336699.
        for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) px[i] |= 0xFF000000u;
        return SavePng(bmp.Get(), path);
    }
    return SaveBmp(bmp.Get(), w, h, bits, path);
}

bool SaveScreenImage(const std::string& path) {
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return SaveScreenImage(r, path);
}

bool SaveWindowImage(HWND wnd, const std::string& path) {
    if (!wnd || !IsWindowVisible(wnd)) return false;
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    // Runs before the rectangle is read, since a handled message may move or resize the window.
    ProcessMessages();
    RECT r{};
    GetWindowRect(wnd, &r);
    return SaveScreenImage(r, path);
}

}  // namespace zq::ui
