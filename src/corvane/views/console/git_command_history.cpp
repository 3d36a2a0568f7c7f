// The git command history overlay: a table of the page's commands and the selected one's output.
#include "corvane/views/console/git_command_history.h"

#include "core/json/json_value.h"
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/operations/commands/git_command_text.h"
#include "corvane/views/commit/commit_metadata_container.h"
#include "corvane/views/repo_view_context.h"
#include "platform/px_clipboard.h"
#include "text/builders/fields/text_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/hinted_link_label.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lists/table_builder.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/linear_container_control.h"

#include <algorithm>

namespace {

// Default place of the divider between the table and the output, handed to the split along with
// its saved state.
constexpr double divider_position = 450;

// Names sit at the top right of their cells, values at the top left.
constexpr int32_t name_alignment = grid_alignment::top | grid_alignment::right;
constexpr int32_t value_alignment = grid_alignment::top | grid_alignment::left;

// At least half of the offered height, else what the content prefers.
double half_height_or(double preferred, vec2 available) {
    // The offered height is not an upper limit. With 600 available, content preferring 200 gets
    // 300 and content preferring 400 gets 400; with 300 available, content preferring 500 still
    // gets 500.
    return std::max(available.y / 2, preferred);
}

const char* status_text(command_status status) {
    // Leaving out a default case lets compilers that check enum switches point out a new status
    // without a label. The return after the switch covers values outside the enumerators.
    switch (status) {
    case command_status::running:
        return "Running";
    case command_status::succeeded:
        return "Success";
    case command_status::failed:
        return "Failed";
    case command_status::cancelled:
        return "Cancelled";
    }
    return "";
}

// Row 0 is the newest command; the ring counts from the oldest.
const command_record& record_at(const command_history_ring& ring, uint64_t row) {
    // With five commands, row 0 reads index 4 and row 4 reads index 0. The row must be below the
    // size, since the unsigned subtraction would wrap otherwise; both callers check this first.
    // When a command is appended, the same row number means a different record.
    return ring[ring.size() - 1 - row];
}

std::unique_ptr<control_builder> field_name(const char* name) {
    auto label = std::make_unique<label_builder>(name);
    label->theme_class = "field_name_label";
    return label;
}

// The text serves as the link's label, the clipboard content and the key. The copy for the
// clipboard has to be made before the text is moved into the builder.
std::unique_ptr<control_builder> command_link(const repo_view_context& context, std::string text) {
    // The click action is taken only when the label is made, so a row whose command changes gets a
    // new label rather than one that would copy the old text.
    std::string copied = text;
    // The lambda owns its string, so a later click does not depend on the command record still
    // being in the ring.
    auto link = std::make_unique<hinted_link_label_builder>(
        context.windows, context.timers, std::move(text), "Copied", [copied = std::move(copied)] {
            px_copy_to_clipboard(px_clipboard_t::system, substring(copied), substring(), substring(),
                                 substring());
        });
    // The key is copied out in its own statement because the order in which function arguments are
    // evaluated is unspecified. Read inside the call, the link might already have been moved from.
    std::string key = link->text;
    return with_key(std::move(key), std::move(link));
}

std::unique_ptr<control_builder> empty_history() {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    auto label = std::make_unique<label_builder>("No previous command history");
    label->theme_class = "command_history_label";
    column->add(std::move(label));
    // This wrapper supplies the measuring that gives the panel at least half of the offered
    // height, in line with the split shown once there are commands.
    auto panel = std::make_unique<empty_git_command_history_builder>(std::move(column));
    panel->theme_class = "overlay_control";
    return panel;
}

std::unique_ptr<basic_control_builder> command_history_table(const repo_view_context& context,
                                                             const browse_page_post& post,
                                                             const command_history_ring& ring,
                                                             int32_t selected_row, clock_format clock) {
    // Rows are built through this callback, which holds the ring by reference, so the ring must
    // outlive the table. The row count is taken now; the row renderer checks the index again when
    // it is called.
    auto table = std::make_unique<table_builder>(ring.size(), [context, &ring, clock](uint64_t row, bool) {
        return render_git_command_history_row(context, ring, clock, row);
    });
    table->theme_class = "command_table";
    table->row_class = "command_table_row";
    // A negative row means no selection. The range's end is exclusive, so row 3 is added as 3 to
    // 4.
    if (selected_row >= 0)
        table->selection.add_range(selected_row, selected_row + 1);
    // Clearing the selection posts nothing, so the page keeps the row it last had. Otherwise the
    // start of the first selected range is posted, which reduces a selection of several rows to
    // one.
    table->on_selection_changed = [post](int32_t, const index_set& selected) {
        if (selected.empty())
            return;
        post(browse_messages::set_command_history_row{selected.ranges().front().begin});
    };
    auto scroll = std::make_unique<scroll_area_builder>(std::move(table));
    auto container = std::make_unique<themed_container_builder>(std::move(scroll));
    container->theme_class = "command_table_container command_history";
    return container;
}

std::unique_ptr<basic_control_builder>
command_output(const repo_view_context& context, const command_history_ring& ring, int32_t selected_row) {
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned
    // number. The result also guards record_at, which does no checking itself.
    const bool shown = selected_row >= 0 && static_cast<uint64_t>(selected_row) < ring.size();
    auto text = std::make_unique<constant_size_text_builder>(
        context.text_environment, shown ? record_at(ring, selected_row).output : std::string());
    // Appears both when no valid row is selected and when the selected command has produced no
    // output, since each case gives an empty text.
    text->set_placeholder("No Output");
    text->read_only = true;
    // The output grows while its command runs, and another row shows another output.
    text->sync_text = true;
    text->settings_file = "Git Output.velvane-settings";
    text->second_settings_file = "Commit Message - Theme.velvane-settings";
    auto scroll = std::make_unique<scroll_area_builder>(std::move(text));
    auto container = std::make_unique<themed_container_builder>(std::move(scroll));
    container->theme_class = "git_output_data_container";
    return container;
}

} // namespace

