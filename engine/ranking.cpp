// Result ranking, sorting and duplicates, and the use histories that feed
// the ranking.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "engine/core.h"
#include "engine/text_rules.h"
#include "platform/shell.h"

namespace zq {
namespace {

constexpr size_t kHistoryLimit = 100;
constexpr size_t kRecentDocumentsRead = 101;

// What scoring needs from the histories, gathered once per list.
struct ScoreContext {
    DateTime now = 0;
    std::unordered_set<std::string> openedPaths;          // lower case
    std::unordered_map<std::string, int> extensionUses;   // by Ext as stored

    explicit ScoreContext(const TCore& core) : now(platform::Now()) {
        for (const std::string& p : core.FilesHistory) openedPaths.insert(platform::LowerCase(p));
        for (const TExtRecord& e : core.ExtHistory) ++extensionUses[e.Ext];
    }

    int ExtensionBonus(std::string_view name) const {
        const std::string e = platform::LowerCase(ExtensionOf(name));
        int b = 0;
        if (e == ".lnk") b = 4;
        if (e == ".exe") b = 3;
        auto it = extensionUses.find(e);
        int c = it == extensionUses.end() ? 0 : it->second;
        if (c > 0) b = 1;
        if (c > 5) b = 2;
        if (c > 10) b = 3;
        if (c > 15) b = 4;
        return b;
    }
};

// Points for how recently the item was used: k / 2 with halves to even.
int RecencyPoints(DateTime now, DateTime used) {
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

int NamePoints(const std::string& q, const std::string& name) {
    if (q.empty()) return 0;  // an empty query occurs nowhere
    if (q == name) return 4;
    const std::string lower = platform::LowerCase(name);
    if (lower.compare(0, q.size(), q) == 0) return 3;
    size_t p = lower.find(q);
    if (p == std::string::npos || p == 0) return 0;
    const auto before = static_cast<unsigned char>(name[p - 1]);
    const auto at = static_cast<unsigned char>(name[p]);
    if (before == ' ' || before == '_' || (platform::IsLowerChar(before) && platform::IsUpperChar(at))) return 2;
    return 0;
}

int RepeatPoints(const std::string& q, const std::string& lower) {
    if (q.empty()) return 0;
    int count = 0;
    for (size_t at = lower.find(q); at != std::string::npos && count < 5; at = lower.find(q, at + 1)) ++count;
    return count >= 2 ? count - 1 : 0;
}

void Score(TResult& r, const ScoreContext& ctx) {
    const std::string lowerPath = platform::LowerCase(r.Path);  // once for the three tests that read it
    r.Score += ctx.ExtensionBonus(r.Name) + r.ScoreBias;
    if (ctx.openedPaths.count(lowerPath)) r.Score += 3;
    r.Score += RecencyPoints(ctx.now, r.UsedTime);
    r.Score += NamePoints(r.Query, r.Name);
    r.Score += RepeatPoints(r.Query, lowerPath);
    if (!r.Path.empty() && r.Path.back() == '\\') r.Score += 1;
    if (!r.MatchedKeyword.empty()) r.Score += 5;
    if (lowerPath.find("prefetch") != std::string::npos) r.Score -= 5;
}

std::string TypeOf(const TResult& r) {
    if (!r.Path.empty() && r.Path.back() == '\\') return "000folder";
    return platform::LowerCase(ExtensionOf(r.Path));
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareWith(const QuerySettings& s, const TResult& a, const TResult& b, const std::string* keyA,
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
            r = Sign(static_cast<long long>(b.Size) - a.Size);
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

bool Duplicates(const TResult& a, const TResult& b) { return a.Size == b.Size && a.Name == b.Name; }

}  // namespace

int TCore::ExtensionBonus(std::string_view name) {
    try {
        return ScoreContext(*this).ExtensionBonus(name);
    } catch (...) {
        return 0;
    }
}

void TCore::ComputeScore(TResult& result) { Score(result, ScoreContext(*this)); }

int TCore::CompareResults(const TResult& a, const TResult& b) {
    try {
        const std::string ka = SortText(Settings, a), kb = SortText(Settings, b);
        return CompareWith(Settings, a, b, &ka, &kb);
    } catch (...) {
        return 0;
    }
}

void TCore::FillList(ResultList& list) {
    {
        const ScoreContext ctx(*this);
        for (auto& r : Results) Score(*r, ctx);
    }

    // Sort keys are made once per result, not per comparison. The sort is
    // stable, so results that compare equal keep their search order and the
    // list comes out the same every time.
    std::vector<size_t> order(Results.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (Settings.SortAlgorithm == 0) {
        // Higher score first, then search order: the stable sort by score,
        // on the scores alone rather than through the result pointers.
        std::vector<std::pair<int32_t, size_t>> scored(Results.size());
        for (size_t i = 0; i < Results.size(); ++i) scored[i] = {-Results[i]->Score, i};
        std::sort(scored.begin(), scored.end());
        for (size_t i = 0; i < scored.size(); ++i) order[i] = scored[i].second;
    } else {
        std::vector<std::string> keys(Results.size());
        for (size_t i = 0; i < Results.size(); ++i) keys[i] = SortText(Settings, *Results[i]);
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            return CompareWith(Settings, *Results[x], *Results[y], &keys[x], &keys[y]) < 0;
        });
    }
    std::vector<std::unique_ptr<TResult>> sorted;
    sorted.reserve(Results.size());
    for (size_t i : order) sorted.push_back(std::move(Results[i]));
    Results = std::move(sorted);

    if (Settings.DuplicatesMode == QuerySettings::kGroup) GroupDuplicates();

    for (auto& r : Results) list.AddItem(r->Name, r.get());
}

// Does in one pass what this does in n squared steps: for i from 0, for
// j > i, if j is a duplicate of i (and not of size 0 or -1), move j in front
// of i. Each group of k duplicates gathers where its first member stood; the
// first pass over it reverses it and each later position reverses the rest,
// which leaves the members in the order last, first, next to last, second...
void TCore::GroupDuplicates() {
    struct KeyHash {
        size_t operator()(const std::pair<std::string_view, int32_t>& k) const {
            return std::hash<std::string_view>()(k.first) ^ (static_cast<size_t>(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::pair<std::string_view, int32_t>, std::vector<size_t>, KeyHash> groups;
    for (size_t i = 0; i < Results.size(); ++i) {
        const TResult& r = *Results[i];
        if (r.Size == 0 || r.Size == -1) continue;
        groups[{r.Name, r.Size}].push_back(i);
    }
    std::vector<bool> placed(Results.size(), false);
    std::vector<size_t> order;
    order.reserve(Results.size());
    for (size_t i = 0; i < Results.size(); ++i) {
        if (placed[i]) continue;
        const TResult& r = *Results[i];
        const std::vector<size_t>* members = nullptr;
        if (r.Size != 0 && r.Size != -1) members = &groups.at({r.Name, r.Size});
        if (!members || members->size() == 1) {
            order.push_back(i);
            placed[i] = true;
            continue;
        }
        size_t low = 0, high = members->size() - 1;
        for (bool fromHigh = true; low <= high; fromHigh = !fromHigh) {
            size_t m = fromHigh ? (*members)[high] : (*members)[low];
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
    std::vector<std::unique_ptr<TResult>> grouped;
    grouped.reserve(Results.size());
    for (size_t i : order) grouped.push_back(std::move(Results[i]));
    Results = std::move(grouped);
}

void TCore::MergeDuplicates() {
    // Higher hash first, search order among equal ones: the stable sort by
    // hash, done on the hashes beside their places, not through pointers.
    std::vector<std::pair<int64_t, size_t>> byHash(Results.size());
    for (size_t i = 0; i < Results.size(); ++i) byHash[i] = {-int64_t{Results[i]->Hash}, i};
    std::sort(byHash.begin(), byHash.end());
    // One pass instead of removing in place: the survivor of each run is
    // the later-used one, the later one on equal times.
    // Files only: folders of one name (bin\, src\) are different places,
    // and they neither merge nor part a run of equal files.
    std::vector<std::unique_ptr<TResult>> kept;
    kept.reserve(Results.size());
    int64_t lastHash = 0;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t lastFile = kNone;  // in `kept`: the current run's last file
    for (const auto& [negHash, i] : byHash) {
        std::unique_ptr<TResult>& r = Results[i];
        if (kept.empty() || lastHash != negHash) lastFile = kNone;
        lastHash = negHash;
        if (!r->IsFolder) {
            if (lastFile != kNone && Duplicates(*kept[lastFile], *r)) {
                if (!(r->UsedTime < kept[lastFile]->UsedTime)) kept[lastFile] = std::move(r);
                continue;  // the loser is freed with Results
            }
            lastFile = kept.size();
        }
        kept.push_back(std::move(r));
    }
    Results = std::move(kept);
}

void TCore::RecordFileUse(const std::string& path) {
    try {
        if (!platform::FileExists(path)) return;
        FilesHistory.push_back(path);
        if (FilesHistory.size() > kHistoryLimit) FilesHistory.erase(FilesHistory.begin());
    } catch (...) {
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
        // what was recorded stays
    }
}

std::string TCore::ResolveShortcut(const std::string& linkPath) {
    try {
        return platform::ResolveShortcut(linkPath);
    } catch (...) {
        return {};
    }
}

platform::IconHandle TCore::LoadFileIcon(const std::string& path, bool large) {
    try {
        return platform::LoadFileIcon(path, large);
    } catch (...) {
        return nullptr;
    }
}

void TResult::LoadIcon(bool large) {
    platform::IconHandle fresh = Core ? Core->LoadFileIcon(Path, large) : platform::LoadFileIcon(Path, large);
    platform::FreeFileIcon(Icon);
    Icon = fresh;
}

}  // namespace zq
