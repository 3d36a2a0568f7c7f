// Line selection in a hunk's text: after every selection change the selected display lines become
// the hunk's selection, the hunk's buttons switch between the hunk and the line captions, the
// selection is highlighted (in both panes of a side-by-side hunk) and the caret is kept visible.
#pragma once

#include "core/containers/index_set.h"
#include "text/view/control/skyline_text_control.h"

#include <functional>
#include <utility>

class button_control;
class diff_text_control;
class file_diff_header_control;
class inline_diff_text_control;
class side_by_side_diff_text_control;
class memory_arena;
struct menu_item_t;

// The handler the hunk boxes give each diff text control: it runs its callback after every
// selection change.
class line_selection_handler : public skyline_text_control::handler {
public:
    explicit line_selection_handler(std::function<void()> on_selection)
        : on_selection_(std::move(on_selection)) {}
    void selection_modified() override {
        if (on_selection_)
            on_selection_();
    }

private:
    std::function<void()> on_selection_;
};

// The header that carries a hunk box's buttons: the only header of its header row (inline) or
// the second, right one (side by side); null when there is none.
file_diff_header_control* hunk_button_header(control& hunk_box, bool side_by_side);

// The selection callback of an inline hunk's text: the hunk's selection, the header's captions
// (while the control has a parent), the caret kept visible. It holds the control and the hunk box
// weakly, since the control owns its handler.
std::function<void()> inline_selection_callback(inline_diff_text_control& text, control& hunk_box);

// The callbacks of the left and the right pane of a side-by-side hunk: each takes its pane's
// selection for the hunk, highlights it in both panes and sets the captions; when a pane or the
// hunk box is gone only the caret is kept visible.
std::pair<std::function<void()>, std::function<void()>>
generate_selection_callbacks(side_by_side_diff_text_control& left, side_by_side_diff_text_control& right,
                             control& hunk_box, bool is_staged);

// The pane's selected display lines become the selection of the hunk's actions; the pane and the
// other pane (side by side, else null) are invalidated so that both draw the highlight.
index_set take_line_selection(diff_text_control& pane, diff_text_control* other_pane);

// The hunk header's buttons after a selection change. A commit's hunk (has_more_commands): the
// secondary button reads "Hunk History" or "Line History", and a menu button as the primary one
// renames its items before its menu shows. Otherwise the primary reads "Stage"/"Unstage" and the
// secondary "Discard", with "Hunk" or "Lines". Either button may be missing.
void apply_line_captions(button_control* primary, button_control* secondary, bool has_more_commands,
                         bool is_staged, const index_set& selection);

// With lines selected, "Revert Hunk" and "Cherry Pick Hunk" items (anywhere in the menu) read
// "Revert Lines" and "Cherry Pick Lines"; the new captions live in the arena.
void rename_hunk_menu_items(menu_item_t& menu, memory_arena& arena, const index_set& selection);

// Scrolls the scroll areas around the control, from the innermost outwards, just enough to show a
// caret of its selection with its whole line. The control's own scroll area (the first met) only
// notes the height of its horizontal bar, which the bands of the outer ones leave out.
void keep_caret_visible(diff_text_control& text);
