// How menu bars and menu popups look: their font, sizes in DIP and colours, and drawing a caption
// with its underlined access key.
#pragma once

#include "core/base/color.h"
#include "platform/geometry.h"

struct menu_text;
struct px_font;
class px_render_context;

struct menu_palette {
    rgba8 bar_background;
    rgba8 bar_hot;
    rgba8 bar_open;
    rgba8 popup_background;
    rgba8 border;
    rgba8 text;
    rgba8 disabled_text;
    rgba8 highlight;
    rgba8 highlight_text;
    rgba8 separator;
};

// The light or the dark colours.
const menu_palette& menu_colors(bool dark);
// An opaque colour from 0xRRGGBB.
rgba8 menu_rgb(uint32_t rgb);

// Bold for a menu's default entry.
px_font* menu_font(bool bold = false);
// One line of menu text with its padding: the height of the bar and of a popup item.
double menu_line_height();
double menu_text_width(const char* text, size_t length, bool bold = false);

constexpr double menu_separator_height = 7;
// A popup's border and the room above its first and below its last item.
constexpr double menu_popup_border = 1;
constexpr double menu_popup_padding = 3;
// Room for the check mark before a caption, and for the submenu arrow after it.
constexpr double menu_check_gutter = 24;
constexpr double menu_arrow_gutter = 22;
// Between the caption and the shortcut.
constexpr double menu_shortcut_gap = 28;
// Each side of a bar heading's caption.
constexpr double menu_heading_padding = 8;

// Draws the caption with its top-left at (x, top) of a line, underlining the access key.
void draw_menu_caption(px_render_context& context, const menu_text& text, double x, double top, rgba8 color,
                       bool bold = false);
// Draws text (no access key) with its top-left at (x, top) of a line.
void draw_menu_plain(px_render_context& context, const char* text, size_t length, double x, double top,
                     rgba8 color, bool bold = false);
