// Wildcard masks: "*" any run of characters, "?" one character, "[...]" a
// set of characters and ranges ("[!...]" negated). A mask matches a name as
// a whole and without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

class WildcardMask {
public:
    // Compiles `mask` once, so that testing many names stays cheap.
    explicit WildcardMask(std::string_view mask);

    // False when a bracket set is never closed; such a mask matches nothing.
    bool Valid() const { return valid_; }

    // `lowerName` must be lower-cased already (the index keeps names so).
    bool MatchesLower(std::string_view lowerName) const;
    // Lower-cases `name` first.
    bool Matches(std::string_view name) const;
    // The longest run of plain characters: every name the mask matches
    // contains it, lower-cased. Empty when the mask has none.
    std::string_view LongestLiteral() const;

private:
    enum class Kind { kStar, kAny, kLiteral, kSet };
    struct Token {
        explicit Token(Kind k) : kind(k) {}
        Kind kind;
        std::string text;  // kLiteral: a run of characters
        bool negate = false;
        std::vector<std::pair<std::string, std::string>> ranges;  // kSet: [low, high], whole characters
    };
    // Shapes common enough to deserve a direct test.
    enum class Shape { kGeneral, kExact, kSuffix, kPrefix, kContains, kAll, kPrefixSuffix };

    bool MatchGeneral(std::string_view name) const;
    // Bytes the token takes at the start of `rest`, or 0 when it does not match there.
    size_t Consume(const Token& token, std::string_view rest) const;

    std::vector<Token> tokens_;
    Shape shape_ = Shape::kGeneral;
    std::string literal_;  // the literal of the simple shapes (kPrefixSuffix: the prefix)
    std::string suffix_;   // kPrefixSuffix
    bool valid_ = true;
};

// One-off test of `name` against `mask`, both in any case.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace zq
