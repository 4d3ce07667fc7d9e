/*
 * Holds nodes, their names, children lists and keywords in shared pools and ties them together by
 * number: a node's record gives its name's pool offset and its list's index. Making or copying a
 * node writes the name to the end of the pool first, then takes a slot, then notes the name for
 * scans; attaching it to a parent is a separate step. Freed slots and list numbers go on free
 * lists and are handed out again, while name bytes stay until the whole storage is replaced.
 * Changes to a list or name must also keep the lookup index and the id-order mark right.
 */
#include "engine/index_tree.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/failure_log.h"

namespace zq {

namespace {
// Shared by all trees and atomic, so trees made on different threads still get different numbers.
std::atomic<uint64_t> nextGeneration{1};
}

IndexTree::IndexTree() : generation_(nextGeneration++) {
    // With no slot handed out yet, AllocNode returns 0 here, which is what makes kRoot valid. The
    // size of -1 is stored as "no size".
    NodeId root = NewNode("", {0, 0, 0, -1, kKindRoot});
    (void)root;  // always node 0
}

// The moves empty the vectors but merely copy nodeCount_, nameUsed_ and generation_, so a tree
// moved from is fit only to be destroyed or assigned to.
IndexTree::IndexTree(IndexTree&&) noexcept = default;
IndexTree& IndexTree::operator=(IndexTree&&) noexcept = default;
IndexTree::~IndexTree() = default;

// Prefers the slot freed last, so a new node can have a lower id than older ones; PushChild
// watches for that. The record comes back unset or with a freed node's values, and the caller must
// fill it.
NodeId IndexTree::AllocNode() {
    if (!freeNodes_.empty()) {
        NodeId id = freeNodes_.back();
        freeNodes_.pop_back();
        return id;
    }
    // Stops short of kNoNode, so that no real node can be mistaken for an empty child slot.
    if (nodeCount_ == kNoNode - 1) throw std::bad_alloc();
    // A chunk holds 65,536 records: with nodeCount_ at 65,536 the shift gives 1, and if one chunk
    // exists a second is added. Old chunks never move, so references to records survive this
    // growth.
    if ((nodeCount_ >> kChunkBits) >= chunks_.size()) {
        chunks_.push_back(std::make_unique_for_overwrite<TDBTRecord[]>(size_t{1} << kChunkBits));
    }
    return nodeCount_++;
}

// A name never crosses a block border: if `most` bytes don't fit, the rest of the block is left
// unused and a new one begins. The longest request, two 65,535-byte spellings and a length, is far
// below a block's 1 MiB. The caller advances nameUsed_ itself, so calling again before that gives
// the same place.
char* IndexTree::ReserveName(size_t most) {
    if (nameBlocks_.empty() || nameUsed_ + most > kNameBlock) {
        // Keeps pool offsets within the 32 bits of nameRef: at most 4,095 blocks of 1 MiB.
        if (nameBlocks_.size() >= UINT32_MAX / kNameBlock) throw std::bad_alloc();
        auto block = std::make_unique_for_overwrite<char[]>(kNameBlock + kNamePad);
        // Everything that may throw comes before the first change, so the two vectors keep the
        // same length even when memory runs out.
        nameBlocks_.reserve(nameBlocks_.size() + 1);
        nameIndex_.reserve(nameIndex_.size() + 1);
        if (!nameIndex_.empty()) {
            // The finished block's entries never grow again.
            BlockIndex& done = nameIndex_.back();
            // Must be set before nameUsed_ starts again at 0, since NameBlock takes a finished
            // block's length from here.
            done.used = static_cast<uint32_t>(nameUsed_);
            try {
                // Failing to trim costs some memory but loses no entry, so the new name goes
                // ahead.
                done.entries.shrink_to_fit();
            } catch (...) {
                platform::LogSwallowedFailure("trimming a finished name block");
            }
        }
        nameBlocks_.push_back(std::move(block));
        nameIndex_.emplace_back();
        nameUsed_ = 0;
    }
    return nameBlocks_.back().get() + nameUsed_;
}

namespace {

// Lower-cases a name of 7-bit bytes into `out` eight bytes at a time and
// writes its case bits (bit i of byte i / 8: byte i was upper case) at `bits`.
// Returns false, with `out` and `bits` left as scrap, if a byte is 0x80 or
// above: such a name needs the full rules. Only 'A'..'Z' change case among
// 7-bit bytes, as under the full rules.
bool LowerAsciiName(std::string_view name, char* out, unsigned char* bits, bool& anyUpper) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHigh = kOnes * 0x80;
    uint64_t seen = 0, upperSeen = 0;
    for (size_t i = 0; i < name.size(); i += 8) {
        const size_t take = std::min<size_t>(8, name.size() - i);
        uint64_t w = 0;
        // The last step may take fewer than 8 bytes; the rest of the word stays zero, which counts
        // as neither upper case nor high, so the unused bits of the last mask byte are zero.
        std::memcpy(&w, name.data() + i, take);
        // Collected over the whole name and tested once at the end, which keeps the loop free of
        // branches.
        seen |= w;
        // Bytes below 0x80 do not carry into their neighbours here: the top
        // bit says b >= 'A' in the first sum and b > 'Z' in the second.
        const uint64_t upper = (w + kOnes * (0x80 - 'A')) & ~(w + kOnes * (0x80 - 'Z' - 1)) & kHigh;
        w |= upper >> 2;  // 0x80 >> 2 is the case bit 0x20
        // Writes just `take` bytes: the case bits start right after the name, and a full word
        // could run into them.
        std::memcpy(out + i, &w, take);
        // Gathers the eight flag bits (one per byte, bit 7) into one byte.
        bits[i / 8] = static_cast<unsigned char>(((upper >> 7) * 0x0102040810204080) >> 56);
        upperSeen |= upper;
    }
    // The multiplication above moves the flag of byte i to bit 56 + i, so "AbC" flags bytes 0 and
    // 2 and yields the mask 0b101, or 5.
    anyUpper = upperSeen != 0;
    return (seen & kHigh) == 0;
}

}  // namespace

