// Bordered labels: their property class, setters, measure and drawing.
#include "ui/widgets/labels/label_with_border_control.h"

#include <cmath>

#include "core/base/color.h"
#include "platform/font/font_lookup.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "ui/widgets/labels/eliding_label_control.h"

#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/themed/themed_control.h"

namespace {

// Draws a label inside a rounded box with a border, a background and margins around the text. The
// box exists only while its border or background colour has some alpha, and that one test decides
// both whether measure adds room and whether draw paints it. Margins, widths and radii are stored
// in device pixels, converted once when set. Drawing paints the box, moves the origin to the
// content corner, and then either lets the base label draw or, when the text is too wide, draws a
// shortened copy.
property_table make_border_properties() {
    property_table table;
    register_property<label_with_border_control, rgba8>(
        table, "border_color", [](const label_with_border_control& l) { return l.border_color(); },
        [](label_with_border_control& l, rgba8 c) { l.set_border_color(c); }, rgba8{0});
    register_property<label_with_border_control, rgba8>(
        table, "background_color", [](const label_with_border_control& l) { return l.background_color(); },
        [](label_with_border_control& l, rgba8 c) { l.set_background_color(c); }, rgba8{0});
    register_property<label_with_border_control, rect>(
        table, "content_margin", [](const label_with_border_control& l) { return l.content_margin(); },
        [](label_with_border_control& l, rect r) { l.set_content_margin(r); }, rect{4, 0, 4, 0});
    register_property<label_with_border_control, rect>(
        table, "border_width", [](const label_with_border_control& l) { return l.border_width(); },
        [](label_with_border_control& l, rect r) { l.set_border_width(r); }, rect{1, 1, 1, 1});
    register_property<label_with_border_control, rect>(
        table, "border_radius", [](const label_with_border_control& l) { return l.border_radius(); },
        [](label_with_border_control& l, rect r) { l.set_border_radius(r); }, rect{3, 3, 3, 3});
    return table;
}

} // namespace

// The starting rects go through the same conversion as in the setters, so setting one of these
// values again at the same scale counts as no change.
label_with_border_control::label_with_border_control()
    : label_control(std::string()), content_margin_(rect_to_device_pixels({4, 0, 4, 0})),
      border_width_(rect_to_device_pixels({1, 1, 1, 1})),
      border_radius_(rect_to_device_pixels({3, 3, 3, 3})) {}

const control_class_info& label_with_border_control::class_record() {
    static const control_class_info record = make_class_record(
        "label_with_border_control", make_border_properties(), &label_control::class_record());
    return record;
}

const control_class_info& label_with_border_control::get_class_record() const {
    return class_record();
}

void label_with_border_control::set_visible_color(rgba8& field, rgba8 color) {
    if (color == field)
        return;
    // Size depends only on whether alpha is zero: going from half to full alpha just repaints,
    // while going from 0 to half brings in the margins. Only this colour is looked at, so the
    // parent may be told even though the other colour already keeps the box visible.
    const bool room_changed = (field.alpha() == 0) != (color.alpha() == 0);
    field = color;
    invalidate();
    if (room_changed && parent())
        parent()->child_measure_changed(this);
}

void label_with_border_control::set_device_rect(rect& field, const rect& value) {
    const rect device = rect_to_device_pixels(value);
    // The comparison is made after conversion, so two values that land on the same device pixels
    // count as equal and cause no new layout.
    if (device == field)
        return;
    field = device;
    if (parent())
        parent()->child_measure_changed(this);
}

void label_with_border_control::set_border_color(rgba8 color) {
    set_visible_color(border_color_, color);
}

void label_with_border_control::set_background_color(rgba8 color) {
    set_visible_color(background_color_, color);
}

void label_with_border_control::set_content_margin(const rect& margin) {
    set_device_rect(content_margin_, margin);
}

void label_with_border_control::set_border_width(const rect& width) {
    set_device_rect(border_width_, width);
}

void label_with_border_control::set_border_radius(const rect& radius) {
    set_device_rect(border_radius_, radius);
}

bool label_with_border_control::has_visible_box() const {
    // Alpha alone decides; a colour with red, green or blue set but zero alpha still counts as no
    // box.
    return border_color_.alpha() != 0 || background_color_.alpha() != 0;
}

