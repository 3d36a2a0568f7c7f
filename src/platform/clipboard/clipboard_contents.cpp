/*
 * Builds the list of blocks that one copy offers, and converts text and private data to and from
 * their clipboard forms. Both text conversions run on a single walk over the UTF-8 input, which
 * reports malformed input as U+FFFD; they differ only in how they write each character. The
 * private block's writer and reader are a pair and must agree on the four count bytes in front of
 * the data.
 */
#include "platform/clipboard/clipboard_contents.h"

#include <cstdint>

#include "core/text/unicode.h"
#include "core/text/utf8_decode.h"

clipboard_contents make_clipboard_contents(substring text, substring type, substring extra_type,
                                           substring extra_data) {
    clipboard_contents contents;
    if (!text.empty()) {
        // One string is shared by the UTF-8 targets and the HTML one, so a large copy is held
        // once. It is stored as given, without validation; read_text in clipboard_source.cpp
        // repairs it on reading.
        const auto utf8 = std::make_shared<const std::string>(text.to_string());
        for (const char* target :
             {clipboard_utf8_target, clipboard_utf8_plain_target, clipboard_plain_target})
            contents.push_back({target, utf8});
        contents.push_back(
            {clipboard_latin1_target, std::make_shared<const std::string>(latin1_from_utf8(text))});
        // HTML is offered in addition to the plain forms, so a reader asking for plain text gets
        // the markup.
        if (type == substring(clipboard_html_target))
            contents.push_back({clipboard_html_target, utf8});
    }
    if (!extra_type.empty() && !extra_data.empty())
        contents.push_back(
            {extra_type.to_string(), std::make_shared<const std::string>(make_private_block(extra_data))});
    return contents;
}

// The first match wins if a target occurs twice. The pointer leads into contents and is valid only
// until that vector changes or goes away.
const clipboard_block* find_clipboard_block(const clipboard_contents& contents, substring target) {
    for (const clipboard_block& block : contents) {
        if (substring(block.target) == target)
            return &block;
    }
    return nullptr;
}

namespace {

constexpr uint32_t replacement_character = 0xFFFD;

// Calls each with every character of text; a malformed or cut-off sequence gives one U+FFFD.
template <typename each_character>
void for_each_character(substring text, each_character each) {
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Noted before the step, because the step overwrites the state: was a sequence already
        // under way when this byte came?
        const bool inside = state != utf8_accept;
        utf8_decode_step(state, code_point, static_cast<uint8_t>(text[i]));
        if (state == utf8_accept) {
            each(code_point);
        } else if (state == utf8_reject) {
            // For the bytes C3 41, the 41 cuts the sequence off: U+FFFD is given, the state starts
            // afresh and 41 is read again as "A". A byte rejected at the start of a sequence is
            // not read again, or the loop would never get past it.
            each(replacement_character);
            state = utf8_accept;
            // A cut-off sequence: the byte that ended it may start the next character.
            if (inside)
                --i;
        }
    }
    // The text ended in the middle of a sequence, which no later byte could report.
    if (state != utf8_accept)
        each(replacement_character);
}

} // namespace

std::string latin1_from_utf8(substring text) {
    std::string out;
    out.reserve(text.size());
    // Code points below 0x100 are the Latin-1 byte values, so U+00E9 becomes the byte E9, while
    // U+20AC becomes '?'. The walk's U+FFFD also lies outside the range and ends up as '?'.
    for_each_character(
        text, [&](uint32_t code_point) { out.push_back(code_point < 0x100 ? char(code_point) : '?'); });
    return out;
}

std::string valid_utf8(substring text) {
    std::string out;
    // Only a first estimate: one malformed byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for_each_character(text, [&](uint32_t code_point) {
        char bytes[4];
        out.append(bytes, utf8_encode_checked(code_point, bytes));
    });
    return out;
}

std::string make_private_block(substring data) {
    const uint32_t count = uint32_t(data.size());
    std::string block(4, '\0');
    // Written byte by byte, so the layout does not depend on the machine: 258 bytes of data give
    // the count 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        block[size_t(i)] = char((count >> (8 * i)) & 0xFF);
    block.append(data.data(), data.size());
    return block;
}

std::string private_block_data(substring block) {
    if (block.size() < 4)
        return {};
    uint32_t count = 0;
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the higher bits.
    for (int i = 0; i < 4; ++i)
        count |= uint32_t(static_cast<uint8_t>(block[size_t(i)])) << (8 * i);
    // The count comes from whoever wrote the block. Too large a count is cut to the bytes present,
    // and a smaller one drops what follows the data.
    const size_t present = block.size() - 4;
    return std::string(block.data() + 4, count < present ? count : present);
}
