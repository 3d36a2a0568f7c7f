// Caption buttons: state colours, margins, theme values and click actions.
#include "ui/widgets/title_bar/title_bar_buttons.h"

#include <cmath>

#include "platform/menu/px_menu.h"
#include "platform/px_appearance.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "ui/controls/registry/property_value.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/title_bar/adaptive_textures.h"
#include "ui/widgets/title_bar/caption_metrics.h"
#include "ui/widgets/title_bar/title_bar_icons.h"
#include "ui/widgets/title_bar/title_bar_window.h"

namespace {

// Nothing is drawn here directly: a button keeps a colour and opacity for each state, and
// add_theme_match_properties turns them, with the margins and the icon's size, into layer 0 and
// content margin values in the match result. The setters therefore store and ask for a new match
// rather than touching the layer. Each subclass supplies its icon as first child, its margin rule
// and its click action. The click handlers look up the native window at the moment of the click
// and do nothing without one.
constexpr char button_theme_class[] = "control";
// The older generation's caption button images are cut into nine cells 3 pixels from each edge.
constexpr rect classic_inner_margin{3, 3, 3, 3};

rect scaled_down(const rect& r, double s) {
    return {r.x0 / s, r.y0 / s, r.x1 / s, r.y1 / s};
}

// The flat rule needs the kind, the scale and whether the window can be resized; the classic rule
// also depends on the generation and on whether the window is maximised. The state is read on
// every call, so a new match picks up a change of it. The result is in device pixels and has to be
// divided by the scale before it is used for layout.
rect caption_button_margins(const control& c, caption_button_kind kind) {
    const int generation = px_windows_generation();
    const double s = c.dpi_scale();
    if (flat_caption_generation(generation))
        return flat_caption_button_margins(kind, s, window_is_resizable(c));
    return classic_caption_button_margins(generation, kind, s, window_is_maximized(c),
                                          window_is_resizable(c));
}

} // namespace

title_bar_button::title_bar_button() {
    set_class(button_theme_class);
}

void title_bar_button::set_transition_speed(double speed) {
    if (speed == transition_speed_)
        return;
    transition_speed_ = speed;
    rematch_and_invalidate();
}

void title_bar_button::set_normal(rgba8 color, double opacity) {
    set_look(normal_color_, normal_opacity_, color, opacity);
}

void title_bar_button::set_hover(rgba8 color, double opacity) {
    set_look(hover_color_, hover_opacity_, color, opacity);
}

void title_bar_button::set_pressed(rgba8 color, double opacity) {
    set_look(pressed_color_, pressed_opacity_, color, opacity);
}

// The references are the members of one state, so the three public setters share this comparison.
// Both values must be equal for the call to be skipped; a change to a state not now showing also
// causes a new match.
void title_bar_button::set_look(rgba8& color, double& opacity, rgba8 new_color, double new_opacity) {
    if (new_color == color && new_opacity == opacity)
        return;
    color = new_color;
    opacity = new_opacity;
    rematch_and_invalidate();
}

// Unlike the other setters this asks for no new match, because close_button calls it while a match
// is being filled in. A caller outside a match has to request one itself for the image to show.
void title_bar_button::set_background(uint32_t texture, const rect& inner_margin) {
    background_texture_ = texture;
    background_inner_margin_ = inner_margin;
}

// The height is stored before the match and the measurement because the vertical centring in
// add_theme_match_properties is computed from it. The request is made even when the height is the
// same as before.
vec2 title_bar_button::measure_for_height(double height) {
    available_height_ = height;
    rematch_and_invalidate();
    return measure({0, 0}).preferred;
}

// Null when there is no child or when the first child is of another class, so callers have to test
// the result.
title_bar_icon* title_bar_button::icon() const {
    return dynamic_cast<title_bar_icon*>(first_child());
}

