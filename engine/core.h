// TCore: the index engine. One instance, created by the main program at
// start-up; everything in it is used from the main thread only, apart from
// the save thread (see StartSaveDB) and the calls marked "any thread".
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host.h"
#include "engine/index_tree.h"
#include "engine/parsed_query.h"
#include "engine/result.h"
#include "engine/strings_array.h"

namespace zq {

namespace scoring {
struct ScoreContext;
}

// One use of a file with extension `Ext` (lower case, leading dot).
struct TExtRecord {
    std::string Ext;
    DateTime Time = 0;
};

// A node detached by RemoveNode: a copy of its fields, and its children,
// which stay allocated in the tree until re-attached or discarded.
struct NodeSnapshot {
    std::string Name;
    int8_t ScoreBias = 0;
    DateTime UsedTime = 0;
    DateTime CreatedTime = 0;
    int64_t Size = -1;
    uint8_t Kind = kKindFile;
    TStringsArray Keywords;
    std::vector<NodeId> Children;
    bool valid = false;
};

// The threads that keep the index current (upkeep/ knows what they are).
class UpkeepThreads {
public:
    virtual ~UpkeepThreads() = default;
};

// File names of the engine's data, next to DBFileName.
// The indexing area's rule for a folder or item `path`: everything when
// `all`, else what lies inside a folder of `area`, or on the way down to one.
// Any thread may ask it over its own copy of the area.
bool AreaAllowsPath(std::string_view path, bool all, const std::vector<std::string>& area);

namespace files {
inline constexpr char kDebugCopy[] = "db.debug";
inline constexpr char kAttributes[] = "attributes.dat";
inline constexpr char kFilesHistory[] = "files.history";
inline constexpr char kExtHistory[] = "ext.dat";
// Appended to the name of a db.dat that failed to load: it is set aside, not
// deleted.
inline constexpr char kSetAsideSuffix[] = ".bad";
}  // namespace files

class TCore {
public:
    // `host` receives messages and the debug log; it must outlive the engine.
    explicit TCore(std::string dbFileName, EngineHost& host);
    ~TCore();
    TCore(const TCore&) = delete;
    TCore& operator=(const TCore&) = delete;

    // --- Fields -----------------------------------------------------------
    std::string DBFileName;
    // The last Search's query.
    ParsedQuery Query;
    IndexTree Tree;
    static constexpr NodeId Root = IndexTree::kRoot;
    std::vector<TExtRecord> ExtHistory;
    std::vector<std::string> FilesHistory;
    std::vector<std::string> Area;
    bool IndexAll = true;
    int64_t ItemCount = 0;
    int64_t IndexedBytes = 0;
    int64_t UsedBytes = 0;
    bool StopRequested = false;
    bool Busy = false;
    bool LoadRetry = false;
    // The results of the last Search, in list order once FillList has run.
    // Code that changes Tree itself, not through TCore, calls
    // Results.KeepUnder on what it changes first.
    ResultSet Results{*this};
    // The main window's view and order settings (it keeps them current).
    QuerySettings Settings;

    // --- Tree operations ------------------------------------------------------
    std::string GetPath(NodeId node) const;
    NodeId FindNode(std::string_view path) const;  // kNoNode if absent
    void FreeSubtree(NodeId node);
    void AppendChild(NodeId parent, NodeId node);
    void AddNode(const std::string& path);
    // The same with the item's listing entry already read (`known` null:
    // read it).
    void AddNode(const std::string& path, const platform::DirEntry* known);
    void RemoveNode(const std::string& path, bool freeChildren, NodeSnapshot& snapshot);
    void RefreshNode(const std::string& path);
    // Puts `newDrive` (a node of this tree, detached) in place of the drive
    // whose name begins with `letter`; without such a drive nothing changes
    // and `newDrive` is freed.
    void ReplaceDriveNode(char letter, NodeId newDrive);
    // The same with a drive built in another tree (the background reindex).
    void ReplaceDriveNode(char letter, const IndexTree& from, NodeId newDrive);
    void DetachDriveNode(char letter);
    // Frees the children a snapshot still holds.
    void DiscardSnapshot(NodeSnapshot& snapshot);

