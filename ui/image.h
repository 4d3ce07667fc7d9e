// Pictures decoded by GDI+ (JPEG, PNG, BMP, GIF) into a 32-bit premultiplied
// bitmap that GDI can draw, stretch and put into menus.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zq::ui {

class Image {
public:
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // nullptr when the file, resource or bytes cannot be decoded.
    static std::shared_ptr<Image> FromFile(const std::string& path);
    static std::shared_ptr<Image> FromResource(int id, const char* type = RT_RCDATA,
                                               HMODULE module = nullptr);
    static std::shared_ptr<Image> FromMemory(const void* data, size_t size);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The premultiplied 32-bit top-down DIB section (owned by the image).
    HBITMAP Bitmap() const { return bitmap_; }
    // A copy of Bitmap() for whoever must own one (menus keep theirs).
    HBITMAP CopyBitmap() const;
    // Colour of one pixel as stored (premultiplied), for tests.
    COLORREF PixelAt(int x, int y) const;

    // Draws the whole picture into `dest`, stretched when sizes differ,
    // blending transparent pixels over what is there.
    void Draw(HDC dc, const RECT& dest) const;

private:
    Image() = default;
    static std::shared_ptr<Image> FromStream(void* stream);

    HBITMAP bitmap_ = nullptr;
    const uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace zq::ui
