// The final line feed and indentation guessing over a whole buffer.
#include "text/buffer/buffer/text_buffer.h"

#include "ui/controls/text/indentation.h"

#include <algorithm>
#include <string>

void TextBuffer::ensure_newline_at_eof() {
    begin_edit("ensure_newline_at_eof");
    const int64_t n = size();
    // An empty buffer stays empty, and a buffer already ending in a line feed gets no second one.
    if (n > 0 && char_at(n - 1) != U'\n') {
        const char32_t lf = U'\n';
        insertCharacters(n, u32_range(&lf, &lf + 1), false, false);
    }
    end_edit();
}

bool TextBuffer::detect_indentation(bool& use_tabs, int32_t& width) {
    // At most the first 16384 characters are examined, which bounds the cost on large buffers.
    const std::u32string sample = substr(text_region{0, std::min<int64_t>(size(), 0x4000), -1.0});
    // Characters outside ASCII become a single '?', so each character stays one byte and offsets
    // in the sample match the text.
    std::string bytes(sample.size(), '?');
    for (size_t i = 0; i < sample.size(); ++i)
        if (sample[i] < 0x80)
            bytes[i] = char(sample[i]);
    bool tabs = !settings.translate_tabs_to_spaces;
    uint32_t guessed = uint32_t(std::max(settings.tab_size, 1));
    if (!guess_indentation(substring(bytes), tabs, guessed, !settings.translate_tabs_to_spaces,
                           uint32_t(std::max(settings.tab_size, 1))))
        return false;
    // The outputs are written on success only; after false the caller's values are unchanged.
    use_tabs = tabs;
    width = int32_t(guessed);
    return true;
}
