// The kind table of browse page messages: each kind's name and payload shape, and copying.
#include "corvane/browse/page/browse_page_message.h"

#include <array>
#include <type_traits>

namespace {

// Finds the position of payload_type among the variant's alternatives at compile time, or -1 when
// it is not one of them. The pointer parameter is unnamed and never read; it is there so that the
// alternatives can be deduced from its type.
template <class payload_type, class... alternatives>
constexpr int32_t alternative_index(const std::variant<alternatives...>*) {
    // One flag per alternative, in the variant's order. is_same_v wants the exact type, so int32_t
    // and int64_t stay apart and nothing matches by conversion.
    constexpr std::array<bool, sizeof...(alternatives)> matches = {
        std::is_same_v<payload_type, alternatives>...};
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i])
            return static_cast<int32_t>(i);
    return -1;
}

// A null pointer is enough to name the variant's type, so no payload has to be built. For
// std::string the flags read false, true, false and so on, and the result is 1.
template <class payload_type>
constexpr int32_t
    payload_of = alternative_index<payload_type>(static_cast<const browse_page_payload*>(nullptr));

// Short names for the shapes that several rows share. They come from the variant's order:
// std::monostate is 0, std::string 1, value 2, bool 3 and the object id 8. Reordering the variant
// changes these numbers and the table's with them, with no edit needed here.
constexpr int32_t none = payload_of<std::monostate>;
constexpr int32_t text = payload_of<std::string>;
constexpr int32_t json = payload_of<value>;
constexpr int32_t flag = payload_of<bool>;
constexpr int32_t commit_id = payload_of<ostrel::object_id>;

// One message kind's row. The row holds no kind number: its position in kind_rows is the number,
// so the rows have to stand in the order of the enum, and a new kind needs its row at the matching
// place.
struct kind_row {
    std::string_view name;
    int32_t payload = 0;
};

