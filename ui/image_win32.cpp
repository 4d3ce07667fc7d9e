/*
 * Decodes pictures with GDI+ into a premultiplied DIB section and paints them with GDI's
 * AlphaBlend. The file and resource loaders both end in FromMemory, which wraps a copy of the
 * bytes in a stream for FromStream to decode. The loaders that take a dpi run the plain ones over
 * a list of drawn scales until one succeeds, then record that scale. GDI+ is started on first need
 * and shared through one locked token; after decoding, an image needs it again only to be drawn at
 * another size. That scaled copy is kept in the image under its own lock.
 */
#include "ui/image.h"

#include "ui/application.h"
#include "ui/handles.h"
#include "ui/internal.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace zq::ui {

namespace detail {

namespace {
std::mutex gdiplusLock;
ULONG_PTR gdiplusToken = 0;
}  // namespace

// The lock keeps two threads from both starting GDI+. A failed start leaves the token at 0, so the
// next call tries again.
bool EnsureGdiplus() {
    std::lock_guard<std::mutex> hold(gdiplusLock);
    if (gdiplusToken) return true;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    gdiplusToken = token;
    return true;
}

// Clearing the token makes a second call do nothing and lets a later EnsureGdiplus start GDI+
// afresh.
void ReleaseGdiplus() {
    std::lock_guard<std::mutex> hold(gdiplusLock);
    if (gdiplusToken) Gdiplus::GdiplusShutdown(std::exchange(gdiplusToken, 0));
}

// Finds the encoder for a MIME type such as L"image/png". On false, `clsid` is left as it was.
bool EncoderClsid(const wchar_t* mime, CLSID& clsid) {
    if (!EnsureGdiplus()) return false;
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // Sized in bytes, not in `count` entries: the strings that MimeType points to lie in the same
    // buffer, behind the array.
    std::vector<BYTE> buf(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, mime) == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace detail

// For example (150 - 100) * 20 = 1000 and (200 - 100) * 20 = 2000.
int PictureResourceId(int id, int scale) { return scale == 100 ? id : id + (scale - 100) * 20; }

std::string PictureFileName(const std::string& path, int scale) {
    if (scale == 100) return path;
    const size_t slash = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so the suffix goes at the end: "a.b/logo"
    // becomes "a.b/logo_150", while "a.b/logo.png" becomes "a.b/logo_150.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "_" + std::to_string(scale) + path.substr(dot);
}

namespace {

// The drawn scales to try for `dpi`: the nearest first, then the others by
// their distance to it (the larger first when two are as far).
std::vector<int> ScalesToTry(Dpi dpi) {
    // With a design dpi of 96, 120 dpi gives 125: 100 and 150 are both 25 away, so the order is
    // 150, 100, 200. 168 dpi gives 175 and the order 200, 150, 100.
    const int wanted = MulDiv(dpi.Value(), 100, kDesignDpi);
    std::vector<int> scales(std::begin(kPictureScales), std::end(kPictureScales));
    std::stable_sort(scales.begin(), scales.end(), [wanted](int a, int b) {
        const int da = std::abs(a - wanted), db = std::abs(b - wanted);
        return da != db ? da < db : a > b;
    });
    return scales;
}

}  // namespace

int PictureScaleFor(Dpi dpi) { return ScalesToTry(dpi).front(); }

// `bits` receives the address of the pixels, which stay valid only as long as the returned bitmap.
// At 32 bits a pixel the rows have no padding, so the stride is always w * 4.
UniqueBitmap Image::NewDib(int w, int h, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return UniqueBitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0));
}

std::shared_ptr<Image> Image::FromFile(const std::string& path) {
    // Read it all first: GDI+ would keep the file open for the image's life.
    std::ifstream in(std::filesystem::path(platform::Widen(path)), std::ios::binary);
    if (!in) return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return nullptr;
    return FromMemory(bytes.data(), bytes.size());
}

std::shared_ptr<Image> Image::FromResource(int id, const char* type, HMODULE module) {
    if (!module) module = Instance();
    // Types are numbers (RT_RCDATA) or ASCII names.
    const std::wstring typeName = IS_INTRESOURCE(type) ? std::wstring() : platform::Widen(type);
    // A numeric type is a number carried in the pointer, so it is passed on by cast; widening it
    // would read from that address as if it were text.
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id),
                              IS_INTRESOURCE(type) ? reinterpret_cast<LPCWSTR>(type) : typeName.c_str());
    if (!res) return nullptr;
    HGLOBAL loaded = LoadResource(module, res);
    DWORD size = SizeofResource(module, res);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return nullptr;
    return FromMemory(data, size);
}

