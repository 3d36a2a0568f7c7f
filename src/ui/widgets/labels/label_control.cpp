// Labels: their class record, measuring the shaped text, the fade range and drawing.
#include "ui/widgets/labels/label_control.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/font/font_lookup.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/widgets/labels/label_lines.h"
#include "ui/widgets/labels/make_tool_tip.h"

namespace {

// Turns a label's text into one shaped layout that measuring and drawing share. The layout is
// built on first use and kept until text_changed drops it, which happens on a new text or when a
// theme pass finds the font changed. Drawing compares the measured width with the control's actual
// width to decide on a fade, then paints the shadow and the text over it. Setters that can alter
// the size also tell the parent, while those for colour, opacity and fading only repaint.
constexpr uint32_t italic_style = 0x2;

// This and change_font give the compound property plain functions to point at, one for each
// overload of font().
const font_descriptor& read_font(const label_control& l) {
    return l.font();
}
font_descriptor& change_font(label_control& l) {
    return l.font();
}

property_table make_label_properties() {
    property_table table;
    register_compound_property<label_control, font_descriptor>(table, "font", &read_font, &change_font,
                                                               font_descriptor::class_record());
    register_property<label_control, rgba8>(
        table, "fg", [](const label_control& l) { return l.fg(); },
        [](label_control& l, rgba8 c) { l.set_fg(c); }, rgba8{0xFF000000});
    // The alias reads and writes the same field as "fg", so setting either name changes both.
    register_property_alias<label_control, rgba8>(
        table, "color", [](const label_control& l) { return l.fg(); },
        [](label_control& l, rgba8 c) { l.set_fg(c); });
    register_property<label_control, rgba8>(
        table, "shadow_color", [](const label_control& l) { return l.shadow_color(); },
        [](label_control& l, rgba8 c) { l.set_shadow_color(c); }, rgba8{0xFF000000});
    register_property<label_control, vec2>(
        table, "shadow_offset", [](const label_control& l) { return l.shadow_offset(); },
        [](label_control& l, vec2 o) { l.set_shadow_offset(o); }, vec2{});
    register_property<label_control, float>(
        table, "opacity", [](const label_control& l) { return l.opacity(); },
        [](label_control& l, float o) { l.set_opacity(o); }, 1.0f);
    register_property<label_control, bool>(
        table, "faded", [](const label_control& l) { return l.faded(); },
        [](label_control& l, bool f) { l.set_faded(f); }, false);
    return table;
}

rgba8 with_opacity(rgba8 packed, float opacity) {
    color c = color::from_rgba8(packed);
    // Opacity scales the colour's own alpha instead of replacing it: a half-transparent colour at
    // opacity 0.5 ends up at a quarter.
    c.a *= opacity;
    return c.to_rgba8();
}

// A shadow first (flagged so colour glyphs stay out of it), then the text; with a fade range both
// fade at the same place on screen.
void draw_label_text(px_render_context& context, px_font* font, const fx_layout& layout, rgba8 color,
                     vec2 shadow_offset, rgba8 shadow_color, vec2 fade) {
    const bool shadow = shadow_offset.x != 0 || shadow_offset.y != 0;
    // This pair is what fade_range returns for no fade; both halves have to match.
    if (fade.x == -1 && fade.y == -1) {
        if (shadow)
            context.draw_glyphs(font, shadow_offset, shadow_color, &layout, true);
        context.draw_glyphs(font, {0, 0}, color, &layout, false);
        return;
    }
    // Both parts of fade are x positions, start and end, which is why both subtract
    // shadow_offset.x. A fade from 92 to 100 with a shadow offset of 2 becomes 90 to 98 for the
    // shadow, and its shift to the right puts it back at 92 to 100.
    if (shadow)
        context.draw_glyphs_faded(font, shadow_offset, shadow_color, &layout, true,
                                  float(fade.x - shadow_offset.x), float(fade.y - shadow_offset.x));
    context.draw_glyphs_faded(font, {0, 0}, color, &layout, false, float(fade.x), float(fade.y));
}

// The text's lines shaped into one layout, each line below the last, so that measuring and drawing
// take them as one run; tabs and line feeds never reach the font, which would draw them as
// missing-glyph boxes.
fx_layout_ptr shape_label_lines(fx_font& font, const std::string& text) {
    const std::vector<std::string> lines = label_display_lines(text);
    // label_display_lines returns at least one line, so front() is valid even for empty text, and
    // a single line needs no joining.
    if (lines.size() == 1)
        return font.shape_utf8(lines.front().data(), lines.front().size());
    std::vector<fx_layout_ptr> shaped;
    uint32_t count = 0;
    for (const std::string& line : lines) {
        shaped.push_back(font.shape_utf8(line.data(), line.size()));
        count += shaped.back()->count;
    }
    // The joined layout is allocated once for all glyphs, so every line has to be shaped and
    // counted before this point.
    fx_layout_ptr joined = fx_layout_allocate(count, 0);
    joined->width = 0;
    joined->height = 0;
    fx_glyph* out = joined->glyphs();
    for (const fx_layout_ptr& line : shaped) {
        for (uint32_t i = 0; i < line->count; ++i) {
            *out = line->glyphs()[i];
            out->y += joined->height;
            ++out;
        }
        joined->width = std::max(joined->width, line->width);
        joined->height += line->height;
    }
    return joined;
}

float label_own_rem_base(const void* context) {
    // The context is the label that the constructor registered together with this function.
    const auto* label = static_cast<const label_control*>(context);
    return label_rem_base(*label, label->base_font_size());
}

} // namespace

