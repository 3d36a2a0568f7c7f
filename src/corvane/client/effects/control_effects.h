// Applies control effects to a tab's controls. Stateless apart from two hooks: the map from the
// page's targets to the controls that stand for them, which the layer that renders the page
// installs, and the one that shows the focus highlight (the fading frame by default, replaceable
// for tests).
#pragma once

#include "corvane/browse/effects/control_effect.h"
#include "corvane/client/effects/control_selector.h"

#include <functional>
#include <optional>

class control;

// The selector of the control that stands for a target; empty when the page has none for it.
using page_control_map = std::optional<control_selector> (*)(page_control target);

class control_effects {
public:
    // Given the deepest control of the tab's focus chain and this applier; an empty hook leaves the
    // highlight effect doing nothing.
    // A std::function: one job, filled by the application.
    using focus_highlight_hook = std::function<void(control& leaf, control_effects& effects)>;

    // Without a map, effects on a target do nothing.
    explicit control_effects(page_control_map controls = nullptr);
    void set_focus_highlight_hook(focus_highlight_hook hook) { focus_highlight_ = std::move(hook); }

    // Searches from tab. A target whose selector matches nothing does nothing.
    void apply(control& tab, control_effect&& effect);

private:
    // The first control under tab that stands for the target; null when there is none.
    control* find_target(control& tab, page_control target) const;

    page_control_map controls_;
    focus_highlight_hook focus_highlight_;
};
