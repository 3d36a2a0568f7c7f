// The selection commands that replace the selection without touching the text: one region, regions
// split into lines or words, and growing each region to its line, word, scope, brackets, tag,
// indentation block or one syntactic step (the smart expansion).
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <string>

class TextBufferView;

void single_selection(TextBufferView& view);
void split_selection_into_lines(TextBufferView& view);
// "to": line, line_without_eol, word, scope, smart, brackets, tag, indentation; anything else
// does nothing. brackets names the kind for "brackets" ("(", "}", ...; else the buffer's kinds).
void expand_selection(TextBufferView& view, const std::string& to, const std::string& brackets);

// The character at pos is a bracket of one of the kinds, outside comments and strings.
bool is_open_bracket_at(TextBufferView& view, int64_t pos, uint32_t kinds);
bool is_close_bracket_at(TextBufferView& view, int64_t pos, uint32_t kinds);
// The inside of the pair around r, or the pair itself when r is its inside; (0, 0) for none.
text_region bracket_expansion(TextBufferView& view, uint32_t kinds, const text_region& r);
text_region scope_expansion(TextBufferView& view, const text_region& r);
// The indentation level of the line holding pos (a blank line takes the next line's level).
int64_t indentation_level(TextBufferView& view, int64_t pos);
// The lines around pos at level or deeper (-1: pos's own level), their last line feed included;
// the empty region at pos's line start at level 0.
text_region indentation_block(TextBufferView& view, int64_t pos, int64_t level);
// One syntactic step wider.
text_region smart_expansion(TextBufferView& view, const text_region& r);
