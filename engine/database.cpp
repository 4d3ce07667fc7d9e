// The engine's files: db.dat (and its copy db.debug), attributes.dat,
// files.history and ext.dat. Little-endian. Each is written in UTF-8 after
// a mark; a file without the mark is one that older versions wrote, in the
// ANSI code page, and is read so (its text converted to UTF-8):
//
//   mark       = ff ff ff ff 7a 71 38 02   (int32 -1: no older file begins so; "zq8"; version 2)
//   textmark   = ef bb bf                  (the UTF-8 byte order mark)
//   string     = int32 n, n bytes of text (no terminator)
//   db.dat     = mark, nodelist of the root
//   nodelist   = int32 count, count x entry   (empty elements and kind-4 drives left out)
//   entry      = string name, byte bias, float64 used, float64 created,
//                int64 size, byte kind, int32 kwcount, kwcount x string,
//                nodelist children
//   attributes.dat = mark, then records to end of file, depth first:
//                string path, int32 kwcount (>= 1), kwcount x string
//   files.history  = textmark, then text, one path per line, CR LF
//   ext.dat    = mark, int32 count, count x (string ext, float64 time)
//
// Without the marks (ANSI): the same, but the size in an entry is int32.
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/byte_io.h"
#include "engine/core.h"
#include "engine/database_format.h"
#include "engine/database_save.h"
#include "platform/failure_log.h"

