// Parsers of the engine's files, apart from the files themselves so that
// the fuzz targets and tests can feed them bytes. All throw FormatError (or
// std::bad_alloc) on bad data and keep what they produced before it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_io.h"
#include "engine/core.h"

namespace zq {

// What begins db.dat, attributes.dat and ext.dat written in UTF-8, and
// files.history (database.cpp has the layouts). Files without them were
// written in the ANSI code page.
inline constexpr std::string_view kFileMark{"\xFF\xFF\xFF\xFFzq8\x02", 8};
inline constexpr std::string_view kTextMark{"\xEF\xBB\xBF", 3};
enum class TextForm { kAnsi, kUtf8 };

// db.dat, either form, read into `parent`.
void ReadDatabase(IndexTree& tree, NodeId parent, ByteReader& in);
// A node list (db.dat holds the root's) read into `parent`.
void ReadNodeList(IndexTree& tree, NodeId parent, ByteReader& in, TextForm form);

// attributes.dat, either form: calls `apply` for each complete record, in file order.
void ParseKeywordRecords(std::string_view data,
                         const std::function<void(const std::string&, TStringsArray&&)>& apply);

// files.history, either form: lines broken by CR LF, CR or LF.
void ParseFilesHistory(std::string_view text, std::vector<std::string>& lines);

// ext.dat, either form.
void ParseExtHistory(std::string_view data, std::vector<TExtRecord>& entries);

}  // namespace zq
