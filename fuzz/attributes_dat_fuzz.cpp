// attributes.dat: records are applied until the first bad one, in either
// form (the first byte's low bit puts the UTF-8 mark before the rest).
#include <cstdint>
#include <string>

#include "engine/database_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes((data[0] & 1) ? zq::kFileMark : std::string_view());
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t records = 0;
    try {
        // ANSI text grows to at most three bytes a byte in UTF-8.
        zq::ParseKeywordRecords(bytes, [&](const std::string& path, zq::TStringsArray&& keywords) {
            if (path.size() > 3 * size || keywords.size() > size) __builtin_trap();
            ++records;
        });
    } catch (const zq::FormatError&) {
    }
    (void)records;
    return 0;
}
