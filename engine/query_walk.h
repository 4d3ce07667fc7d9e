// The walk of a search: the nodes below a folder that a parsed query takes,
// added to the results in walk order. The name pool narrows the walk where
// the query names a piece of text, and a walk over a big tree is shared
// with a second thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/name_scan.h"
#include "engine/parsed_query.h"
#include "engine/scoring.h"
#include "engine/wildcard.h"

namespace zq {

class WordRule;
class PresentResults;
struct ScanPlan;
struct WalkUnit;
struct WalkPart;

class QueryWalker {
public:
    // Reads `core`'s tree and settings and adds to its Results; both must
    // outlive the walker, as must `query`.
    QueryWalker(TCore& core, const ParsedQuery& query);
    ~QueryWalker();
    QueryWalker(const QueryWalker&) = delete;
    QueryWalker& operator=(const QueryWalker&) = delete;

    // Adds every node below `start` that the query takes.
    void Run(NodeId start);

private:
    class Cursor;

    // One node's test; the walk and the name scan share it. `queryAt` gets
    // where the test found the query in the name, if it did.
    bool Test(NodeId child, const TDBTRecord& rec, std::string& matched, size_t& queryAt) const;
    // Marks the nodes the plan's scan finds and that pass; false when the
    // scan gave up.
    bool MarkByNames(const ScanPlan& plan, NodeId start);
    // The children of the folder at `at` (the element of its own parent's
    // span; nullptr for the walk's start): with marks, only the marked ones.
    std::span<const NodeId> ChildrenOf(NodeId folder, const NodeId* at) const;
    // Walks the units `nextUnit` hands out, each depth first, into `part`,
    // or straight into the results when it is null.
    void Walk(WalkPart* part, const std::function<const WalkUnit*()>& nextUnit);
    // Walks `units` keeping only the best results (TCore::BestFirst), on
    // one thread when `alone`; the results get them in search order.
    void WalkBest(const std::vector<WalkUnit>& units, bool alone);
    // The key a mask result merges under: its name and size.
    const std::string& KeyOf(size_t index);

    TCore& core_;
    const IndexTree& tree_;
    ResultSet& results_;
    const ParsedQuery& query_;
    std::unique_ptr<WordRule> words_;
    std::optional<WildcardMask> mask_;
    bool wantHash_ = false;
    bool maskMerge_ = false;
    // Mask mode: results already present, by name and size (made only
    // where mask duplicates merge).
    std::unique_ptr<PresentResults> present_;
    std::string lookupKey_;
    std::optional<scoring::ScoreContext> scoring_;
    std::optional<MarkedTree> marks_;
    size_t marked_ = 0;  // matches the marks hold
    const MarkedTree* only_ = nullptr;
    NodeId start_ = kNoNode;
    // The lower-cased path of the walk's start, and what it gives the score.
    std::string startPath_;
    int startRepeats_ = 0;
    bool startPrefetch_ = false;
    const NodeId* kidsEnd_ = nullptr;
    bool opened_ = false;
    bool pathNeeded_ = false;
    // Best first: the results are ranked as the list will rank them, at
    // `now_`, and each gets its place in search order from its run's
    // number (counted from unitsBase_) and its rank within the run.
    bool best_ = false;
    DateTime now_ = 0;
    const WalkUnit* unitsBase_ = nullptr;
};

}  // namespace zq