// Tries the 7-bit pass first and falls back to platform::LowerCase. Returns the pool offset and
// leaves it to the caller to put the offset, flags and key length into a node; until then the
// bytes belong to nobody. Throws before nameUsed_ moves, so a failure leaves the pool's contents
// as they were.
uint32_t IndexTree::StoreName(std::string_view name, uint8_t& caseFlags, uint16_t& keyLength) {
    if (name.size() > UINT16_MAX) throw std::length_error("name too long");
    // Nearly every name is 7-bit text: one pass lowers it and makes its
    // case bits.
    if constexpr (std::endian::native == std::endian::little) {
        // Room for the lower case and its bits; the pool only advances by
        // what is used.
        char* out = ReserveName(name.size() + (name.size() + 7) / 8);
        // Taken after ReserveName, which may have begun a new block and reset nameUsed_.
        const auto ref = static_cast<uint32_t>((nameBlocks_.size() - 1) * kNameBlock + nameUsed_);
        bool anyUpper = false;
        if (LowerAsciiName(name, out, reinterpret_cast<unsigned char*>(out + name.size()), anyUpper)) {
            caseFlags = anyUpper ? TDBTRecord::kCaseAsciiBits : TDBTRecord::kCaseLower;
            keyLength = static_cast<uint16_t>(name.size());
            // The mask is kept only if a letter was upper case: "readme" takes 6 bytes, "Readme" 6
            // + 1. When the pass fails, nameUsed_ has not moved and the code below writes over the
            // scrap.
            nameUsed_ += name.size() + (anyUpper ? (name.size() + 7) / 8 : 0);
            return ref;
        }
    }

    // The key by the same rules as every lookup; it may be longer or
    // shorter than the name.
    const std::string key = platform::LowerCase(name);
    // Checked again for the key, because lower-casing can lengthen a name that itself fitted
    // nameLen.
    if (key.size() > UINT16_MAX) throw std::length_error("name too long");
    char* out = ReserveName(key.size() + kSpeltLengthBytes + name.size());
    const auto ref = static_cast<uint32_t>((nameBlocks_.size() - 1) * kNameBlock + nameUsed_);
    std::memcpy(out, key.data(), key.size());
    keyLength = static_cast<uint16_t>(key.size());
    // On little-endian machines names of 7-bit bytes have returned already, so the mask form below
    // is reached on big-endian ones; there it must lay out the same bits as LowerAsciiName.
    bool ascii = key.size() == name.size();
    // The bit mask can only restore ASCII letters that were upper case.
    for (size_t i = 0; ascii && i < name.size(); ++i) {
        unsigned char o = static_cast<unsigned char>(name[i]), l = static_cast<unsigned char>(key[i]);
        ascii = o < 0x80 && (o == l || (l >= 'a' && l <= 'z' && o == l - 32));
    }

    size_t tail = 0;
    caseFlags = TDBTRecord::kCaseLower;
    // A name that equals its key needs no tail, even with bytes above 0x7F. Otherwise a 6-byte
    // name with a 6-byte key takes 6 + 1 bytes with a mask, or 6 + 2 + 6 verbatim.
    if (key != name) {
        caseFlags = ascii ? TDBTRecord::kCaseAsciiBits : TDBTRecord::kCaseVerbatim;
        tail = ascii ? (name.size() + 7) / 8 : kSpeltLengthBytes + name.size();
    }
    if (caseFlags == TDBTRecord::kCaseAsciiBits) {
        unsigned char* bits = reinterpret_cast<unsigned char*>(out + key.size());
        // New blocks are not zeroed and an abandoned first pass may have written here, while the
        // loop below just sets bits.
        std::memset(bits, 0, tail);
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] != key[i]) bits[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        }
    } else if (caseFlags == TDBTRecord::kCaseVerbatim) {
        const auto spelt = static_cast<uint16_t>(name.size());
        std::memcpy(out + key.size(), &spelt, kSpeltLengthBytes);
        std::memcpy(out + key.size() + kSpeltLengthBytes, name.data(), name.size());
    }
    nameUsed_ += key.size() + tail;
    return ref;
}

