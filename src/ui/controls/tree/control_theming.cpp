// The control's side of theming: its class name, its theme and matching it again.
#include "render/color_math.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/theme_reset.h"

namespace {

// A running animation would set the old value again, so it goes first.
void reset_unless(control& c, const theme_match_result* keep) {
    // Goes from the control's own class record up through its parents, so inherited properties are
    // reset too. With a null keep, every property the control accepts from a theme is reset.
    for (const control_class_info* r = &c.get_class_record(); r; r = r->parent()) {
        for (const property* p : r->properties().in_index_order()) {
            if (keep && keep->contains(*p))
                continue;
            if (!c.accepts_theme_property(p->property_name()))
                continue;
            c.cancel_animation(p->property_name());
            p->reset_to_default(c);
        }
    }
}

// Each bound belongs to the lighter level: a value of exactly 0.3 fails the second test and gives
// file_medium.
uint64_t lightness_bit(rgba8 packed) {
    const float v = color_to_hsv(color::from_rgba8(packed)).b;
    if (v < 0.1f)
        return theme_attribute::file_dark;
    if (v < 0.3f)
        return theme_attribute::file_medium_dark;
    if (v < 0.6f)
        return theme_attribute::file_medium;
    return theme_attribute::file_light;
}

} // namespace

void reset_themed_properties_outside(control& c, const theme_match_result& keep) {
    reset_unless(c, &keep);
}

void control::reset_themed_properties() {
    reset_unless(*this, nullptr);
}

const char* control::class_name() const {
    return class_text_ ? class_text_ : get_class_record().name().c_str();
}

// False means nothing was applied and on_theme_properties_applied was not called; set_theme and
// set_class then call it themselves after their reset.
bool control::rematch(bool animate) {
    if (!theme_)
        return false;
    theme_match_result result;
    add_theme_match_properties(result);
    theme_->match(*this, result);
    if (result.empty())
        return false;
    theme_->apply(*this, result, animate);
    on_theme_properties_applied();
    return true;
}

void control::set_theme(::theme* t) {
    if (t == theme_.get())
        return;
    if (theme_)
        reset_themed_properties();
    theme_ = t;
    // The children take the theme before this control matches its own properties. A null theme
    // goes down the same way and leaves them reset.
    for (control* c = first_child_; c; c = c->next_sibling_)
        c->set_theme(t);
    if (!rematch(false))
        on_theme_properties_applied();
    on_theme_changed();
}

// Children are matched first, but the result speaks for this control alone. A control without a
// theme ends the walk, so nothing below it is visited.
bool control::rematch_subtree(bool animate) {
    if (!theme_)
        return false;
    for (control* c = first_child_; c; c = c->next_sibling_)
        c->rematch_subtree(animate);
    return rematch(animate);
}

void control::rematch_and_invalidate() {
    rematch_subtree(false);
    invalidate();
}

void control::set_class(const char* text) {
    // Pointers are compared, not characters, and only the pointer is stored: the text must outlive
    // its use here, and equal text at another address counts as a change.
    if (text == class_text_)
        return;
    if (!theme_) {
        class_text_ = text;
        return;
    }
    // Values the old class brought in are cleared first, as the new match may not set the same
    // properties.
    reset_themed_properties();
    class_text_ = text;
    if (!rematch_subtree(false))
        on_theme_properties_applied();
}

// True means the mask changed, whether or not the theme matched anything. The new bits are stored
// before the subtree is matched, and on_attributes_changed runs after it.
bool control::set_attribute_mask(uint64_t bits, bool animate) {
    if (bits == attributes_)
        return false;
    attributes_ = bits;
    rematch_subtree(animate);
    on_attributes_changed();
    return true;
}

void control::add_attributes(uint64_t bits, bool animate) {
    set_attribute_mask(attributes_ | bits, animate);
}

// With attributes 0110, removing 0010 leaves 0100; bits that are not set are ignored.
void control::remove_attributes(uint64_t bits, bool animate) {
    set_attribute_mask(attributes_ & ~bits, animate);
}

void control::set_attributes(uint64_t bits, bool on, bool animate) {
    if (on)
        add_attributes(bits, animate);
    else
        remove_attributes(bits, animate);
}

void control::toggle_attributes(uint64_t bits, bool animate) {
    set_attribute_mask(attributes_ ^ bits, animate);
}

// The old level is cleared and the new one set in a single mask change, so the subtree is matched
// at most once and never between levels.
void control::set_lightness_attributes(rgba8 color) {
    set_attribute_mask((attributes_ & ~theme_attribute::lightness_mask) | lightness_bit(color), false);
}