    // --- Database files ---------------------------------------------------------
    // Both report failure through the host as well as by the result. During
    // a whole-index build that replaces an index, SaveDB writes that index.
    // SaveDB returns once the files are on disk (or the save failed).
    bool SaveDB();
    bool LoadDB();
    // SaveDB on a thread of its own: the main thread goes on at once and the
    // tree is read in place, so until the save is done nothing may change
    // it: code that changes it calls BeforeTreeChange first (the TCore
    // operations do). Its end is reported through the host once the main
    // thread collects it (CollectSave, WaitForSave, the next save or change).
    // A save in progress is waited for first: two never overlap.
    void StartSaveDB();
    // Waits for a save in progress and reports its end; the result of the
    // last save (true when there was none).
    bool WaitForSave();
    // Reports the end of a save that has finished; false while one runs.
    // The program calls it now and then.
    bool CollectSave();
    bool SaveInProgress() const;
    // Main thread, before the tree changes: waits for a save still reading it.
    void BeforeTreeChange();
    // Any thread: blocks while a save is reading the tree. Threads that hand
    // changes to the main thread wait here rather than make it wait.
    void AwaitTreeFree() const;
    void SaveKeywords(const std::string& fileName);
    // The tree holds a fixed drive: an index was loaded or built.
    bool HasIndex() const;
    void LoadKeywords(const std::string& fileName);
    void SaveHistory();
    void LoadHistory();
    // Full path of one of the engine's files (files::k...).
    std::string EngineFile(std::string_view name) const;

    // --- Queries --------------------------------------------------------------
    // Replaces Results by the results of `queryText`, searching below
    // `folder` (a full path) or, when it is empty or unknown, everywhere.
    void Search(std::string_view queryText, std::string_view folder);
    // Drops file results whose names match none of `masks` (nullptr: none).
    void ApplyFilters(const std::vector<std::string>* masks);
    // True when `masks` let every result through: none, or "*.*" first.
    static bool FiltersPassAll(const std::vector<std::string>& masks) {
        return masks.empty() || masks.front() == "*.*";
    }
    size_t ResultCount() const { return Results.size(); }
    void MatchChildren(NodeId node);
    // Off: every query walks the tree, the plain way the name scan must
    // agree with (the tests compare the two).
    bool NamePrefilter = true;
    // Walks over trees of at least this many live nodes are shared with a
    // second thread; SIZE_MAX: never (the tests compare the two).
    size_t WalkSplitNodes = 65536;
    // Asked on the searching thread before each run of a shared walk is
    // taken and before each block of a name scan: true abandons the search
    // (a newer one is waiting), which then ends with what it found so far
    // (a scan, with nothing) and sets SearchAbandoned.
    std::function<bool()> AbandonSearch;
    bool SearchAbandoned = false;
    // Best first: when above 0, a search whose name scan finds its text in
    // too large a part of the index to be worth listing keeps only the
    // BestFirst results the whole search would list first (its duplicates
    // not merged), and counts the rest without making them: a first look
    // that the whole search, soon after, replaces. Masks, custom order, the
    // tree and grouped duplicates need every result and search as ever.
    size_t BestFirst = 0;
    // After a search: 0 when Results are all it found; else how many it
    // found, of which Results hold the best.
    size_t BestFirstOf = 0;
    void AddResult(NodeId node, const std::string& keyword, int32_t hash);
    void ReplaceResult(size_t index, NodeId node);

    // --- Ranking, order and duplicates -----------------------------------------
    // Scores, sorts and groups Results, then hands them to `list` in order.
    void FillList(ResultList& list);
    void ComputeScore(TResult& result);
    int ExtensionBonus(std::string_view name);
    int CompareResults(const TResult& a, const TResult& b);
    void MergeDuplicates();
    void RecordFileUse(const std::string& path);
    void RecordExtensionUse(const std::string& path, DateTime useTime);
    void SeedFromRecentDocuments();
    // The seeding over any folder of shortcuts, with any way to read them.
    void SeedFromFolder(const std::string& folder,
                        const std::function<std::string(const std::string&)>& resolve);
    std::string ResolveShortcut(const std::string& linkPath);
    platform::IconHandle LoadFileIcon(const std::string& path, bool large);

    // --- Keyword store ----------------------------------------------------------
    void GetAttributesList(std::u16string_view path, std::vector<std::string>& list);
    void AddAttribute(std::u16string_view path, const std::string& keyword);
    void DeleteAttribute(std::u16string_view path, const std::string& keyword);
    void ModifyAttribute(std::u16string_view path, const std::string& oldKeyword, const std::string& newKeyword);

