// TResult: one search result, and what the engine's result ordering reads
// and feeds.
#pragma once

#include <cstdint>
#include <string>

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
    int32_t Size = 0;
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

// Receives the ordered results from FillList: the results window's list, or
// the command line. The results stay owned by the engine.
class ResultList {
public:
    virtual ~ResultList() = default;
    virtual void AddItem(const std::string& text, TResult* result) = 0;
};

namespace messages {
inline constexpr char kSearchFailed[] =
    "Unknown error in search process. Please, close Zephyrquill and run it again. If this error "
    "remains, contact our support team.";
}  // namespace messages

}  // namespace zq
