// Hexadecimal and named colour texts.
#include "platform/color_text.h"

#include "core/codec/hex_digit.h"
#include "platform/color/x11_colors.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Channels in the order red, green, blue, alpha; one digit per channel (doubled) in the short forms.
bool parse_hex_color(substring digits, rgba8& out) {
    const std::size_t length = digits.length();
    if (length != 3 && length != 4 && length != 6 && length != 8)
        return false;
    const std::size_t per_channel = length <= 4 ? 1 : 2;
    std::uint32_t channels[4] = {0, 0, 0, 0xFF};
    for (std::size_t i = 0; i < length; ++i) {
        const std::int32_t digit = hex_digit_value(static_cast<unsigned char>(digits[i]));
        // A stray character fails rather than giving whatever the digits before it spell.
        if (digit < 0)
            return false;
        std::uint32_t& channel = channels[i / per_channel];
        if (i % per_channel == 0)
            channel = 0;
        channel = per_channel == 1 ? std::uint32_t(digit) * 0x11 : channel << 4 | std::uint32_t(digit);
    }
    out = rgba8{channels[0] | channels[1] << 8 | channels[2] << 16 | channels[3] << 24};
    return true;
}

} // namespace

bool parse_color(substring text, rgba8& out) {
    if (!text.empty() && text[0] == '#')
        return parse_hex_color(substring(text.begin + 1, text.end), out);
    std::string name;
    if (text.find_char(' ')) {
        for (char c : text.view())
            if (c != ' ' && c != '\t')
                name += c;
        text = substring(name);
    }
    const x11_named_color* found = find_x11_color(text);
    if (!found)
        return false;
    const std::uint32_t rgb = found->rgb;
    out = rgba8{(rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u};
    return true;
}
