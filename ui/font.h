// Fonts by description, shared and cached for the life of the process, and
// text measuring (the wizard shortens long folder paths to fit its label).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/dpi.h"

namespace zq::ui {

struct FontSpec {
    std::string face = "Tahoma";  // what "MS Shell Dlg" stands for on XP and later
    int points = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // A font of `pixels` character height at 96 dpi (a "16-pixel" title
    // font), stored as negative points: GetFont turns it into lfHeight =
    // -pixels, scaled to the dpi asked for.
    static FontSpec Pixels(int pixels, bool bold = false) {
        FontSpec f;
        f.points = -pixels;
        f.bold = bold;
        return f;
    }
    FontSpec Bold(bool on = true) const { FontSpec f = *this; f.bold = on; return f; }
    FontSpec Italic(bool on = true) const { FontSpec f = *this; f.italic = on; return f; }
    FontSpec Underline(bool on = true) const { FontSpec f = *this; f.underline = on; return f; }
    FontSpec Size(int pts) const { FontSpec f = *this; f.points = pts; return f; }
    FontSpec Face(std::string name) const { FontSpec f = *this; f.face = std::move(name); return f; }

    bool operator==(const FontSpec&) const = default;
};

// The font of that description made for `dpi` (the system's when not
// given). Owned by the cache (never delete it); the same description and
// dpi give the same handle.
HFONT GetFont(const FontSpec& font, Dpi dpi);
HFONT GetFont(const FontSpec& font);

// The default font of our windows (Tahoma 8 pt).
inline const FontSpec& DefaultFont() {
    static const FontSpec f;
    return f;
}

// Width in pixels of `text` drawn on one line in `font`.
int TextWidth(const std::string& text, const FontSpec& font);
int TextWidth(const std::string& text, const FontSpec& font, Dpi dpi);
// Height of one line of `font` (tmHeight).
int LineHeight(const FontSpec& font);
int LineHeight(const FontSpec& font, Dpi dpi);

// `text` made to fit `maxWidth` (as `width` measures it): the longest start
// of it (whole characters) followed by "...", or "..." alone when nothing
// more fits.
std::string EndWithEllipsis(const std::string& text, int maxWidth,
                            const std::function<int(const std::string&)>& width);

// `path` shortened with "..." in the middle so that it fits `maxWidth`
// pixels in `font`: the drive (and first folder when there is room) stays,
// whole trailing folders and the name are kept as far as they fit, e.g.
// "C:\Documents and Settings\Ann\My Music\Old\song.mp3" becomes
// "C:\Documents and Settings\...\Old\song.mp3". A name that alone is too wide
// is cut at its end ("C:\...\very long na..."). A path that fits is returned
// as it is.
std::string ShortenPath(const std::string& path, int maxWidth, const FontSpec& font, Dpi dpi);
std::string ShortenPath(const std::string& path, int maxWidth, const FontSpec& font);

}  // namespace zq::ui