namespace zq {
namespace {

// What follows an entry's name up to its keywords: bias, used, created, size, kind.
constexpr size_t FactBytes(TextForm form) { return 1 + 8 + 8 + (form == TextForm::kUtf8 ? 8 : 4) + 1; }
// A node list needs at least its count; an entry at least these bytes.
constexpr size_t MinEntryBytes(TextForm form) { return 4 + FactBytes(form) + 4 + 4; }

// A string of an ANSI file in UTF-8; 7-bit text is the same in both.
std::string_view FromAnsi(std::string_view text, TextForm form, std::string& converted) {
    if (form == TextForm::kUtf8) return text;
    bool ascii = true;
    for (const char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
    converted = platform::AnsiToUtf8(text);
    return converted;
}

void FromAnsiInPlace(std::string& text, TextForm form) {
    std::string converted;
    if (FromAnsi(text, form, converted).data() == converted.data()) text = std::move(converted);
}

void WriteNodeList(const IndexTree& tree, NodeId parent, ByteWriter& out) {
    // Count first, then each entry followed at once by its own list; an
    // explicit stack keeps deep trees off the call stack.
    auto countSaved = [&](NodeId node) {
        int32_t count = 0;
        for (NodeId c : tree.Children(node)) {
            if (c != kNoNode && tree.Node(c).Kind != kKindRemovableDrive) ++count;
        }
        return count;
    };
    struct Frame {
        NodeId node;
        size_t next;
    };
    std::vector<Frame> stack{{parent, 0}};
    std::string name;
    out.Int32(countSaved(parent));
    while (!stack.empty()) {
        Frame& top = stack.back();
        auto kids = tree.Children(top.node);
        while (top.next < kids.size() &&
               (kids[top.next] == kNoNode || tree.Node(kids[top.next]).Kind == kKindRemovableDrive)) {
            ++top.next;
        }
        if (top.next == kids.size()) {
            stack.pop_back();
            continue;
        }
        NodeId child = kids[top.next++];
        const TDBTRecord& rec = tree.Node(child);
        name.clear();
        tree.AppendName(child, name);
        out.String(name);
        out.Byte(static_cast<uint8_t>(rec.ScoreBias));
        out.Double(rec.UsedTime);
        out.Double(rec.CreatedTime);
        out.Int64(rec.FileSize());
        out.Byte(rec.Kind);
        const TStringsArray* kw = tree.Keywords(child);
        out.Int32(kw ? static_cast<int32_t>(kw->size()) : 0);
        if (kw) {
            for (const std::string& k : *kw) out.String(k);
        }
        out.Int32(countSaved(child));
        stack.push_back({child, 0});  // `top` is not used past this point
    }
}

}  // namespace

void ReadDatabase(IndexTree& tree, NodeId parent, ByteReader& in) {
    ReadNodeList(tree, parent, in, in.TakeMark(kFileMark) ? TextForm::kUtf8 : TextForm::kAnsi);
}

void ReadNodeList(IndexTree& tree, NodeId parent, ByteReader& in, TextForm form) {
    struct Frame {
        NodeId node;
        uint32_t remaining;
    };
    auto readCount = [&](NodeId node) {
        uint32_t count = in.Count(MinEntryBytes(form));
        tree.ReserveChildren(node, count);
        return count;
    };
    std::vector<Frame> stack{{parent, readCount(parent)}};
    std::string spill, converted;
    while (!stack.empty()) {
        if (stack.back().remaining == 0) {
            stack.pop_back();
            continue;
        }
        --stack.back().remaining;
        NodeId into = stack.back().node;
        const std::string_view name = FromAnsi(in.StringView(spill, FactBytes(form)), form, converted);
        NodeFacts f;
        f.ScoreBias = static_cast<int8_t>(in.Byte());
        f.UsedTime = in.Double();
        f.CreatedTime = in.Double();
        f.Size = form == TextForm::kUtf8 ? in.Int64() : in.Int32();
        f.Kind = in.Byte();
        // Older files kept the low 32 bits, signed: a file of 2 to 4 GB
        // comes back whole when they are read unsigned.
        if (form == TextForm::kAnsi && f.Kind == kKindFile && f.Size < 0) f.Size = static_cast<uint32_t>(f.Size);
        NodeId node = tree.NewNode(name, f);
        tree.AppendChild(into, node);
        if (uint32_t kwCount = in.Count(4)) {
            TStringsArray& kw = tree.MutableKeywords(node);
            kw.resize(kwCount);
            for (std::string& k : kw) {
                in.String(k);
                FromAnsiInPlace(k, form);
            }
        }
        uint32_t count = readCount(node);
        if (count > 0) stack.push_back({node, count});
    }
}

void ParseKeywordRecords(std::string_view data,
                         const std::function<void(const std::string&, TStringsArray&&)>& apply) {
    ByteReader in(data);
    const TextForm form = in.TakeMark(kFileMark) ? TextForm::kUtf8 : TextForm::kAnsi;
    std::string path;
    while (!in.AtEnd()) {
        in.String(path);
        FromAnsiInPlace(path, form);
        uint32_t count = in.Count(4);
        TStringsArray keywords(count);
        for (std::string& k : keywords) {
            in.String(k);
            FromAnsiInPlace(k, form);
        }
        apply(path, std::move(keywords));
    }
}

void ParseFilesHistory(std::string_view text, std::vector<std::string>& lines) {
    const TextForm form = text.starts_with(kTextMark) ? TextForm::kUtf8 : TextForm::kAnsi;
    if (form == TextForm::kUtf8) text.remove_prefix(kTextMark.size());
    size_t start = 0;
    std::string converted;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(FromAnsi(text.substr(start, end - start), form, converted));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

void ParseExtHistory(std::string_view data, std::vector<TExtRecord>& entries) {
    ByteReader in(data);
    const TextForm form = in.TakeMark(kFileMark) ? TextForm::kUtf8 : TextForm::kAnsi;
    const int32_t count = in.Int32();
    if (count < 0) throw FormatError("bad count");
    // A file cut inside its entries keeps those it holds: the count only
    // bounds the loop, and nothing is reserved on its word.
    for (int32_t i = 0; i < count; ++i) {
        TExtRecord e;
        in.String(e.Ext);
        FromAnsiInPlace(e.Ext, form);
        e.Time = in.Double();
        entries.push_back(std::move(e));
    }
}

std::string TCore::EngineFile(std::string_view name) const {
    size_t cut = DBFileName.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string() : DBFileName.substr(0, cut + 1);
    return folder + std::string(name);
}

// ---------------------------------------------------------------------------
// db.dat

// Here, where the save thread is a complete type.
TCore::~TCore() {
    // A save reads the tree to its end; watcher and reindex threads hand
    // changes to this engine: they end before it goes.
    WaitForSave();
    Upkeep.reset();
}

TCore::SaveOutcome TCore::WriteDBFiles(const IndexTree& tree) {
    const std::string debugFile = EngineFile(files::kDebugCopy);
    bool saved = false;
    try {
        // Written beside db.dat and put in its place once complete: a save
        // that fails or dies halfway leaves the previous db.dat as it was.
        platform::FileWriter file;
        if (file.OpenReplacing(DBFileName)) {
            host_.DebugLog("SaveDB_Start");
            ByteWriter out(file);
            out.Raw(kFileMark);
            WriteNodeList(tree, Root, out);
            host_.DebugLog("SaveDB_End");
            saved = out.Finish() && file.Close();
        }
    } catch (...) {
        saved = false;
    }
    if (saved) {
        // The copy follows only a db.dat written whole, so db.debug always
        // holds the last complete save. A copy that fails keeps the previous
        // db.debug; the new db.dat is never given up for its backup.
        if (!platform::CopyFileOver(DBFileName, debugFile)) {
            host_.DebugLog("SaveDB_BackupFailed");
            return SaveOutcome::SavedWithoutBackup;
        }
        return SaveOutcome::Saved;
    }
    // db.dat was not replaced: on disk the index is the last good save,
    // unless there is none at all.
    if (platform::FileExists(DBFileName) || platform::FileExists(debugFile)) return SaveOutcome::NotSaved;
    return SaveOutcome::Lost;
}

bool TCore::FinishSave() {
    const bool saved = saveOutcome_ == SaveOutcome::Saved || saveOutcome_ == SaveOutcome::SavedWithoutBackup;
    if (saveReported_) return saved;
    saveReported_ = true;
    if (saved) saveFailureTold_ = false;
    if (saveOutcome_ == SaveOutcome::SavedWithoutBackup) host_.ShowMessage(messages::kBackupFailed);
    // A save that keeps failing (a full disk, no rights) is told once, not
    // at every autosave, and told again only after one has succeeded.
    if (saveOutcome_ == SaveOutcome::NotSaved) {
        host_.DebugLog("SaveDB_Failed");
        if (!saveFailureTold_) {
            saveFailureTold_ = true;
            host_.ShowMessage(messages::SaveKeepsFailing(DBFileName));
        }
    }
    if (saveOutcome_ == SaveOutcome::Lost) {
        host_.ShowMessage(messages::kSaveFailed);
        host_.IndexLost();
    }
    return saved;
}

void TCore::StartSaveDB() {
    WaitForSave();
    const IndexTree& tree = setAside_ ? *setAside_ : Tree;
    saveReported_ = false;
    if (Busy && !setAside_) {
        // The first build grows this very tree from pending messages: it is
        // written here and now, as it stands.
        saveOutcome_ = WriteDBFiles(tree);
        FinishSave();
        return;
    }
    treeUse_.Acquire();
    try {
        save_ = std::make_unique<SaveThread>(*this, tree);
        save_->Start();
    } catch (...) {
        // No thread to be had: the save is made on this one.
        save_.reset();
        treeUse_.Release();
        saveOutcome_ = WriteDBFiles(tree);
        FinishSave();
    }
}

bool TCore::WaitForSave() {
    if (save_) {
        save_->WaitFor();
        save_.reset();
    }
    return FinishSave();
}

bool TCore::CollectSave() {
    if (save_ && !save_->Finished()) return false;
    WaitForSave();
    return true;
}

bool TCore::SaveInProgress() const { return treeUse_.InUse(); }

void TCore::BeforeTreeChange() {
    if (save_) WaitForSave();
}

void TCore::AwaitTreeFree() const { treeUse_.Wait(); }

bool TCore::SaveDB() {
    StartSaveDB();
    return WaitForSave();
}

bool TCore::LoadDBOnce() {
    const std::string debugFile = EngineFile(files::kDebugCopy);
    if (!platform::FileExists(DBFileName)) {
        if (!platform::FileExists(debugFile)) throw FormatError("Invalid DB");
        if (!platform::CopyFileOver(debugFile, DBFileName)) throw FormatError("Invalid DB");
    }
    host_.DebugLog("LoadDB_Start");
    // Read a window at a time: the file is never held whole beside the tree.
    platform::FileReader file;
    uint64_t size = 0;
    if (!file.Open(DBFileName, size)) throw FormatError("Invalid DB");
    host_.DebugLog("LoadDB_Loaded");
    ByteReader in(file, size);
    ReadDatabase(Tree, Root, in);
    host_.DebugLog("LoadDB_End");
    return true;
}

bool TCore::LoadDB() {
    BeforeTreeChange();
    FreeSubtree(Root);
    bool loaded = false;
    try {
        loaded = LoadDBOnce();
    } catch (...) {
        loaded = false;
    }
    if (loaded) {
        LoadRetry = false;
        return true;
    }

    const std::string debugFile = EngineFile(files::kDebugCopy);
    // The file that failed is kept aside for whoever looks into it (and in
    // case the reader, not the file, was at fault); an older one goes.
    if (!LoadRetry) {
        const std::string aside = DBFileName + files::kSetAsideSuffix;
        platform::DeleteFileAt(aside);
        if (!platform::RenameFile(DBFileName, aside)) host_.DebugLog("LoadDB_SetAsideFailed");
    }
    platform::DeleteFileAt(DBFileName);
    if (!platform::FileExists(debugFile) || LoadRetry) {
        FreeSubtree(Root);  // never leave half a tree behind
        host_.ShowMessage(messages::kLoadFailed);
        platform::DeleteFileAt(DBFileName);
        host_.IndexLost();
        return false;
    }
    platform::CopyFileOver(debugFile, DBFileName);
    LoadRetry = true;
    bool ok = LoadDB();
    LoadRetry = false;
    return ok;
}

// ---------------------------------------------------------------------------
// attributes.dat

bool TCore::HasIndex() const {
    for (NodeId drive : Tree.Children(Root)) {
        if (drive != kNoNode && Tree.Node(drive).Kind != kKindRemovableDrive) return true;
    }
    return false;
}

void TCore::SaveKeywords(const std::string& fileName) {
    // A tree without drives was never loaded or built: the stored keywords
    // wait for the build that gives them back. Any other tree is exported
    // as it is, also when no item has keywords any more.
    if (!HasIndex()) return;
    try {
        platform::FileWriter file;
        if (!file.OpenReplacing(fileName)) return;
        ByteWriter out(file);
        out.Raw(kFileMark);
        std::vector<NodeId> pending;
        auto pushChildren = [&](NodeId node) {
            auto kids = Tree.Children(node);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                if (*it != kNoNode && Tree.Node(*it).Kind != kKindRemovableDrive) pending.push_back(*it);
            }
        };
        pushChildren(Root);
        while (!pending.empty()) {
            NodeId node = pending.back();
            pending.pop_back();
            if (const TStringsArray* kw = Tree.Keywords(node); kw && !kw->empty()) {
                out.String(GetPath(node));
                out.Int32(static_cast<int32_t>(kw->size()));
                for (const std::string& k : *kw) out.String(k);
            }
            pushChildren(node);
        }
        if (out.Finish()) file.Close();  // else the writer removes what it wrote
    } catch (...) {
        platform::LogSwallowedFailure("SaveKeywords");
    }
}

void TCore::LoadKeywords(const std::string& fileName) {
    BeforeTreeChange();
    try {
        Results.KeepUnder(Root);
        std::string data;
        if (!platform::ReadWholeFile(fileName, data)) return;
        ParseKeywordRecords(data, [&](const std::string& path, TStringsArray&& keywords) {
            NodeId node = FindNode(path);
            if (node != kNoNode) Tree.SetKeywords(node, std::move(keywords));
        });
    } catch (...) {
        platform::LogSwallowedFailure("LoadKeywords");
        // a malformed record ends the reading; what was applied stays
    }
}

// ---------------------------------------------------------------------------
// files.history and ext.dat

void TCore::SaveHistory() {
    try {
        std::string text(kTextMark);
        for (const std::string& path : FilesHistory) {
            text += path;
            text += "\r\n";
        }
        platform::FileWriter lines;
        if (!lines.OpenReplacing(EngineFile(files::kFilesHistory)) || !lines.Write(text.data(), text.size()) ||
            !lines.Close()) {
            return;
        }
        platform::FileWriter file;
        if (!file.OpenReplacing(EngineFile(files::kExtHistory))) return;
        ByteWriter out(file);
        out.Raw(kFileMark);
        out.Int32(static_cast<int32_t>(ExtHistory.size()));
        for (const TExtRecord& e : ExtHistory) {
            out.String(e.Ext);
            out.Double(e.Time);
        }
        if (out.Finish()) file.Close();
    } catch (...) {
        platform::LogSwallowedFailure("SaveHistory");
    }
}

void TCore::LoadHistory() {
    ExtHistory.clear();
    FilesHistory.clear();
    try {
        std::string text;
        if (platform::ReadWholeFile(EngineFile(files::kFilesHistory), text)) ParseFilesHistory(text, FilesHistory);
        std::string data;
        if (platform::ReadWholeFile(EngineFile(files::kExtHistory), data)) ParseExtHistory(data, ExtHistory);
    } catch (...) {
        platform::LogSwallowedFailure("LoadHistory");
        // what was read so far stays
    }
}

}  // namespace zq
