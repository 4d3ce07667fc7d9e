// Removable and optical media: the device-change notice that names a drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zq {

inline constexpr uint32_t kDeviceArrival = 0x8000;
inline constexpr uint32_t kDeviceRemoveComplete = 0x8004;

struct MediaChange {
    char letter;
    bool arrived;  // false: removed
};

// Reads a device-change notice: `event` and the record that comes with it
// (size 32-bit, device type 32-bit (2 = volume), reserved 32-bit, unit mask
// 32-bit with bit 0 for A:, flags 16-bit with bit 0 for a media change).
// `available` is how many bytes of the record may be read (the record's
// size field may claim less). Only a volume's media change names a drive:
// the highest letter of the mask.
std::optional<MediaChange> ReadMediaChange(uint32_t event, const void* record, size_t available);

}  // namespace zq
