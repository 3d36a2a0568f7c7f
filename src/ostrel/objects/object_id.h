// Object ids: the 20-byte SHA-1 that names every git object, and its hexadecimal forms.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

namespace ostrel {

// Bytes in an object id; also the length of the checksum that ends index and pack files.
inline constexpr size_t object_id_size = 20;

// Compared as unsigned bytes. The all-zero id stands for "no object".
struct object_id {
    std::array<uint8_t, object_id_size> bytes{};

    friend bool operator==(const object_id&, const object_id&) = default;
    friend auto operator<=>(const object_id&, const object_id&) = default;
};

bool object_id_is_zero(const object_id& id);

// Equality in three word compares: table probes and parent searches run it for every entry they
// pass.
inline bool same_object_id(const object_id& a, const object_id& b) {
    uint64_t a8[2], b8[2];
    uint32_t a4, b4;
    std::memcpy(a8, a.bytes.data(), 16);
    std::memcpy(b8, b.bytes.data(), 16);
    std::memcpy(&a4, a.bytes.data() + 16, 4);
    std::memcpy(&b4, b.bytes.data() + 16, 4);
    return ((a8[0] ^ b8[0]) | (a8[1] ^ b8[1]) | (a4 ^ b4)) == 0;
}

// 40 lower-case hexadecimal digits.
std::string to_hex(const object_id& id);
// The first 4 bytes as 8 lower-case digits.
std::string to_short_hex(const object_id& id);
std::ostream& write_hex(std::ostream& stream, const object_id& id);

// Exactly 40 hexadecimal digits of either case; anything else gives the zero id.
object_id object_id_from_hex(const char* begin, const char* end);
// 0 to 40 digits; an odd last digit fills the high nibble of its byte. Anything else: zero id.
object_id object_id_from_hex_prefix(const char* begin, const char* end);
// Whether the first `digits` hexadecimal digits of id equal those of prefix.
bool object_id_has_prefix(const object_id& id, const object_id& prefix, uint32_t digits);

} // namespace ostrel
