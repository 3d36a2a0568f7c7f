// The git command history overlay: the commands the page ran, newest first, with their status and
// time, beside the output of the selected one.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/operations/dates/date_text.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/panes/split_container.h"
#include "ui/controls/containers/themed_container_control.h"

#include <cstdint>
#include <memory>

class command_history_ring;
class control_builder;
class value;
struct repo_view_context;

// The empty panel. Its height is at least half of what it is offered.
class empty_git_command_history_control : public themed_container_control {
public:
    measure_result measure(vec2 available) override;

protected:
    ~empty_git_command_history_control() override = default;
};

class empty_git_command_history_builder : public themed_container_builder {
public:
    using themed_container_builder::themed_container_builder;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The table and the output side by side. Its height is at least half of what it is offered.
class git_command_history_split_container : public split_container {
public:
    using split_container::split_container;
    measure_result measure(vec2 available) override;

protected:
    ~git_command_history_split_container() override = default;
};

class git_command_history_split_container_builder : public split_container_builder {
public:
    using split_container_builder::split_container_builder;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The panel for the page's command history. selected_row counts from the newest command;
// divider_state is the saved position of the divider.
std::unique_ptr<control_builder> render_git_command_history(const repo_view_context& context,
                                                            const browse_page_post& post,
                                                            const command_history_ring& ring,
                                                            int32_t selected_row, clock_format clock,
                                                            const value& divider_state);

// The row of the command `row` places from the newest; none past the oldest.
std::unique_ptr<control_builder> render_git_command_history_row(const repo_view_context& context,
                                                                const command_history_ring& ring,
                                                                clock_format clock, uint64_t row);
