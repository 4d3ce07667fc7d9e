/*
 * Creates GDI fonts on demand, caches them by description and dpi, and uses them to measure and
 * shorten text. ShortenPath tries candidates from longest to shortest, measuring each through
 * TextWidth, which gets its font from GetFont. EndWithEllipsis takes the measure as a function, so
 * a caller can count a fixed prefix in the width. The cache is the only shared state, and one lock
 * guards it.
 */
#include "ui/font.h"

#include "ui/handles.h"
#include "ui/internal.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace zq::ui {

namespace {

using Key = std::tuple<std::string, int, bool, bool, bool, int>;

// Fonts live until the module lets its resources go: controls keep using
// the handles. Bands of several threads share the cache.
std::mutex cacheLock;
// Callers must hold cacheLock for as long as they use the returned map.
std::map<Key, HFONT>& Cache() {
    static std::map<Key, HFONT> cache;
    return cache;
}

}  // namespace

namespace detail {
// Every handle GetFont gave out is dead after this, so no control may still draw with one. Stock
// fonts belong to the system and are skipped; clearing the map lets a later GetFont create fresh
// ones.
void ReleaseFonts() {
    std::lock_guard<std::mutex> hold(cacheLock);
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    for (auto& [key, font] : Cache()) {
        if (font != stock) DeleteObject(font);
    }
    Cache().clear();
}
}  // namespace detail

HFONT GetFont(const FontSpec& font) { return GetFont(font, Dpi::OfSystem()); }

HFONT GetFont(const FontSpec& font, Dpi dpi) {
    // Held through creation too, so that two threads asking for the same new font cannot both
    // create it and leave one handle outside the map.
    std::lock_guard<std::mutex> hold(cacheLock);
    auto& cache = Cache();
    Key key{font.face, font.points, font.bold, font.italic, font.underline, dpi.Value()};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;

    LOGFONTW lf{};
    // A negative lfHeight asks for character height rather than cell height. 8 points at 96 dpi
    // give 8 * 96 / 72, rounded to 11, so -11; a 16-pixel font, stored as -16, gives -24 at 144
    // dpi.
    lf.lfHeight = font.points < 0 ? -dpi.Scale(-font.points) : -MulDiv(font.points, dpi.Value(), 72);
    lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic;
    lf.lfUnderline = font.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;  // the user's choice of smoothing
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    lstrcpynW(lf.lfFaceName, platform::Widen(font.face).c_str(), LF_FACESIZE);
    HFONT made = CreateFontIndirectW(&lf);
    // The fallback is cached under the requested key, so a description that failed is not tried
    // again until the cache is released.
    if (!made) made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    cache.emplace(key, made);
    return made;
}

int TextWidth(const std::string& text, const FontSpec& font) { return TextWidth(text, font, Dpi::OfSystem()); }

int TextWidth(const std::string& text, const FontSpec& font, Dpi dpi) {
    WindowDc dc(nullptr);
    SelectScope sel(dc.Get(), GetFont(font, dpi));
    SIZE size{};
    const std::wstring wide = platform::Widen(text);
    GetTextExtentPoint32W(dc.Get(), wide.data(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

int LineHeight(const FontSpec& font) { return LineHeight(font, Dpi::OfSystem()); }

int LineHeight(const FontSpec& font, Dpi dpi) {
    WindowDc dc(nullptr);
    SelectScope sel(dc.Get(), GetFont(font, dpi));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.Get(), &tm);
    return tm.tmHeight;
}

std::string ShortenPath(const std::string& path, int maxWidth, const FontSpec& font) {
    return ShortenPath(path, maxWidth, font, Dpi::OfSystem());
}

std::string ShortenPath(const std::string& path, int maxWidth, const FontSpec& font, Dpi dpi) {
    auto fits = [&](const std::string& s) { return TextWidth(s, font, dpi) <= maxWidth; };
    if (fits(path)) return path;

    // The root stays whole: "C:\" or "\\server\share\".
    size_t rootEnd = 0;
    // For "\\srv\data\a\b.txt" the root ends after the fourth backslash, giving "\\srv\data\".
    // With no backslash after the share, the whole path is root.
    if (path.rfind("\\\\", 0) == 0) {
        size_t server = path.find('\\', 2);
        size_t share = server == std::string::npos ? std::string::npos : path.find('\\', server + 1);
        rootEnd = share == std::string::npos ? path.size() : share + 1;
    } else {
        // A relative path keeps its first folder as the root; a bare name has an empty root.
        size_t first = path.find('\\');
        rootEnd = first == std::string::npos ? 0 : first + 1;
    }
    const std::string root = path.substr(0, rootEnd);

    // The rest in parts; a trailing backslash stays with the last part.
    std::vector<std::string> parts;
    for (size_t pos = rootEnd; pos < path.size();) {
        size_t next = path.find('\\', pos);
        // "C:\a\b\" gives the parts "a" and "b\".
        if (next == std::string::npos || next + 1 == path.size()) {
            parts.push_back(path.substr(pos));
            break;
        }
        parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    const std::string dots = "...";
    // A path that is all root gets one empty part, so that parts.back() below is valid.
    if (parts.empty()) parts.push_back({});
    const int n = static_cast<int>(parts.size());

    auto tail = [&](int k) {
        std::string t;
        for (int i = n - k; i < n; ++i) t += (i > n - k ? "\\" : "") + parts[static_cast<size_t>(i)];
        return t;
    };
    // The more trailing parts, the better; with the first folder if it fits.
    for (int k = n - 1; k >= 1; --k) {
        // The first folder is shown only if the dots then replace at least one other. With parts
        // a, b, c, d the order tried after the root is "...\b\c\d", "a\...\c\d", "...\c\d",
        // "a\...\d", "...\d".
        if (n - k >= 2) {
            std::string withFirst = root + parts[0] + "\\" + dots + "\\" + tail(k);
            if (fits(withFirst)) return withFirst;
        }
        std::string plain = root + dots + "\\" + tail(k);
        if (fits(plain)) return plain;
    }
    // Even the name alone is too wide: cut it at its end.
    const std::string head = n > 1 ? root + dots + "\\" : root;
    // The measure includes the head, so maxWidth limits the whole result and not just the name.
    const std::string name = EndWithEllipsis(parts.back(), maxWidth,
                                             [&](const std::string& s) { return TextWidth(head + s, font, dpi); });
    // The cut name may be bare dots that still do not fit behind the head; then the head is
    // dropped as well.
    return fits(head + name) ? head + name : dots;
}

std::string EndWithEllipsis(const std::string& text, int maxWidth,
                            const std::function<int(const std::string&)>& width) {
    if (width(text) <= maxWidth) return text;
    // Cut only before the first byte of a UTF-8 sequence, never inside one.
    for (size_t end = text.size(); end > 0;) {
        // Steps back over continuation bytes to the start of a character: "aé" is three bytes, so
        // the first cut is at 1, giving "a...", and the next at 0.
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        std::string cut = text.substr(0, end) + "...";
        if (width(cut) <= maxWidth) return cut;
    }
    return "...";
}

}  // namespace zq::ui
