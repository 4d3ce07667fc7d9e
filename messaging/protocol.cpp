/*
 * Turns the messages exchanged by the program's parts into text and back. Queries and keyword
 * requests are fields joined by kSeparator, which Join writes and SplitFields cuts; keyword lists
 * have a quoting of their own, and a file message is a line with the code and a line with the
 * payload. The parsers of whole messages return an empty optional when the code, a number or the
 * field count does not fit. The functions share no state, and each works on its arguments alone.
 */
#include "messaging/protocol.h"

#include <charconv>

#include "platform/platform.h"

namespace zq::messaging {
namespace {

// Spaces and control characters separate keyword-list items.
bool IsBlank(unsigned char c) { return c >= 1 && c <= ' '; }

// True for whatever would end an unquoted item in ReadKeywordList, and for quotes. The bytes are
// taken as unsigned, since as negative chars those from 0x80 up would count as control characters.
bool NeedsQuotes(std::string_view keyword) {
    for (unsigned char c : keyword) {
        if (c <= ' ' || c == '"' || c == kSeparator) return true;
    }
    return false;
}

// The number must fill the whole text: "12 " and "+5" are refused, as is a value too large for
// Int. A minus sign is accepted only for signed types.
template <typename Int>
std::optional<Int> ParseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Fields are not escaped, so they must not contain the separator themselves, or SplitFields would
// cut them in two.
std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out.push_back(kSeparator);
        out += fields[i];
    }
    return out;
}

}  // namespace

// An unknown code gives an empty string, not null, so the result can be used as text without a
// test.
const char* CommandName(uint32_t code) {
    switch (code) {
        case CD_CMD_GetAttributesList: return "CD_CMD_GetAttributesList";
        case CD_CMD_AddAttribute: return "CD_CMD_AddAttribute";
        case CD_CMD_DeleteAttribute: return "CD_CMD_DeleteAttribute";
        case CD_CMD_ModifyAttribute: return "CD_CMD_ModifyAttribute";
        case CD_CMD_ExplorerQuery: return "CD_CMD_ExplorerQuery";
        case CD_CMD_DeskBandQuery: return "CD_CMD_DeskBandQuery";
        case CD_CMD_DeskBandShow: return "CD_CMD_DeskBandShow";
        case CD_CMD_DeskBandHide: return "CD_CMD_DeskBandHide";
        case CD_CMD_State: return "CD_CMD_State";
        default: return "";
    }
}

// Takes one character per round, judging its length by the lead byte. For example, E0 80 80 fails
// as an overlong form because the second byte is below A0, and ED A0 80 fails as a surrogate
// because it is above 9F. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
    const size_t n = text.size();
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < n;) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // The second byte's range rules out overlong forms, surrogates and
        // anything past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Must come before the following bytes are read. The subtraction cannot wrap, as i is
        // below n here.
        if (n - i < length) return false;
        if (at(i + 1) < low || at(i + 1) > high) return false;
        for (size_t k = 2; k < length; ++k) {
            if (at(i + k) < 0x80 || at(i + k) > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

// Plain ASCII is valid UTF-8 and passes unchanged. ANSI text whose bytes happen to form valid
// UTF-8 is taken as UTF-8: C3 A9 is read as one accented letter, not as two characters.
std::string ReceivedText(std::string_view payload) {
    if (IsValidUtf8(payload)) return std::string(payload);
    return platform::AnsiToUtf8(payload);
}

// Empty fields are kept except after a final separator: with | as the separator, "a||b|" gives
// "a", "" and "b". An empty payload gives no fields.
std::vector<std::string> SplitFields(std::string_view payload) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < payload.size()) {
        size_t cut = payload.find(kSeparator, start);
        if (cut == std::string_view::npos) cut = payload.size();
        fields.emplace_back(payload.substr(start, cut - start));
        start = cut + 1;
    }
    return fields;
}

// Cuts at the first separator only, so later ones stay in the keyword. Without a separator the
// keyword is empty.
PathKeyword SplitPathKeyword(std::string_view payload) {
    size_t cut = payload.find(kSeparator);
    if (cut == std::string_view::npos) return {std::string(payload), {}};
    return {std::string(payload.substr(0, cut)), std::string(payload.substr(cut + 1))};
}

// Cuts twice from the left, so "p|a|b|c" gives "p", "a" and "b|c".
PathKeywords SplitPathKeywords(std::string_view payload) {
    PathKeyword first = SplitPathKeyword(payload);
    PathKeyword rest = SplitPathKeyword(first.keyword);
    return {first.path, rest.path, rest.keyword};
}

std::optional<QueryRequest> ParseQuery(uint32_t code, std::string_view payload) {
    if (code != CD_CMD_ExplorerQuery && code != CD_CMD_DeskBandQuery) return std::nullopt;
    std::vector<std::string> f = SplitFields(payload);
    // An Explorer query holds text, x, y and folder before its masks; a desk band query has no
    // folder, so its masks start one field earlier.
    const size_t masksFrom = code == CD_CMD_ExplorerQuery ? 4 : 3;
    if (f.size() < masksFrom) return std::nullopt;
    auto x = ParseDecimal<int>(f[1]);
    auto y = ParseDecimal<int>(f[2]);
    if (!x || !y) return std::nullopt;
    QueryRequest q;
    q.query = f[0];
    q.x = *x;
    q.y = *y;
    if (code == CD_CMD_ExplorerQuery) {
        q.folder = f[3];
        // Undoes the change of slashes that FormatQuery makes to the folder.
        for (char& c : q.folder) {
            if (c == '/') c = '\\';
        }
    }
    q.masks.assign(f.begin() + static_cast<std::ptrdiff_t>(masksFrom), f.end());
    return q;
}

