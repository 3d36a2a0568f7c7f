// The sections of the page that the frame calls at their places in the tree: the merge tool's
// header and body, the command palette and command history overlays, the console, the search
// message and the automatic diff style around the details. A tab without text services (a test's)
// shows the loading indicator for the console and the details as they are.
#include "corvane/page_render/frame/section_adapters.h"

#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/frame/automatic_diff_style.h"
#include "corvane/page_render/frame/page_builders.h"
#include "corvane/page_render/history/history_table.h"
#include "corvane/views/console/git_command_history.h"
#include "corvane/views/merge/merge_tool_view.h"
#include "corvane/views/repo_view_context.h"
#include "corvane/views/search/search_message.h"
#include "text/builders/fields/console_control.h"
#include "text/builders/palette/command_palette_control.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"

#include <algorithm>

std::unique_ptr<control_builder> render_merge_tool_header(const page_render_call& call) {
    return render_merge_tool_bar(call.page, call.client.text_environment, call.client.timers, call.post);
}

std::unique_ptr<control_builder> render_command_palette(const page_render_call& call) {
    const browse_mode_state& mode = call.page.mode();
    value::object args;
    if (mode.palette_args.is_object())
        args = mode.palette_args.members();
    const browse_page_post post = call.post;
    const std::vector<command_palette_entry>* commands =
        call.client.palette_commands ? call.client.palette_commands() : nullptr;
    return std::make_unique<command_palette_builder>(
        call.client.text_environment, commands, mode.palette_command, std::move(args), mode.palette_context,
        [post] { post(browse_messages::hide_overlay{}); });
}

std::unique_ptr<control_builder> render_command_history(const page_render_call& call) {
    const repo_view_context view{call.client.timers, call.client.text_environment, call.client.windows};
    const browse_command_history_state& commands = call.page.command_history();
    return render_git_command_history(view, call.post, commands.command_history, commands.command_history_row,
                                      call.page.location().time_format, commands.command_history_state);
}

std::unique_ptr<control_builder> render_merge_tool(const page_render_call& call) {
    const render_reads& page = call.page;
    return render_merge_tool_body({page, page, page, page, page}, call.client.text_environment, call.post);
}

std::unique_ptr<basic_control_builder> render_console(const page_render_call& call) {
    // The log view needs the tab's text services; a tab without them (a test's) shows the indicator.
    if (!call.client.text_environment)
        return make_loading_indicator();
    return std::make_unique<console_builder>(call.client.text_environment, call.client.log_router);
}

std::unique_ptr<control_builder> wrap_automatic_diff_style(const page_render_call& call,
                                                           std::unique_ptr<control_builder> details) {
    // The threshold is measured in the tab's text services; a tab without them (a test's) shows the
    // details as they are.
    if (!call.client.text_environment)
        return details;
    const browse_page_post post = call.post;
    return std::make_unique<automatic_diff_style_builder>(
        std::move(details), call.page.file_view().automatic_diff_style,
        [post](file_diff_style style) { post(browse_messages::set_automatic_diff_style{style}); },
        *call.client.text_environment);
}

std::unique_ptr<control_builder> render_search_message_banner(const page_render_call& call) {
    return render_search_message(call.page.mode().filter_query);
}