// Valid only for a node whose case flags say kCaseVerbatim; with other flags the two bytes read as
// a length would be a mask or the next name.
std::string_view IndexTree::SpeltVerbatim(const TDBTRecord& n) const {
    const char* p = NameBytes(n.nameRef) + n.nameLen;
    uint16_t length;
    // Copied rather than read through a pointer, since the length can start at an odd address.
    std::memcpy(&length, p, kSpeltLengthBytes);
    return {p + kSpeltLengthBytes, length};
}

// Called once the node has its name. A failure here does not undo the node: it stays usable, and
// NameEntriesComplete tells scans not to rely on the entries.
void IndexTree::NoteName(uint32_t ref, size_t length, NodeId owner) noexcept {
    if (length == 0) return;  // holds nothing a scan could find
    try {
        nameIndex_[ref / kNameBlock].entries.push_back({static_cast<uint32_t>(ref % kNameBlock), owner});
    } catch (...) {
        // Scans fall back to the plain walk; said once, not per name.
        if (entriesComplete_) platform::LogSwallowedFailure("noting a name for the scan");
        entriesComplete_ = false;
    }
}

// The view points into the pool and the entries vector, and noting another name can move the
// latter, so it should not be kept across changes to the tree.
IndexTree::NameBlockView IndexTree::NameBlock(size_t block) const {
    const BlockIndex& index = nameIndex_[block];
    const size_t used = block + 1 == nameBlocks_.size() ? nameUsed_ : index.used;
    return {static_cast<uint32_t>(block * kNameBlock), {nameBlocks_[block].get(), used}, index.entries};
}

std::vector<NodeId> IndexTree::KeywordNodes() const {
    std::vector<NodeId> nodes;
    nodes.reserve(keywords_.size());
    for (const auto& entry : keywords_) nodes.push_back(entry.first);
    return nodes;
}

std::string IndexTree::Name(NodeId id) const {
    std::string name;
    AppendName(id, name);
    return name;
}

