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

// A node list (db.dat holds the root's) read into `parent`.
void ReadNodeList(IndexTree& tree, NodeId parent, ByteReader& in);

// attributes.dat: calls `apply` for each complete record, in file order.
void ParseKeywordRecords(std::string_view data,
                         const std::function<void(const std::string&, TStringsArray&&)>& apply);

// files.history: lines broken by CR LF, CR or LF.
void ParseFilesHistory(std::string_view text, std::vector<std::string>& lines);

// ext.dat.
void ParseExtHistory(std::string_view data, std::vector<TExtRecord>& entries);

}  // namespace zq