std::shared_ptr<Image> Image::FromResource(int id, Dpi dpi, const char* type, HMODULE module) {
    for (int scale : ScalesToTry(dpi)) {
        if (auto image = FromResource(PictureResourceId(id, scale), type, module)) {
            // Set after decoding so that Width() and Height() give designed sizes: 48 pixels drawn
            // at 150 percent count as 32.
            image->scale_ = scale;
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<Image> Image::FromFile(const std::string& path, Dpi dpi) {
    for (int scale : ScalesToTry(dpi)) {
        if (auto image = FromFile(PictureFileName(path, scale))) {
            image->scale_ = scale;
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<Image> Image::FromMemory(const void* data, size_t size) {
    if (!data || size == 0 || !detail::EnsureGdiplus()) return nullptr;
    // CreateStreamOnHGlobal needs movable memory. With TRUE the stream frees it on its last
    // release, so it is freed by hand only when no stream was made.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!mem) return nullptr;
    void* p = GlobalLock(mem);
    std::memcpy(p, data, size);
    GlobalUnlock(mem);
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, stream.Put()))) {
        GlobalFree(mem);
        return nullptr;
    }
    return FromStream(stream.Get());
}

std::shared_ptr<Image> Image::FromStream(void* streamPtr) {
    auto* stream = static_cast<IStream*>(streamPtr);
    // GDI+ may go on reading from the stream while `source` lives; FromMemory holds the stream
    // until this returns.
    Gdiplus::Bitmap source(stream);
    if (source.GetLastStatus() != Gdiplus::Ok) return nullptr;
    const int w = static_cast<int>(source.GetWidth());
    const int h = static_cast<int>(source.GetHeight());
    if (w <= 0 || h <= 0) return nullptr;

    // Decoded once into a DIB section that GDI draws (AlphaBlend) and menus take.
    void* bits = nullptr;
    UniqueBitmap dib = NewDib(w, h, &bits);
    if (!dib) return nullptr;

    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(w);
    data.Height = static_cast<UINT>(h);
    data.Stride = w * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = bits;
    Gdiplus::Rect rect(0, 0, w, h);
    // With UserInputBuf, GDI+ converts straight into the buffer at Scan0, here the DIB's own
    // pixels, so no second copy is made.
    if (source.LockBits(&rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                        PixelFormat32bppPARGB, &data) != Gdiplus::Ok) {
        return nullptr;
    }
    source.UnlockBits(&data);
    GdiFlush();

    std::shared_ptr<Image> image(new Image());
    image->bitmap_ = std::move(dib);
    // Points into the memory of bitmap_, so it is valid just as long as that bitmap is.
    image->pixels_ = static_cast<const uint32_t*>(bits);
    image->width_ = w;
    image->height_ = h;
    return image;
}

// The caller owns the result and must delete it; nullptr when the DIB section cannot be made.
HBITMAP Image::CopyBitmap() const {
    void* bits = nullptr;
    UniqueBitmap copy = NewDib(width_, height_, &bits);
    if (copy) std::memcpy(bits, pixels_, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    return copy.Release();
}

COLORREF Image::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    uint32_t p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    // Stored pixels hold red in bits 16 to 23, while a COLORREF has it lowest. Alpha is dropped
    // without undoing the premultiplication: 0x80808080, a half transparent white, reads as
    // RGB(128, 128, 128).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Call with scaledLock_ held, and keep it while using the result: a call for another size replaces
// the bitmap and deletes this one. Only one size is kept, and a failure leaves the earlier copy in
// place.
HBITMAP Image::ScaledTo(int w, int h) const {
    if (scaled_ && scaledSize_.cx == w && scaledSize_.cy == h) return scaled_.Get();
    if (!detail::EnsureGdiplus()) return nullptr;
    void* bits = nullptr;
    UniqueBitmap dib = NewDib(w, h, &bits);
    if (!dib) return nullptr;
    std::memset(bits, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    {
        // Both bitmaps wrap existing memory without copying it, and the inner block ends them
        // before the DIB is handed on.
        Gdiplus::Bitmap source(width_, height_, width_ * 4, PixelFormat32bppPARGB,
                               reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels_)));
        Gdiplus::Bitmap target(w, h, w * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
        Gdiplus::Graphics g(&target);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Writes colour and alpha as filtered instead of blending them; the blending over the
        // background is left to AlphaBlend.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        // Edge pixels repeated rather than faded into nothing at the border.
        Gdiplus::ImageAttributes tiles;
        tiles.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        if (g.DrawImage(&source, Gdiplus::Rect(0, 0, w, h), 0, 0, width_, height_, Gdiplus::UnitPixel, &tiles) !=
            Gdiplus::Ok) {
            return nullptr;
        }
    }
    GdiFlush();
    scaled_ = std::move(dib);
    scaledSize_ = {w, h};
    return scaled_.Get();
}

void Image::Draw(HDC dc, const RECT& dest) const {
    if (!bitmap_) return;
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    if (w <= 0 || h <= 0) return;
    // 255 leaves the transparency to the pixels' own alpha; AC_SRC_ALPHA expects premultiplied
    // colours, as stored here.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UniqueMemoryDc mem(CreateCompatibleDC(dc));
    // Compares with the pixels held, not the designed size: a 32 wide picture drawn at 150 percent
    // goes unscaled into a 48 wide `dest`.
    if (w != width_ || h != height_) {
        std::lock_guard<std::mutex> hold(scaledLock_);
        if (HBITMAP scaled = ScaledTo(w, h)) {
            // Declared after `hold`, so the bitmap is out of the DC before the lock opens and
            // another thread may select or replace it.
            SelectScope sel(mem.Get(), scaled);
            AlphaBlend(dc, dest.left, dest.top, w, h, mem.Get(), 0, 0, w, h, blend);
            return;
        }
    }
    // Same size, or the filter failed: GDI's own stretch.
    SelectScope sel(mem.Get(), bitmap_.Get());
    AlphaBlend(dc, dest.left, dest.top, w, h, mem.Get(), 0, 0, width_, height_, blend);
}

}  // namespace zq::ui
