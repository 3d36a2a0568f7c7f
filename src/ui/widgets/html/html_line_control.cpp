// The one-line HTML control: fonts per style with a monospace size matched to the regular ascent,
// layout of the segments side by side, drawing with backgrounds, underlines and a fade, and links.
#include "ui/widgets/html/html_line_control.h"

#include "platform/font/font_measure.h"
#include "platform/px_event.h"
#include "render/px_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/widgets/html/html_link.h"
#include "ui/widgets/labels/label_control.h"

#include <algorithm>
#include <functional>

namespace {

using zarirevu::line_bold;
using zarirevu::line_italic;
using zarirevu::line_link;
using zarirevu::line_monospace;
using zarirevu::line_segment;
using zarirevu::line_underline;

// Width of the fade that ends at the control's right edge. Backgrounds, underlines and glyphs all
// derive their fade from it, so they vanish together: in a control 100 wide they start to fade at
// 92 and are gone at 100.
constexpr double fade_length = 8;
// Room between a monospace run and the text beside it, where its background shows.
constexpr double monospace_gap = 2;

const font_descriptor& read_font(const html_line_control& c) {
    return c.regular_font();
}

// The table gets a const accessor for reading and this mutable one for writing; both reach the
// same descriptor.
font_descriptor& change_font(html_line_control& c) {
    return c.regular_font();
}

// The last argument of each register_property call repeats the member's initial value in the
// header, so a change to one has to be made to the other.
property_table make_line_properties() {
    property_table table;
    register_compound_property<html_line_control, font_descriptor>(table, "font", &read_font, &change_font,
                                                                   font_descriptor::class_record());
    register_property<html_line_control, rgba8>(
        table, "fg", [](const html_line_control& c) { return c.fg(); },
        [](html_line_control& c, rgba8 v) { c.set_fg(v); }, rgba8{0xFF000000});
    // The alias goes through the same getter and setter as "fg", so the two names share one value.
    register_property_alias<html_line_control, rgba8>(
        table, "color", [](const html_line_control& c) { return c.fg(); },
        [](html_line_control& c, rgba8 v) { c.set_fg(v); });
    register_property<html_line_control, rgba8>(
        table, "link_color", [](const html_line_control& c) { return c.link_color(); },
        [](html_line_control& c, rgba8 v) { c.set_link_color(v); }, rgba8{0xFFFF0000});
    register_property<html_line_control, rgba8>(
        table, "monospace_color", [](const html_line_control& c) { return c.monospace_color(); },
        [](html_line_control& c, rgba8 v) { c.set_monospace_color(v); }, rgba8{0});
    register_property<html_line_control, rgba8>(
        table, "monospace_background_color",
        [](const html_line_control& c) { return c.monospace_background_color(); },
        [](html_line_control& c, rgba8 v) { c.set_monospace_background_color(v); }, rgba8{0});
    register_property<html_line_control, float>(
        table, "opacity", [](const html_line_control& c) { return c.opacity(); },
        [](html_line_control& c, float v) { c.set_opacity(v); }, 1.0f);
    return table;
}

// Callback for the regular font's rem sizes. It reads font_size_override at each call, so a later
// change of that field is seen without registering again. The context has to be the
// html_line_control that the constructor passed.
float own_rem_base(const void* context) {
    const auto* c = static_cast<const html_line_control*>(context);
    return label_rem_base(*c, c->font_size_override);
}

// Maps the style bits to a slot in half of font_cache_. The result is not the flag value itself:
// bold is flag 1 but slot 2, and italic is flag 2 but slot 1. Link, underline and monospace bits
// are ignored here.
int style_index(std::uint8_t flags) {
    const bool bold = flags & line_bold, italic = flags & line_italic;
    return bold && italic ? 3 : bold ? 2 : italic ? 1 : 0;
}

bool is_monospace(const line_segment& segment) {
    return segment.flags & line_monospace;
}

// Fills a monospace background; the part past the fade start turns into a gradient to nothing.
void fill_background(px_render_context& context, rect r, rgba8 color, double width) {
    if (r.x1 <= width) {
        float radii[4] = {2, 2, 2, 2};
        context.draw_rounded_rect(&r, color, radii, nullptr);
        return;
    }
    // For a background from 60 to 120 in a control 100 wide, the solid part covers 60 to 92 and
    // the gradient 92 to 100. One that starts at 95 has no solid part, and its gradient begins at
    // 95.
    const double fade_start = std::max(width - fade_length, r.x0);
    if (fade_start > r.x0) {
        rect solid{r.x0, r.y0, fade_start, r.y1};
        // Two corners stay square so that the solid part meets the gradient without a notch.
        float radii[4] = {2, 0, 0, 2};
        context.draw_rounded_rect(&solid, color, radii, nullptr);
    }
    rect band{fade_start, r.y0, width, r.y1};
    vec2 from{fade_start, r.y0}, to{width, r.y0};
    context.draw_linear_gradient(&band, &from, &to, color, rgba8{0});
}

void draw_underline(px_render_context& context, double x0, double x1, double y, rgba8 color, double width) {
    line_style style;
    style.color = color;
    style.width = 1;
    // An underline that fits is solid to its end. One from 80 to 120 in a width of 100 is solid to
    // 92, and the gradient below takes over from there.
    const double solid_end = x1 <= width ? x1 : std::max(width - fade_length, x0);
    if (solid_end > x0) {
        vec2 p0{x0, y}, p1{solid_end, y};
        context.draw_line(&p0, &p1, style);
    }
    if (x1 > width) {
        // The band reaches half a unit above and below y, which gives it the same thickness as the
        // line of width 1 that it continues.
        rect band{solid_end, y - 0.5, width, y + 0.5};
        vec2 from{solid_end, y}, to{width, y};
        context.draw_linear_gradient(&band, &from, &to, color, rgba8{0});
    }
}

} // namespace

