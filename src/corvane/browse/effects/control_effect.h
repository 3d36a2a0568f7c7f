// Effects on the tab's own controls, applied after the render that made them.
#pragma once

#include "corvane/browse/effects/page_control.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>

enum class control_effect_kind : int32_t {
    focus = 0,
    // Focus, then replace a text control's selection.
    focus_and_select = 1,
    // Press the match when it is a button.
    press = 2,
    show_focus_highlight = 3,
};

struct control_effect {
    control_effect_kind kind = control_effect_kind::focus;
    page_control target = page_control::commit_table; // unused by show_focus_highlight
    region_set selection;                             // focus_and_select only
};
