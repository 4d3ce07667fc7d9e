// Pictures decoded by GDI+ (JPEG, PNG, BMP, GIF) into a 32-bit premultiplied
// bitmap that GDI can draw, stretch and put into menus.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ui/dpi.h"
#include "ui/handles.h"

namespace zq::ui {

// Pictures drawn at a fixed size are drawn at 150 and 200 percent too, so
// that a display of more dots per inch gets one of its own size instead of
// a blurred enlargement. The variant of embedded picture `id` at 150 % is
// resource id + 1000, at 200 % id + 2000; a picture file's variant is its
// name with "_150" or "_200" before the extension.
inline constexpr int kPictureScales[] = {100, 150, 200};
// The drawn scale nearest to `dpi`; the larger one halfway between, since
// shrinking keeps a picture sharper than enlarging.
int PictureScaleFor(Dpi dpi);
int PictureResourceId(int id, int scale);
std::string PictureFileName(const std::string& path, int scale);

class Image {
public:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // nullptr when the file, resource or bytes cannot be decoded.
    static std::shared_ptr<Image> FromFile(const std::string& path);
    static std::shared_ptr<Image> FromResource(int id, const char* type = RT_RCDATA,
                                               HMODULE module = nullptr);
    static std::shared_ptr<Image> FromMemory(const void* data, size_t size);
    // The variant drawn nearest to `dpi`, else the nearest there is (the
    // designed picture last).
    static std::shared_ptr<Image> FromResource(int id, Dpi dpi, const char* type = RT_RCDATA,
                                               HMODULE module = nullptr);
    static std::shared_ptr<Image> FromFile(const std::string& path, Dpi dpi);

    // The size as designed (at 96 dpi), whatever scale it was drawn at:
    // layouts scale it to their display as any designed length.
    int Width() const { return width_ * 100 / scale_; }
    int Height() const { return height_ * 100 / scale_; }
    // The pixels it holds, and the percent of the designed size they are.
    int PixelWidth() const { return width_; }
    int PixelHeight() const { return height_; }
    int Scale() const { return scale_; }
    // The premultiplied 32-bit top-down DIB section (owned by the image).
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    // A copy of Bitmap() for whoever must own one (menus keep theirs).
    HBITMAP CopyBitmap() const;
    // Colour of one pixel as stored (premultiplied), for tests.
    COLORREF PixelAt(int x, int y) const;

    // Draws the whole picture into `dest`, blending transparent pixels over
    // what is there. A picture drawn at another size (a display of more
    // dots per inch, a stretched frame piece) is scaled with a bicubic
    // filter once for that size, not stretched pixel by pixel.
    void Draw(HDC dc, const RECT& dest) const;

private:
    Image() = default;
    static std::shared_ptr<Image> FromStream(void* stream);
    // A 32-bit premultiplied top-down DIB section of `w` x `h`.
    static UniqueBitmap NewDib(int w, int h, void** bits);
    // The picture scaled to `w` x `h` (kept for the next draw at that size).
    HBITMAP ScaledTo(int w, int h) const;

    UniqueBitmap bitmap_;
    const uint32_t* pixels_ = nullptr;
    mutable std::mutex scaledLock_;  // forms of several band threads may share a picture
    mutable UniqueBitmap scaled_;
    mutable SIZE scaledSize_{};
    int width_ = 0;
    int height_ = 0;
    int scale_ = 100;
};

}  // namespace zq::ui
