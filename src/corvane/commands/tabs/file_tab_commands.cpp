// The file tab and side bar tab commands.
#include "corvane/commands/tabs/file_tab_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"

namespace {

// Gives 0 when "tab" is absent. No side bar tab has that number, so sidebar_tab_message then posts
// nothing.
int32_t tab_of(const value& args) {
    int32_t tab = 0;
    if (const value* given = find_member(args, "tab"))
        given->get_int(tab);
    return tab;
}

// Both halves are needed: with the locations in a column too, tabs 2 and 3 keep their usual order.
bool swapped_layout(const browse_layout_state& page) {
    return page.commit_graph_as_column && !page.locations_as_column;
}

// The step is taken from the details view shown now, so repeated calls walk through the files one
// at a time.
std::optional<browse_page_message> file_tab_message(command_reads page, bool forward) {
    return browse_messages::set_details_view{next_file_tab(page, page.history().details_view, forward)};
}

bool file_tabs_enabled(const page_command_call& call) {
    command_reads page = call.page;
    const bool mode = page.mode().mode == ui_mode::history || page.mode().mode == ui_mode::search;
    return mode && page.history().details_view.section != section_commit_tree;
}

std::string sidebar_tab_caption(const page_command_call& call) {
    const int32_t tab = tab_of(call.args);
    const bool swapped = swapped_layout(call.page);
    if (tab == 1)
        return "Select Locations Tab";
    // Usually 2 is Commits and 3 is Files; swapped, 2 is Files and 3 is Commits.
    // sidebar_tab_message repeats this test, and the two must agree or the caption would name a
    // different tab from the one opened.
    const bool files = (tab == 2 && swapped) || (tab == 3 && !swapped);
    return files ? "Select Files Tab" : "Select Commits Tab";
}

std::optional<browse_page_message> sidebar_tab_message(const page_command_call& call) {
    const int32_t tab = tab_of(call.args);
    const bool swapped = swapped_layout(call.page);
    if (tab == 1)
        return browse_messages::show_locations{};
    if ((tab == 2 && swapped) || (tab == 3 && !swapped))
        return browse_messages::show_table_of_contents{};
    // The Files case has already returned, so a 2 or 3 that gets here means Commits. Other numbers
    // give no message.
    if (tab == 2 || tab == 3)
        return browse_messages::show_history{};
    return std::nullopt;
}

// clang-format off
constexpr page_command_row file_tab_rows[] = {
    {.name = "next_file_tab",
     .make = [](const page_command_call& call) { return file_tab_message(call.page, true); },
     .enabled = file_tabs_enabled},
    {.name = "prev_file_tab",
     .make = [](const page_command_call& call) { return file_tab_message(call.page, false); },
     .enabled = file_tabs_enabled},
    {.name = "select_sidebar_tab", .make = sidebar_tab_message, .caption = sidebar_tab_caption},
    {.name = "exit_file_view", .make = [](const page_command_call&) -> std::optional<browse_page_message> {
         // Selecting no file is what brings the commit summary back.
         return browse_messages::set_details_view{file_selection_target::none()};
     }},
};
// clang-format on

} // namespace

std::span<const page_command_row> file_tab_command_rows() {
    // The rows are a constant at namespace scope, so the span stays valid for the whole run of the
    // program.
    return file_tab_rows;
}
