// Eliding labels: the end rule, measuring and drawing through the glyph cache.
#include "ui/widgets/labels/eliding_label_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text/grapheme.h"
#include "core/text/unicode.h"
#include "platform/font/font_lookup.h"
#include "platform/pixel_snap.h"
#include "render/text/font_glyph_cache.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/priority_elide.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/labels/make_tool_tip.h"

namespace {

// The UTF-8 form of U+2026, the same character whose advance elide_text_end reserves.
constexpr char ellipsis[] = "\xE2\x80\xA6";

const font_descriptor& read_font(const eliding_label_control& l) {
    return l.font();
}
font_descriptor& change_font(eliding_label_control& l) {
    return l.font();
}

property_table make_eliding_properties() {
    property_table table;
    register_compound_property<eliding_label_control, font_descriptor>(
        table, "font", &read_font, &change_font, font_descriptor::class_record());
    register_property<eliding_label_control, rgba8>(
        table, "color", [](const eliding_label_control& l) { return l.color(); },
        [](eliding_label_control& l, rgba8 c) { l.set_color(c); }, rgba8{0xFF000000});
    register_property<eliding_label_control, rgba8>(
        table, "shadow_color", [](const eliding_label_control& l) { return l.shadow_color(); },
        [](eliding_label_control& l, rgba8 c) { l.set_shadow_color(c); }, rgba8{0xFF000000});
    register_property<eliding_label_control, vec2>(
        table, "shadow_offset", [](const eliding_label_control& l) { return l.shadow_offset(); },
        [](eliding_label_control& l, vec2 o) { l.set_shadow_offset(o); }, vec2{});
    return table;
}

// Reads base_font_size at each call, so the font's rem sizes follow the label's current value.
float eliding_label_rem_base(const void* context) {
    const auto* label = static_cast<const eliding_label_control*>(context);
    return label_rem_base(*label, label->base_font_size());
}

} // namespace

// Walks the text by grapheme clusters, so a cut never splits a combined character. With every
// character and the ellipsis 10 wide and 35 available, "abcd" is cut before "c", where 30 + 10 no
// longer fits, and gives "ab…". The walk continues after the cut is found because the whole text
// may still fit: "abc" takes 30 and is returned unchanged.
std::string elide_text_end(font_glyph_cache& glyphs, const std::string& text, double available) {
    const double e = std::ceil(glyphs.advance(0x2026));
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    const char* cut = nullptr;
    double sum = 0;
    while (p < end && sum <= available) {
        const char* next = next_grapheme_boundary(p, end);
        // Guarantees progress when no boundary is found past p; the loop would otherwise never
        // end.
        if (next == p)
            ++next;
        // A cluster of one byte is looked up directly as a code point; the cast keeps the byte
        // from turning negative where char is signed.
        sum += next - p == 1 ? glyphs.advance(uint8_t(*p)) : glyphs.text_width(substring(p, next));
        // The last cluster is a cut point too when it alone overflows: its prefix plus "…" fits,
        // since the walk went on past every earlier cluster.
        if (!cut && (next != end ? sum + e > available : sum > available))
            cut = p;
        p = next;
    }
    // A text exactly as wide as the label is drawn whole.
    if (sum <= available)
        return text;
    // The step that took sum past the limit also set cut, unless an earlier step had done so.
    return std::string(begin, cut) + ellipsis;
}

// Works on code points, with one cost for each from compute_path_position_costs, and passes an
// empty match set because a label has no filter. The flag behind elided is filled in by
// priority_elide.
std::u32string elide_text_priority(font_glyph_cache& glyphs, const std::string& text, double available,
                                   bool* elided) {
    const std::u32string points = utf8_to_utf32(substring(text));
    std::vector<int8_t> costs;
    compute_path_position_costs(points, costs);
    match_position_set no_matches;
    return priority_elide(points, costs.data(), glyphs, glyphs, float(available), no_matches, elided);
}

eliding_label_control::eliding_label_control(std::string text) : text_(std::move(text)) {
    // The font keeps this label's address as its callback context, so the label must not move
    // while the font is in use.
    font_.set_rem_base({&eliding_label_rem_base, this});
}

