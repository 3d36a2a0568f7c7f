// The bar: its icon, caption and buttons, their colours, layout and the areas the window hit-tests.
#include "ui/widgets/title_bar/title_bar_background_control.h"

#include <algorithm>
#include <cmath>

#include "platform/font/font_lookup.h"
#include "platform/menu/px_menu.h"
#include "platform/pixel_snap.h"
#include "platform/px_appearance.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/property_value.h"
#include "ui/widgets/title_bar/caption_metrics.h"
#include "ui/widgets/title_bar/caption_palette.h"
#include "ui/widgets/title_bar/title_bar_buttons.h"
#include "ui/widgets/title_bar/title_bar_icons.h"
#include "ui/widgets/title_bar/title_bar_window.h"

namespace {

constexpr char background_theme_class[] = "control";
// The icon's side, in units after the theme's UI scale.
constexpr double icon_margin = 8;

void apply_button_colors(title_bar_button& button, const caption_button_colors& colors) {
    button.set_transition_speed(colors.transition_speed);
    button.set_normal(colors.normal.color, colors.normal.opacity);
    button.set_hover(colors.hover.color, colors.hover.opacity);
    button.set_pressed(colors.pressed.color, colors.pressed.opacity);
}

// A button may have no icon, in which case the tints are dropped.
void apply_icon_tints(title_bar_button& button, const caption_icon_tints& tints) {
    if (title_bar_icon* icon = button.icon())
        icon->set_tints(tints.normal, tints.hover);
}

void rematch_icon(title_bar_button& button) {
    if (title_bar_icon* icon = button.icon())
        icon->rematch_and_invalidate();
}

const rect no_bounds{0, 0, 0, 0};

} // namespace

// --- The caption ---

title_bar_caption::title_bar_caption() : eliding_label_control(std::string()) {
    elide_at_end = true;
}

void title_bar_caption::set_caption_color(rgba8 color) {
    // An unchanged colour returns early and spares a theme rematch.
    if (color == caption_color_)
        return;
    caption_color_ = color;
    rematch_and_invalidate();
}

// The stored colour is supplied again at every match, which is how the rematch in
// set_caption_color brings a new one into effect.
void title_bar_caption::add_theme_match_properties(theme_match_result& result) {
    push_match_value(*this, result, "color", to_property_value(caption_color_));
}

// --- The window icon ---

window_icon::window_icon() {
    set_class(background_theme_class);
}

void window_icon::on_window_changed() {
    themed_control::on_window_changed();
    // A texture once found is kept. While there is no native window or no icon yet, the id stays 0
    // and the next window change tries again.
    if (icon_texture_ != 0)
        return;
    px_window_t* native = native_window_of(*this);
    if (!native)
        return;
    icon_texture_ = px_window_icon(native);
    if (icon_texture_ == 0)
        return;
    // These direct writes show the icon at once; add_theme_match_properties supplies the same two
    // values whenever the theme is matched.
    layer(0).set_texture(icon_texture_);
    layer(0).set_opacity(1);
    invalidate();
}

void window_icon::add_theme_match_properties(theme_match_result& result) {
    push_match_value(*this, result, "layer0.texture", to_property_value(icon_texture_));
    push_match_value(*this, result, "layer0.opacity", value(icon_texture_ != 0 ? 1.0 : 0.0));
    // The division cancels the theme's UI scale: at a scale of 2 the margin goes in as 4 and comes
    // out as 8 units.
    const double side = icon_margin / ui_scale;
    push_match_value(*this, result, "content_margin", to_property_value(rect{side, side, side, side}));
}

// --- The bar ---

title_bar_background_control::title_bar_background_control()
    : window_icon_(new window_icon), menu_button_(new faux_menu_button), caption_(new title_bar_caption),
      minimize_button_(new minimize_button), maximize_button_(new maximize_button),
      close_button_(new close_button) {
    add_child(window_icon_.get());
    add_child(menu_button_.get());
    add_child(caption_.get());
    add_child(minimize_button_.get());
    add_child(maximize_button_.get());
    add_child(close_button_.get());
}

title_bar_background_control::~title_bar_background_control() = default;

// Returns whether anything changed and repaints nothing itself; the new bar colour shows once
// something invalidates the bar, as apply_palette does.
bool title_bar_background_control::set_colors(rgba8 text_color, rgba8 bar_color, bool inactive) {
    if (text_color == text_color_ && bar_color == bar_color_ && inactive == inactive_)
        return false;
    text_color_ = text_color;
    bar_color_ = bar_color;
    inactive_ = inactive;
    return true;
}

void title_bar_background_control::apply_palette(const caption_palette& palette) {
    caption_->set_caption_color(palette.caption);
    apply_button_colors(*menu_button_, palette.menu);
    apply_button_colors(*minimize_button_, palette.min_max);
    apply_button_colors(*maximize_button_, palette.min_max);
    apply_button_colors(*close_button_, palette.close);
    apply_icon_tints(*menu_button_, palette.menu_icon);
    apply_icon_tints(*minimize_button_, palette.min_max_icon);
    apply_icon_tints(*maximize_button_, palette.min_max_icon);
    apply_icon_tints(*close_button_, palette.close_icon);
    invalidate();
}

