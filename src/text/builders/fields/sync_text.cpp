// Line-diff update of a text field's buffer.
#include "text/builders/fields/sync_text.h"

#include "core/diff/diff_lines.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>

void sync_buffer_text(TextBuffer& buffer, substring text) {
    const std::string old_text = buffer.text();
    if (substring(old_text) == text)
        return;
    const bool read_only = buffer.read_only;
    buffer.read_only = false;
    buffer.begin_edit("");
    for (const diff_hunk& hunk : diff_lines(substring(old_text), text, false)) {
        // Lines above the hunk already match the new text, so its lines start at its new index.
        const int64_t rows = buffer.line_count();
        const int64_t start = int64_t(hunk.new_start) < rows
                                  ? buffer.storage().row_start(int64_t(hunk.new_start))
                                  : buffer.size();
        const std::u32string old_lines = utf8_to_utf32(hunk.old_text);
        const std::u32string new_lines = utf8_to_utf32(hunk.new_text);
        text_region lines{start, std::min(buffer.size(), start + int64_t(old_lines.size())), -1.0};
        buffer.replaceCharacters(lines, u32_range(new_lines), true);
    }
    // A diff the engine could not make (it answers nothing) still leaves the page's text.
    if (substring(buffer.text()) != text) {
        text_region all{0, buffer.size(), -1.0};
        const std::u32string characters = utf8_to_utf32(text);
        buffer.replaceCharacters(all, u32_range(characters), true);
    }
    buffer.end_edit();
    buffer.read_only = read_only;
}