namespace {

// Bits set in a word: std::popcount is a library call where the
// processor's instruction cannot be assumed.
uint32_t CountBits(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<uint32_t>((x * 0x0101010101010101u) >> 56);
}

// Gives the first `count` letters of a lower-cased ASCII name back their
// upper case where the name's case bits say so.
void RestoreUpperCase(char* name, size_t count, const char* caseBits) {
    const auto* bits = reinterpret_cast<const unsigned char*>(caseBits);
    for (size_t i = 0; i < count; ++i) {
        if (bits[i / 8] & (1u << (i % 8))) name[i] = static_cast<char>(name[i] - 32);
    }
}

// The sum of `len` bytes. Reads whole 16-byte chunks, so up to 15 bytes
// past the end: the pool pads its blocks for it.
uint32_t PaddedByteSum(const char* p, size_t len) {
#if defined(__SSE2__)
    // Each _mm_sad_epu8 against zero adds up the bytes of both 8-byte halves into two 64-bit
    // lanes, which are joined at the end.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    size_t i = 0;
    for (; i + 16 <= len; i += 16) {
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
    }
    if (i < len) {
        // The first len - i bytes of the last chunk count.
        static constexpr signed char kKeep[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        // Loading from 16 - (len - i) puts that many 0xFF bytes first and zeros after. For len 20,
        // 4 bytes are left, the load starts at index 12 and the mask keeps 4 bytes; what follows
        // in the chunk belongs to the case tail, to other names or to nothing.
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - (len - i)));
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(chunk, keep), zero));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
#else
    uint32_t sum = 0;
    for (size_t i = 0; i < len; ++i) sum += static_cast<unsigned char>(p[i]);
    return sum;
#endif
}

}  // namespace

void IndexTree::AppendName(NodeId id, std::string& out) const {
    const TDBTRecord& n = Node(id);
    const char* p = NameBytes(n.nameRef);
    switch (n.flags & TDBTRecord::kCaseMask) {
        case TDBTRecord::kCaseAsciiBits: {
            // Kept as an offset, because append may move the buffer of `out`.
            const size_t start = out.size();
            out.append(p, n.nameLen);
            RestoreUpperCase(out.data() + start, n.nameLen, p + n.nameLen);
            return;
        }
        case TDBTRecord::kCaseVerbatim:
            out.append(SpeltVerbatim(n));
            return;
        default:
            out.append(p, n.nameLen);
    }
}

std::string_view IndexTree::CasedPrefix(NodeId id, size_t length, std::string& scratch) const {
    const TDBTRecord& n = Node(id);
    const char* p = NameBytes(n.nameRef);
    // Bounds the key forms; the verbatim form is cut to its own length below, as the spelling can
    // be longer or shorter than the key.
    const size_t count = std::min<size_t>(length, n.nameLen);
    switch (n.flags & TDBTRecord::kCaseMask) {
        case TDBTRecord::kCaseAsciiBits:
            scratch.assign(p, count);
            // The mask starts after the whole key, so it is found from nameLen and not from
            // `count`.
            RestoreUpperCase(scratch.data(), count, p + n.nameLen);
            return scratch;
        case TDBTRecord::kCaseVerbatim: {
            const std::string_view spelt = SpeltVerbatim(n);
            return spelt.substr(0, std::min(length, spelt.size()));
        }
        default:
            return {p, count};
    }
}

// Gets the sum without building the spelling: "Ab" is stored as "ab" with one bit set, so 97 + 98
// - 32 = 163, which is 65 + 98.
uint32_t IndexTree::NameByteSum(NodeId id) const {
    const TDBTRecord& n = Node(id);
    const char* p = NameBytes(n.nameRef);
    const uint8_t caseKind = n.flags & TDBTRecord::kCaseMask;
    if (caseKind == TDBTRecord::kCaseVerbatim) {
        const std::string_view spelt = SpeltVerbatim(n);
        return PaddedByteSum(spelt.data(), spelt.size());
    }
    uint32_t sum = PaddedByteSum(p, n.nameLen);
    if (caseKind == TDBTRecord::kCaseAsciiBits) {
        // Each upper-case ASCII letter is 32 below its lower case.
        const unsigned char* bits = reinterpret_cast<const unsigned char*>(p) + n.nameLen;
        size_t left = (n.nameLen + 7u) / 8;
        uint32_t upper = 0;
        // Takes the mask in words: 70 letters have 9 mask bytes, read as 8 and then 1. The count
        // relies on the spare bits of the last byte being zero, as StoreName leaves them.
        for (; left > 0; left -= std::min<size_t>(left, 8), bits += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bits, std::min<size_t>(left, 8));
            upper += CountBits(word);
        }
        sum -= 32 * upper;
    }
    return sum;
}

