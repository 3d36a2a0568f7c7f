// What a hunk's buttons, menus and commands act through: the page's callbacks for staging,
// discarding, reverting, cherry-picking and showing the history of the hunk's lines (all of them,
// or the selected ones), shared by the hunk box and its text panes.
#pragma once

#include "core/containers/index_set.h"
#include "corvane/operations/commands/diff_selection.h"
#include "ui/controls/commands/command.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Passed with a stage: 0 for an action started by a plain click, 1 otherwise; the page decides
// what it delays.
enum class resize_delay_action : int32_t { plain_click = 0, other = 1 };

// Passed with a discard: 0 asks no question (the button confirms by its second click), 1 asks about
// the whole hunk, 2 about the selected lines.
enum class prompt_message_type : int32_t { none = 0, hunk = 1, lines = 2 };

using line_bounds_list = std::vector<diff_line_bounds>;

// Main thread. Shared by std::shared_ptr; the commands it makes keep it alive.
class hunk_actions_handler : public std::enable_shared_from_this<hunk_actions_handler> {
public:
    // Written by the line selection; empty while no line is selected.
    index_set selected_lines;
    std::function<void(const line_bounds_list&, resize_delay_action)> stage;
    std::function<void(const line_bounds_list&, prompt_message_type)> discard;
    std::function<void(const line_bounds_list&)> revert;
    std::function<void(const line_bounds_list&)> cherry_pick;
    std::function<void(const line_bounds_list&)> history;
    // The lines to act on for a selection (the whole hunk for an empty one).
    std::function<line_bounds_list(const index_set&)> selection;
    // Runs after a stage or discard of the whole hunk.
    std::function<void()> after_whole_hunk;
    bool is_staged = false;

    // The lines the selection callback names for the current selection; none without it.
    line_bounds_list chosen_lines() const;
    // Each passes the chosen lines to its callback (nothing without one); stage and discard then
    // run after_whole_hunk when no line was selected.
    void stage_lines(resize_delay_action action) const;
    void discard_lines(prompt_message_type prompt) const;
    void revert_lines() const;
    void cherry_pick_lines() const;
    void show_history() const;

    // Appends "stage_hunk" (or "unstage_hunk"), "discard_hunk", "cherrypick_hunk",
    // "revert_diff_hunk" and "hunk_history".
    void create_commands(std::vector<std::unique_ptr<command>>& list);
};
