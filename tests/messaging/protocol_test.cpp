// The protocol's texts: payload fields, keyword lists, request files.
#include <gtest/gtest.h>

#include "messaging/protocol.h"

namespace zq::messaging {
namespace {

using Fields = std::vector<std::string>;

// A separator ends a field rather than starting a new one, so a trailing one adds nothing: "a|b|"
// gives two fields and "|" gives one empty field. Empty fields in front or in the middle are kept,
// since later fields are found by their position.
TEST(PayloadTest, SplittingAtEverySeparator) {
    struct Case {
        std::string payload;
        Fields fields;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a||b", {"a", "", "b"}},
        {"a|b|", {"a", "b"}},
        {"|a", {"", "a"}},
        {"|", {""}},
        {"||", {"", ""}},
        {"report|100|200|*.*", {"report", "100", "200", "*.*"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitFields(c.payload), c.fields) << "'" << c.payload << "'";
}

// Only the leading separators split: one for a path with a keyword, two for a path with an old and
// a new keyword. A "|" after those belongs to the last keyword, and a missing keyword comes out
// empty rather than as a failure.
TEST(PayloadTest, WindowFormsKeepTheRestAsTheLastField) {
    PathKeyword add = SplitPathKeyword("C:\\a.txt|red|blue");
    EXPECT_EQ(add.path, "C:\\a.txt");
    EXPECT_EQ(add.keyword, "red|blue");
    PathKeyword bare = SplitPathKeyword("C:\\a.txt");
    EXPECT_EQ(bare.keyword, "");
    PathKeywords mod = SplitPathKeywords("C:\\a.txt|old|new|er");
    EXPECT_EQ(mod.path, "C:\\a.txt");
    EXPECT_EQ(mod.oldKeyword, "old");
    EXPECT_EQ(mod.newKeyword, "new|er");
}

TEST(PayloadTest, QueriesFromBothBands) {
    auto desk = ParseQuery(CD_CMD_DeskBandQuery, "annual report|120|-40|*.doc|*.txt");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->query, "annual report");
    EXPECT_EQ(desk->x, 120);
    EXPECT_EQ(desk->y, -40);
    EXPECT_EQ(desk->masks, (Fields{"*.doc", "*.txt"}));

    // The explorer form has a folder between the coordinates and the masks. Its slashes become
    // backslashes in the parsed query and are turned back by FormatQuery, so the text survives the
    // round trip.
    auto explorer = ParseQuery(CD_CMD_ExplorerQuery, "plan|5|6|C:/Docs/Work/|*.*");
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->folder, "C:\\Docs\\Work\\");
    EXPECT_EQ(explorer->masks, Fields{"*.*"});
    EXPECT_EQ(FormatQuery(CD_CMD_ExplorerQuery, *explorer), "plan|5|6|C:/Docs/Work/|*.*");

    // Both coordinates must be there and be whole integers from first to last character: a leading
    // space, a trailing letter, a fraction or a number too big for 32 bits refuses the whole
    // query.
    const char* bad[] = {"", "q", "q|1", "q|x|2|*.*", "q|1|2y|*.*", "q|1.5|2", "q| 1|2", "q|99999999999|1"};
    for (const char* payload : bad) EXPECT_FALSE(ParseQuery(CD_CMD_DeskBandQuery, payload)) << payload;
    EXPECT_FALSE(ParseQuery(CD_CMD_ExplorerQuery, "q|1|2"));  // no folder
    EXPECT_FALSE(ParseQuery(CD_CMD_AddAttribute, "q|1|2"));
}

TEST(KeywordListTest, WritingQuotesOnlyWhatNeedsIt) {
    struct Case {
        Fields keywords;
        std::string text;
    };
    // A space, a tab, a quote or a "|" inside a keyword calls for quotes, and an inner quote is
    // doubled. An empty keyword standing alone needs them too, because empty text reads back as no
    // keywords; in "|x" the separator already shows it.
    const Case cases[] = {
        {{}, ""},
        {{"Work"}, "Work"},
        {{"My Photos", "Work"}, "\"My Photos\"|Work"},
        {{""}, "\"\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a|b"}, "\"a|b\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"", "x"}, "|x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteKeywordList(c.keywords), c.text);
        EXPECT_EQ(ReadKeywordList(c.text), c.keywords) << c.text;
    }
}

// The last keyword being empty is the delicate case: here a trailing separator does stand for one
// more item, unlike in SplitFields.
TEST(KeywordListTest, EveryKeywordComesBackUnchanged) {
    const Fields lists[] = {
        {"x", ""},
        {"", ""},
        {" lead", "trail ", "mid dle", "\"", "\"\"", "|", "a|\"b\" c"},
        {"\x01", "caf\xc3\xa9", "100%"},
    };
    for (const Fields& keywords : lists) EXPECT_EQ(ReadKeywordList(WriteKeywordList(keywords)), keywords);
}

TEST(KeywordListTest, ReadingForeignText) {
    struct Case {
        std::string text;
        Fields keywords;
    };
    // Blanks around an item are dropped, and a closing quote ends an item even without a
    // separator. The text with a zero byte is built with its length, as the literal would
    // otherwise stop at "a"; reading ends at that byte.
    const Case cases[] = {
        {"  Work  |  Home ", {"Work", "Home"}},
        {"a b", {"a", "b"}},  // a space ends an unquoted item
        {"a|", {"a", ""}},
        {"a| ", {"a"}},
        {"\"open", {"open"}},  // unterminated quote runs to the end
        {"\"a\"b", {"a", "b"}},
        {std::string("a\0b", 3), {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadKeywordList(c.text), c.keywords) << c.text;
}

TEST(FileMessageTest, RequestAndReplyFiles) {
    EXPECT_EQ(FormatFileMessage({0, "\"My Photos\"|Work"}), "0\r\n\"My Photos\"|Work\r\n");
    struct Case {
        std::string text;
        std::optional<uint32_t> code;
        std::string payload;
    };
    // The code is plain digits that fit 32 bits, so a space, a sign or 99999999999 refuses the
    // file. Either line ending is accepted, and a file with no second line has an empty payload.
    const Case cases[] = {
        {"1\r\nWork|C:\\a.txt\r\n", 1, "Work|C:\\a.txt"},
        // UTF-8 as sent; an older sender's ANSI bytes come out as UTF-8.
        {"1\r\n\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82|C:\\\xF0\x9F\x8E\x89.txt\r\n", 1,
         "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82|C:\\\xF0\x9F\x8E\x89.txt"},
        {"1\r\nWork|C:\\caf\xE9.txt\r\n", 1, "Work|C:\\caf\xC3\xA9.txt"},
        {"0\nC:\\a.txt", 0, "C:\\a.txt"},
        {"3\r\n", 3, ""},
        {"2", 2, ""},
        {"", std::nullopt, ""},
        {"x\r\nC:\\", std::nullopt, ""},
        {" 1\r\n", std::nullopt, ""},
        {"-1\r\n", std::nullopt, ""},
        {"99999999999\r\n", std::nullopt, ""},
        {std::string("\x00\xff\r\n", 4), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto m = ParseFileMessage(c.text);
        // The assertion ends the test when just one side has a value, so past the check below both
        // can be dereferenced.
        ASSERT_EQ(m.has_value(), c.code.has_value()) << c.text;
        if (!m) continue;
        EXPECT_EQ(m->code, *c.code);
        EXPECT_EQ(m->payload, c.payload);
    }
}

TEST(ReceivedTextTest, Utf8IsKeptAndAnythingElseReadAsAnsi) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
        std::string received;  // the bytes as UTF-8
    };
    // Text that fails as UTF-8 is converted byte by byte, even where some bytes look like a
    // sequence. The expected results follow code page 1252: the lone byte 80 is the euro sign, E2
    // 82 AC in UTF-8. Overlong forms, surrogates and values past the last code point count as
    // invalid although their lead and continuation bytes are in place.
    const Case cases[] = {
        {"empty", "", true, ""},
        {"ASCII", "C:\\a.txt|red", true, "C:\\a.txt|red"},
        {"two bytes", "caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"Cyrillic", "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82", true, "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82"},
        {"Chinese", "\xE6\x8A\xA5\xE5\x91\x8A", true, "\xE6\x8A\xA5\xE5\x91\x8A"},
        {"emoji outside the basic plane", "\xF0\x9F\x8E\x89", true, "\xF0\x9F\x8E\x89"},
        {"last code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        {"old ANSI text", "caf\xE9", false, "caf\xC3\xA9"},
        {"old ANSI at the end of a two-byte lead", "na\xEFve", false, "na\xC3\xAFve"},
        {"overlong slash", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", false, "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false, "\xC3\xB0\xE2\x82\xAC\xE2\x82\xAC\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"truncated", "ab\xE6\x8A", false, "ab\xC3\xA6\xC5\xA0"},
        {"stray continuation", "\x80", false, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
        EXPECT_EQ(ReceivedText(c.text), c.received) << c.what;
    }
}

TEST(FileMessageTest, KeywordRequestsPutKeywordsBeforePaths) {
    struct Case {
        uint32_t code;
        std::string payload;
        bool ok;
        std::string keyword, newKeyword;
        Fields paths;
    };
    // The code decides how many keywords come first: none for 0, one for 1 and 2, two for 3. At
    // least one path must follow, so "Work" with code 1 is refused.
    const Case cases[] = {
        {0, "C:\\a.txt|C:\\B\\", true, "", "", {"C:\\a.txt", "C:\\B\\"}},
        {1, "Work|C:\\a.txt", true, "Work", "", {"C:\\a.txt"}},
        {2, "Work|C:\\a.txt|C:\\b.txt|", true, "Work", "", {"C:\\a.txt", "C:\\b.txt"}},
        {3, "old|new|C:\\a.txt", true, "old", "new", {"C:\\a.txt"}},
        {0, "", false, "", "", {}},
        {1, "Work", false, "", "", {}},
        {3, "old|new", false, "", "", {}},
        {99, "x|1|2", false, "", "", {}},
    };
    for (const Case& c : cases) {
        auto r = ParseKeywordRequest(c.code, c.payload);
        ASSERT_EQ(r.has_value(), c.ok) << c.payload;
        if (!r) continue;
        EXPECT_EQ(r->keyword, c.keyword);
        EXPECT_EQ(r->newKeyword, c.newKeyword);
        EXPECT_EQ(r->paths, c.paths);
        // A trailing separator adds no path and is not written again, so such a payload cannot
        // match its formatted text. The payload is not empty here, as the empty one was refused
        // above.
        if (c.payload.back() != '|') {
            EXPECT_EQ(FormatKeywordRequest(*r), c.payload);
        }
    }
}

TEST(ProtocolTest, CommandNames) {
    EXPECT_STREQ(CommandName(CD_CMD_DeskBandQuery), "CD_CMD_DeskBandQuery");
    // The bare number pins the value that travels between programs; an unknown code gives an empty
    // string, not null.
    EXPECT_STREQ(CommandName(103), "CD_CMD_State");
    EXPECT_STREQ(CommandName(4), "");
}

}  // namespace
}  // namespace zq::messaging
