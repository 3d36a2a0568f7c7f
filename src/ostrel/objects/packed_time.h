// Packed time: one 64-bit value holding a moment (signed microseconds since 1970 in the low 52
// bits) and the person's time-zone offset (signed minutes in the high 12 bits).
#pragma once

#include <cstdint>

namespace ostrel {

using packed_time = int64_t;

// Times beyond +-2^51 microseconds (1898 to 2041) wrap; offsets keep their low 12 bits.
inline packed_time pack_time(int64_t seconds, int32_t offset_minutes) {
    const uint64_t offset_bits = uint64_t(uint16_t(offset_minutes)) << 52;
    const uint64_t micro_bits = (uint64_t(seconds) * 1000000u) & ((uint64_t(1) << 52) - 1);
    return static_cast<packed_time>(offset_bits | micro_bits);
}

inline int64_t packed_time_microseconds(packed_time time) {
    // Shift the sign bit of the 52-bit field to the top, then back with sign extension.
    return static_cast<int64_t>(static_cast<uint64_t>(time) << 12) >> 12;
}

inline int32_t packed_time_offset_minutes(packed_time time) {
    return static_cast<int32_t>(time >> 52);
}

// The moment alone: the offset bits zero.
inline packed_time packed_time_moment(packed_time time) {
    return static_cast<packed_time>(static_cast<uint64_t>(time) & ((uint64_t(1) << 52) - 1));
}

// The moment of `time` with another offset (its low 12 bits, as pack_time keeps them).
inline packed_time packed_time_with_offset(packed_time time, int32_t offset_minutes) {
    return static_cast<packed_time>((uint64_t(uint16_t(offset_minutes)) << 52) |
                                    static_cast<uint64_t>(packed_time_moment(time)));
}

} // namespace ostrel