char IndexTree::SpeltByte(NodeId id, size_t i) const {
    const TDBTRecord& n = Node(id);
    const char* p = NameBytes(n.nameRef);
    switch (n.flags & TDBTRecord::kCaseMask) {
        case TDBTRecord::kCaseAsciiBits:
            // The shift binds tighter than the `&`, so this tests bit i % 8 of mask byte i / 8:
            // for i = 9, bit 1 of byte 1.
            return (static_cast<unsigned char>(p[n.nameLen + i / 8]) >> (i % 8) & 1) ? static_cast<char>(p[i] - 32)
                                                                                       : p[i];
        case TDBTRecord::kCaseVerbatim: {
            // Where the key is not as long as the name, a byte of the key
            // stands in: no case is told apart there.
            const std::string_view spelt = SpeltVerbatim(n);
            return spelt.size() == n.nameLen ? spelt[i] : p[i];
        }
        default:
            return p[i];
    }
}

void IndexTree::SetName(NodeId id, std::string_view name) {
    uint8_t caseFlags = 0;
    uint16_t keyLength = 0;
    // Stored before the record is touched, so a throw leaves the node with its old name.
    uint32_t ref = StoreName(name, caseFlags, keyLength);
    TDBTRecord& n = Node(id);
    n.nameRef = ref;
    n.nameLen = keyLength;
    n.flags = static_cast<uint8_t>((n.flags & ~TDBTRecord::kCaseMask) | caseFlags);
    NoteName(ref, keyLength, id);
    // The parent's lookup index files children by the hash of their name and would go on looking
    // under the old one.
    if (n.Parent != kNoNode && IsNodeId(n.Parent)) childIndex_.erase(Node(n.Parent).childList);
}

NodeId IndexTree::NewNode(std::string_view name, const NodeFacts& facts) {
    uint8_t caseFlags = 0;
    uint16_t keyLength = 0;
    // The name comes before the slot: if AllocNode throws, some pool bytes are wasted but no
    // half-made node is left.
    uint32_t ref = StoreName(name, caseFlags, keyLength);
    NodeId id = AllocNode();
    TDBTRecord& n = Node(id);
    n.UsedTime = facts.UsedTime;
    n.CreatedTime = facts.CreatedTime;
    n.SetFileSize(facts.Size);
    n.Parent = kNoNode;
    n.nameRef = ref;
    n.childList = TDBTRecord::kNoList;
    n.nameLen = keyLength;
    n.ScoreBias = facts.ScoreBias;
    n.Kind = facts.Kind;
    // Assigned whole, which also clears kFlagFree and anything else left in a reused slot.
    n.flags = caseFlags;
    NoteName(ref, keyLength, id);
    return id;
}

// The span looks straight into the list and must not be used after that list grows or is released.
std::span<const NodeId> IndexTree::Children(NodeId id) const {
    uint32_t list = Node(id).childList;
    if (list == TDBTRecord::kNoList) return {};
    return lists_[list];
}

// Fetch the pointer afresh for each round of changes: a later FindChild can rebuild the index,
// which would miss edits made through an old pointer, and making another list can move this one.
std::vector<NodeId>* IndexTree::MutableChildren(NodeId id) {
    uint32_t list = Node(id).childList;
    if (list == TDBTRecord::kNoList) return nullptr;
    childIndex_.erase(list);
    listInIdOrder_[list] = false;  // whatever the caller does to it
    return &lists_[list];
}

// Adds the children from `covered` on, so appending to a large folder does not mean rebuilding its
// index. This writes to a mutable map from const methods, so two threads must not look up children
// in the same tree at once.
IndexTree::ChildIndex& IndexTree::UpdatedChildIndex(uint32_t list) const {
    ChildIndex& index = childIndex_[list];
    const std::vector<NodeId>& children = lists_[list];
    std::hash<std::string_view> hash;
    // `covered` moves on after the insertion, so if that throws, the same position is tried again
    // next time.
    for (; index.covered < children.size(); ++index.covered) {
        NodeId child = children[index.covered];
        if (child != kNoNode) index.positions.emplace(hash(LowerName(child)), static_cast<uint32_t>(index.covered));
    }
    return index;
}

