// Object ids and their hexadecimal text forms.
#include "ostrel/objects/object_id.h"

#include "core/codec/hex_digit.h"

#include <ostream>

namespace ostrel {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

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
    return object_id_from_hex_prefix(begin, end);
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
