// TResult: one search result, and what the engine's result ordering reads
// and feeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index_tree.h"
#include "engine/strings_array.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace zq {

class TCore;
using platform::DateTime;

// One result, owned by TCore::Results until the next search. Views hold it by
// pointer only.
struct TResult {
    explicit TResult(TCore* core) : Core(core) {}
    ~TResult() { platform::FreeFileIcon(Icon); }
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;

    // Icon = the shell icon of Path, replacing (and freeing) any earlier one.
    void LoadIcon(bool large);

    TCore* Core;
    std::string Name;  // shortcuts without their ".lnk"
    std::string Path;  // folders and drives end with a backslash
    int8_t ScoreBias = 0;
    int32_t Score = 0;
    DateTime UsedTime = 0;
    DateTime CreatedTime = 0;
    TStringsArray Keywords;
    std::string MatchedKeyword;
    int64_t Size = 0;
    std::string Query;
    platform::IconHandle Icon = nullptr;
    bool Missing = false;
    int32_t Hash = 0;  // duplicate key, merge mode only
    bool IsFolder = false;
};

// The main window's view and order settings, which the engine reads. The
// window keeps TCore::Settings up to date.
struct QuerySettings {
    enum Duplicates { kMerge = 0, kGroup = 1, kNone = 2 };
    static constexpr int kTreeView = 4;

    int DuplicatesMode = kMerge;
    int ViewMode = 1;       // 1 to 3 the list views, 4 the tree view
    int SortAlgorithm = 0;  // 0 the heuristic, 1 custom sorting by SortKey
    int SortKey = 0;        // 0 name, 1 size, 2 type, 3 last access time
    int SortOrder = 0;      // 0 ascending, 1 descending
};

// What a search keeps of one result: the node it stands for and the facts
// the ordering reads. Name, path and keywords are read from the node only
// when the whole TResult is asked for.
struct ResultRecord {
    DateTime usedTime;  // the node's, for merging and recency
    NodeId node;        // kNoNode: the result was handed in whole
    int32_t score;
    int32_t hash;
    int16_t points;     // the score's parts the histories and the clock leave alone
    uint8_t keyword;    // 0: none; else the set's matched keyword number keyword - 1
    uint8_t flags;

    static constexpr uint8_t kFolder = 1;      // IsFolder
    static constexpr uint8_t kStoredName = 2;  // Name as stored: ".lnk" kept (ReplaceResult)
    static constexpr uint8_t kUniqueKey = 4;   // no other result has its name and size (mask merging saw to it)
};
static_assert(sizeof(ResultRecord) == 24);

// Numbers for the keywords results matched, in the order first asked for.
// A record holds a number in a byte: past those, kMade, the keyword goes
// into the result made whole.
class KeywordNumbers {
public:
    static constexpr uint8_t kMade = 255;
    // 0 for no keyword.
    uint8_t Number(const std::string& keyword);
    const std::string& Text(uint8_t number) const;
    void clear() { keywords_.clear(); }
    bool empty() const { return keywords_.empty(); }

private:
    std::vector<std::string> keywords_;
};

// TCore::Results: the results of the last search, in list order once
// FillList has run. Each is a small record until something asks for the
// TResult (drawing, the popup, a reply...); that TResult is made once and
// lives, at the same address, until the next search. Before the tree changes
// under results not yet made whole, the engine makes them whole
// (KeepUnder), so what a result says never changes after the search.
class ResultSet {
public:
    explicit ResultSet(TCore& core) : core_(&core) {}
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear();
    // The whole result; made on first use (also through a const set: the
    // result is there all along as far as readers can tell).
    std::unique_ptr<TResult>& operator[](size_t i) const { return Whole(i); }
    std::unique_ptr<TResult>& at(size_t i) const;  // throws std::out_of_range
    std::unique_ptr<TResult>& back() const { return Whole(size() - 1); }
    // Appends a result made whole by the caller (tests, tools).
    void push_back(std::unique_ptr<TResult> result);