float label_rem_base(const control& owner, float own_base_size) {
    if (own_base_size != 0)
        return own_base_size;
    if (const theme* t = owner.theme())
        return t->font_size();
    return 11;
}

bool take_theme_font_style(font_descriptor& font, const theme* t) {
    // Without a theme the options count as -1, and any negative value gives the plain style 0.
    const int32_t options = t ? t->font_options() : -1;
    font.set_style(options < 0 ? 0 : theme_font_options(options));
    // The mark may also stem from an earlier change to the font, so true does not prove that the
    // theme's style differed. Clearing it keeps the next theme pass from reporting the same change
    // again.
    if (!font.changed())
        return false;
    font.clear_changed();
    return true;
}

double italic_allowance(const px_font& font) {
    return (font.flags & italic_style) ? std::round(ui_scale) : 0;
}

vec2 shadow_room(vec2 offset) {
    // An offset of 3 takes 2 units and an offset of 1 takes none; a shadow to the left or above
    // adds no room.
    return {offset.x > 0 ? std::abs(offset.x - 1) : 0, offset.y > 0 ? std::abs(offset.y - 1) : 0};
}

label_control::label_control(std::string text) : fade_min_start_(ui_scaled(5)), text_(std::move(text)) {
    // The font holds a raw pointer to this label, so the label must stay at its address for as
    // long as the font may resolve sizes.
    font_.set_rem_base({&label_own_rem_base, this});
}

const control_class_info& label_control::class_record() {
    static const control_class_info record =
        make_class_record("label_control", make_label_properties(), &control::class_record());
    return record;
}

const control_class_info& label_control::get_class_record() const {
    return class_record();
}

void label_control::text_changed() {
    // The old layout goes first, so that any measuring the parent does in response shapes the new
    // text.
    text_layout_.reset();
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

void label_control::set_text(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    text_changed();
}

void label_control::set_fg(rgba8 color) {
    repaint_if_changed(*this, fg_, color);
}

void label_control::set_shadow_color(rgba8 color) {
    repaint_if_changed(*this, shadow_color_, color);
}

void label_control::set_shadow_offset(vec2 offset) {
    // The shadow is not part of the shaped text, so the layout stays; only the room around it can
    // change, which is why the parent hears of it.
    if (repaint_if_changed(*this, shadow_offset_, offset) && parent())
        parent()->child_measure_changed(this);
}

void label_control::set_opacity(float opacity) {
    // Clamping comes before the comparison, so setting 1.5 on a fully opaque label changes nothing
    // and does not repaint.
    repaint_if_changed(*this, opacity_, std::clamp(opacity, 0.0f, 1.0f));
}

void label_control::set_faded(bool faded) {
    repaint_if_changed(*this, faded_, faded);
}

const fx_layout& label_control::layout() {
    // The returned reference holds only until text_changed drops the layout.
    if (!text_layout_)
        text_layout_ = shape_label_lines(*font_.font()->font, text_);
    return *text_layout_;
}

measure_result label_control::measure(vec2) {
    const fx_layout& shaped = layout();
    const double s = dpi_scale();
    const vec2 room = shadow_room(shadow_offset_);
    // Sizes round up to whole device pixels: at a scale of 1.5 a width of 10.1 is 15.15 pixels, so
    // 16, which is about 10.67 units. Empty text takes no width, not even for its shadow, but
    // keeps the height of its layout.
    const double w =
        text_.empty() ? 0 : std::ceil((shaped.width + italic_allowance(*font_.font())) * s) / s + room.x;
    const double h = std::ceil(shaped.height * s) / s + room.y;
    measure_result result;
    result.minimum = result.maximum = result.preferred = {w, h};
    return result;
}

vec2 label_control::fade_range() {
    if (!faded_)
        return {-1, -1};
    // The call is virtual, so a derived label that adds margins in measure has them counted here
    // against its full width.
    const double preferred = measure({width(), height()}).preferred.x;
    const double available = width();
    // The small tolerance keeps rounding errors from fading a label that was given exactly its
    // preferred width.
    if (preferred <= available + 0.0001)
        return {-1, -1};
    // With a width of 100 and ui_scaled(8) giving 8, the fade runs from 92 to 100. At a width of
    // 10 it would start at 2, so a minimum start of 5 takes over.
    return {std::max(available - ui_scaled(8), fade_min_start_), available};
}

void label_control::draw(px_render_context& context, rect) {
    draw_text_in(context, fg_);
}

void label_control::draw_text_in(px_render_context& context, rgba8 color) {
    // Leaving here also spares a fully transparent label the shaping; measure still shapes it when
    // a size is needed.
    if (opacity_ == 0)
        return;
    const fx_layout& shaped = layout();
    const vec2 fade = fade_range();
    draw_label_text(context, font_.font(), shaped, with_opacity(color, opacity_), shadow_offset_,
                    with_opacity(shadow_color_, opacity_), fade);
}

bool label_control::needs_own_paint_scope() {
    return shadow_offset_.x != 0 || shadow_offset_.y != 0;
}

bool label_control::has_tool_tip(vec2) {
    return !tool_tip_.empty();
}

SP<control> label_control::create_tool_tip(vec2, rect&) {
    return make_tool_tip(theme(), tool_tip_);
}

void label_control::on_theme_properties_applied() {
    // A different font makes the shaped glyphs stale, so this takes the same path as a new text.
    if (take_theme_font_style(font_, theme()))
        text_changed();
}

void label_control::on_scale_changed() {
    // measure rounds by the scale, so the same text can ask for a different size.
    if (parent())
        parent()->child_measure_changed(this);
}
