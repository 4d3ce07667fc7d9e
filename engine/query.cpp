// The search's entry and what it makes of a node: Search, the record and
// score of a result, AddResult, ReplaceResult and ApplyFilters. The walk
// itself is QueryWalker's.
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "engine/query_walk.h"
#include "engine/scoring.h"
#include "engine/text_rules.h"
#include "engine/wildcard.h"
#include "platform/failure_log.h"

namespace zq {

void TCore::Search(std::string_view queryText, std::string_view folder) {
    Results.clear();
    Query = {};
    SearchAbandoned = false;
    BestFirstOf = 0;
    try {
        Query = ParsedQuery::From(queryText);
        Results.Start(Query.Text);

        NodeId startNode = folder.empty() ? kNoNode : FindNode(folder);
        if (startNode == kNoNode) startNode = Root;
        MatchChildren(startNode);

        if (BestFirstOf == 0 && Settings.DuplicatesMode == QuerySettings::kMerge &&
            Settings.ViewMode != QuerySettings::kTreeView && Results.size() > 1) {
            MergeDuplicates();
        }
    } catch (...) {
        host_.ShowMessage(messages::kSearchFailed);
    }
}

void TCore::MatchChildren(NodeId node) { QueryWalker(*this, Query).Run(node); }

ResultRecord TCore::MakeRecord(NodeId node, int pathPoints, uint8_t keyword, int32_t hash,
                               const scoring::ScoreContext& scoring, size_t queryAt) {
    const TDBTRecord& rec = Tree.Node(node);
    ResultRecord r{};
    r.node = node;
    r.usedTime = rec.UsedTime;
    r.hash = hash;
    r.keyword = keyword;
    r.flags = rec.Kind != kKindFile ? ResultRecord::kFolder : 0;
    // The name's parts from its lower case; the name as spelt is read only
    // where case decides.
    const std::string_view lower = Tree.LowerName(node);
    auto spelt = [&](size_t i) { return Tree.SpeltByte(node, i); };
    size_t shownSize = lower.size();
    // A name spelt with ".lnk" in lower case is shown without it.
    if (lower.ends_with(".lnk")) {
        std::string scratch;
        if (Tree.CasedName(node, scratch).ends_with(".lnk")) shownSize -= 4;
    }
    const std::string_view shown = lower.substr(0, shownSize);
    const std::string_view q = Results.Query();
    if (queryAt == kQueryAtUnknown) queryAt = q.empty() ? std::string_view::npos : lower.find(q);
    // The first place in the shown name, if the first in the whole name
    // ends inside it: any later one ends later.
    if (queryAt != std::string_view::npos && queryAt + q.size() > shownSize) queryAt = std::string_view::npos;
    const int points = scoring.LowerExtensionBonus(ExtensionOf(shown)) + rec.ScoreBias +
                       scoring::NamePointsLowerAt(q, shown, spelt, queryAt) +
                       (keyword != 0 ? 5 : 0) + pathPoints;
    r.points = static_cast<int16_t>(points);
    return r;
}

std::string TCore::HistoriesKey() const {
    std::string key;
    for (const std::string& p : FilesHistory) key.append(p).push_back('\n');
    key.push_back('\0');
    for (const TExtRecord& e : ExtHistory) key.append(e.Ext).push_back('\n');
    return key;
}

void TCore::AddResult(NodeId node, const std::string& keyword, int32_t hash) {
    const uint8_t number = Results.KeywordNumber(keyword);
    const scoring::ScoreContext scoring(*this);
    const int pathPoints = scoring::PathPoints(scoring, Query.Text, platform::LowerCase(GetPath(node)));
    Results.Add(MakeRecord(node, pathPoints, number, hash, scoring));
    if (number == ResultSet::kKeywordMade) Results.back()->MatchedKeyword = keyword;
}

void TCore::ReplaceResult(size_t index, NodeId node) { ReplaceResultWith(index, node, scoring::ScoreContext(*this)); }

void TCore::ReplaceResultWith(size_t index, NodeId node, const scoring::ScoreContext& scoring) {
    try {
        if (index >= Results.size()) return;
        ResultRecord& r = Results.Record(index);
        const TDBTRecord& rec = Tree.Node(node);
        // The new node's facts and name as stored; IsFolder, the matched
        // keyword and the hash stay.
        const ResultRecord fresh =
            MakeRecord(node, scoring::PathPoints(scoring, Query.Text, platform::LowerCase(GetPath(node))), r.keyword, r.hash,
                       scoring);
        r.node = node;
        r.usedTime = fresh.usedTime;
        r.flags |= ResultRecord::kStoredName;
        r.points = fresh.points;
        if (TResult* made = Results.Made(index)) {
            made->Path = GetPath(node);
            made->Name = Tree.Name(node);
            made->ScoreBias = rec.ScoreBias;
            made->Query = Query.Text;
            made->UsedTime = rec.UsedTime;
            made->CreatedTime = rec.CreatedTime;
            made->Size = rec.FileSize();
            const TStringsArray* kw = Tree.Keywords(node);
            made->Keywords = kw ? *kw : TStringsArray{};
        }
    } catch (...) {
        platform::LogSwallowedFailure("making a result");
    }
}

void TCore::ApplyFilters(const std::vector<std::string>* masks) {
    if (!masks || FiltersPassAll(*masks)) return;
    try {
        std::vector<WildcardMask> compiled;
        for (const std::string& m : *masks) {
            compiled.emplace_back(m);
            // A mask with an unclosed bracket matches nothing; the others still count.
            if (!compiled.back().Valid()) host_.DebugLog("KW_BadMask:" + m);
        }
        std::string lower;
        // Keeps the order of the survivors, as removing from the back would.
        Results.KeepIf([&](size_t i) {
            if (Results.IsFolder(i)) return true;
            lower.clear();
            Results.AppendName(i, lower);
            platform::LowerCaseInPlace(lower);
            for (const WildcardMask& m : compiled) {
                if (m.MatchesLower(lower)) return true;
            }
            return false;
        });
    } catch (...) {
        platform::LogSwallowedFailure("ApplyFilters");
    }
}

}  // namespace zq
