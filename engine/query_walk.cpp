#include "engine/query_walk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/text_rules.h"

namespace zq {
namespace {

constexpr std::ptrdiff_t kPrefetchAhead = 8;
constexpr std::string_view kPrefetch = "prefetch";  // paths with it score lower

// Where a match of `length` bytes that ends past `end` can start at the
// earliest: the text before it was looked at with what ends there.
size_t TailStart(size_t end, size_t length) { return end - std::min(end, length == 0 ? 0 : length - 1); }

// Sum of the name's bytes as spelt times the size, in 32 bits: the
// duplicate key.
int32_t DuplicateHash(const IndexTree& tree, NodeId node, int64_t size) {
    return static_cast<int32_t>(tree.NameByteSum(node) * static_cast<uint32_t>(size));
}

bool EqualsIgnoringCase(std::string_view lowerWord, const std::string& keyword) {
    return lowerWord.size() == keyword.size() && platform::LowerCase(keyword) == lowerWord;
}

}  // namespace

// The word rule, prepared once per query.
class WordRule {
public:
    explicit WordRule(const ParsedQuery& query)
        : exact_(query.Exact), folderOnly_(query.FolderOnly), ext_(query.Ext), stem_(query.Stem()) {
        for (const std::string& w : query.Words) {
            needles_.emplace_back(w);
            if (w.empty()) hasEmptyWord_ = true;
        }
        if (exact_ && !query.Words.empty()) {
            exactName_ = query.Words.front();
            if (!folderOnly_) exactName_ += ext_;
        }
        words_ = &query.Words;
        // A query of one word and nothing else: where the test finds the
        // word is where the query occurs, which scoring needs too.
        queryIsWord_ = !exact_ && query.Words.size() == 1 && query.Words.front() == query.Text;
    }

    // True when the node is taken; `keyword` gets the matched keyword, and
    // `queryAt` where the query was found in the name, if the test found it
    // (else it is left).
    bool Takes(const TDBTRecord& rec, std::string_view n, const TStringsArray* keywords, std::string& keyword,
               size_t& queryAt) const {
        keyword.clear();
        const bool isFile = rec.Kind == kKindFile;
        if (exact_) {
            // Keywords play no part in exact queries.
            if (words_->empty()) return false;
            if (folderOnly_ && (isFile || !ext_.empty())) return false;
            return n == exactName_;
        }
        if (folderOnly_) {
            if (isFile) return false;  // a file never survives step 4
            if (!ExtensionOf(n).empty()) return false;
        } else if (!ext_.empty()) {
            if (n.size() < ext_.size() || n.substr(n.size() - ext_.size()) != ext_) return false;
        } else if (words_->empty()) {
            return false;
        }
        bool passes = false;
        if (keywords) {
            passes = MatchKeyword(*keywords, keyword);
        }
        if (!passes) {
            if (queryIsWord_) {
                queryAt = needles_.front().Find(n);
                return queryAt != std::string_view::npos;
            }
            passes = AllWordsIn(n);
        }
        return passes;
    }

private:
    bool AllWordsIn(std::string_view n) const {
        if (hasEmptyWord_) return false;
        for (const Needle& w : needles_) {
            if (!w.In(n)) return false;
        }
        return true;
    }

    bool MatchKeyword(const TStringsArray& keywords, std::string& matched) const {
        // A keyword of several words is found by the whole stem.
        if (words_->size() > 1) {
            for (const std::string& k : keywords) {
                if (EqualsIgnoringCase(stem_, k)) {
                    matched.assign(stem_);
                    return true;
                }
            }
        }
        const std::string* last = nullptr;
        for (const std::string& w : *words_) {
            for (const std::string& k : keywords) {
                if (EqualsIgnoringCase(w, k)) {
                    last = &w;
                    break;
                }
            }
        }
        if (!last) return false;
        matched = *last;
        return true;
    }

    bool exact_, folderOnly_;
    std::string_view ext_;
    std::string_view stem_;
    const std::vector<std::string>* words_ = nullptr;
    std::vector<Needle> needles_;
    bool hasEmptyWord_ = false;
    bool queryIsWord_ = false;
    std::string exactName_;
};

// The results of a mask query by name and size, for merging duplicates as
// the walk goes. Keys share one buffer, each after its length, and
// positions one list, so tens of thousands of results cost no allocation
// each; a slot is small, so that the table stays in cache.
class PresentResults {
public:
    static size_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

    // Calls visit(position) for each result added under `key` (whose Hash
    // is `hash`), in the order added; false when there is none.
    template <class Visit>
    bool ForEach(std::string_view key, size_t hash, Visit visit) const {
        const Slot& slot = slots_[Find(key, hash)];
        if (!slot.Used()) return false;
        for (uint32_t at = slot.first; at != kEnd; at = positions_[at].next) visit(positions_[at].position);
        return true;
    }

