// The XSETTINGS block: a byte-order byte, a serial, a count, then each setting's type, name,
// serial and value, every part padded to four bytes.
#include "platform/state/xsettings.h"

#include <optional>

namespace {

// Turns the raw property bytes into a map from setting name to typed value. parse_xsettings walks
// the block front to back through one reader, whose position advances with each successful read
// and never passes the end of the data. A read that would overrun returns nothing, and the parse
// then gives up, so a damaged entry yields an empty map instead of a partial one.
class reader {
public:
    reader(std::string_view data, bool big_endian) : data_(data), big_endian_(big_endian) {}

    bool skip(size_t n) {
        if (data_.size() - at_ < n)
            return false;
        at_ += n;
        return true;
    }
    std::optional<uint32_t> u8() {
        if (at_ >= data_.size())
            return std::nullopt;
        return uint8_t(data_[at_++]);
    }
    std::optional<uint32_t> u16() { return number(2); }
    std::optional<uint32_t> u32() { return number(4); }
    std::optional<std::string> padded_text(uint32_t length) {
        if (data_.size() - at_ < length)
            return std::nullopt;
        std::string text(data_.substr(at_, length));
        at_ += length;
        // The padding rounds the length up to a multiple of four: length 5 skips 3 bytes, length 8
        // skips none.
        if (!skip((4 - length % 4) % 4))
            return std::nullopt;
        return text;
    }

private:
    std::optional<uint32_t> number(size_t bytes) {
        if (data_.size() - at_ < bytes)
            return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            // Takes the most significant byte first in either order: bytes 01 02 give 0x0102 when
            // big-endian and 0x0201 otherwise.
            const uint32_t byte = uint8_t(data_[at_ + (big_endian_ ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        at_ += bytes;
        return value;
    }

    std::string_view data_;
    bool big_endian_;
    size_t at_ = 0;
};

} // namespace

std::map<std::string, xsettings_value> parse_xsettings(std::string_view data) {
    std::map<std::string, xsettings_value> settings;
    // Covers the whole header, so reading data[0] below needs no check of its own.
    if (data.size() < 12)
        return settings;
    reader in(data, data[0] != 0);
    if (!in.skip(4) || !in.u32())
        return settings;
    const std::optional<uint32_t> count = in.u32();
    if (!count)
        return settings;
    // The count comes from the data, but an inflated one ends at the first read past the end.
    for (uint32_t i = 0; i < *count; ++i) {
        const auto type = in.u8();
        if (!type || !in.skip(1))
            return {};
        const auto name_length = in.u16();
        if (!name_length)
            return {};
        const auto name = in.padded_text(*name_length);
        if (!name || !in.u32())
            return {};
        xsettings_value value;
        switch (*type) {
        case 0: {
            const auto number = in.u32();
            if (!number)
                return {};
            value.kind = xsettings_value::integer;
            // Keeps the bit pattern, so 0xFFFFFFFF becomes -1.
            value.number = int32_t(*number);
            break;
        }
        case 1: {
            const auto length = in.u32();
            if (!length)
                return {};
            const auto text = in.padded_text(*length);
            if (!text)
                return {};
            value.kind = xsettings_value::text;
            value.string = *text;
            break;
        }
        case 2:
            value.kind = xsettings_value::color;
            // Four two-byte channels fill eight bytes, so no padding follows.
            for (uint16_t& channel : value.rgba) {
                const auto c = in.u16();
                if (!c)
                    return {};
                channel = uint16_t(*c);
            }
            break;
        default:
            // The size of an unknown type's value is unknown, so the next setting cannot be
            // located.
            return {};
        }
        // A repeated name keeps its last value.
        settings[*name] = std::move(value);
    }
    return settings;
}
