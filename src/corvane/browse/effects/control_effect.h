// Effects on the tab's own controls, applied after the render that made them.
#pragma once

#include "corvane/browse/effects/page_control.h"

#include <cstdint>
#include <vector>

enum class control_effect_kind : int32_t {
    focus = 0,
    // Focus, then replace a text control's selection.
    focus_and_select = 1,
    // Press the match when it is a button.
    press = 2,
    show_focus_highlight = 3,
};

// A stretch of a text control's text to select, in the positions of its buffer: where the selection
// starts and where its caret ends. The control's own region set is made from these by the effect's
// applier, so the page model needs no text library.
struct text_selection_range {
    int64_t anchor = 0;
    int64_t caret = 0;

    bool operator==(const text_selection_range&) const = default;
};

struct control_effect {
    control_effect_kind kind = control_effect_kind::focus;
    page_control target = page_control::commit_table; // unused by show_focus_highlight
    std::vector<text_selection_range> selection;      // focus_and_select only
};