    // True when `key` is new.
    bool Add(std::string_view key, size_t hash, size_t position) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Slot& slot = slots_[Find(key, hash)];
        const auto entry = static_cast<uint32_t>(positions_.size());
        positions_.push_back({position, kEnd});
        if (slot.Used()) {
            positions_[slot.last].next = entry;
            slot.last = entry;
            return false;
        }
        const auto length = static_cast<uint32_t>(key.size());
        if (keys_.size() + sizeof length + key.size() >= UINT32_MAX) throw std::length_error("too many results");
        slot = {static_cast<uint32_t>(hash), static_cast<uint32_t>(keys_.size() + 1), entry, entry};
        keys_.append(reinterpret_cast<const char*>(&length), sizeof length);
        keys_.append(key);
        ++count_;
        return true;
    }

private:
    static constexpr uint32_t kEnd = UINT32_MAX;
    struct Slot {
        uint32_t hash;   // the key's hash, low half
        uint32_t keyAt;  // one past the key's length in keys_; 0: free
        uint32_t first, last;  // in positions_
        bool Used() const { return keyAt != 0; }
    };
    struct Position {
        size_t position;
        uint32_t next;
    };

    std::string_view KeyOf(const Slot& s) const {
        uint32_t length;
        std::memcpy(&length, keys_.data() + s.keyAt - 1, sizeof length);
        return std::string_view(keys_).substr(size_t{s.keyAt} - 1 + sizeof length, length);
    }
    // The slot holding `key`, or the free slot where it would go.
    size_t Find(std::string_view key, size_t hash) const {
        const size_t mask = slots_.size() - 1;
        const auto low = static_cast<uint32_t>(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.Used() || (s.hash == low && KeyOf(s) == key)) return i;
        }
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.Used()) continue;
            // The low half of the hash places it as the whole hash did.
            size_t i = s.hash & mask;
            while (slots_[i].Used()) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two, at most half used
    std::string keys_;
    std::vector<Position> positions_;
    size_t count_ = 0;
};

// How a query can be answered without walking the whole tree.
struct ScanPlan {
    enum Kind { kWalk, kNothing, kScan } kind = kWalk;
    std::string needle;  // every name that can match contains it; empty: no name can
    bool keywordNodes = false;  // nodes with keywords can match without it
    bool hitDecides = false;    // a name holding the needle is a match
};

namespace {

ScanPlan PlanScan(const ParsedQuery& query, const WildcardMask* mask) {
    ScanPlan plan;
    if (mask) {
        plan.needle = mask->LongestLiteral();
        plan.kind = plan.needle.empty() ? ScanPlan::kWalk : ScanPlan::kScan;
        return plan;
    }
    const std::vector<std::string>& words = query.Words;
    if (query.Exact) {
        if (words.empty() || (query.FolderOnly && !query.Ext.empty())) {
            plan.kind = ScanPlan::kNothing;
            return plan;
        }
        plan.kind = ScanPlan::kScan;
        plan.needle = words.front();
        if (!query.FolderOnly) plan.needle += query.Ext;
        return plan;
    }
    if (words.empty()) {
        // Folder-only with no words takes every folder without an extension.
        if (query.FolderOnly) return plan;
        plan.kind = query.Ext.empty() ? ScanPlan::kNothing : ScanPlan::kScan;
        plan.needle = query.Ext;
        return plan;
    }
    plan.kind = ScanPlan::kScan;
    plan.keywordNodes = true;
    plan.hitDecides = words.size() == 1 && query.Ext.empty() && !query.FolderOnly;
    // An empty word occurs in no name: only keywords can match then.
    if (std::none_of(words.begin(), words.end(), [](const std::string& w) { return w.empty(); })) {
        for (const std::string& w : words) {
            if (w.size() > plan.needle.size()) plan.needle = w;
        }
    }
    return plan;
}

}  // namespace

// A run of one folder's children for the walk, with the folders between
// the walk's start and that folder.
struct WalkUnit {
    static constexpr int kDeepest = 4;
    const NodeId* begin;
    const NodeId* end;
    std::array<NodeId, kDeepest> chain;  // below the start, down to the run's folder
    uint8_t depth;                       // of chain
    bool descend;                        // false: the nodes themselves, not what they hold
};