// Must write the fields in the order ParseQuery reads them. The folder is left out for other codes
// than the Explorer query, and the caller's request is not changed.
std::string FormatQuery(uint32_t code, const QueryRequest& request) {
    std::vector<std::string> f{request.query, std::to_string(request.x), std::to_string(request.y)};
    if (code == CD_CMD_ExplorerQuery) {
        std::string folder = request.folder;
        for (char& c : folder) {
            if (c == '\\') c = '/';
        }
        f.push_back(folder);
    }
    f.insert(f.end(), request.masks.begin(), request.masks.end());
    return Join(f);
}

std::string WriteKeywordList(const std::vector<std::string>& keywords) {
    // Empty text reads back as no keywords at all, so a single empty keyword needs its quotes. In
    // a longer list the separators already show where an empty one stands.
    if (keywords.size() == 1 && keywords[0].empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < keywords.size(); ++i) {
        if (i) out.push_back(kSeparator);
        const std::string& k = keywords[i];
        if (!NeedsQuotes(k)) {
            out += k;
            continue;
        }
        out.push_back('"');
        // Quotes inside a keyword are doubled: say "hi" is written as "say ""hi""".
        for (char c : k) {
            out.push_back(c);
            if (c == '"') out.push_back('"');
        }
        out.push_back('"');
    }
    return out;
}

// Reads what WriteKeywordList writes, and looser text as well. Blanks end an unquoted item just as
// separators do, so a b gives two items, and blanks around a separator are skipped. A quoted item
// without its closing quote runs to the end of the text.
std::vector<std::string> ReadKeywordList(std::string_view text) {
    // The text ends at its first zero byte, as it does on the wire.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    while (p < n && IsBlank(at(p))) ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // Two quotes in a row stand for one and do not end the item.
                    if (p + 1 < n && text[p + 1] == '"') {
                        item.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item.push_back(text[p++]);
            }
        } else {
            // The item can be empty only when p stands on a separator, since blanks have been
            // skipped and the text holds no zero byte. That separator is taken below, so the loop
            // always moves on.
            size_t start = p;
            while (p < n && at(p) > ' ' && text[p] != kSeparator) ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsBlank(at(p))) ++p;
        if (p < n && text[p] == kSeparator) {
            // A separator as the very last byte has an empty item after it, which the loop would
            // not reach: "a|" gives "a" and "".
            if (p + 1 == n) items.emplace_back();
            ++p;
            while (p < n && IsBlank(at(p))) ++p;
        }
    }
    return items;
}

// The payload must not contain line breaks, because ParseFileMessage takes only the second line as
// payload.
std::string FormatFileMessage(const FileMessage& message) {
    return std::to_string(message.code) + "\r\n" + message.payload + "\r\n";
}

std::optional<FileMessage> ParseFileMessage(std::string_view text) {
    // Returns the line at pos and moves pos past one line break, be it "\r\n", "\r" or "\n". The
    // calls must therefore come in the order of the lines.
    auto line = [&](size_t& pos) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        return l;
    };
    size_t pos = 0;
    auto code = ParseDecimal<uint32_t>(line(pos));
    if (!code) return std::nullopt;
    // A missing second line gives an empty payload, and anything after that line is ignored.
    return FileMessage{*code, ReceivedText(line(pos))};
}

std::optional<KeywordRequest> ParseKeywordRequest(uint32_t code, std::string_view payload) {
    // How many fields at the front are keywords; the rest are paths. For CD_CMD_AddAttribute,
    // "tag|C:\a|C:\b" gives the keyword "tag" and two paths.
    size_t keywordFields = 0;
    switch (code) {
        case CD_CMD_GetAttributesList: keywordFields = 0; break;
        case CD_CMD_AddAttribute:
        case CD_CMD_DeleteAttribute: keywordFields = 1; break;
        case CD_CMD_ModifyAttribute: keywordFields = 2; break;
        default: return std::nullopt;
    }
    std::vector<std::string> f = SplitFields(payload);
    if (f.size() < keywordFields + 1) return std::nullopt;  // at least one path
    KeywordRequest r;
    r.code = code;
    if (keywordFields >= 1) r.keyword = f[0];
    if (keywordFields == 2) r.newKeyword = f[1];
    r.paths.assign(f.begin() + static_cast<std::ptrdiff_t>(keywordFields), f.end());
    return r;
}

// Keeps the order ParseKeywordRequest expects: keywords first, then paths. Codes that take no
// keyword write the paths alone, even if the request has a keyword set.
std::string FormatKeywordRequest(const KeywordRequest& request) {
    std::vector<std::string> f;
    if (request.code == CD_CMD_AddAttribute || request.code == CD_CMD_DeleteAttribute) f.push_back(request.keyword);
    if (request.code == CD_CMD_ModifyAttribute) {
        f.push_back(request.keyword);
        f.push_back(request.newKeyword);
    }
    f.insert(f.end(), request.paths.begin(), request.paths.end());
    return Join(f);
}

}  // namespace zq::messaging
