// Filter labels: theme properties, bold glyph caches, measuring and highlighted drawing.
#include "ui/widgets/filter/filter_label_control.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/font/font_lookup.h"
#include "render/color_math.h"
#include "render/px_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/match_text.h"
#include "ui/controls/match/priority_elide.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/table/table_row.h"

namespace {

using label = filter_label_control;

// Draws and measures one line of text whose filter matches appear in bold and in their own colour,
// and exposes its font and colours as theme properties. Measuring and drawing both go through
// ensure_fonts, which keeps a regular and a bold glyph cache in step with the font descriptor and
// drops the stored size when the font changes. A new text or scale drops that size too and tells
// the parent. Drawing picks its colours by the selection state of the table row and shortens the
// text to the current width.
const filter_font_descriptor& read_font(const label& l) {
    return l.font();
}
// The caller writes through the returned reference after this returns, so the repaint is requested
// up front. The measurement needs no reset here: ensure_fonts compares the font at the next
// measure or draw and drops it then.
filter_font_descriptor& change_font(label& l) {
    l.invalidate();
    return l.font();
}

template <rgba8 (label::*get)() const, void (label::*set)(rgba8)>
void register_color(property_table& table, const char* name, rgba8 reset) {
    register_property<label, rgba8>(
        table, name, [](const label& l) { return (l.*get)(); }, [](label& l, rgba8 c) { (l.*set)(c); },
        reset);
}

property_table make_filter_label_properties() {
    property_table table;
    register_compound_property<label, filter_font_descriptor>(table, "font", &read_font, &change_font,
                                                              filter_font_descriptor::class_record());
    register_color<&label::fg, &label::set_fg>(table, "fg", rgba8{0xFF000000});
    register_color<&label::match_fg, &label::set_match_fg>(table, "match_fg", rgba8{0xFF000000});
    register_color<&label::bg, &label::set_bg>(table, "bg", rgba8{0xFFFFFFFF});
    register_color<&label::selected_fg, &label::set_selected_fg>(table, "selected_fg", rgba8{0xFF000000});
    register_color<&label::selected_match_fg, &label::set_selected_match_fg>(table, "selected_match_fg",
                                                                             rgba8{0xFF000000});
    register_color<&label::selected_bg, &label::set_selected_bg>(table, "selected_bg", rgba8{0xFFFFFFFF});
    register_property<label, bool>(
        table, "fg_blend", [](const label& l) { return l.fg_blend(); },
        [](label& l, bool on) { l.set_fg_blend(on); }, false);
    return table;
}

float filter_label_rem_base(const void* context) {
    const auto* l = static_cast<const label*>(context);
    return label_rem_base(*l, l->base_font_size);
}

// Code points as the match texts have them: a malformed sequence (a file name in another encoding)
// is one U+FFFD instead of emptying the whole text.
std::u32string decode_shown(substring text) {
    std::u32string points;
    decode_match_text(text, false, points);
    return points;
}

} // namespace

bool filter_row_selected(const control* row) {
    if (!row)
        return false;
    const auto* r = dynamic_cast<const table_row*>(row->parent());
    return r && r->selected();
}

// A background of value 0 stands for none, so transparent black cannot be blended over, while
// opaque black, 0xFF000000, can.
rgba8 filter_effective_color(rgba8 c, bool blend, rgba8 background) {
    if (!blend || background.value == 0)
        return c;
    return color_blend_over(color::from_rgba8(background), color::from_rgba8(c)).to_rgba8();
}

filter_label_control::filter_label_control(bool large, bool monospace) : font_(large, monospace) {
    font_.set_rem_base({&filter_label_rem_base, this});
}

const control_class_info& filter_label_control::class_record() {
    static const control_class_info record =
        make_class_record("filter_label_control", make_filter_label_properties(), &control::class_record());
    return record;
}

const control_class_info& filter_label_control::get_class_record() const {
    return class_record();
}

void filter_label_control::set_text(substring text) {
    if (text == text_) {
        // The content is equal but the bytes may live elsewhere, so the view still moves to the
        // new ones; the old owner may free its copy.
        text_ = text;
        return;
    }
    text_ = text;
    forget_measurement();
    invalidate();
    // A label still being built has no parent and skips this. A parent may measure at once, which
    // is why the matches must be in place before the text.
    if (parent())
        parent()->child_measure_changed(this);
}