namespace {

// Part of `u`'s run, below the same folders.
WalkUnit Piece(const WalkUnit& u, const NodeId* begin, const NodeId* end, bool descend) {
    WalkUnit p = u;
    p.begin = begin;
    p.end = end;
    p.descend = descend;
    return p;
}

// Enough runs for two threads to share the walk evenly however the tree
// is shaped.
constexpr size_t kWalkRunsWanted = 64;
constexpr size_t kLongestRun = 4096;  // nodes of one folder

// Cuts the walk of `kids`, the start's children, into runs that, walked one
// after another, visit the nodes just as the whole walk does: each folder
// opened up becomes a run of itself alone, then the runs of its children.
// Whole levels are opened until there are `wanted` runs; long runs are cut.
std::vector<WalkUnit> SplitWalk(const IndexTree& tree, std::span<const NodeId> kids, size_t wanted) {
    std::vector<WalkUnit> units{{kids.data(), kids.data() + kids.size(), {}, 0, true}};
    std::vector<WalkUnit> finer;
    for (int level = 0; level < WalkUnit::kDeepest && units.size() < wanted; ++level) {
        finer.clear();
        for (const WalkUnit& u : units) {
            if (!u.descend) {
                finer.push_back(u);
                continue;
            }
            auto piece = [&](const NodeId* begin, const NodeId* end, bool descend) {
                finer.push_back(Piece(u, begin, end, descend));
            };
            const NodeId* run = u.begin;
            for (const NodeId* at = u.begin; at != u.end; ++at) {
                if (*at == kNoNode) continue;
                const TDBTRecord& rec = tree.Node(*at);
                if (rec.Kind == kKindFile || rec.childList == TDBTRecord::kNoList) continue;
                const std::span<const NodeId> inner = tree.Children(*at);
                if (inner.empty()) continue;
                if (run != at) piece(run, at, true);
                piece(at, at + 1, false);
                WalkUnit below = u;
                below.begin = inner.data();
                below.end = inner.data() + inner.size();
                below.chain[u.depth] = *at;
                below.depth = static_cast<uint8_t>(u.depth + 1);
                finer.push_back(below);
                run = at + 1;
            }
            if (run != u.end) piece(run, u.end, true);
        }
        units.swap(finer);
    }
    // A folder of very many items is cut into several runs, so that no run
    // is a large share of the walk for one thread to finish alone.
    finer.clear();
    for (const WalkUnit& u : units) {
        const auto size = static_cast<size_t>(u.end - u.begin);
        for (size_t from = 0; from < size; from += kLongestRun) {
            finer.push_back(Piece(u, u.begin + from, u.begin + std::min(size, from + kLongestRun), u.descend));
        }
    }
    return finer;
}

}  // namespace

// A result a best-first walk keeps: its place in the list's order and its
// keyword as text, the parts numbering theirs each on its own. The list
// orders by score, higher first, and equal scores as the results stood
// before: in search order, or, where duplicates merge, by their duplicate
// key, higher first, then in search order.
struct BestResult {
    ResultRecord record;
    int rank;     // the score the list will give it
    uint64_t at;  // its place in search order
    std::string keyword;

    // Stands before `o` among results of one score.
    bool EarlierThan(const BestResult& o, bool byHash) const {
        if (byHash && record.hash != o.record.hash) return record.hash > o.record.hash;
        return at < o.at;
    }
    // Comes before `o` in the list.
    bool Before(const BestResult& o, bool byHash) const {
        return rank != o.rank ? rank > o.rank : EarlierThan(o, byHash);
    }
};

// What one thread's share of the walk found, its keywords numbered on its
// own. On cache lines of its own: a write where the other thread reads at
// every node would stall that thread at every node.
struct alignas(64) WalkPart {
    void Add(const ResultRecord& r, const std::string& keyword) {
        if (r.keyword == KeywordNumbers::kMade) madeKeywords.emplace(records.size(), keyword);
        records.push_back(r);
    }
    // Best first: keeps `r` if it is among the best `limit` so far. The
    // kept ones form a heap with the last of them on top.
    void Offer(const ResultRecord& r, int rank, uint64_t at, const std::string& keyword, size_t limit, bool byHash) {
        ++found;
        auto before = [byHash](const BestResult& a, const BestResult& b) { return a.Before(b, byHash); };
        if (best.size() == limit) {
            if (limit == 0 || !(BestResult{r, rank, at, {}}.Before(best.front(), byHash))) return;
            std::pop_heap(best.begin(), best.end(), before);
            best.pop_back();
        }
        best.push_back({r, rank, at, r.keyword != 0 ? keyword : std::string()});
        std::push_heap(best.begin(), best.end(), before);
    }

