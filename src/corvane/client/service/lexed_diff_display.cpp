// The browse page's changes to how a delivered diff is shown, carried out on its lexed diff.
#include "corvane/client/service/lexed_diff_display.h"

#include "corvane/lexed/display/diff_display_edits.h"
#include "corvane/lexed/display/lexed_diff.h"

namespace {

// The lexed diff of a text diff; null for an image diff. Delivered diffs are shared read-only
// records whose display lines the page alone changes, on the tab's thread.
lexed_diff* text_of(const file_diff& diff) {
    return diff.kind == file_diff::lexed ? diff.diff.get() : nullptr;
}

} // namespace

std::optional<bool> lexed_diff_display::lines_ignore_whitespace(const file_diff& diff) const {
    if (const lexed_diff* lexed = text_of(diff))
        return lexed->ignore_whitespace;
    return std::nullopt;
}

bool lexed_diff_display::rebuild_ignoring_whitespace(const file_diff& diff, bool ignore) {
    lexed_diff* lexed = text_of(diff);
    if (!lexed)
        return false;
    lexed->ignore_whitespace = ignore;
    rebuild_diff_lines(*lexed, symbols_);
    return true;
}

std::optional<bool> lexed_diff_display::toggle_entire_file(const file_diff& diff) {
    lexed_diff* lexed = text_of(diff);
    if (!lexed)
        return std::nullopt;
    lexed->entire_file = !lexed->entire_file;
    rebuild_diff_lines(*lexed, symbols_);
    return lexed->entire_file;
}

diff_display_editor::context_widening
lexed_diff_display::widen_hunk_context(const file_diff& diff, int32_t hunk_index, bool above, int32_t lines) {
    lexed_diff* lexed = text_of(diff);
    if (!lexed)
        return context_widening::not_text;
    return ::widen_hunk_context(*lexed, hunk_index, above, lines, symbols_) ? context_widening::widened
                                                                            : context_widening::no_such_hunk;
}