    // --- Whole-index build and indexing area ------------------------------------
    void IndexAllDrives();
    void ScanFolder(const std::string& path, NodeId parent, bool ignoreArea);
    void ReportProgress(const std::string& path);
    void StopIndexing() { StopRequested = true; }
    void SetIndexingArea(bool all, const std::vector<std::string>* folders);
    bool InArea(std::string_view path) const;
    bool AreaAllows(std::string_view path) const;
    int64_t IndexedCount() const { return ItemCount; }

    // --- Upkeep (defined in upkeep/) ----------------------------------------------
    void StartWatchers();          // one change watcher per fixed drive
    void IndexRemovableDrives();   // mounts removable and optical media
    void MountRemovable(char letter);
    void UnmountRemovable(char letter);
    void StartBackgroundReindex(); // rebuilds the fixed drives on a thread
    // The watcher table and the reindex thread; stopped and waited for
    // before the tree goes.
    std::unique_ptr<UpkeepThreads> Upkeep;

    void SetIndexingObserver(IndexingObserver* observer) { observer_ = observer; }
    // The one-in-ten draw of ReportProgress: returns 0 to 9.
    void SetProgressDraw(std::function<int()> draw) { progressDraw_ = std::move(draw); }

    EngineHost& Host() { return host_; }

private:
    friend class QueryWalker;
    bool LoadDBOnce();
    class SaveThread;
    enum class SaveOutcome { Saved, SavedWithoutBackup, NotSaved, Lost };
    // The save's file work; runs on the save thread or, for a tree that a
    // build is changing, on the caller's.
    SaveOutcome WriteDBFiles(const IndexTree& tree);
    // Reports a finished save's outcome once, on the main thread.
    bool FinishSave();
    std::unique_ptr<SaveThread> save_;
    SaveOutcome saveOutcome_ = SaveOutcome::Saved;
    bool saveReported_ = true;
    // Whether the save thread reads the tree, for waiters on any thread.
    class TreeUse {
    public:
        void Acquire() {
            std::lock_guard lock(mutex_);
            inUse_ = true;
        }
        void Release() {
            {
                std::lock_guard lock(mutex_);
                inUse_ = false;
            }
            freed_.notify_all();
        }
        bool InUse() const {
            std::lock_guard lock(mutex_);
            return inUse_;
        }
        void Wait() const {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [&] { return !inUse_; });
        }

    private:
        mutable std::mutex mutex_;
        mutable std::condition_variable freed_;
        bool inUse_ = false;
    };
    TreeUse treeUse_;
    void GroupDuplicates();
    // The record of a result for `node`; `pathPoints` are the score's parts
    // its path gives (scoring::PathPoints), the rest is worked out here.
    // `queryAt`, where known, is where the query first occurs in the node's
    // lower-cased name (npos: nowhere).
    static constexpr size_t kQueryAtUnknown = SIZE_MAX - 1;
    ResultRecord MakeRecord(NodeId node, int pathPoints, uint8_t keyword, int32_t hash,
                            const scoring::ScoreContext& scoring, size_t queryAt = kQueryAtUnknown);
    // What the histories give the score, as one text: scores worked out
    // during a search hold while it stays the same.
    std::string HistoriesKey() const;
    void ReplaceResultWith(size_t index, NodeId node, const scoring::ScoreContext& scoring);
    std::string scoredHistories_;
    void FatalIndexLoss(const std::string& message, bool deleteAgain);

    EngineHost& host_;
    // The index a running whole-index build is to replace: given back if the
    // build stops, and what SaveDB writes meanwhile (a shutdown in the middle
    // of a build saves the complete index, not half of the new one).
    std::unique_ptr<IndexTree> setAside_;
    IndexingObserver* observer_ = nullptr;
    std::function<int()> progressDraw_;
    bool saveFailureTold_ = false;  // since the last save that succeeded
};

// Facts of a node read from one listing entry; `hiddenBias` is -8 for the
// whole-index build and -4 for single-item updates.
NodeFacts FactsFromEntry(const platform::DirEntry& entry, int8_t hiddenBias, uint8_t kind);

}  // namespace zq
