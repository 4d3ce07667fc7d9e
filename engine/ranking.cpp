// Result ranking, sorting and duplicates, and the use histories that feed
// the ranking.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core.h"
#include "engine/radix_sort.h"
#include "engine/scoring.h"
#include "engine/text_rules.h"
#include "platform/failure_log.h"
#include "platform/shell.h"

namespace zq {
namespace {

constexpr size_t kHistoryLimit = 100;
constexpr size_t kRecentDocumentsRead = 101;

using scoring::ScoreContext;

void Score(TResult& r, const ScoreContext& ctx, DateTime now) {
    const std::string lowerPath = platform::LowerCase(r.Path);
    r.Score += scoring::FixedPoints(ctx, r.Query, r.Name, lowerPath, r.ScoreBias, !r.MatchedKeyword.empty());
    r.Score += scoring::RecencyPoints(now, r.UsedTime);
}

std::string TypeOf(const TResult& r) {
    if (!r.Path.empty() && r.Path.back() == '\\') return "000folder";
    return platform::LowerCase(ExtensionOf(r.Path));
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// What the custom sorts compare besides the texts.
struct SortFacts {
    int32_t Score;
    int64_t Size;
    DateTime UsedTime;
};

template <class Facts>
int CompareWith(const QuerySettings& s, const Facts& a, const Facts& b, const std::string* keyA,
                const std::string* keyB) {
    int r = 0;
    if (s.SortAlgorithm == 0) {
        return Sign(static_cast<long long>(b.Score) - a.Score);
    }
    switch (s.SortKey) {
        case 0:
        case 2:
            r = platform::LocaleCompare(*keyA, *keyB);
            break;
        case 1:
            r = b.Size < a.Size ? -1 : (b.Size > a.Size ? 1 : 0);
            break;
        case 3: {
            double days = std::nearbyint(b.UsedTime - a.UsedTime);  // halves to even
            r = std::isnan(days) ? 0 : (days < 0 ? -1 : (days > 0 ? 1 : 0));
            break;
        }
        default:
            r = 0;
    }
    return s.SortOrder == 1 ? -r : r;
}

std::string SortText(const QuerySettings& s, const TResult& r) {
    if (s.SortAlgorithm == 0) return {};
    if (s.SortKey == 0) return platform::LowerCase(r.Name);
    if (s.SortKey == 2) return TypeOf(r);
    return {};
}

// Each result's key (higher first once flipped) above its position.
template <class Key>
std::vector<uint64_t> KeyedPositions(const ResultSet& results, Key key) {
    std::vector<uint64_t> items(results.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t flipped = ~(static_cast<uint32_t>(key(results.Record(i))) ^ 0x80000000u);
        items[i] = uint64_t{flipped} << 32 | i;
    }
    SortByUpperHalf(items);
    return items;
}

// The order of results by score, higher first, search order among equals:
// scores are small integers, so a count of each score places every result.
std::vector<uint32_t> OrderByScore(const ResultSet& results) {
    const size_t n = results.size();
    std::vector<uint32_t> order(n);
    if (n == 0) return order;
    int32_t low = results.Record(0).score, high = low;
    for (size_t i = 1; i < n; ++i) {
        low = std::min(low, results.Record(i).score);
        high = std::max(high, results.Record(i).score);
    }
    if (static_cast<int64_t>(high) - low < (1 << 16)) {
        std::vector<uint32_t> starts(static_cast<size_t>(high - low) + 2, 0);
        for (size_t i = 0; i < n; ++i) ++starts[static_cast<size_t>(high - results.Record(i).score) + 1];
        for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
        for (size_t i = 0; i < n; ++i) {
            order[starts[static_cast<size_t>(high - results.Record(i).score)]++] = static_cast<uint32_t>(i);
        }
        return order;
    }
    const std::vector<uint64_t> items = KeyedPositions(results, [](const ResultRecord& r) { return r.score; });
    for (size_t k = 0; k < n; ++k) order[k] = static_cast<uint32_t>(items[k]);
    return order;
}

}  // namespace

int TCore::ExtensionBonus(std::string_view name) {
    try {
        return ScoreContext(*this).ExtensionBonus(name);
    } catch (...) {
        platform::LogSwallowedFailure("ExtensionBonus");
        return 0;
    }
}

void TCore::ComputeScore(TResult& result) { Score(result, ScoreContext(*this), platform::Now()); }

int TCore::CompareResults(const TResult& a, const TResult& b) {
    try {
        const std::string ka = SortText(Settings, a), kb = SortText(Settings, b);
        const SortFacts fa{a.Score, a.Size, a.UsedTime}, fb{b.Score, b.Size, b.UsedTime};
        return CompareWith(Settings, fa, fb, &ka, &kb);
    } catch (...) {
        platform::LogSwallowedFailure("CompareResults");
        return 0;
    }
}

void TCore::FillList(ResultList& list) {
    const DateTime now = platform::Now();
    {
        // The parts worked out during the search hold while the histories
        // are as they were then; results made whole are scored as they stand.
        const bool pointsHold = scoredHistories_ == HistoriesKey();
        std::optional<ScoreContext> ctx;
        for (size_t i = 0; i < Results.size(); ++i) {
            ResultRecord& rec = Results.Record(i);
            TResult* made = Results.Made(i);
            if (!made && pointsHold && rec.node != kNoNode) {
                rec.score += rec.points + scoring::RecencyPoints(now, rec.usedTime);
                continue;
            }
            if (!ctx) ctx.emplace(*this);
            if (!made) made = Results[i].get();
            Score(*made, *ctx, now);
            rec.score = made->Score;
        }
    }

    // The sort is stable, so results that compare equal keep their search
    // order and the list comes out the same every time.
    std::vector<uint32_t> order;
    if (Settings.SortAlgorithm == 0) {
        order = OrderByScore(Results);
    } else {
        // Sort keys are made once per result, not per comparison.
        const size_t n = Results.size();
        std::vector<std::string> keys(n);
        std::vector<SortFacts> facts(n);
        for (size_t i = 0; i < n; ++i) {
            facts[i] = {Results.Record(i).score, Results.Size(i), Results.UsedTime(i)};
            if (Settings.SortKey == 0) {
                Results.AppendName(i, keys[i]);
                platform::LowerCaseInPlace(keys[i]);
            } else if (Settings.SortKey == 2) {
                keys[i] = TypeOf(*Results[i]);
            }
        }
        order.resize(n);
        std::iota(order.begin(), order.end(), uint32_t{0});
        std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            return CompareWith(Settings, facts[x], facts[y], &keys[x], &keys[y]) < 0;
        });
    }
    Results.Reorder(order);

