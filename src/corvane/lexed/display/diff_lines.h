// Turning one file's two byte texts into a lexed diff, and its hunks into the display blocks of
// the inline and side-by-side views.
#pragma once

#include "core/text/substring.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/operations/commands/diff_selection.h"
#include "ostrel/content/text_stats.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class symbol_index_settings;

// Fills the whole diff: stats, line-end and encoding reconciliation, lexing of both sides, the
// hunks (and the white-space-ignoring ones when asked for) and the blocks. Nothing is lexed for a
// size-limited or binary side.
void build_file_diff(lexed_diff& out, substring old_bytes, character_encoding old_encoding,
                     substring new_bytes, character_encoding new_encoding, const SP<Syntax>& syntax,
                     ostrel::newline_normalisation newline, bool ignore_whitespace, uint64_t first_line,
                     uint64_t end_line, bool entire_file, uint32_t limit_state);

// A lexed side as the hunk operations take it: its code points (copied), statistics, size,
// encoding and how its line ends were read.
decoded_text decoded_side(const lexed_file& file);

// The text of inline block `block`, line after line (each line ends with its line-feed token),
// with the diff scopes: built from the two sides on each call, for the box being shown. Empty when
// there is no such block or the diff's hunks no longer hold the block's.
std::vector<lexed_token> inline_block_tokens(const lexed_diff& diff, size_t block);

// The left and right columns of a side-by-side block, built the same way.
struct side_by_side_tokens {
    std::vector<lexed_token> old_tokens;
    std::vector<lexed_token> new_tokens;
};
side_by_side_tokens side_by_side_block_tokens(const lexed_diff& diff, size_t block);

// (Re)builds both block lists and the deleted and inserted line counts from the diff's present
// options (ignore_whitespace, entire_file); the views call it after changing them.
void build_diff_lines(lexed_diff& diff);

// The hunks in force: the white-space-ignoring ones (computed on first use) or the exact ones.
const std::vector<diff_display_hunk>& diff_hunks_for_display(lexed_diff& diff);

// The line diff's hunks with their context: 3 lines (less where the gap to the previous hunk is
// under 9, so that close boxes meet), or with first_line < end_line only the hunks touching new
// lines [first_line, end_line), their context reaching exactly to that range's ends.
std::vector<diff_display_hunk> compute_display_hunks(substring old_bytes, substring new_bytes,
                                                     bool ignore_whitespace, uint64_t first_line,
                                                     uint64_t end_line);

// Names each block after the symbol around it (the last symbol of the text that starts before
// the block's symbol position).
void assign_line_symbols(lexed_diff& diff, symbol_index_settings& settings);

// Adds one scope to scope paths, interning each distinct result once in the syntax's lexer (under
// the syntax lock, taken only for that).
class scope_adder {
public:
    scope_adder(Syntax& syntax, substring scope) : syntax_(syntax), scope_(scope.to_string()) {}
    const scope_name* operator()(const scope_name* path);

private:
    Syntax& syntax_;
    std::string scope_;
    std::unordered_map<const scope_name*, const scope_name*> cache_;
};

// Block building steps: a line's tokens appended as they are, or with a line scope added to each;
// a scope added to code points [begin, end) counted from the start of token `first` of the run
// [first, last), splitting the tokens that straddle the range's ends.
void append_line_tokens(const lexed_file& file, uint64_t line, std::vector<lexed_token>& out);
void append_scoped_line(const lexed_file& file, uint64_t line, scope_adder& scoped,
                        std::vector<lexed_token>& out);
void apply_char_scope(std::vector<lexed_token>& tokens, size_t first, size_t last, uint64_t begin,
                      uint64_t end, scope_adder& scoped);
