// Query parsing and matching: Search, MatchChildren, the word and mask
// rules, AddResult, ReplaceResult and ApplyFilters.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/core.h"
#include "engine/text_rules.h"
#include "engine/wildcard.h"

namespace zq {
namespace {

constexpr std::ptrdiff_t kPrefetchAhead = 8;

// Sum of the name's bytes times the size, in 32 bits: the duplicate key.
int32_t DuplicateHash(std::string_view name, int32_t size) {
    uint32_t sum = 0;
    for (unsigned char c : name) sum += c;
    return static_cast<int32_t>(sum * static_cast<uint32_t>(size));
}

std::string DisplayName(std::string name) {
    if (ExtensionOf(name) == ".lnk") name.resize(name.size() - 4);
    return name;
}

bool EqualsIgnoringCase(std::string_view lowerWord, const std::string& keyword) {
    return lowerWord.size() == keyword.size() && platform::LowerCase(keyword) == lowerWord;
}

// The word rule, prepared once per query.
class WordRule {
public:
    explicit WordRule(const TCore& core, std::string_view stem)
        : exact_(core.Exact), folderOnly_(core.FolderOnly), ext_(core.QueryExt), stem_(stem) {
        for (const std::string& w : core.Words) {
            needles_.emplace_back(w);
            if (w.empty()) hasEmptyWord_ = true;
        }
        if (exact_ && !core.Words.empty()) {
            exactName_ = core.Words.front();
            if (!folderOnly_) exactName_ += ext_;
        }
        words_ = &core.Words;
    }

