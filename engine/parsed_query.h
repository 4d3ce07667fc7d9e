// A query as typed, taken apart once: what the walk, the name scan and the
// score read of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct ParsedQuery {
    std::string Text;                // lower case, without the quotes and the closing backslash
    std::string Ext;                 // Text's extension with its dot; empty: none
    std::vector<std::string> Words;  // the rest split at spaces; in quotes: that rest whole
    bool Exact = false;              // typed in quotes
    bool FolderOnly = false;         // typed with a closing backslash
    bool MaskMode = false;           // holds a wildcard

    // Text without its extension.
    std::string_view Stem() const { return std::string_view(Text).substr(0, Text.size() - Ext.size()); }

    static ParsedQuery From(std::string_view typed);
};

}  // namespace zq
