/*
 * Fills sixteen bytes from the kernel's random source, stamps the UUID bits into them and prints
 * them as text.
 */
#include "corvane/app/crash/crash_id.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

crash_id_text format_crash_id(const uint8_t (&b)[16]) {
    // Bytes 78 56 34 12 print as 12345678. The cast keeps a b[3] of 0x80 or more from being
    // shifted into the sign bit of an int.
    const uint32_t first = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    const unsigned second = b[4] | b[5] << 8;
    const unsigned third = b[6] | b[7] << 8;
    crash_id_text id;
    std::snprintf(id.text, sizeof id.text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", first, second,
                  third, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return id;
}

crash_id_text make_crash_id() {
    uint8_t bytes[16] = {};
    size_t have = 0;
    while (have < sizeof bytes) {
        const ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const uint8_t zeros[16] = {};
            return format_crash_id(zeros);
        }
        have += static_cast<size_t>(got);
    }
    // The third field is read little-endian, so its version nibble sits in byte 7.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    // Sets the top two bits to binary 10: 0xFF becomes 0xBF.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return format_crash_id(bytes);
}
