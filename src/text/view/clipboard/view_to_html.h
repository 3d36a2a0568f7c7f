// A view's text as HTML that keeps its colouring: a span per token run with the scheme's colours
// and font styles, optionally inside a div with the view's font, colours and tab size.
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <string>

class TextBufferView;

// The bits of copy_as_html's arguments.
namespace html_copy_flags {
constexpr uint32_t enclosing_tags = 1;
// Blanks and tabs as non-breaking spaces, tabs up to the next tab stop.
constexpr uint32_t zarirevu = 2;
constexpr uint32_t no_font_size = 4;
constexpr uint32_t no_font_family = 8;
} // namespace html_copy_flags

// The regions in their order, nothing between them; a region's first and last runs are cut to it.
std::string view_to_html(TextBufferView& view, const region_set& regions, uint32_t flags);
