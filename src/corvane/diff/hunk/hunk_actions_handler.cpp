// The hunk actions and the five hunk commands.
#include "corvane/diff/hunk/hunk_actions_handler.h"

#include "ui/controls/commands/bound_command.h"

// Turns the selected lines into line bounds and hands them to the page's callbacks. The selection
// is read through chosen_lines() when an action runs, so commands created earlier act on the lines
// selected now. An action whose callback is unset does nothing, and a whole-hunk stage or discard
// is followed by after_whole_hunk.
line_bounds_list hunk_actions_handler::chosen_lines() const {
    return selection ? selection(selected_lines) : line_bounds_list{};
}

void hunk_actions_handler::stage_lines(resize_delay_action action) const {
    if (!stage)
        return;
    // Read before the callback runs, because the callback could change the selection and with it
    // the answer.
    const bool whole = selected_lines.empty();
    stage(chosen_lines(), action);
    if (whole && after_whole_hunk)
        after_whole_hunk();
}

void hunk_actions_handler::discard_lines(prompt_message_type prompt) const {
    if (!discard)
        return;
    const bool whole = selected_lines.empty();
    discard(chosen_lines(), prompt);
    if (whole && after_whole_hunk)
        after_whole_hunk();
}

void hunk_actions_handler::revert_lines() const {
    if (revert)
        revert(chosen_lines());
}

void hunk_actions_handler::cherry_pick_lines() const {
    if (cherry_pick)
        cherry_pick(chosen_lines());
}

void hunk_actions_handler::show_history() const {
    if (history)
        history(chosen_lines());
}

void hunk_actions_handler::create_commands(std::vector<std::unique_ptr<command>>& list) {
    // The commands share ownership, so they stay usable after the hunk box lets go of the handler.
    // shared_from_this() needs a std::shared_ptr to own the handler already.
    const std::shared_ptr<hunk_actions_handler> self = shared_from_this();
    // is_staged picks the name once, when the command is made; both names run the same stage
    // callback.
    list.push_back(std::make_unique<bound_command>(is_staged ? "unstage_hunk" : "stage_hunk", [self] {
        self->stage_lines(resize_delay_action::other);
    }));
    list.push_back(std::make_unique<bound_command>("discard_hunk", [self] {
        self->discard_lines(self->selected_lines.empty() ? prompt_message_type::hunk
                                                         : prompt_message_type::lines);
    }));
    list.push_back(std::make_unique<bound_command>("cherrypick_hunk", [self] { self->cherry_pick_lines(); }));
    list.push_back(std::make_unique<bound_command>("revert_diff_hunk", [self] { self->revert_lines(); }));
    list.push_back(std::make_unique<bound_command>("hunk_history", [self] { self->show_history(); }));
}