// The regular font keeps a pointer to this control as its callback context, so the control has to
// stay at its address while the font is in use.
html_line_control::html_line_control() {
    regular_font_.set_rem_base({&own_rem_base, this});
}

html_line_control::~html_line_control() = default;

const control_class_info& html_line_control::class_record() {
    // Built once, on first use; asking for the parent's record here makes sure that one exists
    // first.
    static const control_class_info record =
        make_class_record("html_line_control", make_line_properties(), &control::class_record());
    return record;
}

const control_class_info& html_line_control::get_class_record() const {
    return class_record();
}

// Drops everything lay_out computes. positions_ runs parallel to segments_ by index, so it has to
// be emptied whenever the segments change; until the next layout the loops over positions_ find
// nothing to draw or hit.
void html_line_control::mark_not_laid_out() {
    positions_.clear();
    laid_out_ = false;
    natural_width_ = natural_height_ = 0;
}

void html_line_control::set_html(const std::string& text) {
    if (text == source_)
        return;
    // The segments view the old text: they go before it does.
    segments_.clear();
    mark_not_laid_out();
    source_ = text;
    // The parser is given source_ and not the argument, because the segments keep views into the
    // text they were parsed from and the caller's string may be gone soon after.
    zarirevu::parse_html_line(substring(source_), segments_);
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

// The result is a view that belongs to the current segments, so it must not be kept past a
// set_html that changes the text.
substring html_line_control::first_link_target() const {
    for (const line_segment& segment : segments_.segments)
        if (segment.flags & line_link)
            return segment.href;
    return substring();
}

// Colours take no part in measuring, so a change only repaints.
void html_line_control::set_fg(rgba8 color) {
    repaint_if_changed(*this, fg_, color);
}

void html_line_control::set_link_color(rgba8 color) {
    repaint_if_changed(*this, link_color_, color);
}

void html_line_control::set_monospace_color(rgba8 color) {
    repaint_if_changed(*this, monospace_color_, color);
}

void html_line_control::set_monospace_background_color(rgba8 color) {
    // Read before the setter call below, which replaces the stored colour.
    const bool had = monospace_background_color_.value != 0;
    if (!repaint_if_changed(*this, monospace_background_color_, color))
        return;
    const bool has_monospace =
        std::any_of(segments_.segments.begin(), segments_.segments.end(), is_monospace);
    // The parent is asked to measure again only when the background appears or disappears on a
    // line with monospace text. Going from one non-zero colour to another just repaints.
    if (had != (color.value != 0) && has_monospace) {
        mark_not_laid_out();
        if (parent())
            parent()->child_measure_changed(this);
    }
}

void html_line_control::set_opacity(float opacity) {
    // Clamping comes before the comparison, so setting 1.5 on a control that is already at 1
    // changes nothing.
    repaint_if_changed(*this, opacity_, std::clamp(opacity, 0.0f, 1.0f));
}

// Searches for the point size at which the monospace ascent lies within one unit below the regular
// ascent. The search starts from the regular font's own size, and its result serves all four
// monospace styles. segment_font calls this while monospace_size_ is 0, which means not chosen
// yet.
void html_line_control::choose_monospace_size() {
    const float target = regular_font_.ascent();
    float candidate = regular_font_.resolved_size();
    float too_large = 0;
    // The search works on a copy, unlocked so that its size can change and with bold and italic
    // off, so that the upright face alone decides the size.
    font_descriptor probe(monospace_font_);
    probe.set_locked(false);
    probe.set_bold(false);
    probe.set_italic(false);
    // Each step moves by one point toward the target ascent; a font whose ascent jumps over the
    // band stops at the first size above it was too large for.
    for (int step = 0; step < 256 && candidate >= 1; ++step) {
        probe.set_size({candidate, false});
        const float ascent = probe.ascent();
        if (ascent > target) {
            // Remembers the smallest size known to overshoot, so that stepping up again can tell
            // when it is back there. Take a target of 12, with size 12 giving an ascent of 13 and
            // size 11 giving 10.5. The search goes 12, 11, then 12 again, which equals too_large,
            // and ends with 12 instead of swinging between the two.
            if (too_large == 0 || candidate < too_large)
                too_large = candidate;
            candidate -= 1;
        } else if (ascent < target - 1) {
            candidate += 1;
            if (too_large != 0 && too_large <= candidate)
                break;
        } else {
            break;
        }
    }
    // The loop can step below one point when even size 1 is too tall; the size then stays at 1.
    monospace_size_ = std::max(candidate, 1.0f);
    // An earlier match may have left the descriptor locked, so it is opened for the new size and
    // locked again afterwards.
    monospace_font_.set_locked(false);
    monospace_font_.set_size({monospace_size_, false});
    monospace_font_.set_locked(true);
}

// Finds or fills one of eight slots: bold, italic and monospace together give 3 + 4 = slot 7. The
// slots hold plain pointers that this control never deletes; clearing one only forces a new
// lookup. A slot stays valid until measure sees a changed font or the theme changes one.
font_glyph_cache& html_line_control::segment_font(std::uint8_t flags) {
    const bool monospace = flags & line_monospace;
    const int index = style_index(flags) + (monospace ? 4 : 0);
    if (font_cache_[index])
        return *font_cache_[index];
    // The size has to be known before the copy below is made, since every monospace slot uses it.
    if (monospace && monospace_size_ == 0)
        choose_monospace_size();
    font_descriptor copy(monospace ? monospace_font_ : regular_font_);
    copy.set_locked(false);
    if (monospace)
        copy.set_size({monospace_size_, false});
    // Weight and slant are set from the segment's flags in both directions, so a plain segment
    // turns them off in the copy.
    copy.set_bold(flags & line_bold);
    copy.set_italic(flags & line_italic);
    font_cache_[index] = &font_glyph_cache_for(*copy.font());
    return *font_cache_[index];
}

// Puts both fonts on one baseline by pushing down the one with the smaller ascent. With ascents of
// 12 regular and 11.5 monospace, the baseline is 12, regular_y is 0 and monospace_y is 0.5. Both
// fonts are looked up even when the line has no monospace text, so the height does not depend on
// which kinds of segment it holds. This also fills slots 0 and 4, which measure checks for
// staleness.
html_line_metrics html_line_control::line_metrics() {
    px_font& regular = segment_font(0).font();
    px_font& monospace = segment_font(line_monospace).font();
    const double ascent_r = font_ascent_descent(regular).ascent;
    const double ascent_m = font_ascent_descent(monospace).ascent;
    html_line_metrics m;
    m.baseline = std::max(ascent_r, ascent_m);
    m.regular_y = ascent_m > ascent_r ? ascent_m - ascent_r : 0;
    m.monospace_y = ascent_m <= ascent_r ? ascent_r - ascent_m : 0;
    m.regular_bottom = m.regular_y + font_line_height(regular);
    m.monospace_bottom = m.monospace_y + font_line_height(monospace);
    return m;
}

// Places the segments left to right from their glyph cache widths, without regard to the control's
// width; cutting off is left to drawing.
void html_line_control::lay_out() {
    const html_line_metrics m = line_metrics();
    positions_.clear();
    float x = 0;
    bool previous_monospace = false;
    for (const line_segment& segment : segments_.segments) {
        const bool monospace = is_monospace(segment);
        const float w = segment_font(segment.flags).text_width(segment.text);
        // The gap goes in at each switch between regular and monospace. Widths of 20 regular, 30
        // monospace and 10 regular give 0 to 20, 22 to 52 and 54 to 64. The line counts as regular
        // before its first segment, so a leading monospace run starts at 2; a trailing one gets no
        // gap after it.
        if (monospace != previous_monospace)
            x += float(monospace_gap);
        previous_monospace = monospace;
        positions_.push_back({x, monospace ? m.monospace_y : m.regular_y, x + w,
                              monospace ? m.monospace_bottom : m.regular_bottom});
        x += w;
    }
    natural_width_ = x;
    natural_height_ = std::max(m.regular_bottom, m.monospace_bottom);
    laid_out_ = true;
}

// Checks the cached fonts, lays out if needed and then limits the width. Drawing and hit testing
// call it with {0, 0} just to force a layout.
measure_result html_line_control::measure(vec2 available) {
    // An empty slot cannot be stale; it is filled from the current descriptor when first asked
    // for.
    const bool regular_stale = font_cache_[0] && !regular_font_.matches_font(&font_cache_[0]->font());
    if (regular_stale)
        std::fill(font_cache_, font_cache_ + 4, nullptr);
    // A changed regular font also discards the monospace slots, because their size was matched to
    // the old regular ascent. A changed monospace font leaves the regular slots alone.
    if (regular_stale || (font_cache_[4] && !monospace_font_.matches_font(&font_cache_[4]->font()))) {
        std::fill(font_cache_ + 4, font_cache_ + 8, nullptr);
        monospace_size_ = 0;
        mark_not_laid_out();
    }
    if (!laid_out_)
        lay_out();
    // Only zero in both directions means no limit. With {50, 0} a line of natural width 64 reports
    // 50, while the height is never reduced.
    const bool unbounded = available.x == 0 && available.y == 0;
    const double w = !unbounded && available.x < natural_width_ ? available.x : natural_width_;
    measure_result result;
    result.minimum = result.preferred = result.maximum = {w, natural_height_};
    return result;
}

void html_line_control::draw(px_render_context& context, rect clip) {
    // A colour of zero stays zero at any opacity, so its meaning as "use fg" or "no background"
    // survives into draw_segments.
    draw_segments(context, clip, segment_with_opacity(fg_, opacity_),
                  segment_with_opacity(link_color_, opacity_),
                  segment_with_opacity(monospace_color_, opacity_),
                  segment_with_opacity(monospace_background_color_, opacity_));
}

// Collects backgrounds and underlines in one pass over the segments, then paints backgrounds,
// underlines and glyphs in that order so that the text ends up on top.
void html_line_control::draw_segments(px_render_context& context, rect clip, rgba8 text, rgba8 link,
                                      rgba8 monospace, rgba8 monospace_background) {
    if (!laid_out_)
        measure({0, 0});
    const double w = width();
    const double fade_start = w - fade_length;
    const html_line_metrics m = line_metrics();
    struct underline_span {
        double x0, x1;
        rgba8 color;
    };
    std::vector<rect> backgrounds;
    std::vector<underline_span> underlines;
    std::size_t shown = 0;
    bool previous_monospace = false;
    // Positions ascend, so the first segment that starts right of the clip ends the walk, and
    // shown limits the glyph loop below to the same segments.
    for (; shown < positions_.size() && positions_[shown].x0 <= clip.x1; ++shown) {
        const line_segment& segment = segments_.segments[shown];
        const segment_position& at = positions_[shown];
        const bool mono = is_monospace(segment);
        if (monospace_background.value != 0) {
            if (mono) {
                // Exact comparison is enough here: without a gap, a segment starts at the very sum
                // where the one before ended. Neighbouring monospace segments, such as a plain and
                // a bold one, so share one rounded box.
                if (!backgrounds.empty() && backgrounds.back().x1 == at.x0)
                    backgrounds.back().x1 = at.x1;
                else
                    backgrounds.push_back({at.x0 - monospace_gap, at.y, at.x1, at.bottom});
            } else if (previous_monospace && !backgrounds.empty()) {
                // Fills the gap after the run, as the push above does before it. The monospace
                // text at 22 to 52 from the layout example gets a background from 20 to 54.
                backgrounds.back().x1 += monospace_gap;
            }
        }
        previous_monospace = mono;
        if (segment.flags & (line_underline | line_link)) {
            const rgba8 color = (segment.flags & line_link) ? link : text;
            // Touching spans of one colour become one line, so a link made of several styles has a
            // single underline and a single fade.
            if (!underlines.empty() && underlines.back().color == color && underlines.back().x1 == at.x0)
                underlines.back().x1 = at.x1;
            else
                underlines.push_back({at.x0, at.x1, color});
        }
    }
    for (const rect& r : backgrounds)
        fill_background(context, r, monospace_background, w);
    for (const underline_span& span : underlines)
        draw_underline(context, span.x0, span.x1, m.baseline + 2, span.color, w);

    const bool batching = context.supports_batching();
    if (batching)
        context.begin_glyph_batch();
    for (std::size_t i = 0; i < shown; ++i) {
        const line_segment& segment = segments_.segments[i];
        const segment_position& at = positions_[i];
        text_run_style style;
        // A link keeps the link colour even in monospace; the monospace colour applies only to
        // other text and only when it is set.
        style.color = (segment.flags & line_link)                     ? link
                      : is_monospace(segment) && monospace.value != 0 ? monospace
                                                                      : text;
        if (at.x1 > w) {
            // The fade range is relative to the run's own origin.
            style.clip = true;
            // In a width of 100, a run from 60 to 120 fades between 32 and 40 of its own units,
            // and one that starts at 95 between 0 and 5.
            style.clip_start = float(std::max(fade_start, at.x0) - at.x0);
            style.clip_end = float(w - at.x0);
        }
        segment_font(segment.flags).draw_run(context, {at.x0, at.y}, segment.text, style);
    }
    if (batching)
        context.end_glyph_batch();
}

// Boxes include their left and top edges but not the right and bottom ones, so a point on a shared
// edge belongs to the right-hand segment. The gaps beside monospace text belong to none and give
// -1.
int html_line_control::segment_at(vec2 point) const {
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const segment_position& at = positions_[i];
        if (at.x0 > point.x)
            break;
        if (point.x < at.x1 && point.y >= at.y && point.y < at.bottom)
            return int(i);
    }
    return -1;
}

