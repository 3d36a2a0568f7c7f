// Paragraphs and rewrapping: plain paragraphs (blank lines between them, comments apart from
// code), markup-aware ones (punctuation-only lines between them, list items on their own), and
// wrapping a paragraph to a width with its comment markers or list indentation on every new line.
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <string>
#include <vector>

class TextBuffer;
class TextBufferView;

bool is_blank_line(TextBuffer& buffer, const text_region& line);
bool is_comment_line(TextBuffer& buffer, const text_region& line);
bool is_separator_line(TextBuffer& buffer, const text_region& line);
bool has_list_marker(TextBuffer& buffer, const text_region& line);

// From a line start to a full line end.
text_region plain_paragraph(TextBufferView& view, const text_region& r);
text_region markup_paragraph(TextBufferView& view, const text_region& r);

// The paragraphs of the selection that wrapping rewraps, in text order.
std::vector<text_region> wrap_paragraphs(TextBufferView& view);
// Rewraps the paragraph in region to width columns; a prefix tab counts to the next tab stop.
void wrap_paragraph(TextBufferView& view, const text_region& region, int64_t width);
// Every paragraph of the selection, the last first.
void wrap_lines(TextBufferView& view, int64_t width);

// Each region becomes its paragraph.
void expand_selection_to_paragraph(TextBufferView& view, bool markup_aware);
