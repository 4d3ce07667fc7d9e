// The key every name, path, query and keyword is compared by, the same on
// every system: UTF-8 with each code point decomposed canonically and
// case-folded (simple folding), combining marks in canonical order, then
// composed again (the normal form C of the folded text). Two canonically
// equivalent spellings, or two that differ only in case, have one key.
// Stray bytes that are not UTF-8 stay as they are.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/shell.h"

namespace zq::platform {
namespace {

struct KeyMapping {
    char32_t cp;
    uint16_t at;  // in kKeyPool
    uint8_t length;
};
struct CombiningClass {
    char32_t cp;
    uint8_t value;
};
struct Composition {
    char32_t first, second, composite;
};

#include "platform/unicode/key_tables.inc"

static_assert(std::size(kKeyPool) <= UINT16_MAX);

constexpr char32_t kHangulFirst = 0xAC00, kHangulCount = 11172;
constexpr char32_t kJamoL = 0x1100, kJamoV = 0x1161, kJamoT = 0x11A7;
constexpr char32_t kJamoLCount = 19, kJamoVCount = 21, kJamoTCount = 28;
// A byte that starts no UTF-8 sequence, kept as itself.
constexpr char32_t kStrayByte = 0x110000;

// One code point of `s` from `i` on, or kStrayByte + the byte; advances `i`.
char32_t Decode(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80
                   ? static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F)
                   : char32_t{0xFFFFFFFF};
    };
    char32_t cp = kStrayByte + b0;
    size_t length = 1;
    if (b0 >= 0xC2 && b0 < 0xE0) {
        const char32_t c1 = cont(1);
        if (c1 != 0xFFFFFFFF) cp = (b0 & 0x1Fu) << 6 | c1, length = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
        const char32_t c1 = cont(1), c2 = cont(2);
        if (c1 != 0xFFFFFFFF && c2 != 0xFFFFFFFF) {
            const char32_t v = (b0 & 0x0Fu) << 12 | c1 << 6 | c2;
            if (v >= 0x800 && !(v >= 0xD800 && v < 0xE000)) cp = v, length = 3;
        }
    } else if (b0 >= 0xF0 && b0 < 0xF5) {
        const char32_t c1 = cont(1), c2 = cont(2), c3 = cont(3);
        if (c1 != 0xFFFFFFFF && c2 != 0xFFFFFFFF && c3 != 0xFFFFFFFF) {
            const char32_t v = (b0 & 0x07u) << 18 | c1 << 12 | c2 << 6 | c3;
            if (v >= 0x10000 && v <= 0x10FFFF) cp = v, length = 4;
        }
    }
    i += length;
    return cp;
}

void Encode(char32_t cp, std::string& out) {
    if (cp >= kStrayByte) {
        out.push_back(static_cast<char>(cp - kStrayByte));
    } else if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A bit for each code point of the basic plane that some table names:
// most letters of most scripts are in none, and are passed by one look.
class NamedInTables {
public:
    NamedInTables() {
        auto set = [&](char32_t cp) {
            if (cp < 0x10000) bits_[cp / 64] |= uint64_t{1} << (cp % 64);
        };
        for (const KeyMapping& m : kDecompositions) set(m.cp);
        for (const KeyMapping& m : kFoldings) set(m.cp);
        for (const CombiningClass& c : kCombiningClasses) set(c.cp);
        for (const Composition& c : kCompositions) set(c.second);
        // The vowels and trailing consonants that Hangul syllables take.
        for (char32_t v = kJamoV; v < kJamoV + kJamoVCount; ++v) set(v);
        for (char32_t t = kJamoT + 1; t < kJamoT + kJamoTCount; ++t) set(t);
    }
    bool Maybe(char32_t cp) const { return cp >= 0x10000 || (bits_[cp / 64] >> (cp % 64) & 1) != 0; }

private:
    std::array<uint64_t, 0x10000 / 64> bits_{};
};

bool MaybeInTables(char32_t cp) {
    static const NamedInTables named;
    return cp < kStrayByte && named.Maybe(cp);
}

uint8_t ClassOf(char32_t cp) {
    if (cp < 0x300 || !MaybeInTables(cp)) return 0;
    const auto* end = std::end(kCombiningClasses);
    const auto* at = std::lower_bound(std::begin(kCombiningClasses), end, cp,
                                      [](const CombiningClass& c, char32_t v) { return c.cp < v; });
    return at != end && at->cp == cp ? at->value : 0;
}

// Code points in canonical order, with their classes.
struct OrderedText {
    std::vector<char32_t> points;
    std::vector<uint8_t> classes;

    void Clear() {
        points.clear();
        classes.clear();
    }
    // A mark goes back past the marks of a higher class before it, never
    // past a character of class 0.
    void Push(char32_t cp) {
        const uint8_t ccc = ClassOf(cp);
        size_t at = points.size();
        if (ccc != 0) {
            while (at > 0 && classes[at - 1] > ccc) --at;
        }
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), cp);
        classes.insert(classes.begin() + static_cast<std::ptrdiff_t>(at), ccc);
    }
};

