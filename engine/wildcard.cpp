/*
 * Compiles a wildcard mask into a list of tokens and tests names against it. The constructor
 * lower-cases the mask, cuts it into tokens and then looks for a few simple token patterns, whose
 * literals it copies out. MatchesLower answers those patterns with plain string comparisons and
 * hands the rest to MatchGeneral, which walks tokens and name side by side and asks Consume how
 * many bytes each token takes. The tokens are lower-case, so a name must be lower-cased before it
 * gets there, as Matches does.
 */
#include "engine/wildcard.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/shell.h"

namespace zq {

WildcardMask::WildcardMask(std::string_view mask) {
    const std::string lower = platform::LowerCase(mask);
    std::string_view m = lower;
    size_t i = 0;
    while (i < m.size()) {
        char c = m[i];
        if (c == '*') {
            // A run of stars is one star.
            if (tokens_.empty() || tokens_.back().kind != Kind::kStar) tokens_.emplace_back(Kind::kStar);
            ++i;
        } else if (c == '?') {
            tokens_.emplace_back(Kind::kAny);
            ++i;
        } else if (c == '[') {
            // The search starts right after the '[', so a ']' can never be a member of a set. "[]"
            // has no ranges and matches no character, while "[!]" matches any one character.
            size_t close = m.find(']', i + 1);
            if (close == std::string_view::npos) {
                valid_ = false;
                tokens_.clear();
                return;
            }
            Token set(Kind::kSet);
            std::string_view body = m.substr(i + 1, close - i - 1);
            if (!body.empty() && body[0] == '!') {
                set.negate = true;
                body.remove_prefix(1);
            }
            // "a-cx" becomes the ranges (a, c) and (x, x). A single character is a range with
            // equal ends, so Consume needs only one kind of test.
            while (!body.empty()) {
                size_t len = platform::CharLength(body);
                std::string low(body.substr(0, len));
                body.remove_prefix(len);
                std::string high = low;
                if (body.size() >= 2 && body[0] == '-') {  // a '-' at the end stands for itself
                    body.remove_prefix(1);
                    size_t len2 = platform::CharLength(body);
                    high.assign(body.substr(0, len2));
                    body.remove_prefix(len2);
                }
                set.ranges.emplace_back(std::move(low), std::move(high));
            }
            tokens_.push_back(std::move(set));
            i = close + 1;
        } else {
            size_t len = platform::CharLength(m.substr(i));
            // Neighbouring plain characters share one token: "*.txt" gives a star and ".txt". The
            // pattern tests below count on this.
            if (tokens_.empty() || tokens_.back().kind != Kind::kLiteral) tokens_.emplace_back(Kind::kLiteral);
            tokens_.back().text.append(m.substr(i, len));
            i += len;
        }
    }

    auto is = [&](size_t k, Kind kind) { return k < tokens_.size() && tokens_[k].kind == kind; };
    // An empty mask has no tokens and stays kGeneral, where it matches only the empty name.
    const size_t n = tokens_.size();
    if (n == 1 && is(0, Kind::kStar)) {
        shape_ = Shape::kAll;
    } else if (n == 1 && is(0, Kind::kLiteral)) {
        shape_ = Shape::kExact;
        literal_ = tokens_[0].text;
    } else if (n == 2 && is(0, Kind::kStar) && is(1, Kind::kLiteral)) {
        shape_ = Shape::kSuffix;
        literal_ = tokens_[1].text;
    } else if (n == 2 && is(0, Kind::kLiteral) && is(1, Kind::kStar)) {
        shape_ = Shape::kPrefix;
        literal_ = tokens_[0].text;
    } else if (n == 3 && is(0, Kind::kStar) && is(1, Kind::kLiteral) && is(2, Kind::kStar)) {
        shape_ = Shape::kContains;
        literal_ = tokens_[1].text;
    } else if (n == 3 && is(0, Kind::kLiteral) && is(1, Kind::kStar) && is(2, Kind::kLiteral)) {
        shape_ = Shape::kPrefixSuffix;
        literal_ = tokens_[0].text;
        suffix_ = tokens_[2].text;
    }
}

// Since 0 means no match, a token that matches must take at least one byte. Stars are handled by
// MatchGeneral and never need an answer here.
size_t WildcardMask::Consume(const Token& token, std::string_view rest) const {
    switch (token.kind) {
        case Kind::kLiteral: {
            // Tried at every place a star can stretch to: the first byte
            // turns most places down without a call.
            const std::string& text = token.text;
            const bool here = rest.size() >= text.size() && !text.empty() && rest[0] == text[0] &&
                              std::memcmp(rest.data() + 1, text.data() + 1, text.size() - 1) == 0;
            return here ? text.size() : 0;
        }
        case Kind::kAny:
            return platform::CharLength(rest);
        case Kind::kSet: {
            if (rest.empty()) return 0;
            size_t len = platform::CharLength(rest);
            std::string_view ch = rest.substr(0, len);
            bool in = false;
            for (const auto& [low, high] : token.ranges) {
                // Compares bytes, which in UTF-8 gives the same order as the code points, so
                // ranges work for characters of several bytes too. A range with its ends reversed
                // matches nothing.
                if (ch.compare(low) >= 0 && ch.compare(high) <= 0) {
                    in = true;
                    break;
                }
            }
            return in != token.negate ? len : 0;
        }
        case Kind::kStar:
            break;
    }
    return 0;
}

// Stars are tried greedily with one point of return: every other token takes
// a fixed piece of the name, so the last star is the only one ever worth
// stretching.
bool WildcardMask::MatchGeneral(std::string_view name) const {
    // Runs until both name and tokens are used up, so a trailing star is still taken after the
    // name has ended. With "*a?c" and "aabc", the first try takes "aa" and fails on 'b'; the star
    // then stretches by one character, and "abc" matches.
    size_t t = 0, at = 0;
    size_t starToken = SIZE_MAX, starAt = 0;
    while (at < name.size() || t < tokens_.size()) {
        if (t < tokens_.size()) {
            const Token& token = tokens_[t];
            if (token.kind == Kind::kStar) {
                starToken = t++;
                starAt = at;
                continue;
            }
            if (size_t used = Consume(token, name.substr(at))) {
                at += used;
                ++t;
                continue;
            }
        }
        // No star to go back to, or the star has already been stretched to the end of the name.
        if (starToken == SIZE_MAX || starAt >= name.size()) return false;
        // Steps by a whole character, so that the tokens after the star never start in the middle
        // of one.
        starAt += platform::CharLength(name.substr(starAt));
        at = starAt;
        t = starToken + 1;
    }
    return true;
}

bool WildcardMask::MatchesLower(std::string_view name) const {
    // An invalid mask has no tokens, so without this test it would match the empty name in
    // MatchGeneral.
    if (!valid_) return false;
    switch (shape_) {
        case Shape::kAll:
            return true;
        case Shape::kExact:
            return name == literal_;
        case Shape::kSuffix:
            // The length test comes first because the subtraction would otherwise point before the
            // start of the name.
            return name.size() >= literal_.size() &&
                   std::memcmp(name.data() + name.size() - literal_.size(), literal_.data(), literal_.size()) == 0;
        case Shape::kPrefix:
            return name.substr(0, literal_.size()) == literal_;
        case Shape::kContains:
            return name.find(literal_) != std::string_view::npos;
        case Shape::kPrefixSuffix: {
            // As the star would stretch: to where the suffix ends the name.
            // Across plain ASCII it steps a byte at a time and gets there;
            // other characters take the general way.
            const size_t p = literal_.size(), s = suffix_.size();
            // The length test keeps prefix and suffix from sharing bytes: "ab*ba" must not match
            // "aba", where 3 < 2 + 2.
            if (name.size() < p + s || name.compare(0, p, literal_) != 0 ||
                name.compare(name.size() - s, s, suffix_) != 0) {
                return false;
            }
            const std::string_view middle = name.substr(p, name.size() - p - s);
            if (std::all_of(middle.begin(), middle.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                return true;
            }
            break;
        }
        case Shape::kGeneral:
            break;
    }
    return MatchGeneral(name);
}

// The view points into a token's text, so it must not outlive the mask. The first of several
// equally long literals is kept: "*rep*2020?.doc" gives "2020". An invalid mask gives an empty
// view.
std::string_view WildcardMask::LongestLiteral() const {
    std::string_view longest;
    for (const Token& t : tokens_) {
        if (t.kind == Kind::kLiteral && t.text.size() > longest.size()) longest = t.text;
    }
    return longest;
}

bool WildcardMask::Matches(std::string_view name) const { return MatchesLower(platform::LowerCase(name)); }

bool MatchesMask(std::string_view name, std::string_view mask) { return WildcardMask(mask).Matches(name); }

}  // namespace zq