void filter_label_control::set_fg(rgba8 c) {
    repaint_if_changed(*this, fg_, c);
}
void filter_label_control::set_match_fg(rgba8 c) {
    repaint_if_changed(*this, match_fg_, c);
}
void filter_label_control::set_bg(rgba8 c) {
    repaint_if_changed(*this, bg_, c);
}
void filter_label_control::set_selected_fg(rgba8 c) {
    repaint_if_changed(*this, selected_fg_, c);
}
void filter_label_control::set_selected_match_fg(rgba8 c) {
    repaint_if_changed(*this, selected_match_fg_, c);
}
void filter_label_control::set_selected_bg(rgba8 c) {
    repaint_if_changed(*this, selected_bg_, c);
}
void filter_label_control::set_fg_blend(bool on) {
    repaint_if_changed(*this, fg_blend_, on);
}

// Both values at 0 mean not measured. A measured empty text has width 0 too, but its height is the
// line height plus 2, so it is not measured again.
void filter_label_control::forget_measurement() {
    measured_width_ = 0;
    measured_height_ = 0;
}

// Only the regular font is compared, since the bold one is derived from the same descriptor and
// replaced together with it.
void filter_label_control::ensure_fonts() {
    if (regular_ && font_.font_matches(&regular_->font()))
        return;
    forget_measurement();
    // Bold is set on an unlocked copy, so the label's own descriptor keeps its style and lock.
    filter_font_descriptor bold(font_);
    bold.set_locked(false);
    bold.set_style(bold.style() | font_option::bold);
    regular_ = &font_glyph_cache_for(*font_.font());
    bold_ = &font_glyph_cache_for(*bold.font());
}

font_glyph_cache& filter_label_control::regular_glyphs() {
    ensure_fonts();
    return *regular_;
}

font_glyph_cache& filter_label_control::bold_glyphs() {
    ensure_fonts();
    return *bold_;
}

void filter_label_control::draw(px_render_context& context, rect) {
    const bool selected = filter_row_selected(row);
    const rgba8 colour = filter_effective_color(selected ? selected_fg_ : fg_, fg_blend_, blend_background);
    const rgba8 match_colour =
        filter_effective_color(selected ? selected_match_fg_ : match_fg_, fg_blend_, blend_background);
    ensure_fonts();
    const std::u32string points = decode_shown(text_);
    std::vector<int8_t> costs;
    compute_path_position_costs(u32_range(points), costs);
    // Eliding gets a copy, because it turns the positions into those of the shortened text, and
    // the next draw needs the original ones again.
    match_position_set shown_matches = matches;
    const std::u32string shown =
        priority_elide(u32_range(points), costs.data(), *regular_, *bold_, float(width()), shown_matches);
    // The font can change between neighbouring characters, so they are drawn one by one, x growing
    // by the advance of the cache in use. Without matches a single regular run is enough.
    if (!shown_matches.empty()) {
        context.begin_glyph_batch();
        double x = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const bool matched = shown_matches.test(i);
            font_glyph_cache& cache = matched ? *bold_ : *regular_;
            if (shown[i] == U' ')
                x += cache.advance(' ');
            else
                x += cache.draw_code_point(context, {x, 0}, matched ? match_colour : colour, shown[i]);
        }
        context.end_glyph_batch();
        return;
    }
    text_run_style style;
    style.color = colour;
    regular_->draw_run(context, {0, 0}, u32_range(shown), style);
}

measure_result filter_label_control::measure(vec2) {
    ensure_fonts();
    if (measured_width_ == 0 && measured_height_ == 0) {
        double w = 0;
        const std::u32string points = decode_shown(text_);
        for (size_t i = 0; i < points.size(); ++i)
            w += (matches.test(i) ? bold_ : regular_)->advance(points[i]);
        const double s = dpi_scale();
        // The width is rounded up to a whole device pixel: 10.2 at scale 1.5 is 15.3 pixels,
        // becomes 16 and is stored as about 10.67. Rounding down could leave the text wider than
        // its label and have it elided.
        measured_width_ = std::ceil(w * s) / s;
        measured_height_ = regular_->line_height() + 2;
    }
    measure_result result;
    result.minimum = {0, 0};
    result.maximum = result.preferred = {measured_width_, measured_height_};
    return result;
}

void filter_label_control::on_theme_properties_applied() {
    const ::theme* t = theme();
    const int32_t options = t ? t->font_options() : -1;
    // The options go in before measuring, so the size compared below is that of the themed font.
    // Without a theme, or with -1 from it, they are 0.
    font_.set_theme_options(options == -1 ? 0 : theme_font_options(options));
    const vec2 preferred = measure({0, 0}).preferred;
    if ((preferred.x != width() || preferred.y != height()) && parent())
        parent()->child_measure_changed(this);
}

void filter_label_control::on_scale_changed() {
    forget_measurement();
    if (parent())
        parent()->child_measure_changed(this);
}
