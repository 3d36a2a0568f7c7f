// A pattern parsed with its own set table and arena, for tests of the stages after the parser.
#pragma once

#include "core/memory/memory_arena.h"
#include "text/regex/parse/regex_parser.h"
#include "text/regex/sets/char_set_table.h"

#include <string_view>

struct parsed_pattern {
    char_set_table sets;
    memory_arena arena{4096, 4096};
    regex_parse_error error;
    uint32_t captures = 0;
    // Null when the pattern does not parse (error says why).
    regex_node* tree = nullptr;

    explicit parsed_pattern(std::string_view pattern, const regex_parse_options& options = {}) {
        tree = parse_regex(substring(pattern), options, captures, sets, arena, &error);
    }
    parsed_pattern(const parsed_pattern&) = delete;
    parsed_pattern& operator=(const parsed_pattern&) = delete;
};
