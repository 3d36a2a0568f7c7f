// The page tree: the root keyed by the working directory, header, overlay, body with the side-bar
// columns, details panel and console, and the root container's callbacks.
#include "corvane/page_render/root/browse_page_render.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/commands/create/create_commands.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "corvane/page_render/frame/details_panel.h"
#include "corvane/page_render/frame/main_container.h"
#include "corvane/page_render/frame/page_frame_queries.h"
#include "corvane/page_render/frame/section_adapters.h"
#include "corvane/page_render/merge/merge_helper.h"
#include "corvane/page_render/toolbar/tool_bar.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/panes/sidebar_container.h"
#include "ui/builders/panes/split_container.h"

#include <string>

namespace {

// The console's first height, which belongs to the console pane.
constexpr double console_height = 200;

// A command name followed by its JSON arguments: tab 2 gives select_sidebar_tab {"tab": 2}.
std::string tab_command(int32_t tab) {
    return "select_sidebar_tab {\"tab\": " + std::to_string(tab) + "}";
}

// Tabs are numbered across the whole side bar, not per column: `first_tab` is the number of this
// column's first tab and the rest follow on. Two modes with first_tab 2 get the commands for tabs
// 2 and 3.
side_bar_column make_column(int32_t column, std::vector<side_bar_tab_kind> modes, int32_t first_tab,
                            const char* theme_class, uint64_t width) {
    // `modes` is moved from here, so the loop below has to read made.modes; the parameter no
    // longer holds the tabs.
    side_bar_column made{column, std::move(modes), {}, theme_class, width};
    for (size_t i = 0; i < made.modes.size(); ++i)
        made.tab_commands.push_back(tab_command(first_tab + static_cast<int32_t>(i)));
    return made;
}

// Missing preferences, as in merge mode, and a missing setting both pass null on, which selects
// the page's automatic style.
file_diff_style read_diff_style(const browse_file_view_state& page, const settings* preferences) {
    std::string style;
    if (!preferences || !preferences->get_string(prefs::diff_style.key, style))
        return diff_style_from_setting(page, nullptr);
    return diff_style_from_setting(page, &style);
}

std::unique_ptr<control_builder> render_header(const page_render_call& call) {
    const bool merge = call.page.mode().mode == ui_mode::merge;
    auto inner = merge ? render_merge_tool_header(call) : render_tool_bar(call);
    // Every mode but merge uses the history key, search included, so the header's identity changes
    // only on entering or leaving the merge tool.
    auto keyed = with_key(merge ? ui_mode::merge : ui_mode::history, std::move(inner));
    auto themed = std::make_unique<themed_container_builder>(std::move(keyed));
    themed->theme_class = "header";
    return themed;
}

// At most one overlay is set, each with its own width limit; without one, root.overlay stays as
// the builder made it. The switch has no default, which lets compilers warn when a new overlay is
// not handled.
void add_overlay(const page_render_call& call, main_container_builder& root) {
    switch (call.page.mode().overlay) {
    case page_overlay::command_palette:
        root.overlay = render_command_palette(call);
        root.overlay_max_width = 1000;
        break;
    case page_overlay::command_history:
        root.overlay = render_command_history(call);
        root.overlay_max_width = 2560;
        break;
    case page_overlay::merge_helper:
        root.overlay = render_merge_helper(call);
        root.overlay_max_width = 600;
        break;
    case page_overlay::none:
        break;
    }
}

// `wanted`: what the page subscribes to now, whose deliveries the details panel waits for.
std::unique_ptr<control_builder> render_columns_and_console(const page_render_call& call,
                                                            const repository_subscription& wanted) {
    const browse_layout_state& layout = call.page.layout();
    const browse_page_post& post = call.post;
    auto sidebar = std::make_unique<sidebar_container_builder>();
    sidebar->main = wrap_automatic_diff_style(call, render_details_panel(call, wanted));
    // The state goes in from the layout and comes back out as a message, because rendering only
    // has const access to the page.
    sidebar->saved_state = layout.side_bar_state;
    sidebar->state_callback = [post](const value& state) {
        post(browse_messages::set_side_bar_state{state});
    };
    // Every place of the layout keeps its width; a hidden column leaves its place empty.
    for (const side_bar_column& place : side_bar_columns_of_layout(layout)) {
        sidebar->left.emplace_back();
        sidebar->default_left_widths.push_back(place.default_width);
    }
    // The slot is chosen by column number, not by position in this list. With the side bar hidden
    // the first entry is column 1, which still lands in slot 1 and leaves slot 0 empty.
    for (const side_bar_column& column : side_bar_columns(layout))
        sidebar->left[static_cast<size_t>(column.column)] =
            with_key(side_bar_key_t{column.column, layout.locations_as_column, layout.commit_graph_as_column},
                     render_side_bar_with_tabs(call, column));
    sidebar->focus_index = focused_side_bar_column(layout, call.page.history());
    // Drag selection is off while any overlay is open.
    sidebar->drag_select_enabled = call.page.mode().overlay == page_overlay::none;

    // The console is the second pane and the position counts from the end, so console_height
    // measures the console and not the columns. It is rendered even when hidden; only the pane's
    // visibility follows the layout.
    auto split = std::make_unique<split_container_builder>(console_height, value(), std::move(sidebar),
                                                           render_console(call));
    split->orientation = 1;
    split->position_from_end = true;
    split->designated_pane = 0;
    split->second_pane_visible = layout.console_visible;
    auto themed = std::make_unique<themed_container_builder>(std::move(split));
    themed->theme_class = "console_and_columns";
    return themed;
}

// The callbacks run long after rendering, when `call`, a local of render_browse_page, is gone.
// Each lambda therefore captures by value just the part of the page it needs, and never `call`
// itself.
main_container_callbacks page_callbacks(const page_render_call& call) {
    const command_reads commands_page = call.page;
    const page_flag_reads flags_page = call.page;
    const command_argument_reads arguments_page = call.page;
    const browse_page_post post = call.post;
    text_control_environment* environment = call.client.text_environment;
    main_container_callbacks callbacks;
    callbacks.create_commands = [commands_page, post,
                                 environment](control& owner, std::vector<std::unique_ptr<command>>& list) {
        create_repository_commands(commands_page, post, &owner, list, environment);
    };
    callbacks.answer_context = [flags_page](const context_rule& query) {
        return answer_page_context(flags_page, query);
    };
    callbacks.fill_arguments = [arguments_page](context_variable_map& arguments) {
        fill_command_arguments(arguments_page, arguments);
    };
    callbacks.dismiss_overlay = [post] { post(browse_messages::hide_overlay{}); };
    callbacks.after_tab_navigation = [post] { post(browse_messages::focus_highlight{}); };
    callbacks.focus_lost = [post] { post(browse_messages::hide_command_status{}); };
    return callbacks;
}

} // namespace