const control_class_info& eliding_label_control::class_record() {
    static const control_class_info record =
        make_class_record("eliding_label_control", make_eliding_properties(), &control::class_record());
    return record;
}

const control_class_info& eliding_label_control::get_class_record() const {
    return class_record();
}

void eliding_label_control::set_text(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    // Forces measure to shape the new text. The glyph cache stays, since it depends on the font
    // and not on the text.
    text_size_.reset();
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

void eliding_label_control::set_color(rgba8 color) {
    repaint_if_changed(*this, color_, color);
}

void eliding_label_control::set_shadow_color(rgba8 color) {
    repaint_if_changed(*this, shadow_color_, color);
}

void eliding_label_control::set_shadow_offset(vec2 offset) {
    // The offset adds room to the measured size, unlike the colours, so the parent has to measure
    // again. The stored text size excludes that room and remains valid.
    if (repaint_if_changed(*this, shadow_offset_, offset) && parent())
        parent()->child_measure_changed(this);
}

// Looks the cache up once and keeps a pointer the label does not own; on_theme_properties_applied
// clears it when the font style changes.
font_glyph_cache& eliding_label_control::glyphs() {
    px_font* f = font_.font();
    if (!glyph_cache_)
        glyph_cache_ = &font_glyph_cache_for(*f);
    return *glyph_cache_;
}

// Depends on the tool tip text alone; create_tool_tip can still decline by returning null.
bool eliding_label_control::has_tool_tip(vec2) {
    return !tool_tip.empty();
}

SP<control> eliding_label_control::create_tool_tip(vec2, rect&) {
    // elided_ is written while drawing by priority, so the answer reflects what was last painted.
    if (tool_tip_only_when_elided && !elided_)
        return nullptr;
    return make_tool_tip(theme(), tool_tip);
}

// Ignores the available size and reports one fixed size; a narrower label shortens its text when
// drawn instead.
measure_result eliding_label_control::measure(vec2) {
    px_font* f = font_.font();
    if (!text_size_) {
        const fx_layout_ptr shaped = f->font->shape_utf8(text_.data(), text_.size());
        // Drawing sums the glyph cache's advances, which kerning does not narrow: a label as wide
        // as the shaped text alone would be shortened to "L…" when drawn.
        const double drawn = glyphs().text_width(substring(text_));
        text_size_ = vec2{std::max<double>(shaped->width, drawn), shaped->height};
    }
    const vec2 room = shadow_room(shadow_offset_);
    // Rounded up before the shadow's room is added: a width of 40.2 with no italic allowance takes
    // 41 plus the room.
    const double w = std::ceil(text_size_->x + italic_allowance(*f)) + room.x;
    const double h = std::ceil(text_size_->y) + room.y;
    measure_result result;
    result.minimum = result.maximum = result.preferred = {w, h};
    return result;
}

void eliding_label_control::draw(px_render_context& context, rect) {
    font_glyph_cache& cache = glyphs();
    const double available = width();
    // Generic because the two elision rules give different run types, UTF-8 and UTF-32. The shadow
    // is drawn first so that the text covers it, and a zero offset means no shadow.
    const auto draw_shown = [&](auto run) {
        text_run_style style;
        if (shadow_offset_.x != 0 || shadow_offset_.y != 0) {
            style.color = shadow_color_;
            cache.draw_run(context, shadow_offset_, run, style);
        }
        style.color = color_;
        cache.draw_run(context, {0, 0}, run, style);
    };
    if (elide_at_end) {
        // The run passed on is only a view, so the shortened string is held in a local until
        // drawing is done.
        const std::string shown = elide_text_end(cache, text_, available);
        draw_shown(substring(shown));
        return;
    }
    const std::u32string shown = elide_text_priority(cache, text_, available, &elided_);
    draw_shown(u32_range(shown));
}

void eliding_label_control::on_theme_properties_applied() {
    if (!take_theme_font_style(font_, theme()))
        return;
    text_size_.reset();
    // The pointer belongs to the old font's glyphs; measuring and drawing would otherwise go on
    // using their advances.
    glyph_cache_ = nullptr;
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}