    if (Settings.DuplicatesMode == QuerySettings::kGroup) GroupDuplicates();

    list.AddResults(Results);
}

// Does in one pass what this does in n squared steps: for i from 0, for
// j > i, if j is a duplicate of i (and not of size 0 or -1), move j in front
// of i. Each group of k duplicates gathers where its first member stood; the
// first pass over it reverses it and each later position reverses the rest,
// which leaves the members in the order last, first, next to last, second...
void TCore::GroupDuplicates() {
    const size_t n = Results.size();
    std::vector<std::string> names(n);
    std::vector<int64_t> sizes(n);
    for (size_t i = 0; i < n; ++i) {
        sizes[i] = Results.Size(i);
        if (sizes[i] != 0 && sizes[i] != -1) Results.AppendName(i, names[i]);
    }
    struct KeyHash {
        size_t operator()(const std::pair<std::string_view, int64_t>& k) const {
            return std::hash<std::string_view>()(k.first) ^ (static_cast<size_t>(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::pair<std::string_view, int64_t>, std::vector<uint32_t>, KeyHash> groups;
    for (size_t i = 0; i < n; ++i) {
        if (sizes[i] == 0 || sizes[i] == -1) continue;
        groups[{names[i], sizes[i]}].push_back(static_cast<uint32_t>(i));
    }
    std::vector<bool> placed(n, false);
    std::vector<uint32_t> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (placed[i]) continue;
        const std::vector<uint32_t>* members = nullptr;
        if (sizes[i] != 0 && sizes[i] != -1) members = &groups.at({names[i], sizes[i]});
        if (!members || members->size() == 1) {
            order.push_back(static_cast<uint32_t>(i));
            placed[i] = true;
            continue;
        }
        size_t low = 0, high = members->size() - 1;
        for (bool fromHigh = true; low <= high; fromHigh = !fromHigh) {
            const uint32_t m = fromHigh ? (*members)[high] : (*members)[low];
            order.push_back(m);
            placed[m] = true;
            if (fromHigh) {
                if (high == 0) break;
                --high;
            } else {
                ++low;
            }
        }
    }
    Results.Reorder(order);
}

void TCore::MergeDuplicates() {
    // Higher hash first, search order among equal ones: the stable sort by
    // hash, by passes over the hashes' bytes.
    const size_t n = Results.size();
    const std::vector<uint64_t> byHash = KeyedPositions(Results, [](const ResultRecord& r) { return r.hash; });
    // One pass instead of removing in place: the survivor of each run is
    // the later-used one, the later one on equal times.
    // Files only: folders of one name (bin\, src\) are different places,
    // and they neither merge nor part a run of equal files.
    // A result alone with its hash is kept without a look at it; names are
    // read only where two files share a hash and a size: most hashes are
    // unique, and reading a result means visiting its node.
    std::vector<uint32_t> kept;
    kept.reserve(n);
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t lastFile = kNone;  // in `kept`: the current run's last file
    std::string lastName, name;
    bool lastNameRead = false;
    auto hashAt = [&](size_t k) { return byHash[k] >> 32; };
    for (size_t k = 0; k < n; ++k) {
        const auto i = static_cast<uint32_t>(byHash[k]);
        const bool runStarts = k == 0 || hashAt(k - 1) != hashAt(k);
        if (runStarts && (k + 1 == n || hashAt(k + 1) != hashAt(k))) {
            kept.push_back(i);
            continue;
        }
        if (runStarts) lastFile = kNone;
        if (!Results.IsFolder(i)) {
            if (lastFile != kNone) {
                const uint32_t last = kept[lastFile];
                // A name and size that the search kept unique has no
                // duplicate, and shares no size with one of size 0 or -1.
                const bool unique =
                    ((Results.Record(last).flags | Results.Record(i).flags) & ResultRecord::kUniqueKey) != 0;
                if (!unique && Results.Size(last) == Results.Size(i)) {
                    if (!lastNameRead) {
                        lastName.clear();
                        Results.AppendName(last, lastName);
                        lastNameRead = true;
                    }
                    name.clear();
                    Results.AppendName(i, name);
                    if (name == lastName) {
                        if (!(Results.UsedTime(i) < Results.UsedTime(last))) kept[lastFile] = i;
                        continue;  // the loser is freed with the set
                    }
                }
            }
            lastFile = kept.size();
            lastNameRead = false;
        }
        kept.push_back(i);
    }
    Results.Reorder(kept);
}

void TCore::RecordFileUse(const std::string& path) {
    try {
        if (!platform::FileExists(path)) return;
        FilesHistory.push_back(path);
        if (FilesHistory.size() > kHistoryLimit) FilesHistory.erase(FilesHistory.begin());
    } catch (...) {
        platform::LogSwallowedFailure("RecordFileUse");
    }
}

void TCore::RecordExtensionUse(const std::string& path, DateTime useTime) {
    try {
        if (!platform::FileExists(path)) return;
        std::string_view ext = ExtensionOf(path);
        if (ext.empty()) return;
        ExtHistory.push_back({platform::LowerCase(ext), useTime});
        if (ExtHistory.size() > kHistoryLimit) ExtHistory.erase(ExtHistory.begin());
    } catch (...) {
        platform::LogSwallowedFailure("RecordExtensionUse");
    }
}

void TCore::SeedFromRecentDocuments() {
    const std::string folder = platform::RecentDocumentsFolder();
    if (folder.empty()) return;
    SeedFromFolder(folder, [](const std::string& link) { return platform::ResolveShortcut(link); });
}

void TCore::SeedFromFolder(const std::string& folder,
                           const std::function<std::string(const std::string&)>& resolve) {
    try {
        std::vector<std::string> names;
        platform::ListFolder(folder + "\\", [&](const platform::DirEntry& entry) {
            names.push_back(entry.name);
            return names.size() < kRecentDocumentsRead;
        });
        for (const std::string& name : names) {
            const std::string target = resolve(folder + "\\" + name);
            if (target.empty()) continue;
            const char letter = target[0];
            const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
            if (!isLetter || target.size() < 2 || target[1] != ':') continue;
            if (platform::DriveTypeOf(letter) != platform::DriveType::Fixed) continue;
            platform::DirEntry facts;
            if (!platform::FindItem(target, facts) || facts.IsDirectory()) continue;
            RecordExtensionUse(platform::LowerCase(target), platform::FileTimeToDateTime(facts.lastAccessTime));
        }
    } catch (...) {
        platform::LogSwallowedFailure("SeedFromFolder");
        // what was recorded stays
    }
}

std::string TCore::ResolveShortcut(const std::string& linkPath) {
    try {
        return platform::ResolveShortcut(linkPath);
    } catch (...) {
        platform::LogSwallowedFailure("ResolveShortcut");
        return {};
    }
}

platform::IconHandle TCore::LoadFileIcon(const std::string& path, bool large) {
    try {
        return platform::LoadFileIcon(path, large);
    } catch (...) {
        platform::LogSwallowedFailure("LoadFileIcon");
        return nullptr;
    }
}

void TResult::LoadIcon(bool large) {
    platform::IconHandle fresh = Core ? Core->LoadFileIcon(Path, large) : platform::LoadFileIcon(Path, large);
    platform::FreeFileIcon(Icon);
    Icon = fresh;
}

}  // namespace zq