void label_with_border_control::corner_radii(float out[4]) const {
    // The rect holds the corners in drawing order: top-left, top-right, bottom-right, bottom-left.
    out[0] = float(border_radius_.x0);
    out[1] = float(border_radius_.y0);
    out[2] = float(border_radius_.x1);
    out[3] = float(border_radius_.y1);
    // Mode 1 squares the two right corners and mode 2 the two left ones; any other value keeps all
    // four radii.
    if (corner_mode_ == 1)
        out[1] = out[2] = 0;
    else if (corner_mode_ == 2)
        out[0] = out[3] = 0;
}

void label_with_border_control::draw(px_render_context& context, rect clip) {
    // Without a visible box the text starts at the label's own corner, with no margins, just as
    // measure reports it. Empty text paints no box either, even when the colours are visible.
    if (!has_visible_box() || text().empty()) {
        label_control::draw(context, clip);
        return;
    }
    // Half away from zero: the scale is never negative, so plain rounding serves.
    const double dy = lowered_ ? std::round(ui_scale) : 0;
    // Lowering moves only the top edge: at a UI scale of 1.5 dy is 2 and the box runs from 2 down
    // to the unchanged bottom.
    rect box{0, dy, width(), height()};
    float radii[4];
    corner_radii(radii);
    border_style border;
    // The border's sides run top, right, bottom, left; the widths are kept as left, top, right, bottom.
    const double widths[4] = {border_width_.y0, border_width_.x1, border_width_.y1, border_width_.x0};
    const argb_color border_argb = color_to_argb(color::from_rgba8(border_color_));
    for (int i = 0; i < 4; ++i) {
        border.widths[i] = float(widths[i]);
        border.colors[i] = border_argb;
    }
    // The box has to be painted before the text, which would otherwise disappear under the
    // background.
    context.draw_rounded_rect(&box, background_color_, radii, &border);
    const double dx = content_margin_.x0;
    // The text takes the lowering along, so it keeps its distance from the top edge of the box.
    const double ty = content_margin_.y0 + dy;
    context.translate(dx, ty);
    // A box narrower than its text (a long name in a short row) ends its text with "…" inside the
    // box instead of letting it run past the border.
    const double inner = width() - content_margin_.x0 - content_margin_.x1;
    // The base measure is named explicitly because this class's own would add the margins that
    // inner already leaves out. With a width of 60 and margins of 4 and 4, inner is 52: a text 70
    // wide is shortened, one 50 wide goes to the base draw. There fade_range calls this class's
    // measure and compares 58 with 60, so a text that fits does not fade.
    if (label_control::measure({inner, height()}).preferred.x > inner + 0.0001)
        draw_elided(context, inner);
    else
        label_control::draw(context, {clip.x0 - dx, clip.y0 - ty, clip.x1 - dx, clip.y1 - ty});
    // Both branches have to reach this line, or whatever is drawn next with this context would be
    // shifted.
    context.translate(-dx, -ty);
}

void label_with_border_control::draw_elided(px_render_context& context, double inner_width) {
    // The base class checks opacity in its own drawing, which this path bypasses, so the check is
    // repeated here.
    if (opacity() == 0)
        return;
    font_glyph_cache& glyphs = font_glyph_cache_for(*font().font());
    // Margins wider than the label make the inner width negative; it then counts as 0.
    const std::string shown = elide_text_end(glyphs, text(), std::max(0.0, inner_width));
    color ink = color::from_rgba8(fg());
    // Opacity scales the text colour's alpha as in the base drawing. Only this colour goes into
    // the style; the label's shadow and fade settings are not used on this path.
    ink.a *= opacity();
    text_run_style style;
    style.color = ink.to_rgba8();
    glyphs.draw_run(context, {0, 0}, substring(shown), style);
}

measure_result label_with_border_control::measure(vec2 available) {
    if (!has_visible_box())
        return label_control::measure(available);
    const double horizontal = content_margin_.x0 + content_margin_.x1;
    const double vertical = content_margin_.y0 + content_margin_.y1;
    measure_result m = label_control::measure({available.x - horizontal, available.y - vertical});
    // The extra height is added for empty text too, so a label with a visible box keeps its height
    // when its text is cleared.
    const double extra_height = vertical + ui_scaled(2);
    // Empty text gets no margins at the sides, so such a label measures zero wide.
    const double extra_width = text().empty() ? 0 : horizontal;
    // All three sizes grow alike and so stay equal, as the base returns them. A text of 50 by 14
    // with side margins of 4, none above or below, and ui_scaled(2) giving 2 becomes 58 by 16; the
    // border widths are not part of the sum.
    for (vec2* size : {&m.minimum, &m.maximum, &m.preferred}) {
        size->x += extra_width;
        size->y += extra_height;
    }
    return m;
}
