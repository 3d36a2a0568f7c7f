// The pieces of an inline diff rebuild: a hunk's old text read from the modification tracker, the
// scopes it colours with, and the old text lexed with the buffer's syntax and marked as deleted.
#pragma once

#include "text/storage/lexing/syntax_lexer.h"
#include "text/storage/records/text_region.h"

#include <string>
#include <vector>

class TextBuffer;

struct inline_diff_scopes {
    const scope_name* inserted = nullptr;
    const scope_name* inserted_char = nullptr;
};
inline_diff_scopes resolve_inline_diff_scopes(TextBuffer& buffer);

struct hunk_old_text {
    // Positions in the current text.
    std::vector<text_region> inserted;
    // The reference's characters for the hunk: unchanged and deleted ones, in order.
    std::u32string text;
    // Positions in text.
    std::vector<text_region> deleted;
};
hunk_old_text collect_hunk_old_text(TextBuffer& buffer, const text_region& hunk);

// Tokens over text (which must outlive them), lexed from the state at the start of the line that
// holds the hunk's end, with "diff.deleted.inline" added to every scope and
// "diff.deleted.char.inline" to the pieces inside deleted runs.
std::vector<token_run> lex_hunk_old_text(TextBuffer& buffer, const text_region& hunk,
                                         const std::u32string& text, const std::vector<text_region>& deleted);
