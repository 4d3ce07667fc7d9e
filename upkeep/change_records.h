// The chain of change records a drive watch fills its buffer with.
//
// Byte layout of one record (little-endian, records 4-byte aligned):
//   0  uint32  offset of the next record from this one (0 = last record)
//   4  uint32  action: 1 added, 2 removed, 3 modified, 4 renamed (old name),
//              5 renamed (new name)
//   8  uint32  length of the name in bytes
//  12  char16  the name, relative to the drive root, no terminator
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

enum ChangeAction : uint32_t {
    kActionAdded = 1,
    kActionRemoved = 2,
    kActionModified = 3,
    kActionRenamedOld = 4,
    kActionRenamedNew = 5,
};

struct ChangeRecord {
    uint32_t action = 0;
    std::u16string name;
};

// Walks the chain from the start of `data`. A record that would reach past
// the end, or a next offset that does not lead past the record's own name,
// ends the walk; what was read before it is kept. A zero-filled
// buffer (the system's answer to an overflow) reads as one record with
// action 0 and an empty name.
std::vector<ChangeRecord> ParseChangeRecords(const void* data, size_t size);

}  // namespace zq
