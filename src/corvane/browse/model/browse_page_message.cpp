// The names of the browse page's message kinds, and copying a message.
#include "corvane/browse/model/browse_page_message.h"

#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

namespace {

// clang-format off
constexpr std::array<std::string_view, browse_page_message_kind_count> kind_names = {{
    "restore_state",
    "load_settings",
    "show_error",
    "set_history_selection",
    "set_details_view",
    "repository_snapshot",
    "commit_template",
    "commit_graph_loaded",
    "filtered_graph",
    "refresh_upstream_status",
    "deliver_commits",
    "deliver_signatures",
    "deliver_tree_diffs",
    "deliver_file_diffs",
    "deliver_merges",
    "deliver_blames",
    "deliver_blobs",
    "deliver_trees",
    "set_visible_history_rows",
    "run_git_command",
    "confirm_git_command",
    "cancel_git_command",
    "rescan",
    "set_commit_message",
    "set_commit_message_status",
    "commit",
    "toggle_untracked_files",
    "edit_commit_message",
    "cancel_edit_commit_message",
    "save_commit_message",
    "show_commit_message_history",
    "squash_with_parent",
    "toggle_side_bar",
    "toggle_console",
    "set_side_bar_state",
    "set_command_history_state",
    "show_history",
    "show_table_of_contents",
    "show_locations",
    "toggle_layout",
    "navigate_back",
    "navigate_forward",
    "show_command_palette",
    "show_git_command_history",
    "set_command_history_row",
    "hide_overlay",
    "navigate_to_commit",
    "navigate_to_commit_text",
    "navigate_to_parent",
    "navigate_to_child",
    "navigate_to_head",
    "navigate_to_commit_dialog",
    "collapse_merge",
    "expand_merge",
    "command_started",
    "command_output",
    "command_finished",
    "hide_command_status",
    "toggle_file_collapsed",
    "toggle_section_files",
    "toggle_working_files",
    "expand_directory",
    "toggle_search",
    "search",
    "toggle_refs_filter",
    "focus_refs_filter",
    "set_refs_filter",
    "toggle_files_filter",
    "focus_files_filter",
    "set_files_filter",
    "exit_blame",
    "blame_file",
    "set_blame_line",
    "blame_file_at",
    "view_tree",
    "exit_tree_mode",
    "set_automatic_diff_style",
    "toggle_image_diff_style",
    "set_image_diff_state",
    "set_ignore_whitespace",
    "set_resize_commit_sections",
    "toggle_full_context",
    "expand_hunk_context",
    "focus_highlight",
    "edit_git_user",
    "set_git_user",
    "open_merge_tool",
    "set_merge_tool_view",
    "toggle_diverged_banner",
    "set_merge_expanded",
    "set_ref_hidden",
    "hide_commit_refs",
    "hide_all_refs_except",
    "hide_all_refs_except_commit_refs",
    "show_all_refs",
    "set_ref_expanded",
    "edit_gitflow_config",
    "set_gitflow_config",
    "open_submodule",
    "show_merge_helper",
    "set_merge_options",
    "search_input",
    "show_dialog",
}};
// clang-format on

} // namespace

std::string_view browse_page_message_kind_name(browse_page_message_kind kind) {
    const auto index = static_cast<int32_t>(kind);
    if (index < 0 || index >= browse_page_message_kind_count)
        return {};
    return kind_names[static_cast<size_t>(index)];
}

browse_page_message::browse_page_message(browse_page_payload p) : payload(std::move(p)) {}
browse_page_message::browse_page_message(browse_page_message&&) noexcept = default;
// Destroy, then move in: the variant's own assignment pairs every alternative with every other
// (a destructor inlined into each of its cases), a function the size of the square of the kinds.
// The move is noexcept, so the payload is never left destroyed.
browse_page_message& browse_page_message::operator=(browse_page_message&& other) noexcept {
    if (this != &other) {
        std::destroy_at(&payload);
        std::construct_at(&payload, std::move(other.payload));
    }
    return *this;
}
browse_page_message::~browse_page_message() = default;

namespace {

template <size_t index>
browse_page_payload copy_payload(const browse_page_payload& payload) {
    return browse_page_payload(std::in_place_index<index>, std::get<index>(payload));
}

// One copy function per kind, chosen by index: the variant's own copy constructor costs the
// compiler about twice as much for the same code.
template <size_t... indices>
constexpr auto copy_functions(std::index_sequence<indices...>) {
    return std::array<browse_page_payload (*)(const browse_page_payload&), sizeof...(indices)>{
        &copy_payload<indices>...};
}

} // namespace

browse_page_message copy_browse_page_message(const browse_page_message& message) {
    static constexpr auto copies =
        copy_functions(std::make_index_sequence<std::variant_size_v<browse_page_payload>>());
    return browse_page_message(copies[message.payload.index()](message.payload));
}
