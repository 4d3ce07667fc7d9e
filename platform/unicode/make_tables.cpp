// Writes the tables behind the name key (text_key.cpp) from the Unicode
// data of the utf8proc library this program is built with: every code
// point's full canonical decomposition; for every code point without one,
// what case folding makes of it (decomposed and folded again until nothing
// changes); every non-zero canonical combining class; and every pair of
// code points that composes canonically into one. Hangul syllables go by
// rule and are left out.
//
//   make_unicode_tables > key_tables.inc
//   make_unicode_tables --check key_tables.inc   (exit 1 when it differs)
#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLastCodePoint = 0x10FFFF;
constexpr int32_t kHangulFirst = 0xAC00, kHangulLast = 0xD7A3;

bool Assigned(int32_t cp) {
    return !(cp >= 0xD800 && cp <= 0xDFFF) && utf8proc_category(cp) != UTF8PROC_CATEGORY_CN;
}

// Simple case folding: the full folding where it is one code point, else
// the lower case (what CaseFolding.txt's simple entries give for the few
// letters whose full folding is longer).
int32_t SimpleFold(int32_t cp) {
    utf8proc_int32_t out[8];
    int last = 0;
    const utf8proc_ssize_t n = utf8proc_decompose_char(cp, out, 8, UTF8PROC_CASEFOLD, &last);
    if (n == 1) return out[0];
    return utf8proc_tolower(cp);
}

std::vector<int32_t> Decomposed(int32_t cp) {
    utf8proc_int32_t out[32];
    int last = 0;
    const utf8proc_ssize_t n = utf8proc_decompose_char(cp, out, 32, UTF8PROC_DECOMPOSE, &last);
    if (n <= 0 || n > 32) return {cp};
    return std::vector<int32_t>(out, out + n);
}

std::vector<int32_t> KeyOf(int32_t cp) {
    std::vector<int32_t> seq{cp};
    for (int round = 0; round < 8; ++round) {
        std::vector<int32_t> next;
        for (int32_t c : seq) {
            for (int32_t d : Decomposed(c)) next.push_back(SimpleFold(d));
        }
        if (next == seq) break;
        seq = std::move(next);
    }
    return seq;
}

std::string Utf8Of(const std::vector<int32_t>& points) {
    std::string out;
    for (int32_t c : points) {
        utf8proc_uint8_t buf[4];
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(utf8proc_encode_char(c, buf)));
    }
    return out;
}

int32_t SingleCodePoint(const std::string& utf8) {
    utf8proc_int32_t cp = -1;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    const utf8proc_ssize_t n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(utf8.size()), &cp);
    return n == static_cast<utf8proc_ssize_t>(utf8.size()) ? cp : -1;
}

std::string Nfc(const std::string& utf8) {
    utf8proc_uint8_t* out = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()));
    std::string s(reinterpret_cast<const char*>(out));
    std::free(out);
    return s;
}

// The pair a primary composite is made from: its canonical decomposition
// but the last code point, composed again, and that last code point.
bool CompositionPair(int32_t cp, int32_t& first, int32_t& second) {
    const utf8proc_property_t* p = utf8proc_get_property(cp);
    if (p->decomp_seqindex == UINT16_MAX || p->decomp_type != 0 || p->comp_exclusion) return false;
    const std::vector<int32_t> full = Decomposed(cp);
    if (full.size() < 2) return false;
    first = SingleCodePoint(Nfc(Utf8Of({full.begin(), full.end() - 1})));
    second = full.back();
    return first >= 0 && SingleCodePoint(Nfc(Utf8Of({first, second}))) == cp;
}

std::string Tables() {
    struct Pair {
        int32_t first, second, composite;
    };
    std::vector<Pair> pairs;
    std::ostringstream decompositions, foldings, pool, classes, compositions;
    size_t poolSize = 0;
    auto add = [&](std::ostringstream& table, int32_t cp, const std::vector<int32_t>& to) {
        table << "    {0x" << std::hex << cp << std::dec << ", " << poolSize << ", " << to.size() << "},\n";
        pool << "   ";
        for (int32_t c : to) pool << " 0x" << std::hex << c << std::dec << ",";
        pool << "\n";
        poolSize += to.size();
    };
    for (int32_t cp = 0; cp <= kLastCodePoint; ++cp) {
        if (!Assigned(cp) || (cp >= kHangulFirst && cp <= kHangulLast)) continue;
        const std::vector<int32_t> decomposed = Decomposed(cp);
        if (decomposed.size() != 1 || decomposed[0] != cp) {
            add(decompositions, cp, decomposed);
        } else if (const std::vector<int32_t> key = KeyOf(cp); key.size() != 1 || key[0] != cp) {
            add(foldings, cp, key);
        }
        const int ccc = utf8proc_get_property(cp)->combining_class;
        if (ccc != 0) classes << "    {0x" << std::hex << cp << std::dec << ", " << ccc << "},\n";
        int32_t first, second;
        if (CompositionPair(cp, first, second)) pairs.push_back({first, second, cp});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    for (const Pair& p : pairs) {
        compositions << std::hex << "    {0x" << p.first << ", 0x" << p.second << ", 0x" << p.composite << "},\n"
                     << std::dec;
    }
    std::ostringstream out;
    out << "// Generated by platform/unicode/make_tables.cpp from utf8proc " << utf8proc_version()
        << " (Unicode " << utf8proc_unicode_version() << "); do not edit.\n"
        << "// NOLINTBEGIN\n"
        << "static const KeyMapping kDecompositions[] = {\n" << decompositions.str() << "};\n"
        << "static const KeyMapping kFoldings[] = {\n" << foldings.str() << "};\n"
        << "static const char32_t kKeyPool[] = {\n" << pool.str() << "};\n"
        << "static const CombiningClass kCombiningClasses[] = {\n" << classes.str() << "};\n"
        << "static const Composition kCompositions[] = {\n" << compositions.str() << "};\n"
        << "// NOLINTEND\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tables = Tables();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream kept;
        kept << in.rdbuf();
        if (kept.str() == tables) return 0;
        std::cerr << argv[2] << " differs from the tables of the installed utf8proc; regenerate it\n";
        return 1;
    }
    std::cout << tables;
    return 0;
}
