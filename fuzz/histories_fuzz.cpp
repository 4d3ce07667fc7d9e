// files.history and ext.dat from the same bytes, in either form (the first
// byte's low bit puts each file's UTF-8 mark before the rest).
#include <cstdint>
#include <string>

#include "engine/database_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool marked = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> lines;
    zq::ParseFilesHistory((marked ? std::string(zq::kTextMark) : std::string()) + std::string(rest), lines);
    size_t total = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        total += line.size();
    }
    if (total > 3 * size) __builtin_trap();  // ANSI text grows to at most three bytes a byte
    std::vector<zq::TExtRecord> entries;
    try {
        zq::ParseExtHistory((marked ? std::string(zq::kFileMark) : std::string()) + std::string(rest), entries);
    } catch (const zq::FormatError&) {
    }
    return 0;
}
