// The text control's snippet questions, asked by key-binding contexts and Tab.
#include "text/view/control/skyline_text_control.h"
#include "text/view/snippets/snippet_field_steps.h"
#include "text/view/snippets/snippet_manager.h"

// Answers from the view's state whether a snippet field lies ahead or behind, and whether a
// snippet can be expanded at the caret.
bool skyline_text_control::snippet_has_next_field() {
    return view_has_next_field(*view_);
}

bool skyline_text_control::snippet_has_prev_field() {
    return view_has_prev_field(*view_);
}

bool skyline_text_control::has_snippet_to_expand() {
    if (!init_.snippet_manager)
        return false;
    bool ambiguous = false;
    // An ambiguous match counts as none; the flag is read after the call has filled it.
    return init_.snippet_manager->find_snippet_at_caret(*view_, &ambiguous) != nullptr && !ambiguous;
}
