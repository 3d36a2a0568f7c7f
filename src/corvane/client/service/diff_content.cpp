// Reading delivered file diffs and building a predicted one again with the lexed diff's own rules.
#include "corvane/client/service/diff_content.h"

#include "corvane/lexed/display/diff_lines.h"

// Answers what the service asks of a delivered diff and makes predicted diffs from bytes.
// text_diff_of is the gate for text: diff_text_sides goes through it and hands out decoded sides
// only when both were read. For a prediction, rebuild_lexed_diff compares two byte texts under the
// base's settings, and text_file_diff wraps a lexed diff in a new shared record.
bool diff_has_content(const file_diff& diff) {
    return diff.kind == file_diff::image ? diff.images != nullptr : diff.diff != nullptr;
}

const lexed_diff* text_diff_of(const file_diff& diff) {
    if (diff.kind != file_diff::lexed || !diff.diff)
        return nullptr;
    const lexed_diff& text = *diff.diff;
    // A diff turned away here can still pass diff_has_content, so having content does not promise
    // text sides.
    if (text.limit_state != diff_limit_none || text.binary || !text.old_side.text || !text.new_side.text)
        return nullptr;
    return &text;
}

bool diff_text_sides(const file_diff& diff, file_diff_texts& out) {
    const lexed_diff* text = text_diff_of(diff);
    if (!text)
        return false;
    out.old_text = decoded_side(text->old_side);
    out.new_text = decoded_side(text->new_side);
    return true;
}

std::shared_ptr<lexed_diff> rebuild_lexed_diff(const lexed_diff& base, substring old_bytes,
                                               character_encoding old_encoding, substring new_bytes,
                                               character_encoding new_encoding,
                                               ostrel::newline_normalisation newline, bool ignore_whitespace,
                                               symbol_index_settings* symbols) {
    auto diff = std::make_shared<lexed_diff>();
    // Syntax, line range and the entire-file choice come from the base; newline handling and
    // whitespace come from the caller.
    build_file_diff(*diff, old_bytes, old_encoding, new_bytes, new_encoding, base.syntax, newline,
                    ignore_whitespace, base.first_line, base.end_line, base.entire_file, diff_limit_none);
    if (symbols)
        assign_line_symbols(*diff, *symbols);
    return diff;
}

shared_file_diff text_file_diff(std::shared_ptr<lexed_diff> diff) {
    auto wrapped = std::make_shared<file_diff>();
    wrapped->kind = file_diff::lexed;
    wrapped->diff = std::move(diff);
    return wrapped;
}
