// The themed HTML control's properties and its CSS prelude, and its builder.
#include "ui/builders/controls/themed_html_control.h"

#include <cstdio>
#include <sstream>

#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/widgets/labels/label_control.h"

namespace {

// Turns theme properties into a style sheet for an HTML document. The property table routes values
// to setters, which drop unchanged values and otherwise end in rebuild_css_prelude, where colours,
// margin and font become one CSS text passed to set_style. The font is edited in place through an
// accessor instead of a setter, and a theme change rebuilds the sheet only when it alters the
// font's style. The builder makes such a control and fills in its HTML once.
const font_descriptor& read_font(const themed_html_control& c) {
    return c.font();
}
// Asked only when a font property really changes.
font_descriptor& change_font(themed_html_control& c) {
    c.invalidate();
    return c.font();
}

// The last argument of each colour entry equals the initial value of the matching member in the
// class, so change both together. The setters are used rather than the fields because they also
// rebuild the style sheet.
property_table make_themed_html_properties() {
    property_table table;
    register_property<themed_html_control, rect>(
        table, "content_margin", [](const themed_html_control& c) { return c.content_margin(); },
        [](themed_html_control& c, rect r) { c.set_content_margin(r); }, rect{});
    register_compound_property<themed_html_control, font_descriptor>(table, "font", &read_font, &change_font,
                                                                     font_descriptor::class_record());
    register_property<themed_html_control, rgba8>(
        table, "background_color", [](const themed_html_control& c) { return c.background_color(); },
        [](themed_html_control& c, rgba8 v) { c.set_background_color(v); }, rgba8{0xFFFFFFFF});
    register_property<themed_html_control, rgba8>(
        table, "headline_color", [](const themed_html_control& c) { return c.headline_color(); },
        [](themed_html_control& c, rgba8 v) { c.set_headline_color(v); }, rgba8{0xFF000000});
    register_property<themed_html_control, rgba8>(
        table, "link_color", [](const themed_html_control& c) { return c.link_color(); },
        [](themed_html_control& c, rgba8 v) { c.set_link_color(v); }, rgba8{0xFFFF0000});
    register_property<themed_html_control, rgba8>(
        table, "color", [](const themed_html_control& c) { return c.text_color(); },
        [](themed_html_control& c, rgba8 v) { c.set_text_color(v); }, rgba8{0xFF000000});
    return table;
}

// The context must be the control's own pointer, stored as exactly this type: a void pointer keeps
// no type, so the cast back can't adjust for a base class.
float themed_html_rem_base(const void* context) {
    return label_rem_base(*static_cast<const themed_html_control*>(context), 0);
}

// A missing theme counts as -1, and any negative value becomes 0, so callers get a usable option
// value before a theme is set.
int32_t theme_options(const theme* t) {
    const int32_t options = t ? t->font_options() : -1;
    return options < 0 ? 0 : options;
}

} // namespace

std::string color_to_css(rgba8 c) {
    // The longest result is "#" plus eight hex digits, and the terminating zero makes ten.
    char text[10];
    // Red 255, green 128, blue 0 gives "#ff8000" when opaque and "#ff800080" with alpha 128.
    if (c.alpha() == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.red(), c.green(), c.blue(), c.alpha());
    return text;
}

themed_html_control::themed_html_control() {
    // The font keeps a pointer to this control, which stays valid because the font is a member and
    // dies with it.
    font_.set_rem_base({&themed_html_rem_base, this});
}

const control_class_info& themed_html_control::class_record() {
    // Built once, on the first call. Asking for the parent's record here makes sure that one
    // exists first, whatever the order of static initialisation.
    static const control_class_info record = make_class_record(
        "themed_html_control", make_themed_html_properties(), &html_control::class_record());
    return record;
}

const control_class_info& themed_html_control::get_class_record() const {
    return class_record();
}

void themed_html_control::set_content_margin(const rect& margin) {
    if (margin == content_margin_)
        return;
    content_margin_ = margin;
    rebuild_css_prelude();
}

// Shared by the four colour setters; the comparison spares the document a new style sheet when a
// theme sets the same colour again.
void themed_html_control::store_color(rgba8& field, rgba8 c) {
    if (c == field)
        return;
    field = c;
    rebuild_css_prelude();
}

void themed_html_control::set_background_color(rgba8 c) {
    store_color(background_color_, c);
}
void themed_html_control::set_headline_color(rgba8 c) {
    store_color(headline_color_, c);
}
void themed_html_control::set_link_color(rgba8 c) {
    store_color(link_color_, c);
}
void themed_html_control::set_text_color(rgba8 c) {
    store_color(text_color_, c);
}

void themed_html_control::rebuild_css_prelude() {
    // An empty face would give an empty quoted family name, so "system" takes its place.
    const std::string face = font_.face().empty() ? std::string("system") : font_.face();
    std::ostringstream css;
    css.precision(2);
    // CSS lists margins as top, right, bottom, left, while the rect holds left, top, right,
    // bottom. A margin of {1, 2, 3, 4} is therefore written as "2px 3px 4px 1px".
    css << "html { --bg: " << color_to_css(background_color_) << "; --hl: " << color_to_css(headline_color_)
        << "; --fg: " << color_to_css(text_color_) << "; --link-fg: " << color_to_css(link_color_)
        << "; } body { margin: " << content_margin_.y0 << "px " << content_margin_.x1 << "px "
        << content_margin_.y1 << "px " << content_margin_.x0 << "px; "
        << "font-size: " << font_.resolved_size() << "px; "
        << "font-family: \"" << face << "\"; }";
    set_style({css.str(), std::string(), theme_options(theme())});
    invalidate();
}

void themed_html_control::on_theme_changed() {
    html_control::on_theme_changed();
    // set_style reports whether the font's style changed, and only then is the sheet written again
    // from here.
    if (font_.set_style(theme_font_options(theme_options(theme()))))
        rebuild_css_prelude();
}

SP<control> themed_html_builder::make() {
    SP<themed_html_control> c(new themed_html_control);
    update_basic(*c);
    c->set_html(html, 0);
    return c;
}

bool themed_html_builder::accepts(control* existing) {
    // A null control fails the cast too, so it is refused like one of another type.
    return dynamic_cast<themed_html_control*>(existing) != nullptr;
}