    std::vector<ResultRecord> records;
    KeywordNumbers keywords;
    std::unordered_map<size_t, std::string> madeKeywords;  // by record: those past the numbers
    std::vector<std::pair<size_t, size_t>> units;          // (run, its first record), as walked
    std::vector<BestResult> best;                          // best first only
    size_t found = 0;                                      // best first: every result offered
};

namespace {

// Appends the part's results, its runs in walk order, with the keywords
// numbered as the one walk would have numbered them: in the order first met.
void JoinPart(ResultSet& results, const WalkPart& part) {
    struct Span {
        size_t unit, from, to;
    };
    std::vector<Span> spans;
    for (size_t k = 0; k < part.units.size(); ++k) {
        const size_t to = k + 1 < part.units.size() ? part.units[k + 1].second : part.records.size();
        spans.push_back({part.units[k].first, part.units[k].second, to});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.unit < b.unit; });
    results.Reserve(results.size() + part.records.size());
    std::array<uint8_t, 256> numberOf{};  // the part's numbers to the set's; 0: not yet asked
    for (const Span& span : spans) {
        for (size_t i = span.from; i < span.to; ++i) {
            ResultRecord r = part.records[i];
            if (r.keyword == 0) {
                results.Add(r);
                continue;
            }
            const bool made = r.keyword == KeywordNumbers::kMade;
            const std::string& text = made ? part.madeKeywords.at(i) : part.keywords.Text(r.keyword);
            uint8_t& known = numberOf[r.keyword];
            if (made || known == 0) known = results.KeywordNumber(text);
            r.keyword = known;
            results.Add(r);
            if (r.keyword == KeywordNumbers::kMade) results.back()->MatchedKeyword = text;
        }
    }
}

