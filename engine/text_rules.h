// Small text rules shared by query matching and ranking.
#pragma once

#include <cstring>
#include <string_view>

namespace zq {

// The extension of a name or path: from the last dot to the end, provided no
// backslash or colon follows that dot; empty otherwise.
inline std::string_view ExtensionOf(std::string_view s) {
    for (size_t p = s.size(); p-- > 0;) {
        if (s[p] == '.') return s.substr(p);
        if (s[p] == '\\' || s[p] == ':') return {};
    }
    return {};
}

// A substring searched for in many short texts. The empty needle is found
// nowhere, as the query rules want.
class Needle {
public:
    Needle() = default;
    explicit Needle(std::string_view text) : text_(text) {}

    std::string_view Text() const { return text_; }

    bool In(std::string_view hay) const { return Find(hay) != std::string_view::npos; }

    // Where it first occurs in `hay`, or npos.
    size_t Find(std::string_view hay) const {
        const size_t m = text_.size();
        if (m == 0 || hay.size() < m) return std::string_view::npos;
        const char* const begin = hay.data();
        const char* p = begin;
        const char* last = p + (hay.size() - m);  // last place a match can start
        const char first = text_[0];
        if (m == 1) {
            const void* at = std::memchr(p, first, hay.size());
            return at ? static_cast<size_t>(static_cast<const char*>(at) - begin) : std::string_view::npos;
        }
        // The last byte is checked before the call to memcmp: most first-byte
        // hits in short names fail there.
        const char lastByte = text_[m - 1];
        const char* rest = text_.data() + 1;
        while (p <= last) {
            p = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(last - p) + 1));
            if (!p) return std::string_view::npos;
            if (p[m - 1] == lastByte && std::memcmp(p + 1, rest, m - 1) == 0) return static_cast<size_t>(p - begin);
            ++p;
        }
        return std::string_view::npos;
    }

private:
    std::string_view text_;
};

}  // namespace zq
