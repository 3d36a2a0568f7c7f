// Applying delta instructions, every read and write checked against its bounds.
#include "ostrel/objects/delta.h"

#include <cstring>

namespace ostrel {

// Rebuilds an object by running copy and insert instructions in one pass, with `remaining`
// tracking the unfilled part of the result. Instructions must start at the first opcode; size
// fields are read separately with read_delta_size. On false the result may be partly written.
bool apply_delta(uint8_t* result, uint64_t result_size, const uint8_t* instructions,
                 uint64_t instruction_length, const uint8_t* base, uint64_t base_size) {
    const uint8_t* position = instructions;
    const uint8_t* const end = instructions + instruction_length;
    uint64_t remaining = result_size;
    while (position < end) {
        const uint8_t opcode = *position++;
        if (opcode & 0x80) {
            uint64_t offset = 0;
            uint64_t size = 0;
            // The low four opcode bits tell which offset bytes follow and the next three which
            // size bytes; absent ones count as zero. 0x91 0x0A 0x05 copies 5 bytes from offset 10.
            for (int i = 0; i < 4; ++i) {
                if (opcode & (1u << i)) {
                    if (position >= end)
                        return false;
                    offset |= static_cast<uint64_t>(*position++) << (8 * i);
                }
            }
            for (int i = 0; i < 3; ++i) {
                if (opcode & (0x10u << i)) {
                    if (position >= end)
                        return false;
                    size |= static_cast<uint64_t>(*position++) << (8 * i);
                }
            }
            // A size of zero stands for 65536 bytes.
            if (size == 0)
                size = 0x10000;
            // Testing the offset first keeps base_size - offset from wrapping.
            if (size > remaining || offset > base_size || size > base_size - offset)
                return false;
            std::memcpy(result, base + offset, static_cast<size_t>(size));
            result += size;
            remaining -= size;
        } else if (opcode == 0) {
            // Reserved: git refuses it, and content built past it cannot be trusted.
            return false;
        } else {
            // The opcode itself is the number of literal bytes that follow, 1 to 127.
            const uint64_t count = opcode;
            if (count > remaining || count > static_cast<uint64_t>(end - position))
                return false;
            std::memcpy(result, position, static_cast<size_t>(count));
            position += count;
            result += count;
            remaining -= count;
        }
    }
    return remaining == 0;
}

bool read_delta_size(const uint8_t*& position, const uint8_t* end, uint64_t& size) {
    size = 0;
    // Nine bytes of 7 bits fill 63 bits, so no shift leaves the integer. 0x90 0x01 gives 16 + 128
    // = 144.
    for (int i = 0; i < 9; ++i) {
        if (position >= end)
            return false;
        const uint8_t byte = *position++;
        size |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace ostrel
