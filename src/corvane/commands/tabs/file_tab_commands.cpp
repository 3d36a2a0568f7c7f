// The file tab and side bar tab commands.
#include "corvane/commands/tabs/file_tab_commands.h"

#include "corvane/browse/page/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"

namespace {

int32_t tab_of(const value& args) {
    int32_t tab = 0;
    if (const value* given = find_member(args, "tab"))
        given->get_int(tab);
    return tab;
}

bool swapped_layout(const browse_page& page) {
    return page.commit_graph_as_column && !page.locations_as_column;
}

} // namespace

void file_tab_command::run(const value&) {
    post(browse_messages::set_details_view{page_->next_file_tab(page_->details_view, forward_)});
}

bool file_tab_command::is_enabled(const value&) const {
    const bool mode = page_->mode == ui_mode::history || page_->mode == ui_mode::search;
    return mode && page_->details_view.section != section_commit_tree;
}

const char* select_tab_command::caption(const value& args, inline_buffer* buffer) const {
    const int32_t tab = tab_of(args);
    const bool swapped = swapped_layout(*page_);
    if (tab == 1)
        return write_caption("Select Locations Tab", buffer);
    const bool files = (tab == 2 && swapped) || (tab == 3 && !swapped);
    return write_caption(files ? "Select Files Tab" : "Select Commits Tab", buffer);
}

void select_tab_command::run(const value& args) {
    const int32_t tab = tab_of(args);
    const bool swapped = swapped_layout(*page_);
    if (tab == 1)
        post(browse_messages::show_locations{});
    else if ((tab == 2 && swapped) || (tab == 3 && !swapped))
        post(browse_messages::show_table_of_contents{});
    else if (tab == 2 || tab == 3)
        post(browse_messages::show_history{});
}

void exit_file_view_command::run(const value&) {
    post(browse_messages::set_details_view{file_selection_target::none()});
}
