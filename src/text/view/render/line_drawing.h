// What one frame of a text view's drawing is made from: the draw request a view fills, the region
// draw list entries, block caret boxes, and the text runs and line records the drawing pass
// collects from its band walk.
#pragma once

#include "core/base/color.h"
#include "platform/geometry.h"
#include "text/storage/records/text_region.h"
#include "text/syntax/schemes/scope_style.h"

#include <cstdint>
#include <functional>
#include <vector>

class Styler;
struct chunk;
struct view_settings;

namespace draw_flag {
inline constexpr uint32_t focused = 2;
// Selections take the find-highlight style.
inline constexpr uint32_t find_highlight = 8;
// The view's scale differs from 1 (a scaled-down view): fills instead of outlines, solid
// underlines, no fold icons.
inline constexpr uint32_t scaled = 16;
// Of mixed white space, the spaces are the odd ones out (else the tabs).
inline constexpr uint32_t mixed_spaces = 32;
} // namespace draw_flag

// One region set to paint, as the view derives it from the set and its flags.
struct region_draw_entry {
    scope_style style;
    bool restyle = false;
    bool show_empty = false;
    bool empty_as_underline = false;
    bool outline = false;
    bool fill = false;
    rgba8 outline_colour;
    // Underlines and empty-region markers.
    rgba8 second_colour;
    underline_kind underline = underline_kind::none;
    std::vector<text_region> regions;
};

// A block caret's box, painted under the text.
struct caret_box {
    rect box;
    rgba8 colour;
    bool rounded = false;
    // Outlines the box so that it stays visible over text of its own colour; transparent: none.
    rgba8 border;
};

// A set of regions drawn in one style (bracket and tag matches, the view's highlights).
struct highlight_entry {
    scope_style style;
    std::vector<text_region> regions;
};

struct line_draw_request {
    uint32_t flags = 0;
    // The visible layout rectangle.
    rect area;
    vec2 viewport;
    const view_settings* settings = nullptr;
    // Null: every chunk takes the scheme's foreground.
    Styler* styler = nullptr;
    // Sorted by position.
    std::vector<text_region> selections;
    std::vector<region_draw_entry> region_list;
    std::vector<highlight_entry> highlights;
    // The matched brackets: the opening position and the position after the closing bracket.
    int64_t bracket_open = -1;
    int64_t bracket_close = -1;
    // The opening and the closing tag names.
    text_region tag_open{0, 0};
    text_region tag_close{0, 0};
    // Behind the lines that hold a caret (from the gutter pass or the line bands).
    std::vector<rect> line_highlights;
    std::vector<caret_box> carets;
    // Draws the fold icon in the box tinted; null while the icon is not loaded.
    std::function<void(rect box, rgba8 tint)> fold_icon;
};

namespace run_flag {
inline constexpr uint8_t selected = 1;
inline constexpr uint8_t leading = 2;
inline constexpr uint8_t trailing = 4;
} // namespace run_flag

// One placed piece of text, or the part of it drawn in one style.
struct styled_run {
    const scope_style* style = nullptr;
    // The placed piece: its chunk, its characters [piece_first, piece_end) of the chunk, and x.
    const chunk* source = nullptr;
    uint32_t piece_first = 0;
    uint32_t piece_end = 0;
    double x = 0;
    double right = 0;
    // Top of the text (line top + pad above) and the visual line's height.
    double top = 0;
    double line_height = 0;
    // The drawn part [first, end) of the chunk and where it lies.
    uint32_t first = 0;
    uint32_t end = 0;
    double part_x = 0;
    double part_right = 0;
    int64_t position = 0;
    uint8_t flags = 0;

    bool whole() const { return first == piece_first && end == piece_end; }
    bool is_newline() const;
    int64_t end_position() const { return position + (end - first); }
};

struct line_record {
    double top = 0;
    double height = 0;
    double tab_width = 0;
    // A line of white space only: takes the levels of the next line that is not.
    bool white = false;
    // Appended for the line after the view: its levels count, it is not drawn.
    bool drawn = true;
    uint16_t level = 0;
    uint16_t counters[32] = {};
};
