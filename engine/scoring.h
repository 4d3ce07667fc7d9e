// The heuristic score's parts, shared by the search (which works out the
// parts fixed by a result's own facts while its path is at hand) and
// FillList.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core.h"
#include "engine/text_rules.h"

namespace zq::scoring {

// What scoring needs from the histories, gathered once per list.
struct ScoreContext {
    std::unordered_set<std::string> openedPaths;         // lower case
    std::unordered_map<std::string, int> extensionUses;  // by Ext as stored

    explicit ScoreContext(const TCore& core) {
        for (const std::string& p : core.FilesHistory) openedPaths.insert(platform::LowerCase(p));
        for (const TExtRecord& e : core.ExtHistory) ++extensionUses[e.Ext];
    }

    int ExtensionBonus(std::string_view name) const {
        return LowerExtensionBonus(platform::LowerCase(ExtensionOf(name)));
    }

    // The same for an extension already in lower case.
    int LowerExtensionBonus(std::string_view e) const {
        int b = 0;
        if (e == ".lnk") b = 4;
        if (e == ".exe") b = 3;
        if (extensionUses.empty()) return b;
        auto it = extensionUses.find(std::string(e));
        int c = it == extensionUses.end() ? 0 : it->second;
        if (c > 0) b = 1;
        if (c > 5) b = 2;
        if (c > 10) b = 3;
        if (c > 15) b = 4;
        return b;
    }
};

// Points for how recently the item was used: k / 2 with halves to even.
inline int RecencyPoints(DateTime now, DateTime used) {
    const double t = std::fabs(now - used);  // days; NaN fails every test
    int k = 0;
    if (t < 30) ++k;
    if (t < 5) ++k;
    if (t < 1 && t * 1440.0 < 3.0) ++k;
    // Under a minute earns nothing more: such times are mostly logs and
    // caches that some program has just written, not what the user is after.
    static constexpr int kHalfToEven[] = {0, 0, 1, 2};
    return kHalfToEven[k];
}

// NamePoints for a query's key, from the name's key and `at`, where q
// first occurs in it (npos: nowhere); `spelt(i)` gives byte i of the name
// as spelt (IndexTree::SpeltByte), read only where case decides.
template <class Spelt>
int NamePointsLowerAt(std::string_view q, std::string_view lower, Spelt spelt, size_t at) {
    if (q.empty()) return 0;  // an empty query occurs nowhere
    if (at == 0) {
        if (lower.size() != q.size()) return 3;
        for (size_t i = 0; i < q.size(); ++i) {
            if (spelt(i) != q[i]) return 3;
        }
        return 4;
    }
    const size_t p = at;
    if (p == std::string::npos) return 0;
    const char lowerBefore = lower[p - 1];
    if (lowerBefore == ' ' || lowerBefore == '_') return 2;
    // A lower-case letter before an upper-case one: both lower-case to letters.
    if (!platform::IsLowerChar(static_cast<unsigned char>(lowerBefore)) ||
        !platform::IsLowerChar(static_cast<unsigned char>(lower[p]))) {
        return 0;
    }
    return platform::IsLowerChar(static_cast<unsigned char>(spelt(p - 1))) &&
                   platform::IsUpperChar(static_cast<unsigned char>(spelt(p)))
               ? 2
               : 0;
}

inline int NamePoints(std::string_view q, std::string_view name) {
    if (q.empty()) return 0;  // an empty query occurs nowhere
    const std::string lower = platform::LowerCase(name);
    // Read as the tree reads a name as spelt (IndexTree::SpeltByte): byte
    // for byte where the key is as long as the name, else the key's byte.
    const bool sameLength = lower.size() == name.size();
    return NamePointsLowerAt(q, lower, [&](size_t i) { return sameLength ? name[i] : lower[i]; }, lower.find(q));
}

// Occurrences of q in `lower`, each search starting one past the last
// match, counted up to `limit`.
// `first` is where q first occurs (npos: nowhere), found by the caller.
inline int OccurrencesFrom(std::string_view q, std::string_view lower, int limit, size_t first) {
    if (q.empty()) return 0;
    int count = 0;
    for (size_t at = first; at != std::string::npos && count < limit; at = lower.find(q, at + 1)) ++count;
    return count;
}

inline int Occurrences(std::string_view q, std::string_view lower, int limit) {
    return OccurrencesFrom(q, lower, limit, lower.find(q));
}

inline int RepeatPointsOf(int occurrences) { return occurrences >= 2 ? std::min(occurrences, 5) - 1 : 0; }

inline int RepeatPoints(std::string_view q, std::string_view lower) { return RepeatPointsOf(Occurrences(q, lower, 5)); }

// The parts the lower-cased path gives: opened before, repeats of the
// query, folder, prefetch.
inline int PathPoints(const ScoreContext& ctx, std::string_view q, std::string_view lowerPath) {
    int points = 0;
    if (!ctx.openedPaths.empty() && ctx.openedPaths.count(std::string(lowerPath))) points += 3;
    points += RepeatPoints(q, lowerPath);
    if (!lowerPath.empty() && lowerPath.back() == '\\') points += 1;
    if (lowerPath.find("prefetch") != std::string_view::npos) points -= 5;
    return points;
}

// Every part but recency: those the result's name, path, bias and keyword
// give, and those the histories give.
inline int FixedPoints(const ScoreContext& ctx, std::string_view q, std::string_view name, std::string_view lowerPath,
                       int8_t bias, bool keyword) {
    return ctx.ExtensionBonus(name) + bias + NamePoints(q, name) + (keyword ? 5 : 0) + PathPoints(ctx, q, lowerPath);
}

}  // namespace zq::scoring