// `lowerName` must already be in the form platform::LowerCase gives, as the comparison is byte for
// byte.
NodeId IndexTree::FindChild(NodeId parent, std::string_view lowerName) const {
    uint32_t list = Node(parent).childList;
    if (list == TDBTRecord::kNoList) return kNoNode;
    const std::vector<NodeId>& children = lists_[list];
    // Below 64 children a plain walk is used and no index is built.
    if (children.size() < kIndexedListSize) {
        for (NodeId child : children) {
            if (child != kNoNode && LowerName(child) == lowerName) return child;
        }
        return kNoNode;
    }
    const ChildIndex& index = UpdatedChildIndex(list);
    auto [from, to] = index.positions.equal_range(std::hash<std::string_view>{}(lowerName));
    // Equal hashes come in no set order, so the lowest matching position is sought to give the
    // same answer as the walk. Names are compared too, because different names can share a hash.
    uint32_t best = UINT32_MAX;
    for (auto it = from; it != to; ++it) {
        NodeId child = children[it->second];
        if (it->second < best && child != kNoNode && LowerName(child) == lowerName) best = it->second;
    }
    return best == UINT32_MAX ? kNoNode : children[best];
}

// The slot is blanked and not erased, so later positions stay as the index recorded them and the
// remaining ids keep their order. The child must still have its name, which is used to find it.
void IndexTree::EmptyChildSlot(NodeId parent, NodeId child) {
    uint32_t list = Node(parent).childList;
    if (list == TDBTRecord::kNoList) return;
    std::vector<NodeId>& children = lists_[list];
    if (children.size() >= kIndexedListSize) {
        // The first slot holding `child` is among its name's positions.
        const ChildIndex& index = UpdatedChildIndex(list);
        auto [from, to] = index.positions.equal_range(std::hash<std::string_view>{}(LowerName(child)));
        uint32_t first = UINT32_MAX;
        for (auto it = from; it != to; ++it) {
            if (children[it->second] == child && it->second < first) first = it->second;
        }
        if (first != UINT32_MAX) {
            children[first] = kNoNode;
            return;
        }
    }
    for (NodeId& slot : children) {
        if (slot == child) {
            slot = kNoNode;
            return;
        }
    }
}

// The returned reference lasts until another list is made, since lists_ may then move; the number
// in childList stays good.
std::vector<NodeId>& IndexTree::EnsureList(NodeId node) {
    TDBTRecord& p = Node(node);
    if (p.childList == TDBTRecord::kNoList) {
        if (!freeLists_.empty()) {
            p.childList = freeLists_.back();
            freeLists_.pop_back();
        } else {
            // Reserved first, so that the mark can be added without failing once the list exists,
            // and both vectors keep the same length.
            listInIdOrder_.reserve(lists_.size() + 1);
            lists_.emplace_back();
            listInIdOrder_.push_back(true);
            p.childList = static_cast<uint32_t>(lists_.size() - 1);
        }
        // A reused number still carries the mark of its last owner.
        listInIdOrder_[p.childList] = true;  // empty
    }
    return lists_[p.childList];
}

// Comparing with the last id is enough: after 5 and 9, adding 12 keeps the mark and adding 7 ends
// it for good, until the list is released. The child's Parent is left to the caller.
void IndexTree::PushChild(uint32_t list, NodeId child) {
    std::vector<NodeId>& kids = lists_[list];
    // An emptied last slot (kNoNode) hides the last id: order is no longer known.
    if (!kids.empty() && kids.back() >= child) listInIdOrder_[list] = false;
    kids.push_back(child);
}

// The child must not be in another list, as nothing here removes it from one. The list number is
// read after EnsureList, which may just have assigned it.
void IndexTree::AppendChild(NodeId parent, NodeId child) {
    EnsureList(parent);
    PushChild(Node(parent).childList, child);
    Node(child).Parent = parent;
}

void IndexTree::ReserveChildren(NodeId node, size_t count) {
    // With a count of 0 no list is made, so childless folders keep kNoList.
    if (count > 0) EnsureList(node).reserve(count);
}

void IndexTree::ShrinkChildren(NodeId node) {
    const uint32_t list = Node(node).childList;
    if (list != TDBTRecord::kNoList) lists_[list].shrink_to_fit();
}

void IndexTree::ReleaseList(uint32_t list) {
    // The number will be given to another node, whose children must not be looked up in this
    // index.
    childIndex_.erase(list);
    // Swapping with an empty vector gives the memory back, which clear() would not. The caller
    // must reset the childList that named this list.
    std::vector<NodeId>().swap(lists_[list]);
    freeLists_.push_back(list);
}

