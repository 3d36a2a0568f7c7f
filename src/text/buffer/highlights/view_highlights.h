// What a view draws over its tokens, gathered before each paint: the matching bracket and tag
// pairs, its keyed region sets with their colours, the other occurrences of a selected word, the
// caret lines, the gutter icons and the modification marks.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TextBufferView;
struct scope_style;

// One entry of the highlight list handed to the renderer.
struct region_highlight {
    const scope_style* style = nullptr;
    uint8_t filled = 0;
    uint8_t draw_empty = 0;
    uint8_t empty_as_bar = 0;
    uint8_t outlined = 0;
    uint8_t fill_allowed = 0;
    rgba8 fill_colour;
    rgba8 outline_colour;
    // 2 stippled, 3 squiggly, 1 solid, 0 none.
    int32_t underline = 0;
    region_set regions;
};

// Flags of a keyed region set that decide how it is drawn.
namespace highlight_flag {
inline constexpr int32_t draw_empty = 0x1;
inline constexpr int32_t hide_on_minimap = 0x2;
inline constexpr int32_t draw_empty_as_bar = 0x4;
inline constexpr int32_t no_fill = 0x20;
inline constexpr int32_t highlight_colour = 0x40;
inline constexpr int32_t hidden = 0x80;
inline constexpr int32_t no_outline = 0x100;
inline constexpr int32_t solid_underline = 0x200;
inline constexpr int32_t squiggly_underline = 0x400;
inline constexpr int32_t stippled_underline = 0x800;
inline constexpr int32_t find_area = 0x4000;
} // namespace highlight_flag

struct view_highlights {
    std::vector<region_highlight> regions;
    // From the opening bracket to past the closing one; empty when no pair is drawn.
    text_region brackets{0, 0, -1.0};
    // The opening and the closing tag; empty when no pair is drawn.
    text_region open_tag{0, 0, -1.0};
    text_region close_tag{0, 0, -1.0};
};

// Whether the view is drawn at another scale than 1.
bool view_zoomed(const TextBufferView& view);

// The lists for a paint of the visible text region. Updates the selection's match pattern.
view_highlights build_view_highlights(TextBufferView& view, text_region visible);

// "\b" + the escaped word + "\b" when the selection is one whole word of 1 to 4000 characters;
// else empty.
std::u32string match_selection_pattern(TextBufferView& view);

// The resource path of a gutter icon: "res://" + the icon when it names a folder, else the shipped
// common icon of that name. Empty when the name could reach outside a package (".." or empty
// components, a leading "/", a NUL).
std::string gutter_icon_path(substring icon);

// Lines given by (first position, end position).
using line_list = std::vector<std::pair<int64_t, int64_t>>;
// For each empty region its line (the whole line with its line feed under word wrap, else the
// empty region at its start); for each non-empty region the line of its caret, one character back
// for a forward region when exactly one of inverse_caret and blink is set.
line_list caret_lines(TextBufferView& view, bool blink);

// An icon wanted at a line start, in line order.
struct gutter_icon_request {
    int64_t line_start = 0;
    std::string path;
    rgba8 tint;
};
std::vector<gutter_icon_request> gutter_icon_requests(TextBufferView& view, text_region visible);

// The modification mark of every visible line (with the regions around them that give hunks
// their context), and the row of the first visible line; none when the view shows no marks.
std::vector<uint32_t> modification_marks(TextBufferView& view, text_region visible, int64_t& first_row);
