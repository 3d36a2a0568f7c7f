// The ordering of rule styles that keys a styler's resolved styles.
#include "text/syntax/schemes/scope_style.h"

#include <cstdint>
#include <tuple>

namespace {

// Orders rule styles by comparing tuples whose parts, the palette address aside, refer into the
// styles, so a key may not outlive its style; going by address keeps two separately built palettes
// with equal colours apart.
auto color_key(const color& c) {
    return std::tie(c.r, c.g, c.b, c.a);
}

auto style_key(const rule_style& s) {
    return std::tuple_cat(std::make_tuple(reinterpret_cast<uintptr_t>(s.palette.get())),
                          color_key(s.foreground), color_key(s.selection_foreground), color_key(s.background),
                          std::tie(s.saturation_amount, s.lightness_amount, s.saturation_op, s.lightness_op,
                                   s.font_style_set, s.bold, s.italic, s.glow, s.underline));
}

} // namespace

bool operator<(const rule_style& x, const rule_style& y) {
    return style_key(x) < style_key(y);
}
