// A text control's selection set by an effect.
#include "text/builders/effects/text_selection.h"

#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"

// Replaces the selection of the view inside c, then marks the carets dirty and invalidates the
// control; another kind of control is left untouched.
bool select_in_text_control(control& c, const region_set& regions) {
    auto* text = dynamic_cast<skyline_text_control*>(&c);
    if (!text)
        return false;
    text->view().selection()->regions() = regions;
    text->mark_carets_dirty();
    text->invalidate();
    return true;
}