void title_bar_background_control::use_caption_font() {
    px_font* font = px_caption_font(native_window_of(*this));
    if (!font)
        return;
    font_descriptor& f = caption_->font();
    // The descriptor is unlocked only for the writes below and locked again after them, so a new
    // setting belongs between the two calls.
    f.set_locked(false);
    f.set_face(font->name);
    f.set_size({font->size, false});
    // Bold and italic are masked out of the style because their own setters follow.
    f.set_style(font->flags & ~(font_option::bold | font_option::italic));
    f.set_bold((font->flags & font_option::bold) != 0);
    f.set_italic((font->flags & font_option::italic) != 0);
    f.set_locked(true);
    caption_->on_theme_properties_applied();
}

void title_bar_background_control::draw(px_render_context& context, rect clip) {
    if (height() == 0)
        return;
    rect area = rect_intersection(clip, local_rect());
    rect_style fill;
    fill.color = bar_color_;
    context.draw_rect(&area, fill);
}

// Only generation 8 centres the caption by its text width, so only there does a new text width
// move it.
void title_bar_background_control::child_measure_changed(control* child) {
    if (px_windows_generation() == 8 && child == caption_.get())
        mark_layout_dirty();
}

void title_bar_background_control::on_window_changed() {
    use_caption_font();
}

void title_bar_background_control::on_scale_changed() {
    use_caption_font();
}

// Works inwards from both ends: x moves right past the icon and menu button, edge moves left past
// the caption buttons, and the caption gets what remains between them. The native window is told
// the areas last, when the bounds are final.
void title_bar_background_control::on_layout() {
    const int generation = px_windows_generation();
    const double W = width();
    const double H = height();
    const double s = dpi_scale();
    // Rounds to whole device pixels and back to units: at scale 1.5, 5 units are 7.5 pixels,
    // rounded to 8, or 5.33 units.
    const auto snap = [s](double v) { return std::round(v * s) / s; };
    // One device pixel in layout units, 0.8 at scale 1.25.
    const double p = 1 / s;
    const bool m = window_is_maximized(*this);

    // The icon's margin depends on the UI scale, so it is matched again before it is measured.
    window_icon_->rematch_and_invalidate();
    const vec2 icon_size = window_icon_->measure({0, 0}).preferred;
    const double icon_left = snap(m ? 1 : generation < 8 ? 8 : 6);
    const double icon_top = snap((H - icon_size.y) / 2);
    window_icon_->set_bounds({icon_left, icon_top, icon_left + icon_size.x, icon_top + icon_size.y});
    double x = icon_left + icon_size.x;

    if (window_has_menu_bar(*this)) {
        rematch_icon(*menu_button_);
        const vec2 size = menu_button_->measure_for_height(H);
        const double top = snap((H - size.y) / 2);
        menu_button_->set_bounds({x, top, x + size.x, top + size.y});
        x += snap(size.x);
    } else {
        // Without a menu bar the button gets empty bounds and x stays put, so the caption moves up
        // to the icon.
        menu_button_->set_bounds(no_bounds);
    }

    // Generation 10 and later keep an inset of 1, maximised or not.
    double inset = 1;
    if (generation < 8)
        inset = m ? 2 : 8;
    else if (generation < 10)
        inset = m ? 1 : 6;
    const double right = snap(W - inset);

    rematch_icon(*close_button_);
    const vec2 close_size = close_button_->measure_for_height(H);
    close_button_->set_bounds({right - close_size.x, 0, right, close_size.y});
    // Leaves a one-pixel gap: at scale 1, with right at 200 and a button 45 wide, the button
    // starts at 155 and edge becomes 154.
    double edge = right - (close_size.x + p);
    double strip_bottom = close_size.y;

    if (window_is_resizable(*this)) {
        // Maximise comes first because the buttons are placed from right to left, which puts it
        // beside close.
        for (title_bar_button* button : {static_cast<title_bar_button*>(maximize_button_.get()),
                                         static_cast<title_bar_button*>(minimize_button_.get())}) {
            const vec2 size = button->measure_for_height(H);
            button->set_bounds({edge - size.x, 0, edge, size.y});
            edge -= size.x + p;
            strip_bottom = std::max(strip_bottom, size.y);
        }
    } else {
        maximize_button_->set_bounds(no_bounds);
        minimize_button_->set_bounds(no_bounds);
    }

    x += snap(5);
    const vec2 text = caption_->measure({0, 0}).preferred;
    double top = snap((H - text.y) / 2);
    // Centres the text in the free space: with x at 100, edge at 400 and a text of 200, x moves to
    // 150. A text that does not fit stays at the left.
    if (generation == 8 && text.x < edge - x)
        x += snap((edge - x - text.x) / 2);
    if (flat_caption_generation(generation) && s >= 2)
        top -= p;
    // The caption reaches to edge whatever its text measures, so a long one is elided before the
    // buttons.
    caption_->set_bounds({x, top, edge, top + text.y});

    if (px_window_t* native = native_window_of(*this)) {
        px_title_bar_areas areas;
        areas.icon = window_icon_->bounds();
        areas.menu_button = menu_button_->bounds();
        // Starts at edge, one pixel left of the last button placed, and is as deep as the tallest
        // button.
        areas.caption_buttons = {edge, 0, right, strip_bottom};
        px_set_title_bar_areas(native, areas);
    }
}
