// The style records of colour schemes: a rule's style as written, the palette of a foreground
// list, and the resolved style the renderers read for a scope.
#pragma once

#include "core/base/color.h"
#include "core/memory/ref_counted.h"

#include <cstdint>
#include <string>

enum class adjust_op : uint8_t { none = 0, set = 1, add = 2, subtract = 3, multiply = 4 };

enum class underline_kind : uint8_t { none = 0, underline = 1, squiggly = 2, stippled = 3 };

// A colour whose four components are all 0 counts as not set.
inline bool color_is_set(color c) {
    return c.r != 0 || c.g != 0 || c.b != 0 || c.a != 0;
}
inline bool same_color(color x, color y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// 256 packed colours spread over a rule's list of foregrounds; never changed once built.
class foreground_palette : public ref_counted {
public:
    rgba8 entries[256] = {};
};

// Where a foreground was written: lines and columns count from 0, -1 when unknown.
struct style_source {
    std::string file;
    int16_t line = -1;
    int16_t column = -1;
};

struct rule_style {
    SP<foreground_palette> palette;
    color foreground;
    color selection_foreground;
    color background;
    float saturation_amount = 0;
    float lightness_amount = 0;
    adjust_op saturation_op = adjust_op::none;
    adjust_op lightness_op = adjust_op::none;
    uint8_t font_style_set = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t glow = 0;
    underline_kind underline = underline_kind::none;
    // Takes no part in the ordering: layerings that differ only here share one resolved style.
    style_source foreground_source;
};

// Orders by palette identity, the three colours, the amounts, the ops and the font style bytes.
bool operator<(const rule_style& x, const rule_style& y);

struct scope_style {
    style_source foreground_source;
    SP<foreground_palette> palette;
    color foreground{0, 0, 0, 1};
    color selection_foreground;
    color background;
    // The foreground before its adjustment: underlines keep the rule's own colour.
    color base_foreground{0, 0, 0, 1};
    underline_kind underline = underline_kind::none;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t glow = 0;
};
