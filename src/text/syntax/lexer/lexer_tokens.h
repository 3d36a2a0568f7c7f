// Turning lexed text into tokens: plain runs in a frame's content scope, matches cut into pieces
// by their capture groups with nested scopes, and back-references filled from earlier groups.
#pragma once

#include "core/text/substring.h"
#include "text/regex/api/fast_regex_set.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/syntax/lexer/compiled_lexer.h"

#include <cstdint>
#include <vector>

// One range of a match with its scope.
struct match_piece {
    const char32_t* begin = nullptr;
    const char32_t* end = nullptr;
    // Null: the frame path alone (after the clear).
    const scope_name* path = nullptr;
    // Scopes removed from the end of the frame path first; -1 all.
    int32_t clear = 0;
};

// Groups nested deeper than this are not given scopes of their own.
inline constexpr size_t capture_nesting_limit = 32;

// The chunks of [begin, end) with the frame's content path and alternative flag; the probe gets
// the frame when its position lies inside the range.
void emit_text_tokens(int64_t position, const char32_t* begin, const char32_t* end, const lexer_frame& frame,
                      std::vector<token_run>& tokens, state_capture* probe);
// As emit_text_tokens, for text stored without lexing: the first token and every token after a
// lone line feed carry the frame as state and the lexed-line mark.
void emit_line_start_tokens(const lexer_frame& frame, const char32_t* begin, const char32_t* end,
                            std::vector<token_run>& tokens);
// Pieces to tokens, their paths through the frame's capture-path cache.
void emit_match_pieces(scope_name_table& paths, lexer_frame& frame, const std::vector<match_piece>& pieces,
                       std::vector<token_run>& tokens);
// A match to pieces: groups 1..n with capture scopes (scope_names of the capture table, null for
// none), visited in start order in version 2 and in group order otherwise.
void split_match_captures(uint8_t version, scope_name_table& paths, const scope_name* match_path,
                          size_t capture_count, const scope_name* const* captures, regex_span32 match,
                          const std::vector<regex_span32>& groups, std::vector<match_piece>& pieces,
                          int32_t clear);
// The pattern with every unescaped back-reference replaced by its group's text, escaped for a
// regex; references to group 0 or past the groups are removed. Interned in regex_texts.
const scope_name* substitute_backreferences(scope_name_table& regex_texts, substring pattern,
                                            const std::vector<regex_span32>& groups);