void title_bar_button::add_theme_match_properties(theme_match_result& result) {
    rgba8 state_color = normal_color_;
    double state_opacity = normal_opacity_;
    // Pressed is tested first, so a button that is both hovered and pressed takes the pressed
    // look.
    if (attributes() & theme_attribute::pressed) {
        state_color = pressed_color_;
        state_opacity = pressed_opacity_;
    } else if (attributes() & theme_attribute::hover) {
        state_color = hover_color_;
        state_opacity = hover_opacity_;
    }

    // A button without an icon is laid out as if the icon had zero size.
    const title_bar_icon* child = icon();
    const vec2 icon_size = child ? child->icon_metrics() : vec2{};
    const double s = dpi_scale();
    rect g = scaled_down(margins(), s);
    // Zero top and bottom margins from a flat rule mean that the vertical placement is worked out
    // here; a rule that gives either of them is used as it is.
    if (flat_caption_generation(px_windows_generation()) && g.y0 == 0 && g.y1 == 0) {
        // Centred in a button one device pixel lower than the bar.
        const double a = available_height_ - std::round(s) / s - icon_size.y;
        // The top margin is rounded to a whole device pixel and the bottom one takes the
        // remainder, so their sum stays exact. At scale 1 with a height of 30 and an icon 10 high,
        // a is 19, the top becomes 10 and the bottom 9.
        g.y0 = std::round(a / 2 * s) / s;
        g.y1 = a - g.y0;
    }

    push_match_value(*this, result, "content_margin", to_property_value(g));
    push_match_value(*this, result, "layer0.tint", to_property_value(state_color));
    // Texture 0 stands for no image; the layer then gets a tint and an opacity but neither texture
    // nor inner margin.
    if (background_texture_ != 0) {
        push_match_value(*this, result, "layer0.texture", to_property_value(background_texture_));
        push_match_value(*this, result, "layer0.inner_margin", to_property_value(background_inner_margin_));
    }
    // The opacity goes in as an animated value with a target and a speed, so a change of state
    // moves towards the new opacity; the tint above is a plain value.
    value::object fade;
    fade["target"] = value(state_opacity);
    fade["speed"] = value(transition_speed_);
    fade["interpolation"] = value(0);
    push_match_value(*this, result, "layer0.opacity", value(std::move(fade)), theme_value_kind::animated);
}

void title_bar_button::set_content_margin(const rect& margin) {
    store_content_margin(margin);
}

faux_menu_button::faux_menu_button() {
    // The icon has to be the first child, since icon() looks nowhere else.
    const SP<menu_icon> child(new menu_icon);
    add_child(child.get());
    set_background(load_adaptive_texture("menu-bg", this, "menu-bg.png"), {6, 6, 6, 6});
    set_on_click([this] {
        px_window_t* native = native_window_of(*this);
        if (!native)
            return;
        // The menu opens below the button's left edge.
        const rect r = bounds_in_window();
        // The anchor is set before the popup is asked for. It uses the window coordinates of the
        // button's lower left corner, taken at the click, so it follows the current layout.
        px_set_menu_button_anchor(native, {r.x0, r.y1});
        px_show_main_menu_popup(native);
    });
}

// The icon's size changes with generation and scale, so it is fetched again on each call; without
// an icon the rule gets a null size.
rect faux_menu_button::margins() const {
    const title_bar_icon* child = icon();
    if (!child)
        return menu_button_margins(dpi_scale(), nullptr);
    const vec2 size = child->icon_metrics();
    return menu_button_margins(dpi_scale(), &size);
}

minimize_button::minimize_button() {
    const SP<minimize_icon> child(new minimize_icon);
    add_child(child.get());
    // This image does not depend on the window's state, so it can be set once here, while the
    // close button chooses its own at each match.
    if (px_windows_generation() < 8)
        set_background(load_adaptive_texture("bl", this), classic_inner_margin);
    set_on_click([this] {
        if (px_window_t* native = native_window_of(*this))
            px_minimize_window(native);
    });
}

rect minimize_button::margins() const {
    return caption_button_margins(*this, caption_button_kind::minimize);
}

maximize_button::maximize_button() {
    const SP<maximize_icon> child(new maximize_icon);
    add_child(child.get());
    // The window's state is read at the click, so the one handler serves both directions.
    set_on_click([this] {
        if (px_window_t* native = native_window_of(*this))
            px_set_window_maximized(native, !px_is_window_maximized(native));
    });
}

rect maximize_button::margins() const {
    return caption_button_margins(*this, caption_button_kind::maximize);
}

close_button::close_button() {
    const SP<close_icon> child(new close_icon);
    add_child(child.get());
    set_on_click([this] {
        if (px_window_t* native = native_window_of(*this))
            px_close_window(native);
    });
}

rect close_button::margins() const {
    return caption_button_margins(*this, caption_button_kind::close);
}

// The choice is repeated at every match because it depends on whether the window can be resized,
// which may differ from one match to the next.
void close_button::add_theme_match_properties(theme_match_result& result) {
    // The older generation draws a fixed-size window's close button from an image of its own.
    if (px_windows_generation() < 8)
        set_background(load_adaptive_texture(window_is_resizable(*this) ? "br" : "brl", this),
                       classic_inner_margin);
    // This comes last because the base pushes the background that was just set; called earlier, it
    // would push the previous one.
    title_bar_button::add_theme_match_properties(result);
}
