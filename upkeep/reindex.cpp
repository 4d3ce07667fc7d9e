#include "upkeep/reindex.h"

#include <utility>

#include "upkeep/upkeep.h"

namespace zq {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TReindexingThread::TReindexingThread(TCore& core, UpkeepHost* host)
    : Core(core), Area(core.Area), IndexAll(core.IndexAll), host_(host) {
    Start(/*belowNormal=*/true);
}

TReindexingThread::~TReindexingThread() { StopAndWait(); }

bool TReindexingThread::AreaAllows(std::string_view path) const {
    if (IndexAll) return true;
    std::string p(path);
    if (p.empty() || p.back() != '\\') p.push_back('\\');
    platform::LowerCaseInPlace(p);
    for (const std::string& folder : Area) {
        std::string f = platform::LowerCase(folder);
        if (StartsWith(p, f) || StartsWith(f, p)) return true;
    }
    return false;
}

void TReindexingThread::ReindexFolder(const std::string& folder, NodeId parent) {
    if (Terminated()) return;
    try {
        platform::ListFolder(folder, [&](const platform::DirEntry& entry) {
            if (entry.attributes & platform::kAttrSystem) return true;
            std::string path = folder + entry.name;
            if (!AreaAllows(path)) return true;
            const bool isFolder = entry.IsDirectory();
            NodeId node = tree_.NewNode(entry.name, FactsFromEntry(entry, -4, isFolder ? kKindFolder : kKindFile));
            tree_.Node(node).Parent = parent;
            if (isFolder && AreaAllows(path + '\\')) ReindexFolder(path + '\\', node);
            tree_.AppendChild(parent, node);
            return true;
        });
    } catch (...) {
        // What was listed stays; the folder just ends here.
    }
}

void TReindexingThread::Execute() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (platform::DriveTypeOf(letter) != platform::DriveType::Fixed) continue;
        if (!AreaAllows(std::string{letter, ':'})) continue;
        tree_.Clear();
        NodeId drive = tree_.NewNode(std::string{letter, ':'}, {0, 0, 0, -1, kKindFixedDrive});
        ReindexFolder(std::string{letter, ':', '\\'}, drive);
        if (Terminated()) return;
        NewDrive = drive;
        DriveLetter = letter;
        if (!Synchronize([this] { ReplaceDrive(); })) return;
    }
    tree_.Clear();
    Synchronize([this] { FinishReindex(); });
}

bool SwapInDrive(TCore& core, char letter, const IndexTree& built, NodeId drive) {
    // The first drive whose name begins with the letter; elements left empty
    // by removed media are skipped.
    NodeId old = kNoNode;
    size_t slot = 0;
    auto drives = core.Tree.Children(TCore::Root);
    for (; slot < drives.size(); ++slot) {
        if (drives[slot] == kNoNode) continue;
        std::string name = core.Tree.Name(drives[slot]);
        if (!name.empty() && name[0] == letter) {
            old = drives[slot];
            break;
        }
    }
    if (old == kNoNode) return false;

    // The keywords of the drive as they stand now, edits made during the
    // rebuild included, go back onto the new subtree by path.
    std::vector<std::pair<std::string, TStringsArray>> keywords;
    for (NodeId node : core.Tree.KeywordNodes()) {
        NodeId top = node;
        while (core.Tree.Node(top).Parent != TCore::Root && core.Tree.Node(top).Parent != kNoNode) {
            top = core.Tree.Node(top).Parent;
        }
        if (top == old) keywords.emplace_back(core.GetPath(node), *core.Tree.Keywords(node));
    }
    // The old subtree goes first, so that the copy reuses its node slots
    // and lists instead of growing the storage while both exist.
    core.Tree.FreeSubtree(old);
    core.Tree.FreeNode(old);
    (*core.Tree.MutableChildren(TCore::Root))[slot] = kNoNode;
    NodeId copy = core.Tree.CopySubtree(built, drive);
    (*core.Tree.MutableChildren(TCore::Root))[slot] = copy;
    core.Tree.Node(copy).Parent = TCore::Root;
    for (auto& [path, words] : keywords) {
        NodeId node = core.FindNode(path);
        if (node != kNoNode) core.Tree.SetKeywords(node, std::move(words));
    }
    return true;
}

void TReindexingThread::ReplaceDrive() {
    Core.Host().DebugLog("ReindexingThread_ReplaceDrive");
    try {
        // A drive not in the index is discarded, and nothing is saved.
        if (SwapInDrive(Core, DriveLetter, tree_, NewDrive)) Core.SaveDB();
    } catch (...) {
        Core.Host().ShowMessage(messages::kReindexFailed);
        platform::DeleteFileAt(Core.DBFileName);
        Core.Host().IndexLost();
    }
}

void TReindexingThread::FinishReindex() {
    if (host_) host_->ReindexFinished();
    Core.Host().DebugLog("background_reindex_end");
}

void TCore::StartBackgroundReindex() {
    try {
        Host().DebugLog("background reindex started");
        SaveKeywords(EngineFile(files::kAttributes));
        zq::Upkeep& upkeep = UpkeepOf(*this);
        upkeep.ReindexThread.reset();  // the previous run has ended
        upkeep.ReindexThread = std::make_unique<TReindexingThread>(*this, upkeep.Host);
    } catch (...) {
    }
}

}  // namespace zq
