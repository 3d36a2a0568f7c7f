// Object ids and their hexadecimal text forms.
#include "ostrel/objects/object_id.h"

#include "core/codec/hex_digit.h"

#include <ostream>

namespace ostrel {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Each byte's digit value, 0xFF for a byte that is no digit: commit parsing reads a tree and a
// parent id or more per commit, a history load hundreds of thousands of them.
struct digit_table {
    uint8_t value[256];
    constexpr digit_table() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = 0xFF;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<uint8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = value[c - 'a' + 'A'] = static_cast<uint8_t>(c - 'a' + 10);
    }
};
constexpr digit_table digit_values;

} // namespace

bool object_id_is_zero(const object_id& id) {
    for (uint8_t b : id.bytes)
        if (b)
            return false;
    return true;
}

std::string to_hex(const object_id& id) {
    std::string text(40, '0');
    for (size_t i = 0; i < object_id_size; ++i) {
        text[2 * i] = hex_digits[id.bytes[i] >> 4];
        text[2 * i + 1] = hex_digits[id.bytes[i] & 15];
    }
    return text;
}

std::string to_short_hex(const object_id& id) {
    return to_hex(id).substr(0, 8);
}

std::ostream& write_hex(std::ostream& stream, const object_id& id) {
    const std::string text = to_hex(id);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return stream;
}

object_id object_id_from_hex(const char* begin, const char* end) {
    if (end - begin != 40)
        return object_id{};
    object_id id;
    uint32_t bad = 0;
    for (size_t i = 0; i < object_id_size; ++i) {
        const uint8_t high = digit_values.value[static_cast<unsigned char>(begin[2 * i])];
        const uint8_t low = digit_values.value[static_cast<unsigned char>(begin[2 * i + 1])];
        bad |= high | low;
        id.bytes[i] = static_cast<uint8_t>((high << 4) | (low & 15));
    }
    // A digit is at most 15: any other byte set a high bit.
    return (bad & 0xF0) ? object_id{} : id;
}

object_id object_id_from_hex_prefix(const char* begin, const char* end) {
    object_id id;
    const auto length = end - begin;
    if (length > 40)
        return object_id{};
    for (ptrdiff_t i = 0; i < length; ++i) {
        const int32_t value = hex_digit_value(static_cast<unsigned char>(begin[i]));
        if (value < 0)
            return object_id{};
        id.bytes[size_t(i / 2)] |= static_cast<uint8_t>(i % 2 == 0 ? value << 4 : value);
    }
    return id;
}

bool object_id_has_prefix(const object_id& id, const object_id& prefix, uint32_t digits) {
    if (digits > 40)
        return false;
    const uint32_t whole = digits / 2;
    for (uint32_t i = 0; i < whole; ++i)
        if (id.bytes[i] != prefix.bytes[i])
            return false;
    if (digits % 2 == 1 && (id.bytes[whole] >> 4) != (prefix.bytes[whole] >> 4))
        return false;
    return true;
}

} // namespace ostrel
