// attributes.dat: records are applied until the first bad one.
#include <cstdint>

#include "engine/database_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t records = 0;
    try {
        zq::ParseKeywordRecords({reinterpret_cast<const char*>(data), size},
                                [&](const std::string& path, zq::TStringsArray&& keywords) {
                                    records += path.size() <= size && keywords.size() <= size;
                                });
    } catch (const zq::FormatError&) {
    }
    (void)records;
    return 0;
}
