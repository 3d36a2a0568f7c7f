// Filter buttons, filter fields and the close button of a selected file row.
#include "corvane/views/search/filter_bar.h"

#include "corvane/views/repo_view_context.h"
#include "text/builders/fields/text_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"

namespace {

// Builds the controls that edit or dismiss a filter and the button that closes a selected file,
// and turns what the user does with them into callbacks or posted page messages. render_filter_bar
// is a thin layer over render_filter_input: it fixes the placeholder, theme class and command
// name, and supplies callbacks that post. No filter state is kept here: the text comes in as an
// argument and leaves through on_change. The callbacks capture post by value, because they run
// after these functions have returned.
constexpr int32_t top_left = grid_alignment::top | grid_alignment::left;

// Takes over child and adds nothing but a theme class around it. Calls nest from the inside out,
// which is how render_filter_input puts search_text_control within filter_input_container.
std::unique_ptr<themed_container_builder> themed_part(const char* theme_class,
                                                      std::unique_ptr<control_builder> child) {
    auto container = std::make_unique<themed_container_builder>(std::move(child));
    container->theme_class = theme_class;
    return container;
}

} // namespace

std::unique_ptr<icon_button_builder> render_filter_button(bool active, std::function<void()> on_click,
                                                          const char* binding_command) {
    auto button = std::make_unique<icon_button_builder>("icon_filter", std::move(on_click));
    button->theme_class = "button_control icon_button filter_button";
    button->tool_tip = "Filter";
    button->command_name = binding_command;
    // Only the selected mark belongs to this builder; the button's other attributes stay its own.
    button->keep_out_attributes = theme_attribute::selected;
    button->add_attributes = active ? theme_attribute::selected : 0;
    return button;
}

std::unique_ptr<themed_container_builder>
render_filter_input(const std::string& text, const std::string& placeholder,
                    std::function<void(const std::string&)> on_change, const char* text_theme_class,
                    std::function<void()> on_close, const char* close_binding_command,
                    const repo_view_context& context) {
    auto field = std::make_unique<constant_size_text_builder>(context.text_environment, text);
    field->theme_class = text_theme_class;
    field->set_placeholder(placeholder);
    field->on_modified = std::move(on_change);
    field->settings_file = "Filter Widget.velvane-settings";
    // A filter is one line: Enter must not split it.
    field->multi_line = false;

    auto close = std::make_unique<icon_button_builder>("icon_cancel", std::move(on_close));
    close->theme_class = "button_control icon_button close_filter";
    close->tool_tip = "Close";
    close->command_name = close_binding_command;

    // One row of two cells: the field in column 0 and the close button in column 1. Only column 0
    // is given a weight here, so that spare width goes to the field and not to the button.
    auto grid = std::make_unique<grid_container_builder>(1, 2);
    grid->add(std::make_unique<scroll_area_builder>(std::move(field)), 0, 0, top_left);
    grid->add(std::move(close), 0, 1, top_left);
    grid->column_weights[0] = 1;
    grid->row_weights[0] = 1;
    return themed_part("filter_input_container", themed_part("search_text_control", std::move(grid)));
}

std::unique_ptr<control_builder> render_filter_bar(const std::string& text, const repo_view_context& context,
                                                   const browse_page_post& post) {
    // Closing posts a toggle that carries no target state, so it hides the bar only because the
    // button exists while the bar is shown.
    return render_filter_input(
        text, "e.g., main.c",
        [post](const std::string& filter) { post(browse_messages::set_files_filter{filter}); },
        "skyline_text_control filter_input table_of_contents_filter",
        [post] { post(browse_messages::toggle_files_filter{}); }, "toggle_files_filter", context);
}

// Takes ownership of builder and places it first in the row, so the close button follows it.
std::unique_ptr<linear_container_builder> wrap_with_close_button(const browse_page_post& post,
                                                                 std::unique_ptr<control_builder> builder) {
    auto button = std::make_unique<button_builder>(
        std::string(), std::function<void()>([post] {
            // Closing is posted as a change of selection to none; the row itself is not removed
            // here.
            post(browse_messages::set_details_view{file_selection_target::none()});
        }));
    button->theme_class = "close_button_control";
    auto aligned = std::make_unique<aligned_container_builder>(std::move(button));
    aligned->alignment = alignment_flags::centre;
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    // Only the wrapped content expands. The button keeps its own width at the end of the row,
    // however short the content is.
    row->add_expanding(std::move(builder));
    row->add(themed_part("close", std::move(aligned)));
    return row;
}
