// Focus, select and press by target, and the focus highlight through its hook.
#include "corvane/client/effects/control_effects.h"

#include "corvane/client/effects/control_selector_match.h"

#include "text/buffer/regions/region_set.h"
#include "text/builders/effects/text_selection.h"
#include "ui/builders/effects/focus_highlight.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/buttons/button_control.h"

// The default hook hands the applier back to show_focus_highlight; set_focus_highlight_hook
// replaces it.
control_effects::control_effects(page_control_map controls)
    : controls_(controls), focus_highlight_([](control& leaf, control_effects& effects) {
          show_focus_highlight(leaf, &effects);
      }) {}

control* control_effects::find_target(control& tab, page_control target) const {
    if (!controls_)
        return nullptr;
    // Null can mean no map, no selector for this target, or no matching control; callers treat all
    // three alike.
    const std::optional<control_selector> selector = controls_(target);
    return selector ? find_first_match(tab, *selector) : nullptr;
}

void control_effects::apply(control& tab, control_effect&& effect) {
    switch (effect.kind) {
    case control_effect_kind::focus:
        if (control* found = find_target(tab, effect.target))
            focus(*found);
        break;
    case control_effect_kind::focus_and_select:
        if (control* found = find_target(tab, effect.target)) {
            focus(*found);
            // Each range becomes one region from anchor to caret, in the given order. An empty
            // selection still reaches the control, as an empty region set.
            region_set regions;
            for (const text_selection_range& range : effect.selection)
                region_set_push_back(regions, text_region{range.anchor, range.caret});
            select_in_text_control(*found, regions);
        }
        break;
    case control_effect_kind::press:
        // A dynamic_cast of null gives null, so a missing target and a control that is not a
        // button both end here without a click.
        if (auto* button = dynamic_cast<button_control*>(find_target(tab, effect.target)))
            button->click();
        break;
    case control_effect_kind::show_focus_highlight: {
        control* leaf = &tab;
        // Follows the focus chain down to its last control. If nothing under the tab has focus,
        // the leaf is the tab itself.
        while (control* next = leaf->focused_child())
            leaf = next;
        if (focus_highlight_)
            focus_highlight_(*leaf, *this);
        break;
    }
    }
}
