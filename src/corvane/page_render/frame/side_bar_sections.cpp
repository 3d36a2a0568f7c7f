// The side bar's columns with the Locations tree, the history table and the table of contents,
// and the details pane's tab bars, over the tab's services.
#include "corvane/page_render/frame/side_bar_sections.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/frame/page_builders.h"
#include "corvane/page_render/frame/table_of_contents_section.h"
#include "corvane/page_render/history/history_table.h"
#include "corvane/views/sidebar/location_bar.h"
#include "corvane/views/sidebar/location_rows.h"
#include "corvane/views/tabs/details_tab_bar.h"

// Forwards three page-level render calls to the views' renderers of the same names, which take
// what they need as separate arguments. The side bar passes a function from tab kind to body, so
// that the views' renderer can ask for a tab's content by its kind; the two details tab bars are
// handed their data directly. Nothing is stored here: state is read from call.page and events
// leave through call.post.
std::unique_ptr<control_builder> render_side_bar_with_tabs(const page_render_call& call,
                                                           const side_bar_column& column) {
    side_bar_tabs_state state;
    state.selected = call.page.layout().side_bar_tab;
    state.refs_filter_visible = call.page.refs().refs_filter_visible;
    state.files_filter_visible = call.page.working().table_of_contents.filter_visible;
    const side_bar_tab_contents contents =
        [&call](side_bar_tab_kind mode) -> std::unique_ptr<control_builder> {
        switch (mode) {
        case side_bar_tab_kind::locations: {
            const location_bar_services services{
                {call.client.timers, call.client.text_environment, call.client.windows},
                call.client.resources};
            const render_reads& page = call.page;
            return render_location_bar_locations({page, page, page, page}, services, call.changes, call.post);
        }
        case side_bar_tab_kind::history:
            return render_history_table(call.page, call.client, call.changes, call.post);
        case side_bar_tab_kind::table_of_contents:
            return render_table_of_contents(call);
        }
        // Reached when mode is none of the three kinds above, since each of those cases returns by
        // itself.
        return render_loading_indicator();
    };
    return render_side_bar_with_tabs(column.modes, column.tab_commands, column.theme_class, state, contents,
                                     call.post);
}

std::unique_ptr<control_builder> render_commit_dialog_tabs(const page_render_call& call) {
    // The argument list picks the views' overload, so this is not a call to itself; the same holds
    // for the other two functions.
    return render_commit_dialog_tabs(call.page, call.page.history().details_view, call.client.resources,
                                     call.post);
}

std::unique_ptr<control_builder> render_commit_details_tabs(const page_render_call& call) {
    const render_reads& page = call.page;
    // The id and the commit go into find_tree_diff as they do in render_table_of_contents, so the
    // tabs and the tree ask for the same diff.
    return render_commit_details_tabs(
        page, find_tree_diff(page, selected_commit_id(page), selected_commit(page), true), call.post);
}
