// The text line frame: tinting the view's scheme colours, the theme's font and the focus mark.
#include "text/view/control/text_line_control.h"

#include "render/color_math.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_settings.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_area_factory.h"

#include <array>
#include <cmath>

namespace {

// Exact comparison is enough, because remove_tint compares the background with a copy of the value
// that apply_tint stored.
bool same(color x, color y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// The table's getter receives a const frame while font() is not const; the cast is used for
// reading only.
const font_descriptor& read_font(const text_line_control& c) {
    return const_cast<text_line_control&>(c).font();
}
font_descriptor& change_font(text_line_control& c) {
    return c.font();
}

property_table make_text_line_properties() {
    property_table table;
    // The packed colour passes through int32_t bit for bit, so one with its top bit set reads as
    // negative: 0xFF000000 shows as -16777216 and converts back unchanged.
    register_property<text_line_control, int32_t>(
        table, "color_scheme_tint", [](const text_line_control& c) { return int32_t(c.tint.value); },
        [](text_line_control& c, int32_t v) { c.tint.value = uint32_t(v); }, 0);
    register_property<text_line_control, int32_t>(
        table, "color_scheme_tint_2", [](const text_line_control& c) { return int32_t(c.tint_2.value); },
        [](text_line_control& c, int32_t v) { c.tint_2.value = uint32_t(v); }, 0);
    register_compound_property<text_line_control, font_descriptor>(table, "font", &read_font, &change_font,
                                                                   font_descriptor::class_record());
    return table;
}

// The base for font sizes relative to the theme. The context must be the text_line_control pointer
// given to set_rem_base; a frame without a theme uses 11.
float frame_font_base(const void* context) {
    const theme* t = static_cast<const text_line_control*>(context)->theme();
    return t ? t->font_size() : 11.0f;
}

} // namespace

color skyline_tinter::blend_tints(color base) const {
    if (tint.value != 0)
        base = color_blend_over(base, color::from_rgba8(tint));
    if (tint_2.value != 0)
        base = color_blend_over(base, color::from_rgba8(tint_2));
    return base;
}

// The guard makes a second call harmless: without it the tinted colours would be saved as the
// originals and the true ones lost.
void skyline_tinter::apply_tint() {
    if (tint_applied_ || (tint.value == 0 && tint_2.value == 0))
        return;
    view_settings& r = color_state();
    scheme_globals& g = r.globals;
    saved_background_ = g.background;
    saved_selection_ = g.selection_style.background;
    saved_inactive_selection_ = g.inactive_selection_style.background;
    const color b = blend_tints(saved_background_);
    g.background = b;
    // A selection close to the background follows the tint, so it stays as visible as before.
    const color s = color_to_hsl(g.selection_style.background);
    const color t = color_to_hsl(b);
    // After color_to_hsl the r, g and b fields hold hue, saturation and lightness. The selection
    // is compared with the tinted background: differences of 0.05, 0.1 and 0.05 pass, but a
    // lightness difference of 0.08 leaves it untouched. The inactive selection is not tested
    // itself and follows the same decision.
    if (hue_distance(s.r, t.r) < 0.1f && std::fabs(s.g - t.g) < 0.4f && std::fabs(s.b - t.b) < 0.06f) {
        g.selection_style.background = blend_tints(saved_selection_);
        g.inactive_selection_style.background = blend_tints(saved_inactive_selection_);
    }
    tint_applied_ = true;
    // The scheme name and the tinted background are what remove_tint later uses to recognise its
    // own work.
    tinted_scheme_ = r.layout.color_scheme_name;
    tinted_background_ = b;
}

void skyline_tinter::remove_tint() {
    if (!tint_applied_)
        return;
    tint_applied_ = false;
    view_settings& r = color_state();
    scheme_globals& g = r.globals;
    // A scheme reloaded or switched since keeps its own colours.
    if (r.layout.color_scheme_name == tinted_scheme_ && same(g.background, tinted_background_)) {
        // Both selection colours were saved even if apply_tint left them alone, so all three can
        // be put back without knowing which branch it took.
        g.background = saved_background_;
        g.selection_style.background = saved_selection_;
        g.inactive_selection_style.background = saved_inactive_selection_;
    }
    tinted_scheme_.clear();
    tinted_background_ = {};
    saved_background_ = {};
    saved_selection_ = {};
    saved_inactive_selection_ = {};
}

text_line_control::text_line_control(SP<skyline_text_control> text) : text_(std::move(text)) {
    // The callback captures this frame and is registered under it as key, so it has to be removed
    // before the frame dies or moves to another text control.
    text_->view().add_refresh_callback(this, [this] { retint(); });
    // Tinting reaches the view through color_state, which needs text_ to be set already.
    retint();
    font_.set_rem_base({&frame_font_base, this});
}

text_line_control::~text_line_control() {
    text_->view().remove_callbacks(this);
}

void text_line_control::set_text_control(SP<skyline_text_control> text) {
    if (text == text_)
        return;
    // The tint, the focus mark and the callback belong to the old control, so they must be removed
    // while text_ still points to it.
    remove_tint();
    text_->remove_attributes(theme_attribute::highlighted, false);
    text_->view().remove_callbacks(this);
    text_ = std::move(text);
    text_->view().add_refresh_callback(this, [this] { retint(); });
    retint();
    apply_theme_font();
}

const control_class_info& text_line_control::class_record() {
    static const control_class_info record = make_class_record(
        "text_line_control", make_text_line_properties(), &themed_container_control::class_record());
    return record;
}

const control_class_info& text_line_control::get_class_record() const {
    return class_record();
}

view_settings& text_line_control::color_state() {
    return text_->view().settings_record;
}

// Removing first lets apply_tint start from the scheme's own colours; blending over already tinted
// ones would strengthen the tint with every refresh.
void text_line_control::retint() {
    remove_tint();
    apply_tint();
    if (tinted())
        text_->invalidate();
    update_backdrop();
}

void text_line_control::update_backdrop() {
    const std::array<uint8_t, 4> b = background_rgba(text_->view().settings_record);
    // The first byte goes into the lowest bits: 16, 32, 48, 255 become 0xFF302010.
    set_tint_color(rgba8{uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24});
}

void text_line_control::on_theme_properties_applied() {
    themed_container_control::on_theme_properties_applied();
    // The tint properties may just have changed, so the colours from the old values come out
    // before the new ones are blended in.
    remove_tint();
    apply_tint();
    update_backdrop();
    apply_theme_font();
}

// Writes the theme's face and size into the view's settings only where they differ, so applying
// the same theme again sends no change notification. A view without settings skips this part.
void text_line_control::apply_theme_font() {
    bool notified = false;
    if (const SP<settings>& values = text_->view().attached_settings()) {
        std::string face;
        values->get_string("font_face", face);
        float size = 0;
        const bool has_size = values->get_float("font_size", size);
        bool changed = false;
        if (!font_.face().empty()) {
            const std::string wanted = font_.effective_face();
            if (wanted != face) {
                values->set("font_face", value(wanted));
                changed = true;
            }
        } else if (values->erase("font_face")) {
            // The theme no longer names a face: the one the settings files give shows again.
            changed = true;
        }
        // A size of 0 means that the theme sets none, so the view's own entry is erased and a size
        // from the parent layers can show.
        if (font_.size().size == 0) {
            if (values->erase("font_size"))
                changed = true;
        } else {
            const float wanted = font_.resolved_size();
            // has_size tells a missing entry from a stored one, since size starts at 0 in both
            // cases.
            if (!has_size || wanted != size) {
                values->set("font_size", value(double(wanted)));
                changed = true;
            }
        }
        if (changed) {
            // Sent once after face and size are both settled, so listeners do not see one without
            // the other.
            values->notify_changed();
            notified = true;
        }
    }
    if (tinted() || notified)
        text_->invalidate();
}

void text_line_control::on_focus_gained() {
    text_->add_attributes(theme_attribute::highlighted, false);
    update_backdrop();
}

void text_line_control::on_focus_lost() {
    text_->remove_attributes(theme_attribute::highlighted, false);
    update_backdrop();
}

// The frame and the scroll area are both given c, but only the area becomes a child of the frame,
// so c is shown through it.
SP<text_line_control> new_text_line_control(SP<skyline_text_control> c) {
    SP<text_line_control> frame = make_sp<text_line_control>(c);
    SP<scroll_area_control> area(make_scroll_area(c.get(), false));
    area->keep_top = false;
    area->keep_bottom = false;
    frame->add_child(area.get());
    return frame;
}