// The nodes taken still name `node` as their Parent; the caller has to free them or attach them
// elsewhere.
std::vector<NodeId> IndexTree::TakeChildren(NodeId node) {
    TDBTRecord& n = Node(node);
    if (n.childList == TDBTRecord::kNoList) return {};
    std::vector<NodeId> taken = std::move(lists_[n.childList]);
    ReleaseList(n.childList);
    n.childList = TDBTRecord::kNoList;
    return taken;
}

void IndexTree::FreeNode(NodeId id) {
    TDBTRecord& n = Node(id);
    // A second call does nothing; otherwise the id would be on the free list twice and be handed
    // to two nodes.
    if (n.flags & TDBTRecord::kFlagFree) return;
    if (n.childList != TDBTRecord::kNoList) ReleaseList(n.childList);
    if (n.HasKeywords()) keywords_.erase(id);
    n.childList = TDBTRecord::kNoList;
    n.Parent = kNoNode;
    n.flags = TDBTRecord::kFlagFree;
    freeNodes_.push_back(id);
}

void IndexTree::FreeSubtree(NodeId node) {
    // Ends every id held from before, the root's excepted, and changes Generation(); for other
    // nodes the ids outside the subtree stay valid.
    if (node == kRoot) {
        // Freeing everything below the root: start the storage afresh.
        Clear();
        return;
    }
    std::vector<NodeId> pending = TakeChildren(node);
    FreeDetached(pending, SIZE_MAX);
    ClearKeywords(node);
}

void IndexTree::Clear() {
    // The new storage is complete before the old is dropped, so running out of memory here leaves
    // the tree as it was.
    IndexTree fresh;
    *this = std::move(fresh);
}

const TStringsArray* IndexTree::Keywords(NodeId id) const {
    if (!Node(id).HasKeywords()) return nullptr;
    auto it = keywords_.find(id);
    // MutableKeywords sets the flag before it makes the entry, so a flag without an entry can
    // remain after a failed insertion; it reads as no keywords.
    return it == keywords_.end() ? nullptr : &it->second;
}

TStringsArray& IndexTree::MutableKeywords(NodeId id) {
    Node(id).flags |= TDBTRecord::kFlagKeywords;
    return keywords_[id];
}

void IndexTree::SetKeywords(NodeId id, TStringsArray keywords) {
    // An empty array removes the entry and the flag instead of storing an empty list.
    if (keywords.empty()) {
        ClearKeywords(id);
        return;
    }
    MutableKeywords(id) = std::move(keywords);
}

void IndexTree::ClearKeywords(NodeId id) {
    TDBTRecord& n = Node(id);
    if (n.HasKeywords()) {
        keywords_.erase(id);
        n.flags &= static_cast<uint8_t>(~TDBTRecord::kFlagKeywords);
    }
}

// Names are copied as stored (lower case and what restores the spelling),
// without lower-casing them again.
NodeId IndexTree::CopyNode(const IndexTree& from, NodeId src) {
    const TDBTRecord& s = from.Node(src);
    // Must give the same tail lengths as StoreName, or the copy would lose part of its spelling.
    size_t tail = 0;
    switch (s.flags & TDBTRecord::kCaseMask) {
        case TDBTRecord::kCaseAsciiBits: tail = (s.nameLen + 7) / 8; break;
        case TDBTRecord::kCaseVerbatim: tail = kSpeltLengthBytes + from.SpeltVerbatim(s).size(); break;
        default: break;
    }
    char* out = ReserveName(s.nameLen + tail);
    uint32_t ref = static_cast<uint32_t>((nameBlocks_.size() - 1) * kNameBlock + nameUsed_);
    std::memcpy(out, from.NameBytes(s.nameRef), s.nameLen + tail);
    nameUsed_ += s.nameLen + tail;
    NodeId dst = AllocNode();
    TDBTRecord& d = Node(dst);
    d = s;
    d.Parent = kNoNode;
    d.nameRef = ref;
    d.childList = TDBTRecord::kNoList;
    // Drops the keywords flag copied with the record; SetKeywords below sets it again together
    // with an entry in this tree.
    d.flags = static_cast<uint8_t>(s.flags & TDBTRecord::kCaseMask);
    NoteName(ref, s.nameLen, dst);
    if (const TStringsArray* kw = from.Keywords(src)) SetKeywords(dst, *kw);
    return dst;
}

