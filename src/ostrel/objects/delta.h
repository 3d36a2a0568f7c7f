// Git's delta format: copy and insert instructions that rebuild an object from a base.
#pragma once

#include <cstdint>

namespace ostrel {

// Runs the instructions against the base and writes exactly result_size bytes to result. False
// when an instruction reaches outside the base or the instructions, on the reserved opcode 0, or
// when the instructions do not produce exactly result_size bytes.
bool apply_delta(uint8_t* result, uint64_t result_size, const uint8_t* instructions,
                 uint64_t instruction_length, const uint8_t* base, uint64_t base_size);

// Reads one little-endian base-128 size field of at most 9 bytes at *position (advanced past
// it). False when the field is longer or runs past end.
bool read_delta_size(const uint8_t*& position, const uint8_t* end, uint64_t& size);

} // namespace ostrel
