// Applies control effects to a tab's controls. Stateless apart from the hook that shows the focus
// highlight: the fading frame by default, replaceable for tests.
#pragma once

#include "corvane/browse/effects/control_effect.h"

#include <functional>

class control;

class control_effects {
public:
    // Given the deepest control of the tab's focus chain and this applier; an empty hook leaves the
    // highlight effect doing nothing.
    // A std::function: one job, filled by the application.
    using focus_highlight_hook = std::function<void(control& leaf, control_effects& effects)>;

    control_effects();
    void set_focus_highlight_hook(focus_highlight_hook hook) { focus_highlight_ = std::move(hook); }

    // Searches from tab. A selector that matches nothing does nothing.
    void apply(control& tab, control_effect&& effect);

private:
    focus_highlight_hook focus_highlight_;
};

inline void apply_control_effect(control_effects& effects, control& tab, control_effect&& effect) {
    effects.apply(tab, std::move(effect));
}