NodeId IndexTree::BeginCopy(const IndexTree& from, NodeId node, CopyProgress& progress) {
    progress.pending.clear();
    progress.top = CopyNode(from, node);
    progress.pending.emplace_back(node, progress.top);
    return progress.top;
}

// The budget is checked between folders, and a folder's direct children are copied in one go: with
// a budget of 100, a folder of 1,000 files is still copied whole. `progress` holds ids of the
// source, which must therefore stay unchanged between steps.
bool IndexTree::ContinueCopy(const IndexTree& from, CopyProgress& progress, size_t budget) {
    size_t copied = 0;
    while (!progress.pending.empty() && copied < budget) {
        auto [src, dst] = progress.pending.back();
        progress.pending.pop_back();
        auto kids = from.Children(src);
        // Empty slots are not copied, so the copy's list is dense and its reservation exact.
        size_t live = static_cast<size_t>(std::count_if(kids.begin(), kids.end(), [](NodeId k) { return k != kNoNode; }));
        if (live == 0) continue;
        EnsureList(dst).reserve(live);
        const uint32_t list = Node(dst).childList;
        for (NodeId child : kids) {
            if (child == kNoNode) continue;
            NodeId copy = CopyNode(from, child);
            Node(copy).Parent = dst;
            PushChild(list, copy);
            // Files and empty folders are finished already and need no turn of their own.
            if (from.Node(child).childList != TDBTRecord::kNoList) progress.pending.emplace_back(child, copy);
        }
        copied += live;
    }
    return progress.pending.empty();
}

NodeId IndexTree::CopySubtree(const IndexTree& from, NodeId node) {
    CopyProgress progress;
    NodeId top = BeginCopy(from, node, progress);
    ContinueCopy(from, progress, SIZE_MAX);
    return top;
}

// Taken children go onto `pending`, which carries all the state between calls. Empty slots among
// them use up budget too.
bool IndexTree::FreeDetached(std::vector<NodeId>& pending, size_t budget) {
    // Depth first without recursion: deep trees must not exhaust the stack.
    for (size_t freed = 0; !pending.empty() && freed < budget; ++freed) {
        NodeId id = pending.back();
        pending.pop_back();
        if (id == kNoNode) continue;
        // Children are taken before the node is freed, since FreeNode would release the list and
        // leave them unreachable.
        std::vector<NodeId> kids = TakeChildren(id);
        pending.insert(pending.end(), kids.begin(), kids.end());
        FreeNode(id);
    }
    return pending.empty();
}

size_t IndexTree::BytesUsed() const {
    // Chunks and name blocks count in full, so freed nodes, unused room and the bytes of old names
    // are included.
    size_t bytes = chunks_.size() * (sizeof(TDBTRecord) << kChunkBits);
    bytes += nameBlocks_.size() * (kNameBlock + kNamePad);
    bytes += nameIndex_.capacity() * sizeof(BlockIndex);
    for (const BlockIndex& index : nameIndex_) bytes += index.entries.capacity() * sizeof(NameEntry);
    bytes += lists_.capacity() * sizeof(std::vector<NodeId>);
    for (const auto& list : lists_) bytes += list.capacity() * sizeof(NodeId);
    bytes += listInIdOrder_.capacity() / 8;
    bytes += freeNodes_.capacity() * sizeof(NodeId) + freeLists_.capacity() * sizeof(uint32_t);
    for (const auto& [list, index] : childIndex_) {
        // Buckets, and a node per entry (hash, position, link).
        bytes += index.positions.bucket_count() * sizeof(void*) + index.positions.size() * 4 * sizeof(void*);
    }
    for (const auto& [id, kw] : keywords_) {
        bytes += sizeof(id) + sizeof(kw) + 2 * sizeof(void*) + kw.capacity() * sizeof(std::string);
        // Strings of up to 15 characters are taken to live inside the string object, which the
        // line above has counted.
        for (const auto& k : kw) bytes += k.capacity() > 15 ? k.capacity() + 1 : 0;
    }
    return bytes;
}

}  // namespace zq
