// The result set: lean records, made whole on demand.
#include <stdexcept>

#include "engine/core.h"
#include "engine/text_rules.h"

namespace zq {

void ResultList::AddResults(ResultSet& results) {
    for (size_t i = 0; i < results.size(); ++i) {
        TResult* r = results[i].get();
        AddItem(r->Name, r);
    }
}

// Leaves the query and the keyword numbers alone; Start empties those too. The vectors keep their
// room.
void ResultSet::clear() {
    records_.clear();
    made_.clear();
    lean_ = 0;
}

void ResultSet::Start(std::string_view query) {
    clear();
    query_.assign(query);
    keywords_.clear();
}

uint8_t KeywordNumbers::Number(const std::string& keyword) {
    if (keyword.empty()) return 0;
    for (size_t k = 0; k < keywords_.size(); ++k) {
        if (keywords_[k] == keyword) return static_cast<uint8_t>(k + 1);
    }
    // Numbers 1 to 254 stand for stored keywords and 255 is kept for kMade: with 253 stored, the
    // next one gets 254, and with 254 stored, a new one gets kMade.
    if (keywords_.size() + 1 >= kMade) return kMade;
    keywords_.push_back(keyword);
    return static_cast<uint8_t>(keywords_.size());
}

// kMade is above any stored count, so it yields the empty text, as 0 does.
const std::string& KeywordNumbers::Text(uint8_t number) const {
    static const std::string kNone;
    return number == 0 || number > keywords_.size() ? kNone : keywords_[number - 1];
}

std::unique_ptr<TResult>& ResultSet::at(size_t i) const {
    if (i >= records_.size()) throw std::out_of_range("result index");
    return (*this)[i];
}

// The reference returned points into made_, which a later resize can move; the TResult itself
// stays at its address.
std::unique_ptr<TResult>& ResultSet::Whole(size_t i) const {
    if (made_.size() < records_.size()) made_.resize(records_.size());
    std::unique_ptr<TResult>& slot = made_[i];
    if (slot) return slot;
    const ResultRecord& rec = records_[i];
    auto r = std::make_unique<TResult>(core_);
    const IndexTree& tree = core_->Tree;
    // Without a valid node, Name, Path, Size and Keywords stay at their defaults, and only the
    // record's own facts are filled in below.
    if (rec.node != kNoNode && tree.IsNodeId(rec.node)) {
        const TDBTRecord& n = tree.Node(rec.node);
        r->Path = core_->GetPath(rec.node);
        // The slot is still empty here, so AppendName reads the name from the tree and not from a
        // made result.
        AppendName(i, r->Name);
        r->ScoreBias = n.ScoreBias;
        r->CreatedTime = n.CreatedTime;
        r->Size = n.FileSize();
        if (const TStringsArray* kw = tree.Keywords(rec.node)) r->Keywords = *kw;
    }
    r->UsedTime = rec.usedTime;
    r->Score = rec.score;
    r->Hash = rec.hash;
    r->IsFolder = (rec.flags & ResultRecord::kFolder) != 0;
    r->Query = query_;
    r->MatchedKeyword = KeywordText(rec.keyword);
    slot = std::move(r);
    // KeepIf drops records without lowering lean_, so it is an upper bound; the test stops the
    // unsigned count from wrapping.
    if (lean_ > 0) --lean_;
    return slot;
}

void ResultSet::push_back(std::unique_ptr<TResult> result) {
    ResultRecord rec{};
    rec.node = kNoNode;
    rec.score = result->Score;
    rec.hash = result->Hash;
    rec.usedTime = result->UsedTime;
    rec.flags = result->IsFolder ? ResultRecord::kFolder : 0;
    // Pads with empty slots so that indexes match: after three lean records with none made, the
    // new result lands in slot 3 of both vectors. lean_ stays as it is, since this result is
    // already whole.
    made_.resize(records_.size());
    records_.push_back(rec);
    made_.push_back(std::move(result));
}

std::vector<ResultRecord> ResultSet::TakeRecords() {
    clear();
    return std::move(records_);
}

void ResultSet::Adopt(std::vector<ResultRecord> records, KeywordNumbers keywords) {
    // A record's keyword number means something only with the table that issued it, so two tables
    // must not mix. clear() alone does not satisfy this test once keywords were numbered; Start
    // does.
    if (!records_.empty() || !keywords_.empty()) throw std::logic_error("results adopted into a set in use");
    made_.clear();
    records_ = std::move(records);
    keywords_ = std::move(keywords);
    lean_ = records_.size();
}

void ResultSet::KeepSpare(std::vector<ResultRecord> spare) {
    spare.clear();
    spare_ = std::move(spare);
}

void ResultSet::Reorder(const std::vector<uint32_t>& order) {
    // Gathered into the spare buffer, which then changes places with the
    // records: both keep their room for the next search.
    spare_.resize(order.size());
    // An order of {2, 0, 1} puts the former third result first. Each position must be below the
    // present size.
    for (size_t i = 0; i < order.size(); ++i) spare_[i] = records_[order[i]];
    records_.swap(spare_);
    // Room far beyond this search's results is given back: a big search's
    // buffers stay only while the searches stay about as big.
    if (spare_.capacity() > 4 * records_.size() + kRoomKept) spare_ = {};
    // For 1000 results the limit is 4 * 1000 + 65536 = 69536 records of room.
    if (records_.capacity() > 4 * records_.size() + kRoomKept) records_.shrink_to_fit();
    if (made_.empty()) return;
    made_.resize(std::max(made_.size(), order.size()));
    std::vector<std::unique_ptr<TResult>> made(order.size());
    // Only the owning pointers move, so TResult pointers held by views stay valid. A position
    // listed twice would find its slot already emptied.
    for (size_t i = 0; i < order.size(); ++i) made[i] = std::move(made_[order[i]]);
    made_ = std::move(made);
}

void ResultSet::AppendName(size_t i, std::string& out) const {
    if (const TResult* r = Made(i)) {
        out += r->Name;
        return;
    }
    const ResultRecord& rec = records_[i];
    if (!core_->Tree.IsNodeId(rec.node)) return;
    const size_t from = out.size();
    core_->Tree.AppendName(rec.node, out);
    // A shortcut is shown without its ".lnk" (in that case only).
    if (!(rec.flags & ResultRecord::kStoredName) && ExtensionOf(std::string_view(out).substr(from)) == ".lnk") {
        // Only the part appended here was tested, so text already in `out` is kept: "Report.lnk"
        // adds "Report".
        out.resize(out.size() - 4);
    }
}

// A made result answers first, because the tree may have changed since it was made.
int64_t ResultSet::Size(size_t i) const {
    if (const TResult* r = Made(i)) return r->Size;
    const NodeId node = records_[i].node;
    return core_->Tree.IsNodeId(node) ? core_->Tree.Node(node).FileSize() : 0;
}

bool ResultSet::IsFolder(size_t i) const {
    if (const TResult* r = Made(i)) return r->IsFolder;
    return (records_[i].flags & ResultRecord::kFolder) != 0;
}

DateTime ResultSet::UsedTime(size_t i) const {
    if (const TResult* r = Made(i)) return r->UsedTime;
    return records_[i].usedTime;
}

// Must run before the tree changes, as it climbs the Parent links from each lean result's node
// until it meets `top` or an invalid id. The step limit ends the climb even if the links form a
// loop.
void ResultSet::KeepUnder(NodeId top) {
    if (lean_ == 0) return;
    const IndexTree& tree = core_->Tree;
    for (size_t i = 0; i < records_.size(); ++i) {
        if (Made(i)) continue;
        bool under = top == TCore::Root;
        size_t steps = 0;
        for (NodeId n = records_[i].node; !under && tree.IsNodeId(n) && steps < 100000; n = tree.Node(n).Parent, ++steps) {
            under = n == top;
        }
        // Indexing is done for its side effect: it makes the result whole.
        if (under) (*this)[i];
    }
    // Every record is whole now, so any excess left in the count can go, and later calls return at
    // once.
    if (top == TCore::Root) lean_ = 0;
}

}  // namespace zq
