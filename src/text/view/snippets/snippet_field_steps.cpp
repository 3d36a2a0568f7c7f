// Snippet field navigation over the selection's field stack.
#include "text/view/snippets/snippet_field_steps.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"

namespace {

// Moves a view's selection between the fields of an inserted snippet. Both directions share one
// loop, which is given the step and a test for whether another is possible. It repeats while the
// selection still equals the one it started with and the test allows more, so a step that changes
// nothing visible is not left as the result.
template <class Step, class Again>
void step_fields(TextBufferView& view, Step step, Again again) {
    TextBufferSelection& selection = *view.selection();
    const region_set before = region_set_copy(selection.regions());
    do {
        view.buffer().stop_merging();
        step(selection.fields());
        selection.fields().mark_current_points(selection.points());
        selection.select_current_field();
    } while (region_set_equal(selection.regions(), before) && again(selection.fields()));
    if (!selection.regions().empty())
        show_region(view, selection.regions().regions.back(), 5);
}

} // namespace

bool view_has_next_field(TextBufferView& view) {
    const snippet_field_set& fields = view.selection()->fields();
    // Adding to current instead of subtracting from the size keeps an empty set false: 0 + 1 < 0.
    return fields.current + 1 < fields.fields.size();
}

bool view_has_prev_field(TextBufferView& view) {
    return view.selection()->fields().current != 0;
}

void next_field(TextBufferView& view) {
    step_fields(
        view, [](snippet_field_set& f) { f.next(); },
        [](const snippet_field_set& f) { return f.current + 1 < f.fields.size(); });
    // Runs after the move, so landing on index 2 of three fields clears them.
    if (!view_has_next_field(view))
        view.selection()->clear_fields();
}

void prev_field(TextBufferView& view) {
    step_fields(
        view, [](snippet_field_set& f) { f.prev(); },
        [](const snippet_field_set& f) { return f.current != 0; });
}

void clear_fields(TextBufferView& view) {
    view.selection()->clear_fields();
}