// Walks the runs on this thread from the front, into `front`, and on a
// second one from the back, into `back`, until they meet. Nothing shared
// is written while both walk. `walk(part, nextUnit)` walks what nextUnit
// hands out into `part`.
template <class Walk>
void WalkParts(const std::vector<WalkUnit>& units, const Walk& walk, WalkPart& front, WalkPart& back,
               const std::function<bool()>& abandon, bool& abandoned) {
    std::vector<std::atomic<bool>> claimed(units.size());
    std::exception_ptr failed;
    std::jthread helper;  // declared last: joined before what it uses goes
    try {
        // A single run (a folder of a few items) leaves the other thread nothing.
        if (units.size() > 1) {
            helper = std::jthread([&](const std::stop_token& stop) {
                try {
                    size_t last = units.size();
                    walk(&back, [&]() -> const WalkUnit* {
                        if (last == 0 || stop.stop_requested() || claimed[last - 1].exchange(true)) return nullptr;
                        --last;
                        back.units.push_back({last, back.records.size()});
                        return &units[last];
                    });
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        }
    } catch (const std::system_error&) {
        // No second thread to be had: this one walks every run.
    }
    size_t first = 0;
    walk(&front, [&]() -> const WalkUnit* {
        if (abandon && abandon()) {
            abandoned = true;
            helper.request_stop();
            return nullptr;
        }
        if (first == units.size() || claimed[first].exchange(true)) return nullptr;
        return &units[first++];
    });
    if (helper.joinable()) helper.join();
    if (failed) std::rethrow_exception(failed);
}

// The walk on two threads, after which the set takes this thread's
// results, and the other's after them.
template <class Walk>
void WalkOnTwoThreads(const std::vector<WalkUnit>& units, const Walk& walk, ResultSet& results,
                      const std::function<bool()>& abandon, bool& abandoned) {
    // Each thread fills a part of its own, in one of the set's buffers.
    WalkPart front, back;
    front.records = results.TakeRecords();
    back.records = results.TakeSpare();
    WalkParts(units, walk, front, back, abandon, abandoned);
    // The front's runs come first and in order, numbered from nothing as
    // the set would number them.
    results.Adopt(std::move(front.records), std::move(front.keywords));
    for (const auto& [at, keyword] : front.madeKeywords) results[at]->MatchedKeyword = keyword;
    JoinPart(results, back);
    results.KeepSpare(std::move(back.records));
}

}  // namespace

QueryWalker::QueryWalker(TCore& core, const ParsedQuery& query)
    : core_(core), tree_(core.Tree), results_(core.Results), query_(query) {}

QueryWalker::~QueryWalker() = default;

const std::string& QueryWalker::KeyOf(size_t index) {
    lookupKey_.clear();
    results_.AppendName(index, lookupKey_);
    const int64_t size = results_.Size(index);
    lookupKey_.append(reinterpret_cast<const char*>(&size), sizeof size);
    return lookupKey_;
}

bool QueryWalker::Test(NodeId child, const TDBTRecord& rec, std::string& matched, size_t& queryAt) const {
    const std::string_view n = tree_.LowerName(child);
    if (query_.MaskMode) return mask_->MatchesLower(n);
    return words_->Takes(rec, n, rec.HasKeywords() ? tree_.Keywords(child) : nullptr, matched, queryAt);
}

// Most queries name a piece of text that every match contains: a scan of
// the name pool finds the few candidates far sooner than the walk tests
// every node, and the walk then visits only them and the folders above
// them, so the order and paths come out as ever. Past about a twelfth of
// the tree, ordering the marked part costs what the plain walk does.
bool QueryWalker::MarkByNames(const ScanPlan& plan, NodeId start) {
    const size_t limit = std::max<size_t>(4096, tree_.LiveNodes() / 12);
    std::vector<NodeId> found;
    if (!plan.needle.empty()) {
        const ScanOutcome outcome =
            NodesNamedWith(tree_, plan.needle, limit, found, WidestScan(), kShareScanFrom, core_.AbandonSearch);
        if (outcome == ScanOutcome::kAbandoned) core_.SearchAbandoned = true;
        if (outcome != ScanOutcome::kFound) return false;
    }
    // Names found by a one-word query's word need no second look.
    const size_t decided = plan.hitDecides ? found.size() : 0;
    if (plan.keywordNodes) {
        const std::vector<NodeId> more = tree_.KeywordNodes();
        found.insert(found.end(), more.begin(), more.end());
    }
    marks_.emplace(tree_.NodeIdLimit());
    std::string keyword;
    size_t queryAt;
    for (size_t i = 0; i < found.size(); ++i) {
        // Records fetched ahead, and their parents and the names to be
        // tested once they are in.
        if (i + kPrefetchAhead < found.size()) __builtin_prefetch(&tree_.Node(found[i + kPrefetchAhead]));
        if (i + kPrefetchAhead / 2 < found.size()) {
            const NodeId ahead = found[i + kPrefetchAhead / 2];
            const NodeId parent = tree_.Node(ahead).Parent;
            if (tree_.IsNodeId(parent)) __builtin_prefetch(&tree_.Node(parent));
            if (i + kPrefetchAhead / 2 >= decided) __builtin_prefetch(tree_.LowerName(ahead).data());
        }
        if (i < decided || Test(found[i], tree_.Node(found[i]), keyword, queryAt)) {
            marks_->Want(tree_, found[i], start);
            ++marked_;
        }
    }
    marks_->Finish(tree_, start);
    return true;
}

std::span<const NodeId> QueryWalker::ChildrenOf(NodeId folder, const NodeId* at) const {
    if (!only_) return tree_.Children(folder);
    return at ? only_->KidsAt(at) : only_->Top();
}

void QueryWalker::Run(NodeId node) {
    start_ = node;
    words_ = std::make_unique<WordRule>(query_);
    if (query_.MaskMode) {
        mask_.emplace(query_.Text);
        if (!mask_->Valid()) {
            // An unclosed bracket is a typing slip, not an engine failure:
            // nothing matches, and the list says so.
            core_.Host().DebugLog("KW_BadMask:" + query_.Text);
            return;
        }
    }
    const QuerySettings& settings = core_.Settings;
    wantHash_ = settings.DuplicatesMode == QuerySettings::kMerge && settings.ViewMode != QuerySettings::kTreeView;
    // Mask queries merge their duplicates as they go, under the same
    // settings as every other query's merging.
    maskMerge_ = query_.MaskMode && wantHash_;
    if (maskMerge_) {
        present_ = std::make_unique<PresentResults>();
        for (size_t i = 0; i < results_.size(); ++i) {
            if (results_.Size(i) != 0 && results_.Size(i) != -1) {
                const std::string& key = KeyOf(i);
                present_->Add(key, PresentResults::Hash(key), i);
            }
        }
    }
    scoring_.emplace(core_);
    core_.scoredHistories_ = core_.HistoriesKey();

    bool scanGaveUp = false;
    if (core_.NamePrefilter && tree_.NameEntriesComplete()) {
        const ScanPlan plan = PlanScan(query_, mask_ ? &*mask_ : nullptr);
        if (plan.kind == ScanPlan::kNothing) return;
        if (plan.kind == ScanPlan::kScan) scanGaveUp = !MarkByNames(plan, node);
        if (core_.SearchAbandoned) return;  // with nothing found
    }
    only_ = marks_ ? &*marks_ : nullptr;
    // Only a query whose text is in too many names for the scan to list
    // them is worth a first look; the order must be the heuristic one,
    // over results that each stand alone.
    best_ = core_.BestFirst > 0 && scanGaveUp && !query_.MaskMode && results_.empty() &&
            settings.SortAlgorithm == 0 && settings.ViewMode != QuerySettings::kTreeView &&
            settings.DuplicatesMode != QuerySettings::kGroup;
    if (best_) now_ = platform::Now();

    const std::string_view q = query_.Text;
    startPath_ = platform::LowerCase(core_.GetPath(node));
    startRepeats_ = scoring::Occurrences(q, startPath_, 5);
    startPrefetch_ = startPath_.find(kPrefetch) != std::string::npos;
    kidsEnd_ = only_ ? only_->All().data() + only_->All().size() : nullptr;
    // Without a backslash in the query no match spans two names, so each
    // name's matches add up, and "prefetch" has none: the path itself is
    // built only to be looked up among the opened files.
    opened_ = !scoring_->openedPaths.empty();
    pathNeeded_ = opened_ || q.find('\\') != std::string_view::npos;

    // The marked walk's results are known in number (at most): room for
    // them at once instead of growing into it, which would touch twice the
    // memory, all of it new.
    if (only_) results_.Reserve(results_.size() + marked_);

    auto walk = [this](WalkPart* part, const std::function<const WalkUnit*()>& nextUnit) { Walk(part, nextUnit); };
    // A walk over a big tree is shared with a second thread. The walk is
    // cut into runs in walk order: this thread takes them from the front,
    // the other from the back, until they meet; the other's results then
    // follow these. Mask merging looks back at every earlier result, so
    // mask queries that merge walk alone, as do those with marks, which
    // visit little.
    const bool alone = only_ || maskMerge_ || !results_.empty() || tree_.LiveNodes() < core_.WalkSplitNodes;
    if (alone) {
        const auto kids = ChildrenOf(node, nullptr);
        const std::vector<WalkUnit> whole{{kids.data(), kids.data() + kids.size(), {}, 0, true}};
        if (best_) return WalkBest(whole, true);
        bool given = false;
        walk(nullptr, [&]() { return std::exchange(given, true) ? nullptr : &whole.front(); });
        return;
    }
    const std::vector<WalkUnit> units = SplitWalk(tree_, tree_.Children(node), kWalkRunsWanted);
    if (best_) return WalkBest(units, false);
    WalkOnTwoThreads(units, walk, results_, core_.AbandonSearch, core_.SearchAbandoned);
}

void QueryWalker::WalkBest(const std::vector<WalkUnit>& units, bool alone) {
    unitsBase_ = units.data();
    auto walk = [this](WalkPart* part, const std::function<const WalkUnit*()>& nextUnit) { Walk(part, nextUnit); };
    WalkPart front, back;
    if (alone) {
        size_t next = 0;
        walk(&front, [&]() { return next < units.size() ? &units[next++] : nullptr; });
    } else {
        WalkParts(units, walk, front, back, core_.AbandonSearch, core_.SearchAbandoned);
    }
    std::vector<BestResult> best = std::move(front.best);
    best.insert(best.end(), std::make_move_iterator(back.best.begin()), std::make_move_iterator(back.best.end()));
    const size_t found = front.found + back.found;
    const size_t keep = std::min(best.size(), core_.BestFirst);
    const bool byHash = wantHash_;
    std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(keep), best.end(),
                      [byHash](const BestResult& a, const BestResult& b) { return a.Before(b, byHash); });
    best.resize(keep);
    // As the whole search has them when the list orders them: the list's
    // stable ordering by score then places them as it would among the rest.
    std::sort(best.begin(), best.end(),
              [byHash](const BestResult& a, const BestResult& b) { return a.EarlierThan(b, byHash); });
    results_.Reserve(keep);
    for (BestResult& b : best) {
        ResultRecord r = b.record;
        r.keyword = results_.KeywordNumber(b.keyword);
        results_.Add(r);
        if (r.keyword == ResultSet::kKeywordMade) results_.back()->MatchedKeyword = b.keyword;
    }
    // All it found fit: the results are the whole search's, to be merged.
    core_.BestFirstOf = found > keep ? found : 0;
}

// One thread's place in the walk. The current folder's cursor stays in
// locals of Walk, the stack holds the folders above it. What a folder's
// path gives the score is worked out only for results: when the first
// result inside the folder needs it.
class QueryWalker::Cursor {
public:
    Cursor(QueryWalker& walker, WalkPart* part) : w_(walker), part_(part), path_(walker.startPath_) {}

    struct Frame {
        NodeId folder;
        const NodeId* next;  // where the folder's walk resumes
        const NodeId* end;
        size_t pathEnd;      // of the folder's path in `path_`, once built (where needed)
        int repeats;         // of the query in that path, up to 5
        bool prefetch;       // the path holds "prefetch"
    };
    std::vector<Frame> stack;
    size_t built = 1;  // frames whose path is in `path_`
    std::string keyword;
    // Where the test found the query in the current node's name, if it did.
    size_t queryAtFound = TCore::kQueryAtUnknown;
    // Best first: the current run's number, above the count of its results.
    uint64_t place = 0;

    void Take(NodeId child, const TDBTRecord& rec, const std::string& matched);

private:
    int PathPoints(NodeId child, const TDBTRecord& rec, size_t queryAt);
    ResultRecord Record(NodeId child, const TDBTRecord& rec, uint8_t keywordNumber, int32_t hash);

    QueryWalker& w_;
    WalkPart* const part_;
    // The lower-cased path of the folder being walked, as far as built.
    std::string path_;
    std::string full_;
};

// The score's parts the path of a result in the current folder gives
// (scoring::PathPoints), from what is known of the folder's path and the
// part of the path that follows it.
int QueryWalker::Cursor::PathPoints(NodeId child, const TDBTRecord& rec, size_t queryAt) {
    const IndexTree& tree = w_.tree_;
    const std::string_view q = w_.query_.Text;
    const bool pathNeeded = w_.pathNeeded_, opened = w_.opened_;
    const size_t top = stack.size() - 1;
    for (; built <= top; ++built) {
        // What the folder above holds already counts; only matches that end
        // in the new part are looked for.
        const Frame& above = stack[built - 1];
        Frame& f = stack[built];
        const std::string_view folderName = tree.LowerName(f.folder);
        f.repeats = above.repeats;
        if (pathNeeded) {
            path_.resize(above.pathEnd);
            path_ += folderName;
            path_.push_back('\\');
            f.pathEnd = path_.size();
            if (f.repeats < 5) {
                const std::string_view tail = std::string_view(path_).substr(TailStart(above.pathEnd, q.size()));
                f.repeats += scoring::Occurrences(q, tail, 5 - f.repeats);
            }
        } else if (f.repeats < 5) {
            f.repeats += scoring::Occurrences(q, folderName, 5 - f.repeats);
        }
        f.prefetch = above.prefetch || folderName.find(kPrefetch) != std::string::npos;
    }
    const Frame& at = stack[top];
    const std::string_view name = tree.LowerName(child);
    const bool folder = rec.Kind != kKindFile && rec.Kind != kKindRoot;
    int points = folder ? 1 : 0;
    if (at.prefetch || name.find(kPrefetch) != std::string_view::npos) points -= 5;
    int repeats = at.repeats;
    if (!pathNeeded) {
        if (repeats < 5) repeats += scoring::OccurrencesFrom(q, name, 5 - repeats, queryAt);
    } else if ((repeats < 5 && !q.empty()) || opened) {
        // Matches that end inside the folder's path are counted; the rest
        // start at most q.size() - 1 bytes before its end.
        const size_t from = opened ? 0 : TailStart(at.pathEnd, q.size());
        full_.assign(path_, from, at.pathEnd - from);
        full_ += name;
        if (folder) full_.push_back('\\');
        if (opened && w_.scoring_->openedPaths.count(full_)) points += 3;
        if (repeats < 5 && !q.empty()) {
            const size_t skip = opened ? TailStart(at.pathEnd, q.size()) : 0;
            repeats += scoring::Occurrences(q, std::string_view(full_).substr(skip), 5 - repeats);
        }
    }
    return points + scoring::RepeatPointsOf(repeats);
}

// The record of a result, the name searched for the query once for the
// name's and the path's parts of the score alike.
ResultRecord QueryWalker::Cursor::Record(NodeId child, const TDBTRecord& rec, uint8_t keywordNumber, int32_t hash) {
    const std::string_view q = w_.query_.Text;
    const size_t queryAt = queryAtFound != TCore::kQueryAtUnknown ? queryAtFound
                           : q.empty()                            ? std::string_view::npos
                                                                  : w_.tree_.LowerName(child).find(q);
    return w_.core_.MakeRecord(child, PathPoints(child, rec, queryAt), keywordNumber, hash, *w_.scoring_, queryAt);
}

void QueryWalker::Cursor::Take(NodeId child, const TDBTRecord& rec, const std::string& matched) {
    ResultSet& results = w_.results_;
    if (w_.maskMerge_) {
        PresentResults& present = *w_.present_;
        std::string& lookupKey = w_.lookupKey_;
        const int64_t size = rec.FileSize();
        const bool keyed = size != 0 && size != -1;
        bool already = false;
        size_t hash = 0;
        if (keyed) {
            // Looked up through one reused key: most names are new.
            lookupKey.clear();
            w_.tree_.AppendName(child, lookupKey);
            lookupKey.append(reinterpret_cast<const char*>(&size), sizeof size);
            hash = PresentResults::Hash(lookupKey);
            already = present.ForEach(lookupKey, hash, [&](size_t index) {
                if (results.UsedTime(index) < rec.UsedTime) w_.core_.ReplaceResultWith(index, child, *w_.scoring_);
            });
        }
        if (!already) {
            results.Add(Record(child, rec, 0, 0));
            if (keyed) {
                // Stored under the name the result shows: for a shortcut not
                // the one looked up, so keys can repeat.
                const size_t added = results.size() - 1;
                if (ExtensionOf(w_.tree_.LowerName(child)) == ".lnk") {
                    hash = PresentResults::Hash(w_.KeyOf(added));  // rewrites lookupKey
                }
                if (present.Add(lookupKey, hash, added)) {
                    results.Record(added).flags |= ResultRecord::kUniqueKey;
                } else {
                    present.ForEach(lookupKey, hash,
                                    [&](size_t i) { results.Record(i).flags &= ~ResultRecord::kUniqueKey; });
                }
            }
        }
    } else {
        const int32_t hash = w_.wantHash_ ? DuplicateHash(w_.tree_, child, rec.FileSize()) : 0;
        if (part_) {
            const ResultRecord r = Record(child, rec, part_->keywords.Number(matched), hash);
            if (w_.best_) {
                part_->Offer(r, r.points + scoring::RecencyPoints(w_.now_, r.usedTime), place++, matched,
                             w_.core_.BestFirst, w_.wantHash_);
                return;
            }
            part_->Add(r, matched);
            return;
        }
        const uint8_t number = results.KeywordNumber(matched);
        results.Add(Record(child, rec, number, hash));
        if (number == ResultSet::kKeywordMade) results.back()->MatchedKeyword = matched;
    }
}

void QueryWalker::Walk(WalkPart* part, const std::function<const WalkUnit*()>& nextUnit) {
    Cursor c(*this, part);
    auto& stack = c.stack;
    for (const WalkUnit* unit; (unit = nextUnit()) != nullptr;) {
        if (best_) c.place = static_cast<uint64_t>(unit - unitsBase_) << 32;
        stack.clear();
        stack.push_back({start_, nullptr, nullptr, startPath_.size(), startRepeats_, startPrefetch_});
        for (uint8_t d = 0; d < unit->depth; ++d) stack.push_back({unit->chain[d], nullptr, nullptr, 0, 0, false});
        c.built = 1;
        const size_t base = stack.size();
        const NodeId* next = unit->begin;
        const NodeId* end = unit->end;
        for (;;) {
            if (next == end) {
                if (stack.size() == base) break;
                next = stack.back().next;
                end = stack.back().end;
                stack.pop_back();
                c.built = std::min(c.built, stack.size());
                continue;
            }
            // The records of the coming siblings are fetched ahead: the walk
            // otherwise waits on memory at every node.
            if (only_) {
                // Marked folders hold few children each, but the groups lie in
                // about the order the walk takes them: what follows in the
                // whole marked list comes soon.
                if (kidsEnd_ - next > 2 * kPrefetchAhead) {
                    __builtin_prefetch(&tree_.Node(next[2 * kPrefetchAhead]));
                    __builtin_prefetch(tree_.LowerName(next[kPrefetchAhead]).data());
                }
            } else if (end - next > kPrefetchAhead && next[kPrefetchAhead] != kNoNode) {
                __builtin_prefetch(&tree_.Node(next[kPrefetchAhead]));
            }
            const NodeId child = *next++;
            if (child == kNoNode) continue;
            const TDBTRecord& rec = tree_.Node(child);
            bool taken;
            c.queryAtFound = TCore::kQueryAtUnknown;
            if (!only_) {
                taken = Test(child, rec, c.keyword, c.queryAtFound);
            } else if ((taken = only_->Wanted(child))) {
                // Marked because it passed; tested again only for its keyword.
                c.keyword.clear();
                if (!query_.MaskMode && rec.HasKeywords()) Test(child, rec, c.keyword, c.queryAtFound);
            }
            if (taken) c.Take(child, rec, c.keyword);

            if (unit->descend && rec.Kind != kKindFile && rec.childList != TDBTRecord::kNoList) {
                auto grandKids = ChildrenOf(child, next - 1);
                if (!grandKids.empty()) {
                    stack.push_back({child, next, end, 0, 0, false});
                    next = grandKids.data();
                    end = grandKids.data() + grandKids.size();
                }
            }
        }
    }
}

}  // namespace zq
