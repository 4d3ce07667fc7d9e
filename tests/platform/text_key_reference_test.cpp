// The name key held against the Unicode library its tables come from: every
// code point, and random text of letters and marks.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zq::platform {
namespace {

std::string Utf8(const std::vector<int32_t>& points) {
    std::string out;
    for (int32_t c : points) {
        utf8proc_uint8_t buf[4];
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(utf8proc_encode_char(c, buf)));
    }
    return out;
}

std::string Normalized(const std::string& text, bool composed) {
    const auto* in = reinterpret_cast<const utf8proc_uint8_t*>(text.c_str());
    utf8proc_uint8_t* out = composed ? utf8proc_NFC(in) : utf8proc_NFD(in);
    std::string s(reinterpret_cast<const char*>(out));
    std::free(out);
    return s;
}

bool Assigned(int32_t cp) {
    return !(cp >= 0xD800 && cp <= 0xDFFF) && utf8proc_category(cp) != UTF8PROC_CATEGORY_CN;
}

// A key is composed text, its own key, the same for both normal forms of
// the text, and the same for the text in the other case wherever the
// library's mappings go both ways.
void ExpectKeyRules(const std::string& text) {
    const std::string key = LowerCase(text);
    ASSERT_EQ(Normalized(key, true), key) << text;
    ASSERT_EQ(LowerCase(key), key) << text;
    ASSERT_EQ(LowerCase(Normalized(text, true)), key) << text;
    ASSERT_EQ(LowerCase(Normalized(text, false)), key) << text;
}

TEST(TextKeyReferenceTest, EveryCodePoint) {
    for (int32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (!Assigned(cp)) continue;
        SCOPED_TRACE(cp);
        const std::string text = Utf8({cp});
        ExpectKeyRules(text);
        const int32_t upper = utf8proc_toupper(cp), lower = utf8proc_tolower(cp);
        if (upper != cp && utf8proc_tolower(upper) == cp) {
            ASSERT_EQ(LowerCase(Utf8({upper})), LowerCase(text));
        }
        if (lower != cp && utf8proc_toupper(lower) == cp) {
            ASSERT_EQ(LowerCase(Utf8({lower})), LowerCase(text));
        }
    }
}

TEST(TextKeyReferenceTest, RandomTextOfLettersAndMarks) {
    // Letters that take marks, marks of several classes, Hangul jamo and
    // syllables, and ASCII, so that marks meet starters of every kind.
    const std::vector<int32_t> pool = {'a', 'E', 'o', 'U', ' ', 0xC5, 0xE9, 0x212B, 0x391, 0x3B9, 0x415, 0x301,
                                       0x300, 0x308, 0x323, 0x327, 0x345, 0x5B0, 0x1100, 0x1161, 0x11A8, 0xAC00,
                                       0xD55C, 0x1E9E, 0x3D2, 0x1F80, 0x0B47, 0x0B3E, 0x10400};
    std::mt19937 random(23);
    for (int i = 0; i < 20000; ++i) {
        std::vector<int32_t> points(1 + random() % 8);
        for (int32_t& p : points) p = pool[random() % pool.size()];
        SCOPED_TRACE(Utf8(points));
        ExpectKeyRules(Utf8(points));
    }
}

}  // namespace
}  // namespace zq::platform
