// The keyword store: the four operations the context menu's requests reach.
// Paths arrive in UTF-16 and are looked up in the 8-bit form the index uses;
// an unknown path or keyword ends quietly.
#include "engine/core.h"
#include "platform/failure_log.h"

namespace zq {

// Appends to `list` and leaves what the caller already has in it; an unknown path or an item
// without keywords adds nothing. It only reads the tree, so unlike the three methods below it does
// not call BeforeTreeChange.
void TCore::GetAttributesList(std::u16string_view path, std::vector<std::string>& list) {
    try {
        const std::string p = platform::FromUtf16(path);
        host_.DebugLog("KW_GetAttributesList:" + p);
        NodeId node = FindNode(p);
        if (node == kNoNode) return;
        Results.KeepUnder(node);
        if (const TStringsArray* kw = Tree.Keywords(node)) list.insert(list.end(), kw->begin(), kw->end());
    } catch (...) {
        // The exception stops here, so to the caller a failure looks the same as an unknown path;
        // only the log tells them apart.
        platform::LogSwallowedFailure("GetAttributesList");
    }
}

void TCore::AddAttribute(std::u16string_view path, const std::string& keyword) {
    // Must come before the keywords are touched: a save may still be writing the tree.
    BeforeTreeChange();
    try {
        const std::string p = platform::FromUtf16(path);
        host_.DebugLog("KW_AddAttribute:" + p + "|" + keyword);
        NodeId node = FindNode(p);
        if (node == kNoNode) return;
        Results.KeepUnder(node);
        AppendString(Tree.MutableKeywords(node), keyword);
    } catch (...) {
        platform::LogSwallowedFailure("AddAttribute");
    }
}

void TCore::DeleteAttribute(std::u16string_view path, const std::string& keyword) {
    BeforeTreeChange();
    try {
        const std::string p = platform::FromUtf16(path);
        host_.DebugLog("KW_DeleteAttribute:" + p + "|" + keyword);
        NodeId node = FindNode(p);
        if (node == kNoNode) return;
        Results.KeepUnder(node);
        // The read-only lookup goes first, so an item without keywords returns before
        // MutableKeywords is reached.
        const TStringsArray* kw = Tree.Keywords(node);
        if (!kw) return;
        int at = IndexOfString(*kw, keyword);
        if (at < 0) return;
        // At most one keyword goes per call: deleting "b" from {"a", "b"} finds at = 1 and leaves
        // {"a"}, while deleting "a" from {"a"} drops the whole entry.
        if (kw->size() == 1) {
            Tree.ClearKeywords(node);  // the side table keeps only items with keywords
        } else {
            DeleteStringAt(Tree.MutableKeywords(node), at);
        }
    } catch (...) {
        platform::LogSwallowedFailure("DeleteAttribute");
    }
}

void TCore::ModifyAttribute(std::u16string_view path, const std::string& oldKeyword, const std::string& newKeyword) {
    BeforeTreeChange();
    try {
        const std::string p = platform::FromUtf16(path);
        host_.DebugLog("KW_ModifyAttribute:" + p + "|" + oldKeyword + "|" + newKeyword);
        NodeId node = FindNode(p);
        if (node == kNoNode) return;
        Results.KeepUnder(node);
        const TStringsArray* kw = Tree.Keywords(node);
        if (!kw) return;
        int at = IndexOfString(*kw, oldKeyword);
        if (at < 0) return;
        // Overwrites the slot, so the keyword keeps its place and the count stays the same: "a" to
        // "c" turns {"a", "b"} into {"c", "b"}.
        Tree.MutableKeywords(node)[static_cast<size_t>(at)] = newKeyword;
    } catch (...) {
        platform::LogSwallowedFailure("ModifyAttribute");
    }
}

}  // namespace zq