    // True when the node is taken; `keyword` gets the matched keyword.
    bool Takes(const TDBTRecord& rec, std::string_view n, const TStringsArray* keywords, std::string& keyword) const {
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
        if (!passes) passes = AllWordsIn(n);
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
    std::string exactName_;
};

}  // namespace

void TCore::Search(std::string_view queryText, std::string_view folder) {
    Results.clear();
    Words.clear();
    try {
        std::string q = platform::LowerCase(queryText);
        MaskMode = false;
        Exact = false;
        if (!q.empty() && q.front() == '"' && q.back() == '"') {
            Exact = true;
            q.erase(0, 1);
            if (!q.empty()) q.pop_back();
        }
        FolderOnly = !q.empty() && q.back() == '\\';
        if (FolderOnly) q.pop_back();
        Query = q;
        MaskMode = q.find_first_of("*?") != std::string::npos;
        QueryExt = std::string(ExtensionOf(q));
        const std::string stem = q.substr(0, q.size() - QueryExt.size());
        if (Exact && !stem.empty()) {
            Words.push_back(stem);
        } else if (!stem.empty()) {
            size_t start = 0;
            for (size_t space; (space = stem.find(' ', start)) != std::string::npos; start = space + 1) {
                Words.push_back(stem.substr(start, space - start));
            }
            if (start < stem.size()) Words.push_back(stem.substr(start));
        }

        NodeId startNode = folder.empty() ? kNoNode : FindNode(folder);
        if (startNode == kNoNode) startNode = Root;
        MatchChildren(startNode);

        if (Settings.DuplicatesMode == QuerySettings::kMerge && Settings.ViewMode != QuerySettings::kTreeView &&
            Results.size() > 1) {
            MergeDuplicates();
        }
    } catch (...) {
        host_.ShowMessage(messages::kSearchFailed);
    }
}

void TCore::MatchChildren(NodeId node) {
    const std::string_view stem = std::string_view(Query).substr(0, Query.size() - QueryExt.size());
    const WordRule words(*this, stem);
    std::optional<WildcardMask> mask;
    if (MaskMode) {
        mask.emplace(Query);
        if (!mask->Valid()) {
            // An unclosed bracket is a typing slip, not an engine failure:
            // nothing matches, and the list says so.
            host_.DebugLog("KW_BadMask:" + Query);
            return;
        }
    }
    const bool wantHash =
        Settings.DuplicatesMode == QuerySettings::kMerge && Settings.ViewMode != QuerySettings::kTreeView;

    // Mask mode: results already present, by name and size.
    std::unordered_map<std::string, std::vector<size_t>> present;
    auto presentKey = [](std::string_view name, int32_t size) {
        std::string key(name);
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        return key;
    };
    if (MaskMode) {
        for (size_t i = 0; i < Results.size(); ++i) {
            if (Results[i]->Size != 0 && Results[i]->Size != -1) {
                present[presentKey(Results[i]->Name, Results[i]->Size)].push_back(i);
            }
        }
    }

    // Depth first without recursion; the current folder's cursor stays in
    // locals, the stack holds the folders above it. Paths are built only for
    // results: each folder's path is made when the first result inside it
    // needs it.
    struct Frame {
        NodeId folder;
        const NodeId* next;  // where the folder's walk resumes
        const NodeId* end;
        size_t pathEnd;      // of the folder's path in `path`, once built
    };
    std::vector<Frame> stack;
    std::string path = GetPath(node);
    size_t built = 1;  // frames whose path is in `path`
    auto kids = Tree.Children(node);
    stack.push_back({node, nullptr, nullptr, path.size()});
    const NodeId* next = kids.data();
    const NodeId* end = kids.data() + kids.size();
    std::string keyword;
    const bool maskMode = MaskMode;

    auto resultPath = [&](NodeId child, const TDBTRecord& rec) {
        const size_t top = stack.size() - 1;
        for (; built <= top; ++built) {
            path.resize(stack[built - 1].pathEnd);
            path += Tree.Name(stack[built].folder);
            path.push_back('\\');
            stack[built].pathEnd = path.size();
        }
        std::string full;
        full.reserve(stack[top].pathEnd + rec.nameLen + 1);
        full.assign(path, 0, stack[top].pathEnd);
        full += Tree.Name(child);
        if (rec.Kind != kKindFile && rec.Kind != kKindRoot) full.push_back('\\');
        return full;
    };

    for (;;) {
        if (next == end) {
            if (stack.size() == 1) break;
            next = stack.back().next;
            end = stack.back().end;
            stack.pop_back();
            built = std::min(built, stack.size());
            continue;
        }
        // The records of the coming siblings are fetched ahead: the walk
        // otherwise waits on memory at every node.
        if (end - next > kPrefetchAhead && next[kPrefetchAhead] != kNoNode) {
            __builtin_prefetch(&Tree.Node(next[kPrefetchAhead]));
        }
        const NodeId child = *next++;
        if (child == kNoNode) continue;
        const TDBTRecord& rec = Tree.Node(child);
        const std::string_view n = Tree.LowerName(child);

        if (maskMode) {
            if (mask->MatchesLower(n)) {
                std::string name = Tree.Name(child);
                bool already = false;
                if (rec.Size != 0 && rec.Size != -1) {
                    auto it = present.find(presentKey(name, rec.Size));
                    if (it != present.end()) {
                        already = true;
                        for (size_t index : it->second) {
                            if (Results[index]->UsedTime < rec.UsedTime) ReplaceResult(index, child);
                        }
                    }
                }
                if (!already) {
                    Results.push_back(MakeResult(child, resultPath(child, rec), std::string(), 0));
                    const TResult& added = *Results.back();
                    if (added.Size != 0 && added.Size != -1) {
                        present[presentKey(added.Name, added.Size)].push_back(Results.size() - 1);
                    }
                }
            }
        } else if (words.Takes(rec, n, rec.HasKeywords() ? Tree.Keywords(child) : nullptr, keyword)) {
            int32_t hash = wantHash ? DuplicateHash(Tree.Name(child), rec.Size) : 0;
            Results.push_back(MakeResult(child, resultPath(child, rec), keyword, hash));
        }

        if (rec.Kind != kKindFile && rec.childList != TDBTRecord::kNoList) {
            auto grandKids = Tree.Children(child);
            if (!grandKids.empty()) {
                stack.push_back({child, next, end, 0});
                next = grandKids.data();
                end = grandKids.data() + grandKids.size();
            }
        }
    }
}

std::unique_ptr<TResult> TCore::MakeResult(NodeId node, std::string path, const std::string& keyword, int32_t hash) {
    const TDBTRecord& rec = Tree.Node(node);
    auto r = std::make_unique<TResult>(this);
    r->Path = std::move(path);
    r->Name = DisplayName(Tree.Name(node));
    r->ScoreBias = rec.ScoreBias;
    r->UsedTime = rec.UsedTime;
    r->CreatedTime = rec.CreatedTime;
    r->Size = rec.Size;
    r->Query = Query;
    r->MatchedKeyword = keyword;
    r->Hash = hash;
    r->IsFolder = rec.Kind != kKindFile;
    if (const TStringsArray* kw = Tree.Keywords(node)) r->Keywords = *kw;
    return r;
}

void TCore::AddResult(NodeId node, const std::string& keyword, int32_t hash) {
    Results.push_back(MakeResult(node, GetPath(node), keyword, hash));
}

void TCore::ReplaceResult(size_t index, NodeId node) {
    try {
        TResult& r = *Results.at(index);
        const TDBTRecord& rec = Tree.Node(node);
        r.Path = GetPath(node);
        r.Name = Tree.Name(node);
        r.ScoreBias = rec.ScoreBias;
        r.Query = Query;
        r.UsedTime = rec.UsedTime;
        r.CreatedTime = rec.CreatedTime;
        r.Size = rec.Size;
        const TStringsArray* kw = Tree.Keywords(node);
        r.Keywords = kw ? *kw : TStringsArray{};
    } catch (...) {
    }
}

void TCore::ApplyFilters(const std::vector<std::string>* masks) {
    if (!masks || masks->empty() || masks->front() == "*.*") return;
    try {
        std::vector<WildcardMask> compiled;
        for (const std::string& m : *masks) {
            compiled.emplace_back(m);
            // A mask with an unclosed bracket matches nothing; the others still count.
            if (!compiled.back().Valid()) host_.DebugLog("KW_BadMask:" + m);
        }
        auto keep = [&](const std::unique_ptr<TResult>& r) {
            if (r->IsFolder) return true;
            const std::string lower = platform::LowerCase(r->Name);
            for (const WildcardMask& m : compiled) {
                if (m.MatchesLower(lower)) return true;
            }
            return false;
        };
        // Keeps the order of the survivors, as removing from the back would.
        auto end = std::stable_partition(Results.begin(), Results.end(), keep);
        Results.erase(end, Results.end());
    } catch (...) {
    }
}

}  // namespace zq
