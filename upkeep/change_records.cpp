/*
 * Copies chained records out of a raw byte buffer, so the result no longer depends on that buffer.
 */
#include "upkeep/change_records.h"

#include <cstring>

namespace zq {

std::vector<ChangeRecord> ParseChangeRecords(const void* data, size_t size) {
    std::vector<ChangeRecord> records;
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    constexpr size_t kHeader = 12;
    size_t at = 0;
    // Tested first because size - kHeader would wrap to a huge value for a buffer under 12 bytes.
    while (size >= kHeader && at <= size - kHeader) {
        uint32_t next = u32(at);
        uint32_t nameBytes = u32(at + 8);
        if (nameBytes > size - at - kHeader) break;
        ChangeRecord r;
        r.action = u32(at + 4);
        r.name.resize(nameBytes / 2);
        std::memcpy(r.name.data(), bytes + at + kHeader, r.name.size() * 2);
        records.push_back(std::move(r));
        // After a 6-byte name, next must be at least 18, so the walk cannot loop.
        if (next == 0 || next < kHeader + nameBytes || next > size - at) break;
        at += next;
    }
    return records;
}

}  // namespace zq