// Keeps the width the themed container asks for and replaces only the height.
measure_result empty_git_command_history_control::measure(vec2 available) {
    const measure_result content = themed_container_control::measure(available);
    measure_result size;
    size.preferred = {content.preferred.x, half_height_or(content.preferred.y, available)};
    return size;
}

// The builder's settings reach the new control through update, so it must run before the control
// is returned.
SP<control> empty_git_command_history_builder::make() {
    SP<control> panel(new empty_git_command_history_control);
    update(*panel);
    return panel;
}

// Decides by dynamic type whether an existing control fits this builder. A null pointer gives
// false, because dynamic_cast of null yields null.
bool empty_git_command_history_builder::accepts(control* existing) {
    return dynamic_cast<empty_git_command_history_control*>(existing) != nullptr;
}

// Widths add up, capped at what is offered, but the height follows the first pane alone, so long
// output does not stretch the overlay. Offered 1000 by 600, panes preferring 450 by 200 and 800 by
// 5000 give 1000 by 300. Both panes are measured against the full space, and a missing one is
// skipped.
measure_result git_command_history_split_container::measure(vec2 available) {
    vec2 first, second;
    if (first_pane())
        first = first_pane()->measure(available).preferred;
    if (second_pane())
        second = second_pane()->measure(available).preferred;
    measure_result size;
    size.preferred = {std::min(first.x + second.x, available.x), half_height_or(first.y, available)};
    return size;
}

// The default position, saved state, orientation and measuring end are constructor arguments, so
// they are passed at creation; update then applies the builder to the new split.
SP<control> git_command_history_split_container_builder::make() {
    SP<control> split(new git_command_history_split_container(default_position, saved_state, orientation,
                                                              position_from_end));
    update(*split);
    return split;
}

bool git_command_history_split_container_builder::accepts(control* existing) {
    return dynamic_cast<git_command_history_split_container*>(existing) != nullptr;
}

// An empty ring and a filled one give different builder types, and neither accepts the other's
// control. The returned split refers to the ring through its table rows, so the ring has to stay
// alive as long as they can be built.
std::unique_ptr<control_builder> render_git_command_history(const repo_view_context& context,
                                                            const browse_page_post& post,
                                                            const command_history_ring& ring,
                                                            int32_t selected_row, clock_format clock,
                                                            const value& divider_state) {
    if (ring.empty())
        return empty_history();
    auto split = std::make_unique<git_command_history_split_container_builder>(
        divider_position, divider_state, command_history_table(context, post, ring, selected_row, clock),
        command_output(context, ring, selected_row));
    // A changed divider is reported to the page as a message; divider_state is the way such a
    // value gets into the split when it is rendered.
    split->state_callback = [post](const value& state) {
        post(browse_messages::set_command_history_state{state});
    };
    return split;
}

// Builds one table row as a grid of three lines, with names in column 0 and values in column 1.
std::unique_ptr<control_builder> render_git_command_history_row(const repo_view_context& context,
                                                                const command_history_ring& ring,
                                                                clock_format clock, uint64_t row) {
    // Must come before record_at, whose index would wrap. With three commands, rows 0 to 2 are
    // built and row 3 gives null.
    if (row >= ring.size())
        return nullptr;
    const command_record& record = record_at(ring, row);
    auto grid = std::make_unique<grid_container_builder>(3, 2);
    grid->column_spacing = 24;
    grid->row_spacing = 4;
    grid->horizontal_margin = 0;
    grid->vertical_margin = 0;
    // The names' column has no weight and the values' column has all of it, so spare width goes to
    // the values.
    grid->column_weights = {0, 1};
    grid->add(field_name("Command"), 0, 0, name_alignment);
    grid->add(command_link(context, format_git_command(record.command)), 0, 1, value_alignment);
    grid->add(field_name("Status"), 1, 0, name_alignment);
    grid->add(std::make_unique<label_builder>(status_text(record.status)), 1, 1, value_alignment);
    grid->add(field_name("Date"), 2, 0, name_alignment);
    // Against its own start time the short date is always the time of day.
    grid->add(std::make_unique<label_builder>(format_short_date(record.started, record.started, clock)), 2, 1,
              value_alignment);
    auto row_builder = std::make_unique<commit_metadata_container_builder>();
    row_builder->theme_class = "command_history_container";
    // The whole grid goes in as the container's header; no other part of the container is filled
    // here.
    row_builder->header_builder = std::move(grid);
    return row_builder;
}
