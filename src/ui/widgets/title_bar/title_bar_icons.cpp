// Caption button icons: their size tables, images and theme values.
#include "ui/widgets/title_bar/title_bar_icons.h"

#include "platform/px_appearance.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_value.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/title_bar/adaptive_textures.h"
#include "ui/widgets/title_bar/caption_metrics.h"
#include "ui/widgets/title_bar/title_bar_window.h"

namespace {

// An icon has no content of its own: its image is layer 0 and its size is expressed as a content
// margin, both pushed at each theme match. Derived icons supply an image name and a size for each
// of three variants, and the base class picks the variant from the generation and scale. The
// images are requested at construction, so a change of scale only needs another choice among them.
// The tint follows the state of the parent button, which in turn reads the icon's size to compute
// its own margins.
constexpr char icon_theme_class[] = "control";

bool flat() {
    return flat_caption_generation(px_windows_generation());
}

// A variant outside 0 to 2 falls back to the first size.
vec2 pick(int variant, const vec2 (&sizes)[3]) {
    return sizes[variant < 0 || variant > 2 ? 0 : variant];
}

} // namespace

// A value is dropped silently when the control's class has no property of that name or the control
// does not accept it from themes.
void push_match_value(control& c, theme_match_result& result, const char* name, value v,
                      theme_value_kind kind) {
    const property* p = find_property(c.get_class_record(), name);
    if (p && c.accepts_theme_property(p->property_name()))
        result.set(*p, std::move(v), kind);
}

// The image name is an argument because a virtual call made here would not reach the derived icon.
title_bar_icon::title_bar_icon(const std::string& image_name) {
    set_class(icon_theme_class);
    if (textures_[0] == 0)
        textures_ = load_adaptive_textures(image_name, this);
}

void title_bar_icon::set_tints(rgba8 normal, rgba8 hover) {
    if (normal == normal_tint_ && hover == hover_tint_)
        return;
    normal_tint_ = normal;
    hover_tint_ = hover;
    rematch_and_invalidate();
}

// The variant is used as an index unchecked, so adaptive_texture_variant has to return 0 to 2.
uint32_t title_bar_icon::texture() const {
    return textures_[adaptive_texture_variant(px_windows_generation(), dpi_scale())];
}

// The sizes are asked for anew on each call, since the maximise icon's can change with the
// window's state. They go in as device pixels and come back in layout units.
vec2 title_bar_icon::icon_metrics() const {
    const vec2 sizes[3] = {icon_size(0), icon_size(1), icon_size(2)};
    return adaptive_icon_metrics(px_windows_generation(), dpi_scale(), sizes);
}

void title_bar_icon::add_theme_match_properties(theme_match_result& result) {
    const control* button = parent();
    // The hover tint depends on the button's state, so the icon lights up when the pointer is over
    // the button but beside the image. An icon without a parent keeps the normal tint.
    const bool lit =
        button && (button->attributes() & (theme_attribute::hover | theme_attribute::pressed)) != 0;
    const vec2 size = icon_metrics();
    push_match_value(*this, result, "layer0.texture", to_property_value(texture()));
    push_match_value(*this, result, "layer0.tint", to_property_value(lit ? hover_tint_ : normal_tint_));
    push_match_value(*this, result, "layer0.opacity", value(1.0));
    // The whole size goes into the left and top margins, so an icon without content measures just
    // that: 10 by 8 gives {10, 8, 0, 0}.
    push_match_value(*this, result, "content_margin", to_property_value(rect{size.x, size.y, 0, 0}));
}

void title_bar_icon::set_content_margin(const rect& margin) {
    store_content_margin(margin);
}

menu_icon::menu_icon() : title_bar_icon("menu") {}

// One classic table serves every generation that is not flat; this icon has no separate sizes
// below 8.
vec2 menu_icon::icon_size(int variant) const {
    static constexpr vec2 flat_sizes[3] = {{10, 8}, {12, 10}, {15, 11}};
    static constexpr vec2 classic_sizes[3] = {{10, 8}, {14, 10}, {16, 12}};
    return pick(variant, flat() ? flat_sizes : classic_sizes);
}

minimize_icon::minimize_icon() : title_bar_icon("min") {}

// For variant 1 this gives 12 by 1 in a flat generation, 15 by 3 below 8 and 14 by 3 otherwise.
// The flat test has to come first, as the last table takes whatever remains.
vec2 minimize_icon::icon_size(int variant) const {
    static constexpr vec2 flat_sizes[3] = {{10, 1}, {12, 1}, {15, 1}};
    static constexpr vec2 sizes_7[3] = {{10, 3}, {15, 3}, {16, 4}};
    static constexpr vec2 sizes_8[3] = {{8, 2}, {14, 3}, {16, 3}};
    const int generation = px_windows_generation();
    if (flat_caption_generation(generation))
        return pick(variant, flat_sizes);
    return pick(variant, generation < 8 ? sizes_7 : sizes_8);
}

// The restore images are requested along with the normal ones, so maximising the window only
// switches between two loaded sets.
maximize_icon::maximize_icon() : title_bar_icon("max") {
    if (restore_textures_[0] == 0)
        restore_textures_ = load_adaptive_textures("restore", this);
}

// Flat generations use one size for both images, so the window's state matters only for the
// others. In variant 0 below generation 8, the icon is 10 by 8 restored and 10 by 10 maximised,
// which also changes the margins computed from it.
vec2 maximize_icon::icon_size(int variant) const {
    static constexpr vec2 flat_sizes[3] = {{10, 10}, {12, 12}, {15, 15}};
    static constexpr vec2 sizes_7[3] = {{10, 8}, {16, 12}, {18, 14}};
    static constexpr vec2 sizes_7_maximized[3] = {{10, 10}, {16, 15}, {18, 16}};
    static constexpr vec2 sizes_8[3] = {{10, 8}, {15, 13}, {18, 14}};
    static constexpr vec2 sizes_8_maximized[3] = {{10, 10}, {15, 16}, {18, 16}};
    const int generation = px_windows_generation();
    if (flat_caption_generation(generation))
        return pick(variant, flat_sizes);
    const bool maximized = window_is_maximized(*this);
    if (generation < 8)
        return pick(variant, maximized ? sizes_7_maximized : sizes_7);
    return pick(variant, maximized ? sizes_8_maximized : sizes_8);
}

// Both sets are indexed by the same variant rule, so image and size stay matched when the window's
// state changes.
uint32_t maximize_icon::texture() const {
    if (!window_is_maximized(*this))
        return title_bar_icon::texture();
    return restore_textures_[adaptive_texture_variant(px_windows_generation(), dpi_scale())];
}

close_icon::close_icon() : title_bar_icon("close") {}

// The sizes depend on generation and variant alone: variant 2 is 15 by 15 when flat, 16 by 14
// below generation 8 and 14 by 12 otherwise.
vec2 close_icon::icon_size(int variant) const {
    static constexpr vec2 flat_sizes[3] = {{10, 10}, {12, 12}, {15, 15}};
    static constexpr vec2 sizes_7[3] = {{9, 8}, {13, 12}, {16, 14}};
    static constexpr vec2 sizes_8[3] = {{8, 7}, {11, 10}, {14, 12}};
    const int generation = px_windows_generation();
    if (flat_caption_generation(generation))
        return pick(variant, flat_sizes);
    return pick(variant, generation < 8 ? sizes_7 : sizes_8);
}