substring html_line_control::link_target_at(vec2 window_point) {
    if (!laid_out_)
        measure({0, 0});
    // Segment positions are relative to the control, so the window point is shifted by the
    // control's corner first.
    const rect origin = bounds_in_window();
    const int found = segment_at({window_point.x - origin.x0, window_point.y - origin.y0});
    if (found >= 0 && (segments_.segments[found].flags & line_link))
        return segments_.segments[found].href;
    return {};
}

bool html_line_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button || event.button.button != px_button_left)
        return control::handle_event(event);
    // Only the release follows a link; the press is taken so that the release comes here too.
    if (event.button.click_count != 0)
        return true;
    if (!laid_out_)
        measure({0, 0});
    const rect origin = bounds_in_window();
    const int found = segment_at({event.button.position.x - origin.x0, event.button.position.y - origin.y0});
    if (found >= 0 && (segments_.segments[found].flags & line_link)) {
        const substring href = segments_.segments[found].href;
        // to_string makes a copy that stays valid even if following the link replaces this line's
        // text.
        follow_html_link(*this, href.to_string(), event, document_is_own_, nullptr);
    }
    // A left release is taken whether or not it hit a link.
    return true;
}

bool html_line_control::cursor_at(vec2 point, int32_t& cursor) {
    if (!laid_out_)
        measure({0, 0});
    const rect origin = bounds_in_window();
    const int found = segment_at({point.x - origin.x0, point.y - origin.y0});
    // Off a link the caller's cursor value is left as it was.
    if (found >= 0 && (segments_.segments[found].flags & line_link))
        cursor = link_cursor_kind;
    return true;
}

void html_line_control::on_theme_properties_applied() {
    // Both calls run before the test, so a change in the regular font cannot keep the monospace
    // font from taking its new style.
    const bool regular_changed = take_theme_font_style(regular_font_, theme());
    const bool monospace_changed = take_theme_font_style(monospace_font_, theme());
    if (!regular_changed && !monospace_changed)
        return;
    // The matched size depends on both fonts, so a change in either one makes it and all eight
    // slots out of date.
    monospace_size_ = 0;
    for (font_glyph_cache*& cache : font_cache_)
        cache = nullptr;
    mark_not_laid_out();
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

// Only the top byte changes: 0xFF000000 at 0.5 gives 127.5 + 0.5 = 128, so 0x80000000. The cap at
// 255 keeps an opacity above 1 from overflowing the alpha byte.
rgba8 segment_with_opacity(rgba8 packed, float opacity) {
    const std::uint32_t alpha = std::uint32_t(float(packed.alpha()) * opacity + 0.5f);
    return rgba8{(packed.value & 0x00FFFFFF) | (std::min<std::uint32_t>(alpha, 255) << 24)};
}
