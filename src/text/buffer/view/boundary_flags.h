// What kind of boundary lies at a position, from the characters on both sides and the buffer's
// separator lists: the stops of caret movement, word deletion and word selection.
#pragma once

#include "text/storage/records/text_region.h"

#include <cstdint>
#include <string>

class TextBufferView;

namespace boundary {
constexpr uint32_t word_begin = 0x1;
constexpr uint32_t word_end = 0x2;
constexpr uint32_t punct_begin = 0x4;
constexpr uint32_t punct_end = 0x8;
constexpr uint32_t sub_word_begin = 0x10;
constexpr uint32_t sub_word_end = 0x20;
constexpr uint32_t line_begin = 0x40;
constexpr uint32_t line_end = 0x80;
constexpr uint32_t empty_line = 0x100;
constexpr uint32_t inside_word = 0x200;
constexpr uint32_t space_then_punct = 0x400;
constexpr uint32_t punct_then_space = 0x800;
constexpr uint32_t opening_stop = 0x1000;
constexpr uint32_t closing_stop = 0x2000;
} // namespace boundary

using boundary_flags = uint32_t;

boundary_flags classify_boundary(TextBufferView& view, const std::u32string& word_separators,
                                 const std::u32string& sub_word_separators, int64_t pos);
// With the buffer's own separator lists.
boundary_flags boundary_class(TextBufferView& view, int64_t pos);
// The first position after pos, a grapheme at a time, whose flags meet mask; the end of the text
// (or 0 backward) when none does.
int64_t find_boundary(TextBufferView& view, int64_t pos, bool forward, boundary_flags mask);
int64_t find_boundary(TextBufferView& view, int64_t pos, bool forward, boundary_flags mask,
                      const std::u32string& word_separators, const std::u32string& sub_word_separators);

// The word, or run of other characters, around pos.
text_region view_word(TextBufferView& view, int64_t pos);
// The word around pos when pos lies inside one, else the empty region at pos.
text_region view_inner_word(TextBufferView& view, int64_t pos);
// From the start of the word at the region's smaller end to the end of the word at its larger.
text_region word_cover(TextBufferView& view, const text_region& r);
