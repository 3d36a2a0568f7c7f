// A message to the browse page: one record of its kind. Every change to the page passes through
// its update in message order; the update visits the record with one handler per kind, so a kind
// without a handler does not compile.
#pragma once

#include "core/containers/variant_index.h"
#include "corvane/browse/model/browse_page_message_payloads.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

using browse_page_payload = std::variant<
    browse_messages::restore_state, browse_messages::load_settings, browse_messages::show_error,
    browse_messages::set_history_selection, browse_messages::set_details_view,
    browse_messages::repository_snapshot, browse_messages::commit_template,
    browse_messages::commit_graph_loaded, browse_messages::filtered_graph,
    browse_messages::refresh_upstream_status, browse_messages::deliver_commits,
    browse_messages::deliver_signatures, browse_messages::deliver_tree_diffs,
    browse_messages::deliver_file_diffs, browse_messages::deliver_merges, browse_messages::deliver_blames,
    browse_messages::deliver_blobs, browse_messages::deliver_trees, browse_messages::set_visible_history_rows,
    browse_messages::run_git_command, browse_messages::confirm_git_command,
    browse_messages::cancel_git_command, browse_messages::rescan, browse_messages::set_commit_message,
    browse_messages::set_commit_message_status, browse_messages::commit,
    browse_messages::toggle_untracked_files, browse_messages::edit_commit_message,
    browse_messages::cancel_edit_commit_message, browse_messages::save_commit_message,
    browse_messages::show_commit_message_history, browse_messages::squash_with_parent,
    browse_messages::toggle_side_bar, browse_messages::toggle_console, browse_messages::set_side_bar_state,
    browse_messages::set_command_history_state, browse_messages::show_history,
    browse_messages::show_table_of_contents, browse_messages::show_locations, browse_messages::toggle_layout,
    browse_messages::navigate_back, browse_messages::navigate_forward, browse_messages::show_command_palette,
    browse_messages::show_git_command_history, browse_messages::set_command_history_row,
    browse_messages::hide_overlay, browse_messages::navigate_to_commit,
    browse_messages::navigate_to_commit_text, browse_messages::navigate_to_parent,
    browse_messages::navigate_to_child, browse_messages::navigate_to_head,
    browse_messages::navigate_to_commit_dialog, browse_messages::collapse_merge,
    browse_messages::expand_merge, browse_messages::command_started, browse_messages::command_output,
    browse_messages::command_finished, browse_messages::hide_command_status,
    browse_messages::toggle_file_collapsed, browse_messages::toggle_section_files,
    browse_messages::toggle_working_files, browse_messages::expand_directory, browse_messages::toggle_search,
    browse_messages::search, browse_messages::toggle_refs_filter, browse_messages::focus_refs_filter,
    browse_messages::set_refs_filter, browse_messages::toggle_files_filter,
    browse_messages::focus_files_filter, browse_messages::set_files_filter, browse_messages::exit_blame,
    browse_messages::blame_file, browse_messages::set_blame_line, browse_messages::blame_file_at,
    browse_messages::view_tree, browse_messages::exit_tree_mode, browse_messages::set_automatic_diff_style,
    browse_messages::toggle_image_diff_style, browse_messages::set_image_diff_state,
    browse_messages::set_ignore_whitespace, browse_messages::set_resize_commit_sections,
    browse_messages::toggle_full_context, browse_messages::expand_hunk_context,
    browse_messages::focus_highlight, browse_messages::edit_git_user, browse_messages::set_git_user,
    browse_messages::open_merge_tool, browse_messages::set_merge_tool_view,
    browse_messages::toggle_diverged_banner, browse_messages::set_merge_expanded,
    browse_messages::set_ref_hidden, browse_messages::hide_commit_refs, browse_messages::hide_all_refs_except,
    browse_messages::hide_all_refs_except_commit_refs, browse_messages::show_all_refs,
    browse_messages::set_ref_expanded, browse_messages::edit_gitflow_config,
    browse_messages::set_gitflow_config, browse_messages::open_submodule, browse_messages::show_merge_helper,
    browse_messages::set_merge_options, browse_messages::search_input, browse_messages::show_dialog,
    browse_messages::set_visible_file_rows>;

// A message's kind is the position of its record in the variant: nothing else lists the kinds.
template <class record>
inline constexpr size_t browse_page_kind = variant_index_v<record, browse_page_payload>;
inline constexpr size_t browse_page_kind_count = std::variant_size_v<browse_page_payload>;

template <class record, class payload = browse_page_payload>
constexpr bool is_browse_page_record = false;
template <class record, class... alternatives>
constexpr bool is_browse_page_record<record, std::variant<alternatives...>> =
    (std::is_same_v<record, alternatives> || ...);

// Messages can be large (a whole repository snapshot), so they move from poster to update; a copy
// is asked for by name.
struct browse_page_message {
    browse_page_payload payload;

    // In place by type: the variant's converting constructor would weigh every alternative.
    template <class record>
    requires is_browse_page_record<std::remove_cvref_t<record>> browse_page_message(record&& r)
        : payload(std::in_place_type<std::remove_cvref_t<record>>, std::forward<record>(r)) {}
    explicit browse_page_message(browse_page_payload p);
    // Out of line: moving and destroying a variant of this many alternatives is a large function,
    // compiled once here rather than in every file that passes messages on.
    browse_page_message(browse_page_message&&) noexcept;
    browse_page_message& operator=(browse_page_message&&) noexcept;
    browse_page_message(const browse_page_message&) = delete;
    browse_page_message& operator=(const browse_page_message&) = delete;
    ~browse_page_message();

    // browse_page_kind of the record it holds.
    size_t kind() const { return payload.index(); }
};

// A deep copy: the copy shares no payload memory with the original, except commit graph nodes and
// loaded data, which the page's graph and the repository service own, and what a dialog's
// continuations captured (the callables themselves are copied).
browse_page_message copy_browse_page_message(const browse_page_message& message);

// A std::function: the one way in; the lambda holds the tab's alive token.
using browse_page_post = std::function<void(browse_page_message&&)>;
