// What the engine needs from the program around it: the main program
// implements these with message boxes, its options and its windows; the zq
// command line and the tests with plain text.
#pragma once

#include <string>
#include <string_view>

namespace zq {

class EngineHost {
public:
    virtual ~EngineHost() = default;
    // A plain modal information message.
    virtual void ShowMessage(const std::string& text) = 0;
    // The index on disk is unusable: mark it as not built (Indexed = 0), save
    // the options and end the program, so that the next start rebuilds it.
    // The main program does not return from here.
    virtual void IndexLost() = 0;
    // The debug log hook; writes nothing unless the program asked for it.
    virtual void DebugLog(std::string_view key) = 0;
};

// The indexing wizard and the tray icon, as the whole-index build sees them.
class IndexingObserver {
public:
    virtual ~IndexingObserver() = default;
    // True while the wizard exists and is visible.
    virtual bool ProgressVisible() = 0;
    // The indexer label: `prefix` followed by `path`, the path shortened with
    // an ellipsis to fit the label.
    virtual void ShowIndexingPath(std::string_view prefix, std::string_view path) = 0;
    // The progress bar, 0 to 100.
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetTrayHint(const std::string& hint) = 0;
    // Lets pending window messages run (Cancel reaches StopIndexing this way).
    virtual void ProcessPendingMessages() = 0;
};

// Texts the engine shows. The program's multi-line messages break lines with
// a line feed followed by a carriage return.
namespace messages {
inline constexpr char kRestartHint[] =
    "Please restart it. Zephyrquill will automatically recover all necessary files.";
inline const std::string kSaveFailed =
    std::string("Critical error! Index database was not saved. Now Zephyrquill will be terminated.\n\r") +
    kRestartHint;
inline const std::string kLoadFailed =
    std::string("Critical error! Index database was not loaded. Now Zephyrquill will be terminated.\n\r") +
    kRestartHint;
inline constexpr char kBackupFailed[] =
    "Index database was saved, but its backup copy (db.debug) was not. Please check the free space on the "
    "disk where Zephyrquill is installed.";
inline std::string SaveKeepsFailing(const std::string& dbFile) {
    return "Zephyrquill could not save its index to " + dbFile +
           ". The index of the last save is kept, but changes since then are not saved yet. Please check the free "
           "space on the disk and that this folder can be written.";
}
inline constexpr char kIndexingFailed[] =
    "An unknown error occurred while indexing the drives. Please start indexing manually once again.";
inline constexpr char kIndexingLabelPrefix[] = "Indexing: \n\r";
}  // namespace messages

}  // namespace zq
