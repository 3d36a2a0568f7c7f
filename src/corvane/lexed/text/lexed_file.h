// A text as the diff, merge and blame views show it: decoded into code points, split into lines
// and cut into tokens by a syntax, with the diff scopes added where the views colour it.
#pragma once

#include "core/diff/char_diff.h"
#include "core/memory/ref_counted.h"
#include "core/text/character_encoding.h"
#include "ostrel/content/text_stats.h"
#include "text/storage/lexing/syntax_lexer.h"

#include <cstdint>
#include <memory>
#include <vector>

// One token, copied from the lexer's runs: code points of the shared text and a scope path.
struct lexed_token {
    const char32_t* begin = nullptr;
    const char32_t* end = nullptr;
    const scope_name* scope = nullptr;
    // Carried unchanged from the lexer: the state at the start of a line, on its first run.
    const lexer_state* state = nullptr;
    uint16_t flags = 0; // the run's branch flag, and 0x100 on the first run of a lexed line

    size_t size() const { return size_t(end - begin); }
};

// A line's tokens: [first_token, end_token) of the file's token list.
struct lexed_line {
    uint64_t first_token = 0;
    uint64_t end_token = 0;
};

struct lexed_file {
    // The code points; always ends with a line feed and then a 0 that belongs to no line.
    std::shared_ptr<std::vector<char32_t>> text;
    std::vector<lexed_token> tokens;
    // One per line; a line ends after its line feed.
    std::vector<lexed_line> lines;
    // The text was empty or did not end with a line feed, so one was appended.
    bool newline_added = false;
    // 0 line ends kept; 1 every CR removed from the bytes before decoding; 2 CRLF and lone CR
    // became LF while decoding.
    uint32_t newline_mode = 0;
    uint64_t byte_size = 0; // as read, before any CR removal or conversion
    character_encoding encoding = encoding_undefined;
    ostrel::text_stats text_stats;
    SP<Syntax> syntax;

    // Code points of lines [first, end) (clamped to the file), as a pointer range into text.
    std::pair<const char32_t*, const char32_t*> line_range_text(uint64_t first, uint64_t end) const;
    // Lines [start, start + count) as the character comparison reads them: without a line feed
    // that lexing appended.
    code_point_range compared_text(uint64_t start, uint64_t count) const;
};