// Pushes what `table` maps `cp` to; false when it maps it to itself.
template <size_t N>
bool PushMapped(const KeyMapping (&table)[N], char32_t cp, OrderedText& text) {
    const auto* m = std::lower_bound(std::begin(table), std::end(table), cp,
                                     [](const KeyMapping& k, char32_t v) { return k.cp < v; });
    if (m == std::end(table) || m->cp != cp) return false;
    for (uint8_t k = 0; k < m->length; ++k) text.Push(kKeyPool[m->at + k]);
    return true;
}

void PushDecomposed(char32_t cp, OrderedText& text) {
    if (cp - kHangulFirst < kHangulCount) {
        const char32_t s = cp - kHangulFirst;
        text.Push(kJamoL + s / (kJamoVCount * kJamoTCount));
        text.Push(kJamoV + s % (kJamoVCount * kJamoTCount) / kJamoTCount);
        if (s % kJamoTCount != 0) text.Push(kJamoT + s % kJamoTCount);
        return;
    }
    if (!MaybeInTables(cp) || !PushMapped(kDecompositions, cp, text)) text.Push(cp);
}

// The code point `first` and `second` compose into, or 0.
char32_t Composed(char32_t first, char32_t second) {
    if (first - kJamoL < kJamoLCount && second - kJamoV < kJamoVCount) {
        return kHangulFirst + ((first - kJamoL) * kJamoVCount + (second - kJamoV)) * kJamoTCount;
    }
    if (first - kHangulFirst < kHangulCount && (first - kHangulFirst) % kJamoTCount == 0 && second > kJamoT &&
        second - kJamoT < kJamoTCount) {
        return first + (second - kJamoT);
    }
    const auto* end = std::end(kCompositions);
    const auto* at = std::lower_bound(std::begin(kCompositions), end, std::pair{first, second},
                                      [](const Composition& c, const std::pair<char32_t, char32_t>& v) {
                                          return c.first != v.first ? c.first < v.first : c.second < v.second;
                                      });
    return at != end && at->first == first && at->second == second ? at->composite : 0;
}

// Composes the decomposed, ordered text in place: a mark joins the last
// starter unless a mark of the same or a higher class stands between them.
void Compose(OrderedText& text) {
    std::vector<char32_t>& points = text.points;
    const std::vector<uint8_t>& classes = text.classes;
    size_t starter = 0;
    bool joinable = false;  // a starter was kept
    int lastClass = 0;
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const char32_t cp = points[i];
        const int cls = classes[i];
        // lastClass 0: the starter itself was the last kept.
        if (joinable && (lastClass < cls || lastClass == 0) && cp >= 0x300 && MaybeInTables(cp)) {
            if (const char32_t composite = Composed(points[starter], cp)) {
                points[starter] = composite;
                continue;
            }
        }
        if (cls == 0) {
            starter = kept;
            joinable = true;
        }
        lastClass = cls;
        points[kept++] = cp;
    }
    points.resize(kept);
}

}  // namespace

std::string LowerCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // Plain ASCII, the usual name, is lowered byte for byte.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) break;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    if (i == text.size()) return out;
    if (i > 0) {
        --i;  // the last ASCII character may take the marks that follow
        out.pop_back();
    }
    // The rest as code points: decomposed and put in canonical order, then
    // folded, which can turn a mark into a letter, in order again, and
    // composed. Canonically equivalent texts meet at the first step.
    thread_local OrderedText decomposed, folded;
    decomposed.Clear();
    folded.Clear();
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            decomposed.Push(b >= 'A' && b <= 'Z' ? b + 32u : b);
            ++i;
            continue;
        }
        PushDecomposed(Decode(text, i), decomposed);
    }
    for (char32_t cp : decomposed.points) {
        if (!MaybeInTables(cp) || !PushMapped(kFoldings, cp, folded)) folded.Push(cp);
    }
    Compose(folded);
    for (char32_t cp : folded.points) Encode(cp, out);
    return out;
}

void LowerCaseInPlace(std::string& text) { text = LowerCase(text); }

size_t CharLength(std::string_view text) {
    if (text.empty()) return 0;
    size_t i = 0;
    Decode(text, i);
    return i;
}

bool IsUpperChar(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerChar(unsigned char c) { return c >= 'a' && c <= 'z'; }

}  // namespace zq::platform
