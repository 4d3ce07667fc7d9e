// files.history and ext.dat from the same bytes.
#include <cstdint>

#include "engine/database_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    zq::ParseFilesHistory(bytes, lines);
    size_t total = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        total += line.size();
    }
    if (total > size) __builtin_trap();
    std::vector<zq::TExtRecord> entries;
    try {
        zq::ParseExtHistory(bytes, entries);
    } catch (const zq::FormatError&) {
    }
    return 0;
}