// clang-format off
constexpr std::array<kind_row, browse_page_message_kind_count> kind_rows = {{
    {"restore_state", json},
    {"load_settings", payload_of<settings_reference>},
    {"show_error", text},
    {"set_history_selection", payload_of<index_set>},
    {"set_details_view", payload_of<file_selection_target>},
    {"repository_snapshot", payload_of<snapshot_payload>},
    {"commit_template", text},
    {"commit_graph_loaded", payload_of<graph_loaded_payload>},
    {"filtered_graph", payload_of<filtered_graph_payload>},
    {"refresh_upstream_status", none},
    {"deliver_commits", payload_of<std::vector<commit_handle>>},
    {"deliver_signatures", payload_of<std::vector<signature_result>>},
    {"deliver_tree_diffs", payload_of<std::vector<tree_diff_delivery>>},
    {"deliver_file_diffs", payload_of<std::vector<file_diff_delivery>>},
    {"deliver_merges", payload_of<std::vector<file_merge_delivery>>},
    {"deliver_blames", payload_of<std::vector<blame_delivery>>},
    {"deliver_blobs", payload_of<std::vector<blob_delivery>>},
    {"deliver_trees", payload_of<std::vector<tree_delivery>>},
    {"set_visible_history_rows", payload_of<visible_rows_payload>},
    {"run_git_command", payload_of<git_command>},
    {"confirm_git_command", payload_of<confirm_git_command_payload>},
    {"cancel_git_command", payload_of<uint64_t>},
    {"rescan", none},
    {"set_commit_message", payload_of<set_commit_message_payload>},
    {"set_commit_message_status", text},
    {"commit", payload_of<commit_options_payload>},
    {"toggle_untracked_files", none},
    {"edit_commit_message", payload_of<edit_commit_message_payload>},
    {"cancel_edit_commit_message", commit_id},
    {"save_commit_message", commit_id},
    {"show_commit_message_history", none},
    {"squash_with_parent", none},
    {"toggle_side_bar", none},
    {"toggle_console", none},
    {"set_side_bar_state", json},
    {"set_command_history_state", json},
    {"show_history", none},
    {"show_table_of_contents", none},
    {"show_locations", none},
    {"toggle_layout", none},
    {"navigate_back", none},
    {"navigate_forward", none},
    {"show_command_palette", payload_of<command_palette_payload>},
    {"show_git_command_history", none},
    {"set_command_history_row", payload_of<int32_t>},
    {"hide_overlay", none},
    {"navigate_to_commit", commit_id},
    {"navigate_to_commit_text", text},
    {"navigate_to_parent", none},
    {"navigate_to_child", none},
    {"navigate_to_head", none},
    {"navigate_to_commit_dialog", none},
    {"collapse_merge", none},
    {"expand_merge", none},
    {"command_started", payload_of<command_started_payload>},
    {"command_output", payload_of<command_output_payload>},
    {"command_finished", payload_of<command_finished_payload>},
    {"hide_command_status", none},
    {"toggle_file_collapsed", payload_of<file_collapse_payload>},
    {"toggle_section_files", payload_of<section_files_payload>},
    {"toggle_working_files", none},
    {"expand_directory", text},
    {"toggle_search", none},
    {"search", payload_of<search_payload>},
    {"toggle_refs_filter", none},
    {"focus_refs_filter", none},
    {"set_refs_filter", text},
    {"toggle_files_filter", none},
    {"focus_files_filter", none},
    {"set_files_filter", text},
    {"exit_blame", none},
    {"blame_file", payload_of<blame_file_payload>},
    {"set_blame_line", payload_of<int64_t>},
    {"blame_file_at", payload_of<blame_file_at_payload>},
    {"view_tree", none},
    {"exit_tree_mode", none},
    {"set_automatic_diff_style", payload_of<int32_t>},
    {"toggle_image_diff_style", none},
    {"set_image_diff_state", payload_of<image_diff_state_payload>},
    {"set_ignore_whitespace", flag},
    {"set_resize_commit_sections", flag},
    {"toggle_full_context", payload_of<full_context_payload>},
    {"expand_hunk_context", payload_of<hunk_context_payload>},
    {"focus_highlight", none},
    {"edit_git_user", flag},
    {"set_git_user", payload_of<set_git_user_payload>},
    {"open_merge_tool", payload_of<ostrel::unmerged_file>},
    {"set_merge_tool_view", payload_of<merge_tool_view_record>},
    {"toggle_diverged_banner", none},
    {"set_merge_expanded", payload_of<merge_expanded_payload>},
    {"set_ref_hidden", payload_of<ref_hidden_payload>},
    {"hide_commit_refs", commit_id},
    {"hide_all_refs_except", payload_of<ostrel::owning_parsed_ref>},
    {"hide_all_refs_except_commit_refs", commit_id},
    {"show_all_refs", none},
    {"set_ref_expanded", payload_of<ref_expanded_payload>},
    {"edit_gitflow_config", none},
    {"set_gitflow_config", payload_of<gitflow::config>},
    {"open_submodule", text},
    {"show_merge_helper", payload_of<merge_target_record>},
    {"set_merge_options", payload_of<uint8_t>},
    {"search_input", payload_of<history_input_message>},
    {"show_dialog", payload_of<dialog_effect>},
}};
// clang-format on

constexpr bool every_payload_is_an_alternative() {
    // payload_of gives -1 for a type the variant lacks, so one negative entry is enough to fail.
    for (const kind_row& row : kind_rows)
        if (row.payload < 0)
            return false;
    return true;
}
// Stops the build when a row names a type that is not in browse_page_payload. It looks at payload
// types only; the order of the rows has to be kept by hand.
static_assert(every_payload_is_an_alternative());

// The one place that turns a kind into a table position. Callers have to expect null for a number
// outside the table.
const kind_row* row_of(browse_page_message_kind kind) {
    const auto index = static_cast<int32_t>(kind);
    // The range is tested while the number is still signed; cast first, a negative kind would
    // become a huge index.
    if (index < 0 || index >= browse_page_message_kind_count)
        return nullptr;
    return &kind_rows[static_cast<size_t>(index)];
}

} // namespace

// An unknown kind gives an empty name. The view points at a string literal in the table, so it
// stays valid for the whole run.
std::string_view browse_page_message_kind_name(browse_page_message_kind kind) {
    const kind_row* row = row_of(kind);
    return row ? row->name : std::string_view{};
}

int32_t browse_page_payload_index(browse_page_message_kind kind) {
    const kind_row* row = row_of(kind);
    return row ? row->payload : -1;
}

// Compares positions in the variant, not values. show_error is kind 2 and carries text, index 1,
// so the same kind with a bool, index 3, is refused.
bool browse_page_message_is_well_formed(const browse_page_message& message) {
    return browse_page_payload_index(message.kind) == static_cast<int32_t>(message.payload.index());
}

// The message's copy constructor is deleted, so the copy is built from the parts: passing the
// const payload by value copies the variant, which is then moved into the new message.
browse_page_message copy_browse_page_message(const browse_page_message& message) {
    return browse_page_message(message.kind, message.payload);
}
