// A growable array of strings: the keywords of one item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

using TStringsArray = std::vector<std::string>;

inline void ClearStrings(TStringsArray& a) { a.clear(); }

// Adds `s` as the new last element; duplicates are allowed.
inline void AppendString(TStringsArray& a, std::string_view s) { a.emplace_back(s); }

// Index of the first element equal to `s` byte for byte (case matters), or -1.
inline int IndexOfString(const TStringsArray& a, std::string_view s) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == s) return static_cast<int>(i);
    }
    return -1;
}

// Removes element `i`; the later elements move down by one. Out of range: no-op.
inline void DeleteStringAt(TStringsArray& a, int i) {
    if (i >= 0 && static_cast<size_t>(i) < a.size()) a.erase(a.begin() + i);
}

inline void CopyStrings(const TStringsArray& source, TStringsArray& dest) { dest = source; }

}  // namespace zq
