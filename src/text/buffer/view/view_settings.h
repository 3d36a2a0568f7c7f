// The record a text view draws and lays out from, filled from its settings object: fonts, tab and
// wrap widths, the scheme's global colours, gutter, caret, white-space, ruler and guide choices.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/syntax/schemes/scheme_globals.h"
#include "ui/html/color/color_modifier.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FontFactory;
class StylerManager;
class Syntax;
class UnicodeFont;
class settings;
class value;

// What text layout depends on: two views whose records compare equal lay the text out alike.
struct layout_settings {
    std::string syntax_path;
    std::string color_scheme_name;
    UnicodeFont* base_font = nullptr;
    enum font_slot : int {
        regular,
        bold,
        italic,
        bold_italic,
        glow,
        glow_bold,
        glow_italic,
        glow_bold_italic,
    };
    std::array<UnicodeFont*, 8> fonts{};
    float tab_width = 10;
    bool word_wrap = true;
    float wrap_width = 0;
    // 0 plain, 1 min, 2 max.
    uint8_t wrap_width_style = 0;
    float line_padding_top = 0;
    float line_padding_bottom = 0;
    bool indent_subsequent_lines = true;
    FontFactory* font_factory = nullptr;
};

// Fonts by identity (the factory hands out one object per face, size and options), the rest by
// value; the base font and the glow slots do not take part.
bool layout_settings_equal(const layout_settings& a, const layout_settings& b);

struct ruler {
    // Pixels from the text's left edge.
    float x = 0;
    // 0 dotted, 1 stippled, 2 solid.
    uint8_t style = 0;
};

// How white space is drawn in one kind of place.
enum white_space_kind : uint8_t {
    white_space_none = 0,
    white_space_tabs = 1,
    white_space_spaces = 2,
    white_space_all = 3,
    white_space_mixed_tabs = 5,
    white_space_mixed_spaces = 6,
    white_space_mixed = 7,
};

struct white_space_drawing {
    uint8_t leading = 0;
    uint8_t enclosed = 0;
    uint8_t trailing = 0;
    uint8_t isolated = 0;
    uint8_t selection = 0;
};

// Bits of view_settings::indent_guides.
namespace indent_guide_flag {
constexpr uint8_t draw_normal = 0x1;
constexpr uint8_t draw_active_single = 0x2;
constexpr uint8_t draw_active = 0x4;
constexpr uint8_t normal_stippled = 0x8;
constexpr uint8_t active_single_stippled = 0x10;
constexpr uint8_t active_stippled = 0x20;
} // namespace indent_guide_flag

enum class caret_style : int32_t { solid = 0, smooth = 1, phase = 2, blink = 3 };

struct view_settings {
    // Makes the "#Null" font through the factory (when there is one) for every slot.
    explicit view_settings(FontFactory* factory);

    scheme_globals globals;
    float margin;
    bool line_numbers = false;
    bool relative_line_numbers = false;
    bool gutter = true;
    bool fold_buttons = true;
    bool fade_fold_buttons = true;
    // 0 on, 1 off, 2 auto (which still reserves the mark column).
    uint8_t mini_diff = 0;
    bool draw_minimap_border = false;
    bool highlight_gutter = true;
    bool highlight_line_number = true;
    bool highlight_line = true;
    double scroll_past_end = 1.0;
    bool draw_debug = false;
    bool draw_centered = false;
    bool match_brackets = true;
    bool match_brackets_content = true;
    bool match_tags = true;
    bool match_selection = true;
    std::vector<ruler> rulers;
    bool want_vertical_scroll_bar = true;
    bool want_horizontal_scroll_bar = true;
    white_space_drawing white_space;
    bool inverse_caret = false;
    uint8_t indent_guides = 0;
    double caret_blink_interval = 0;
    caret_style caret = caret_style::smooth;
    int32_t caret_extra_top = 0;
    int32_t caret_extra_bottom = 0;
    int32_t caret_extra_width = 0;
    // "caret_extra_width" as last read, before the wide caret's extra pixel.
    int32_t caret_extra_width_setting = 0;
    bool drag_text = true;
    int16_t scroll_context_lines = 0;
    // Set by the view's owner; never read from settings.
    color_modifier background_modifier;
    layout_settings layout;
};

// The background of the scheme with the view's modifier applied, as bytes r, g, b, a.
std::array<uint8_t, 4> background_rgba(const view_settings& s);

// "dotted" 0, "stippled" 1, "solid" 2; anything else false with out untouched.
bool parse_underline_style(const value* v, uint8_t& out);

// The syntax loader's answers a view needs.
class view_syntax_source {
public:
    virtual ~view_syntax_source() = default;
    // The scope name of the syntax at path; empty when unknown.
    virtual std::string scope_for_path(const std::string& path) = 0;
    // Null when it cannot be loaded.
    virtual SP<Syntax> get_syntax(const std::string& path) = 0;
};

// Refills s from values (keys absent or of another kind keep the fields marked kept). syntaxes
// answers the "auto" word wrap and may be null; schemes gives the colour scheme and may be null.
void apply_view_settings(view_settings& s, const SP<settings>& values, view_syntax_source* syntaxes,
                         StylerManager* schemes);
