// The line lexer's shared pieces: the escapes of nested embeds, the process-wide search
// generation, and the working memory a scratch keeps between lines.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/match_scratch.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/lexer/lexer_tokens.h"
#include "text/syntax/lexer/pattern_set.h"

#include <cstdint>
#include <vector>

// The next value of the process-wide search generation, never 0. Pattern sets reuse a result
// only within the generation that produced it, so every line and every change of a line's end
// takes a value no other search on any thread holds at the same time.
uint32_t next_search_generation();
// Tests only: sets the counter, so that the wrap past the largest value can be seen.
void set_search_generation_for_test(uint32_t value);

// A line's escape found ahead: the end to restore, the escape match and its pieces.
struct pending_escape {
    const char32_t* true_end = nullptr;
    regex_span32 match{};
    const lexer_frame* embedding = nullptr;
    std::vector<match_piece> pieces;
};

// Where a branch was taken on the line being lexed, for a rewind within the line.
struct branch_start {
    int64_t position = 0;
    lexer_frame* frame = nullptr;
    size_t token_count = 0;
};

// The working memory of CompiledLexer::lex, kept in the caller's lexer_scratch.
struct line_lexer_memory final : lexer_search_state {
    match_scratch own;
    oniguruma::match_data region;
    std::vector<match_piece> pieces;
    std::vector<regex_span32> groups;
    std::vector<uint32_t> excluded;
    std::vector<branch_start> branch_starts;
    std::vector<pending_escape> pending;
};
