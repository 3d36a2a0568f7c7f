// The control's side of theming: its class name, its theme and matching it again.
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/theme/theme_reset.h"
#include "ui/controls/tree/control.h"

namespace {

// Running property animations are cancelled here too once controls animate.
void reset_unless(control& c, const theme_match_result* keep) {
    // Walks from the control's own class up through its bases, so inherited properties are reset
    // too. A null keep resets without exceptions.
    for (const control_class_info* r = &c.get_class_record(); r; r = r->parent()) {
        for (const property* p : r->properties().in_index_order()) {
            if (keep && keep->contains(*p))
                continue;
            // The control can refuse a property by name; its value then stays as it is.
            if (c.accepts_theme_property(p->property_name()))
                p->reset_to_default(c);
        }
    }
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

bool control::rematch(bool animate) {
    if (!theme_)
        return false;
    theme_match_result result;
    // The control's own entries go in before the theme's rules, so a rule for the same property
    // replaces them.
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
    // Without this, values from the old theme would survive wherever the new one has no rule.
    if (theme_)
        reset_themed_properties();
    theme_ = t;
    for (control* c = first_child_; c; c = c->next_sibling_)
        c->set_theme(t);
    // A successful rematch has already called the hook, so it runs once on either path.
    if (!rematch(false))
        on_theme_properties_applied();
    on_theme_changed();
}
