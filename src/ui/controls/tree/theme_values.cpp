// Theme values onto a control, starting and cancelling its animations.
#include "ui/controls/tree/theme_values.h"

#include <memory>
#include <optional>
#include <vector>

#include "ui/controls/registry/property.h"
#include "ui/controls/theme/theme_match_result.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/property_animation.h"

namespace {

// Null both for a value that is not an object and for a missing key. The pointer leads into v's
// own members, so it must not outlive v.
const value* member(const value& v, const char* key) {
    if (!v.is_object())
        return nullptr;
    auto found = v.members().find(key);
    return found == v.members().end() ? nullptr : &found->second;
}

double number_member(const value& v, const char* key, double fallback) {
    double out = fallback;
    if (const value* m = member(v, key))
        m->get_double(out);
    return out;
}

// A string other than "smoothstep", like a missing member, means linear; a number is handed on
// without a range check.
int interpolation_of(const value& v) {
    const value* m = member(v, "interpolation");
    if (!m)
        return linear_interpolation;
    if (m->is_string())
        return m->string_value() == "smoothstep" ? smoothstep_interpolation : linear_interpolation;
    int32_t n = linear_interpolation;
    m->get_int(n);
    return n;
}

// One start time for the whole pass, read when the first animation needs it.
class pass_clock {
public:
    // A pass that starts no animation never reads the clock; later calls in a pass repeat the
    // first reading.
    double now() {
        if (!time_)
            time_ = animation_time();
        return *time_;
    }

private:
    std::optional<double> time_;
};

void apply_animated(control& c, const property& p, const value& setting, bool animate, pass_clock& clock) {
    const value* target = member(setting, "target");
    if (!target)
        return;
    const substring name = p.property_name();
    if (!animate) {
        // The cancel must accompany the direct set, or a running animation would write over the
        // target on its next step.
        c.cancel_animation(name);
        p.set_value(c, *target);
        return;
    }
    // Being near the target is enough only when nothing is animating the property: a running
    // animation may just be passing this value on its way elsewhere, and then has to be replaced.
    if (!c.find_animation(name) && value_nearly_equal(p.get_value(c), *target))
        return;
    const auto speed = static_cast<float>(number_member(setting, "speed", 0));
    c.add_animation(
        std::make_unique<property_animation>(clock.now(), speed, interpolation_of(setting), c, p, *target));
}

void apply_keyframed(control& c, const property& p, const value& setting, bool animate, pass_clock& clock) {
    const value* frames = member(setting, "keyframes");
    // The empty list is refused here because back() below needs at least one frame.
    if (!frames || !frames->is_array() || frames->elements().empty())
        return;
    const value* loop_member = member(setting, "loop");
    // Loops unless "loop" is present as a boolean false.
    const bool loop = loop_member && loop_member->is_boolean() ? loop_member->boolean_value() : true;
    const substring name = p.property_name();
    if (!animate && !loop) {
        c.cancel_animation(name);
        p.set_value(c, frames->elements().back());
        return;
    }
    // Built before it is known to be needed, so that same_as can compare it with the running one.
    // When they match, the new one is discarded and the old one plays on, so applying the same
    // theme again does not restart it.
    auto animation = std::make_unique<keyframed_property_animation>(
        clock.now(), number_member(setting, "frame_time", 1.0 / 30), loop, frames->elements(), c, p);
    if (auto* running = dynamic_cast<keyframed_property_animation*>(c.find_animation(name));
        running && running->same_as(*animation))
        return;
    c.add_animation(std::move(animation));
}

} // namespace

void apply_theme_values(control& c, const theme_match_result& result, bool animate) {
    pass_clock clock;
    for (const theme_match_entry& e : result.entries()) {
        const property& p = *e.target;
        switch (e.kind) {
        case theme_value_kind::plain:
        case theme_value_kind::computed:
            // An animation left by an earlier match would otherwise keep changing the value set
            // here.
            c.cancel_animation(p.property_name());
            p.set_value(c, e.setting);
            break;
        case theme_value_kind::animated:
            apply_animated(c, p, e.setting, animate, clock);
            break;
        case theme_value_kind::keyframed:
            apply_keyframed(c, p, e.setting, animate, clock);
            break;
        }
    }
}
