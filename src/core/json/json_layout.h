// Lenient scanning and copying of JSON text with comments, for rewriting settings files in place
// while keeping their comments, line breaks and indentation. Nothing here fails: irregular text
// only sets a caller-owned flag to 1.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

class inline_buffer;

// The indentation and line break detected in a text, and the current nesting level.
struct json_layout {
    bool use_tabs = true;
    std::int32_t indent_width = 4; // spaces per level when use_tabs is false
    std::int32_t level = 0;
    substring line_break; // CR LF, LF CR, LF or CR; views text that outlives the layout

    // Brings the output to the start of a line indented to the current level: an output whose last
    // line holds only (not too much) indentation is padded, otherwise a line break is written first.
    void indent_line(inline_buffer& out) const;
    // One level's worth of indentation for the current level.
    void write_indent(inline_buffer& out) const;
};

// Each operation scans the range from its start and returns a position inside it (or its end).

// Over white space and comments; a comment sets the flag.
const char* json_text_skip_space(substring range, std::uint8_t& irregular);
// From an opening double quote to the byte after the closing one.
const char* json_text_skip_string(substring range);
// From a number or literal to the delimiter that ends it.
const char* json_text_skip_scalar(substring range);
// Over one value; comments and malformed text set the flag.
const char* json_text_skip_value(substring range, std::uint8_t& irregular);
// Copies leading white space and comments (line breaks in the layout's form); returns the first
// byte that is neither.
const char* json_text_copy_layout(substring range, inline_buffer& out, const json_layout& layout);
// Writes the rest of the line as a line comment; returns the line break that ends it.
const char* json_text_comment_line(substring range, inline_buffer& out, const json_layout& layout);
// Writes the text inside a block comment that cannot end early ("*/" becomes "* /").
void json_text_comment_block(substring text, inline_buffer& out, const json_layout& layout);
// Copies the text with every line break in the layout's form.
void json_text_copy_lines(substring text, inline_buffer& out, const json_layout& layout);
