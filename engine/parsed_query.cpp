/*
 * Peels a typed query from the outside in: quotes, closing backslash, extension, then words, each
 * step reading what the last left.
 */
#include "engine/parsed_query.h"

#include "engine/text_rules.h"
#include "platform/platform.h"

namespace zq {

ParsedQuery ParsedQuery::From(std::string_view typed) {
    ParsedQuery p;
    std::string q = platform::LowerCase(typed);
    if (!q.empty() && q.front() == '"' && q.back() == '"') {
        p.Exact = true;
        q.erase(0, 1);
        // A lone quote is both first and last, so the erase may leave nothing to pop.
        if (!q.empty()) q.pop_back();
    }
    p.FolderOnly = !q.empty() && q.back() == '\\';
    if (p.FolderOnly) q.pop_back();
    p.Text = std::move(q);
    p.MaskMode = p.Text.find_first_of("*?") != std::string::npos;
    p.Ext = std::string(ExtensionOf(p.Text));
    const std::string_view stem = p.Stem();
    if (p.Exact && !stem.empty()) {
        p.Words.emplace_back(stem);
    } else if (!stem.empty()) {
        size_t start = 0;
        // Doubled spaces give an empty word, a trailing one none: "a  b " becomes "a", "", "b".
        for (size_t space; (space = stem.find(' ', start)) != std::string_view::npos; start = space + 1) {
            p.Words.emplace_back(stem.substr(start, space - start));
        }
        if (start < stem.size()) p.Words.emplace_back(stem.substr(start));
    }
    return p;
}

}  // namespace zq