    class iterator {
    public:
        iterator(const ResultSet* set, size_t i) : set_(set), i_(i) {}
        std::unique_ptr<TResult>& operator*() const { return (*set_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const ResultSet* set_;
        size_t i_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    // --- For the engine -----------------------------------------------------
    const ResultRecord& Record(size_t i) const { return records_[i]; }
    ResultRecord& Record(size_t i) { return records_[i]; }
    // The TResult, if it was made already.
    TResult* Made(size_t i) const { return i < made_.size() ? made_[i].get() : nullptr; }
    // Starts a new search's results: the query and the words a keyword can match.
    void Start(std::string_view query);
    void Add(const ResultRecord& record) {
        records_.push_back(record);
        ++lean_;
    }
    void Reserve(size_t count) { records_.reserve(count); }
    // The set's two buffers, emptied, for a search to fill elsewhere; Adopt
    // and KeepSpare give them back, so that their room serves the next
    // search too. The set is empty meanwhile.
    std::vector<ResultRecord> TakeRecords();
    std::vector<ResultRecord> TakeSpare() {
        spare_.clear();  // what the last reordering left there
        return std::move(spare_);
    }
    // The set, empty and with no keyword numbered, takes `records`, their
    // keywords numbered by `keywords`, as its results.
    void Adopt(std::vector<ResultRecord> records, KeywordNumbers keywords);
    void KeepSpare(std::vector<ResultRecord> spare);
    // Number for a matched keyword (0 for none). Past the numbers a record
    // holds it is kKeywordMade: the maker sets the TResult's MatchedKeyword.
    static constexpr uint8_t kKeywordMade = KeywordNumbers::kMade;
    uint8_t KeywordNumber(const std::string& keyword) { return keywords_.Number(keyword); }
    const std::string& KeywordText(uint8_t number) const { return keywords_.Text(number); }
    const std::string& Query() const { return query_; }
    // Puts the results in `order` (positions of the present list).
    void Reorder(const std::vector<uint32_t>& order);
    // Keeps the results for which keep(i) holds, in order.
    template <class Keep>
    void KeepIf(Keep keep) {
        size_t out = 0;
        for (size_t i = 0; i < records_.size(); ++i) {
            if (!keep(i)) continue;
            if (out != i) {
                records_[out] = records_[i];
                if (i < made_.size()) made_[out] = std::move(made_[i]);
            }
            ++out;
        }
        records_.resize(out);
        if (made_.size() > out) made_.resize(out);
    }
    // Facts of result i without making it whole. Name is the display name.
    void AppendName(size_t i, std::string& out) const;
    int64_t Size(size_t i) const;
    bool IsFolder(size_t i) const;
    DateTime UsedTime(size_t i) const;
    // Makes whole every result whose node is `top` or lies below it: the
    // tree is about to change there. Root: all of them.
    void KeepUnder(NodeId top);

private:
    std::unique_ptr<TResult>& Whole(size_t i) const;

    // Records kept beyond any search's needs, however small.
    static constexpr size_t kRoomKept = size_t{1} << 16;

    TCore* core_;
    std::vector<ResultRecord> records_;
    // Reorder's other buffer. A new page costs a fault, dearer than the
    // gather itself: the room of the last searches is kept for the next.
    std::vector<ResultRecord> spare_;
    mutable std::vector<std::unique_ptr<TResult>> made_;  // empty, or as long as records_
    std::string query_;
    KeywordNumbers keywords_;
    mutable size_t lean_ = 0;  // at least the records still without their TResult
};

// Receives the ordered results from FillList: the results window's list, or
// the command line. The results stay owned by the engine.
class ResultList {
public:
    virtual ~ResultList() = default;
    virtual void AddItem(const std::string& text, TResult* result) = 0;
    // All the results at once, in the order `results` holds them. Lists that
    // make items only when they show them take the count and no more; by
    // default every result is made whole and added.
    virtual void AddResults(ResultSet& results);
};

namespace messages {
inline constexpr char kSearchFailed[] =
    "An unknown error occurred while searching. Please close Zephyrquill and run it again. If this error "
    "remains, please contact our support team.";
}  // namespace messages

}  // namespace zq
