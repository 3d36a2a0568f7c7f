// The sections of the page: the console, the command history overlay and the search message are
// joined; the rest are stand-ins that show the loading indicator or nothing, except that a side-bar
// column with the history shows the history table.
#include "corvane/page/frame/later_sections.h"

#include "corvane/client/loop/repo_client_context.h"
#include "corvane/page/frame/page_builders.h"
#include "corvane/page/history/history_table.h"
#include "corvane/views/console/git_command_history.h"
#include "corvane/views/repo_view_context.h"
#include "corvane/views/search/search_message.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/text/console_control.h"

#include <algorithm>

// Nothing is read from the call, so the result is the same in any page state.
std::unique_ptr<control_builder> render_merge_tool_header(const page_render_call&) {
    return render_loading_indicator();
}

std::unique_ptr<control_builder> render_command_palette(const page_render_call&) {
    return render_loading_indicator();
}

namespace {

// The page's "time_format" value (1 "12h", 2 "24h", anything else the locale's choice).
clock_format clock_of_time_format(int32_t time_format) {
    switch (time_format) {
    case 1:
        return clock_format::twelve_hour;
    case 2:
        return clock_format::twenty_four_hour;
    default:
        return clock_format::system;
    }
}

} // namespace

std::unique_ptr<control_builder> render_command_history(const page_render_call& call) {
    // Bundles the three client services the history view takes; everything else passed below comes
    // from the page model or the post callback.
    const repo_view_context view{call.client.timers, call.client.text_environment, call.client.windows};
    return render_git_command_history(
        view, call.post, call.page.command_history, call.page.command_history_row,
        clock_of_time_format(call.page.time_format), call.page.command_history_state);
}

// The call is unused here too, so the merge tool's body looks the same for any page.
std::unique_ptr<control_builder> render_merge_tool(const page_render_call&) {
    return render_loading_indicator();
}

std::unique_ptr<control_builder> render_side_bar_with_tabs(const page_render_call& call,
                                                           const side_bar_column& column) {
    // The commits mode may stand anywhere in the column's modes; an empty list has none and gives
    // the indicator.
    const bool commits =
        std::find(column.modes.begin(), column.modes.end(), side_bar_mode::commits) != column.modes.end();
    auto content = commits ? render_history_table(call.page, call.client, call.changes, call.post)
                           : render_loading_indicator();
    // Both kinds of content get the same wrapper, so the column's theme class applies whether or
    // not the history is shown. The wrapper takes ownership of the content.
    auto themed = std::make_unique<themed_container_builder>(std::move(content));
    themed->theme_class = column.theme_class;
    return themed;
}

std::unique_ptr<basic_control_builder> render_console(const page_render_call& call) {
    // The log view needs the tab's text services; a tab without them (a test's) shows the indicator.
    if (!call.client.text_environment)
        return make_loading_indicator();
    // Only text_environment is checked above; log_router is handed on as it is.
    return std::make_unique<console_builder>(call.client.text_environment, call.client.log_router);
}

// Hands the details back unchanged, with their ownership, so a null builder also stays null.
std::unique_ptr<control_builder> wrap_automatic_diff_style(const page_render_call&,
                                                           std::unique_ptr<control_builder> details) {
    return details;
}

// The filter query is the only page state the banner depends on.
std::unique_ptr<control_builder> render_search_message_banner(const page_render_call& call) {
    return render_search_message(call.page.filter_query);
}

// Returns a builder object, not a null pointer, so a caller can place the result without a check.
std::unique_ptr<control_builder> render_commit_dialog_tabs(const page_render_call&) {
    return std::make_unique<noop_builder>();
}

// The commit, its diff entries and the badge functions are all ignored, so a null entries pointer
// is harmless here.
std::unique_ptr<control_builder> render_commit_details(const page_render_call&, int32_t,
                                                       const ostrel::object_id&,
                                                       const std::vector<ostrel::diff_summary_entry>*,
                                                       const commit_badge_functions&) {
    return render_loading_indicator();
}

// Like the commit dialog's tabs, this gives a noop_builder and not the loading indicator.
std::unique_ptr<control_builder> render_commit_details_tabs(const page_render_call&) {
    return std::make_unique<noop_builder>();
}

// The object id does not affect the result, so changing the blamed commit changes nothing here.
std::unique_ptr<control_builder> render_blame_details(const page_render_call&, const ostrel::object_id&) {
    return render_loading_indicator();
}

// Neither the object id nor the string is used; the result matches that of render_blame_details.
std::unique_ptr<control_builder> render_blame_contents(const page_render_call&, const ostrel::object_id&,
                                                       const std::string&) {
    return render_loading_indicator();
}