// A null setting and an unrecognised text both fall through to the automatic style. The comparison
// is exact, so "Inline" counts as unrecognised.
file_diff_style diff_style_from_setting(const browse_file_view_state& page, const std::string* setting) {
    if (setting && *setting == "inline")
        return file_diff_style::inline_hunks;
    if (setting && *setting == "side-by-side")
        return file_diff_style::side_by_side;
    return page.automatic_diff_style;
}

// In every layout the tab numbers 1 to 3 are each used once, running left to right, and
// "with_graph" goes to the column holding the history.
std::vector<side_bar_column> side_bar_columns_of_layout(const browse_layout_state& page) {
    using m = side_bar_tab_kind;
    const bool locations = page.locations_as_column;
    const bool graph = page.commit_graph_as_column;
    if (locations && graph)
        return {make_column(0, {m::locations}, 1, "side_bar_container", 250),
                make_column(1, {m::history}, 2, "side_bar_container with_graph", 400),
                make_column(2, {m::table_of_contents}, 3, "side_bar_container", 300)};
    if (locations)
        return {make_column(0, {m::locations}, 1, "side_bar_container", 250),
                make_column(1, {m::history, m::table_of_contents}, 2, "side_bar_container with_graph", 400)};
    // Numbers follow the place on screen, not the kind of tab: here the table of contents is tab 2
    // and the history tab 3, the reverse of the other layouts.
    if (graph)
        return {make_column(0, {m::locations, m::table_of_contents}, 1, "side_bar_container", 250),
                make_column(1, {m::history}, 3, "side_bar_container with_graph", 400)};
    return {make_column(0, {m::locations, m::history, m::table_of_contents}, 1,
                        "side_bar_container with_graph", 400)};
}

std::vector<side_bar_column> side_bar_columns(const browse_layout_state& page) {
    std::vector<side_bar_column> columns = side_bar_columns_of_layout(page);
    // Each layout has at least one column, so there is always a first one to erase. The remaining
    // columns keep their numbers and tab commands; in the single-column layout the result is
    // empty.
    if (!page.side_bar_visible)
        columns.erase(columns.begin());
    return columns;
}

int32_t focused_side_bar_column(const browse_layout_state& layout, const browse_history_state& history) {
    const bool locations = layout.locations_as_column;
    const bool graph = layout.commit_graph_as_column;
    // With no file selected the history is wanted: it sits in column 1 as soon as either flag
    // splits the side bar, else in the only column, 0.
    if (history.details_view == file_selection_target::none())
        return locations || graph ? 1 : 0;
    // With a file selected, the table of contents is wanted: column 2 with both flags, column 1
    // beside the history with locations alone, and column 0 beside the locations with the graph
    // alone. Hiding the side bar does not shift these numbers.
    if (locations && graph)
        return 2;
    return locations ? 1 : 0;
}

std::unique_ptr<control_builder> render_browse_page(const browse_page& page,
                                                    const repo_client_context& context,
                                                    const browse_page_changes& changes,
                                                    const browse_page_post& post) {
    const bool merge = page.mode == ui_mode::merge;
    // The merge tool skips loading the preferences, so they are null there and read_diff_style
    // falls back to the automatic style.
    SP<settings> preferences = merge ? nullptr : load_page_preferences(context);
    const file_diff_style diff_style = read_diff_style(page, preferences.get());
    // Everything the render functions share is gathered here once. The diff style has to be
    // settled first, since it goes into the context built for the call.
    const page_render_call call{page,
                                context,
                                changes,
                                post,
                                make_browse_page_context(page, context, changes, post, diff_style),
                                preferences};

    auto root = std::make_unique<main_container_builder>();
    root->header = render_header(call);
    add_overlay(call, *root);
    // Only the list of wanted subscriptions is needed, to tell the details panel what to wait for,
    // so the message callback given here does nothing.
    if (merge)
        root->body = render_merge_tool(call);
    else
        root->body = render_columns_and_console(call, page.subscriptions([](browse_page_message&&) {}));
    root->callbacks = page_callbacks(call);
    root->flags.focus_header = page.mode == ui_mode::search;
    // Tab navigation is off in the merge tool, and inside overlays it is on only for the merge
    // helper, with its check boxes and buttons.
    root->flags.tab_navigation = !merge;
    root->flags.overlay_tab_navigation = page.overlay == page_overlay::merge_helper;
    return with_key(page.working_dir, std::move(root));
}
