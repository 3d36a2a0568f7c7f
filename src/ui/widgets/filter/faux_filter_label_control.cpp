// The faux filter labels: their theme properties and their row-aware colours.
#include "ui/widgets/filter/faux_filter_label_control.h"

#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/widgets/filter/filter_label_control.h"

namespace {

// Colours a filter label takes that these labels accept so one rule fits all, but do not use.
template <class C>
void register_ignored_color(property_table& table, const char* name) {
    // The getter returns the same 0 that is registered as the default, and the setter drops its
    // value, so a theme rule can name the property without any effect on the label.
    register_property<C, rgba8>(
        table, name, [](const C&) { return rgba8{0}; }, [](C&, rgba8) {}, rgba8{0});
}

// The colours both side labels answer: their own text colours, and the match and background
// colours of the filter label, which they accept and ignore.
template <class faux, class getter, class setter>
void register_shared_colors(property_table& table, getter get_fg, setter set_fg) {
    // The accessors come from the caller because the labels keep this colour in different places:
    // the plain one in its own fg_, the HTML one in its base class. The alias uses the same pair,
    // so of "fg" and "color" the one set last wins.
    register_property<faux, rgba8>(table, "fg", get_fg, set_fg, rgba8{0xFF000000});
    register_property_alias<faux, rgba8>(table, "color", get_fg, set_fg);
    register_ignored_color<faux>(table, "match_fg");
    register_ignored_color<faux>(table, "bg");
    register_property<faux, rgba8>(
        table, "selected_fg", [](const faux& l) { return l.selected_fg(); },
        [](faux& l, rgba8 c) { l.set_selected_fg(c); }, rgba8{0xFF000000});
    register_ignored_color<faux>(table, "selected_match_fg");
    register_ignored_color<faux>(table, "selected_bg");
}

property_table make_faux_properties() {
    using faux = faux_filter_label_control;
    property_table table;
    const auto get_fg = [](const faux& l) { return l.own_fg(); };
    const auto set_fg = [](faux& l, rgba8 c) { l.set_own_fg(c); };
    register_shared_colors<faux>(table, get_fg, set_fg);
    register_property<faux, bool>(
        table, "fg_blend", [](const faux& l) { return l.fg_blend(); },
        [](faux& l, bool on) { l.set_fg_blend(on); }, false);
    // Plain text has no links or monospace runs, so these are ignored here; the HTML table leaves
    // them out because its label draws with those colours.
    register_ignored_color<faux>(table, "link_color");
    register_ignored_color<faux>(table, "monospace_color");
    register_ignored_color<faux>(table, "monospace_background_color");
    return table;
}

property_table make_html_faux_properties() {
    using faux = html_faux_filter_label_control;
    property_table table;
    const auto get_fg = [](const faux& l) { return l.fg(); };
    const auto set_fg = [](faux& l, rgba8 c) { l.set_fg(c); };
    register_shared_colors<faux>(table, get_fg, set_fg);
    // Accepted but always read as false: the HTML label's draw does no blending.
    register_property<faux, bool>(
        table, "fg_blend", [](const faux&) { return false; }, [](faux&, bool) {}, false);
    return table;
}

void tell_parent(control& c) {
    // A label can be configured before it is put into a row, when there is no parent to tell.
    if (c.parent())
        c.parent()->child_measure_changed(&c);
}

} // namespace

faux_filter_label_control::faux_filter_label_control(std::string text) : label_control(std::move(text)) {}

const control_class_info& faux_filter_label_control::class_record() {
    // Built on the first call and kept for the life of the program; asking for the parent's record
    // here makes sure that one exists first.
    static const control_class_info record = make_class_record(
        "faux_filter_label_control", make_faux_properties(), &label_control::class_record());
    return record;
}

const control_class_info& faux_filter_label_control::get_class_record() const {
    return class_record();
}

void faux_filter_label_control::set_own_fg(rgba8 c) {
    repaint_if_changed(*this, fg_, c);
}

void faux_filter_label_control::set_selected_fg(rgba8 c) {
    repaint_if_changed(*this, selected_fg_, c);
}

void faux_filter_label_control::set_fg_blend(bool on) {
    repaint_if_changed(*this, fg_blend_, on);
}

// Unlike the colours, which only affect painting, the character limits affect the room the row
// gives, so the parent has to hear of a change. An equal value stops early and causes no new
// measuring.
void faux_filter_label_control::set_min_chars(uint64_t n) {
    if (n == min_chars_)
        return;
    min_chars_ = n;
    tell_parent(*this);
}

void faux_filter_label_control::set_max_chars(uint64_t n) {
    if (n == max_chars_)
        return;
    max_chars_ = n;
    tell_parent(*this);
}

void faux_filter_label_control::draw(px_render_context& context, rect) {
    // Selection is looked up at each draw and not stored, so the label needs a repaint when its
    // row's selection changes. blend_background is a plain field: setting it does not request one.
    const rgba8 c = filter_row_selected(row) ? selected_fg_ : fg_;
    draw_text_in(context, filter_effective_color(c, fg_blend_, blend_background));
}

const control_class_info& html_faux_filter_label_control::class_record() {
    static const control_class_info record = make_class_record(
        "html_faux_filter_label_control", make_html_faux_properties(), &html_line_control::class_record());
    return record;
}

const control_class_info& html_faux_filter_label_control::get_class_record() const {
    return class_record();
}

void html_faux_filter_label_control::set_selected_fg(rgba8 c) {
    repaint_if_changed(*this, selected_fg_, c);
}

void html_faux_filter_label_control::draw(px_render_context& context, rect clip) {
    // Selection replaces only the main text colour; link and monospace colours stay the same in a
    // selected row.
    const rgba8 text = filter_row_selected(row) ? selected_fg_ : fg();
    draw_segments(context, clip, segment_with_opacity(text, opacity()),
                  segment_with_opacity(link_color(), opacity()),
                  segment_with_opacity(monospace_color(), opacity()),
                  segment_with_opacity(monospace_background_color(), opacity()));
}

void html_faux_filter_label_control::on_theme_properties_applied() {
    if (const ::theme* t = theme()) {
        font_descriptor& mono = monospace_font();
        const bool locked = mono.locked();
        // The lock is lifted just for the face and then put back to its earlier state, so a
        // descriptor that was unlocked stays unlocked. The base class runs last and finds the new
        // face in place.
        mono.set_locked(false);
        mono.set_face(t->font_face());
        mono.set_locked(locked);
    }
    html_line_control::on_theme_properties_applied();
}
