// One sample message of every browse page kind: one large function, compiled once.
#include "corvane/browse/support/message_samples.h"

namespace message_samples {

std::vector<kind_case> every_kind() {
    namespace m = browse_messages;
    std::vector<kind_case> rows;
    auto add = [&](k kind, const char* name, browse_page_message message) {
        rows.push_back({kind, name, std::move(message)});
    };
    commit_summary* const node = nullptr;

    ostrel::repository_snapshot snapshot;
    snapshot.working_tree.working_changes.push_back({});
    snapshot.working_tree.working_changes.back().path = long_text("modified");
    snapshot.refs.remotes = {long_text("origin")};

    filter_commit_data match;
    match.path = long_text("match");
    match.more_matched_entries = {true, false, true};

    blame_data blame;
    blame.path = long_text("blamed");
    blame.commits = {id_of(4), id_of(5)};
    blame.lines = {0, 1};

    dialog_question question{long_text("question"), long_text("title"), "Yes", "No", nullptr};
    auto answers = std::make_shared<std::vector<std::string>>();
    question.on_answer = [answers](bool yes) { answers->push_back(yes ? "yes" : "no"); };

    gitflow::config flow;
    flow.master_branch = long_text("master");
    flow.feature_prefix = long_text("feature/");

    m::show_command_palette palette{long_text("command"), json_object("argument"), {}};
    palette.context[long_text("variable")] = long_text("its value");

    add(k::restore_state, "restore_state", m::restore_state{json_object("saved")});
    add(k::load_settings, "load_settings", m::load_settings{});
    add(k::show_error, "show_error", m::show_error{long_text("error")});
    add(k::set_history_selection, "set_history_selection",
        m::set_history_selection{index_set({{1, 3}, {5, 9}})});
    add(k::set_details_view, "set_details_view",
        m::set_details_view{file_selection_target{section_commit_changes, 2}});
    add(k::repository_snapshot, "repository_snapshot", m::repository_snapshot{snapshot, 3});
    add(k::commit_template, "commit_template", m::commit_template{long_text("template")});
    add(k::commit_graph_loaded, "commit_graph_loaded", m::commit_graph_loaded{true, false, {node, node}});
    add(k::filtered_graph, "filtered_graph",
        m::filtered_graph{long_text("query"), true, false, {node}, {match}});
    add(k::refresh_upstream_status, "refresh_upstream_status", m::refresh_upstream_status{});
    add(k::deliver_commits, "deliver_commits",
        m::deliver_commits{std::vector<commit_handle>{
            std::make_shared<const commit>(commit{id_of(6), {}, long_text("message")})}});
    add(k::deliver_signatures, "deliver_signatures",
        m::deliver_signatures{std::vector<signature_delivery>{
            {id_of(6), {ostrel::signature_verify_status{}, long_text("signature")}}}});
    add(k::deliver_tree_diffs, "deliver_tree_diffs",
        m::deliver_tree_diffs{std::vector<tree_diff_delivery>{
            {tree_diff_key{id_of(1), id_of(2)}, {summary_entry("tree")}, long_text("error")}}});
    add(k::deliver_file_diffs, "deliver_file_diffs",
        m::deliver_file_diffs{std::vector<file_diff_delivery>{{diff_key("file"), nullptr}}});
    add(k::deliver_merges, "deliver_merges",
        m::deliver_merges{std::vector<file_merge_delivery>{
            {file_merge_key{long_text("merged"), id_of(1), id_of(2), id_of(3)}, nullptr}}});
    add(k::deliver_blames, "deliver_blames",
        m::deliver_blames{
            std::vector<blame_delivery>{{blame_key{id_of(1), id_of(2), long_text("blame")}, blame, {}}}});
    add(k::deliver_blobs, "deliver_blobs",
        m::deliver_blobs{std::vector<blob_delivery>{{blob_key{long_text("blob"), id_of(1)}, nullptr}}});
    add(k::deliver_trees, "deliver_trees",
        m::deliver_trees{std::vector<tree_delivery>{{id_of(1), std::make_shared<tree_data>(), {}}}});
    add(k::set_visible_history_rows, "set_visible_history_rows", m::set_visible_history_rows{10, 40});
    add(k::run_git_command, "run_git_command", m::run_git_command{stage_command("run")});
    add(k::confirm_git_command, "confirm_git_command",
        m::confirm_git_command{long_text("sure?"), long_text("title"), long_text("caption"),
                               stage_command("confirmed")});
    add(k::cancel_git_command, "cancel_git_command", m::cancel_git_command{uint64_t{77}});
    add(k::rescan, "rescan", m::rescan{});
    add(k::set_commit_message, "set_commit_message", m::set_commit_message{long_text("message"), true});
    add(k::set_commit_message_status, "set_commit_message_status",
        m::set_commit_message_status{long_text("status")});
    add(k::commit, "commit", m::commit{commit_mode::amend, true});
    add(k::toggle_untracked_files, "toggle_untracked_files", m::toggle_untracked_files{});
    add(k::edit_commit_message, "edit_commit_message", m::edit_commit_message{long_text("edited"), id_of(8)});
    add(k::cancel_edit_commit_message, "cancel_edit_commit_message", m::cancel_edit_commit_message{id_of(8)});
    add(k::save_commit_message, "save_commit_message", m::save_commit_message{id_of(8)});
    add(k::show_commit_message_history, "show_commit_message_history", m::show_commit_message_history{});
    add(k::squash_with_parent, "squash_with_parent", m::squash_with_parent{});
    add(k::toggle_side_bar, "toggle_side_bar", m::toggle_side_bar{});
    add(k::toggle_console, "toggle_console", m::toggle_console{});
    add(k::set_side_bar_state, "set_side_bar_state", m::set_side_bar_state{json_object("side bar")});
    add(k::set_command_history_state, "set_command_history_state",
        m::set_command_history_state{json_object("history")});
    add(k::show_history, "show_history", m::show_history{});
    add(k::show_table_of_contents, "show_table_of_contents", m::show_table_of_contents{});
    add(k::show_locations, "show_locations", m::show_locations{});
    add(k::toggle_layout, "toggle_layout", m::toggle_layout{});
    add(k::navigate_back, "navigate_back", m::navigate_back{});
    add(k::navigate_forward, "navigate_forward", m::navigate_forward{});
    add(k::show_command_palette, "show_command_palette", palette);
    add(k::show_git_command_history, "show_git_command_history", m::show_git_command_history{});
    add(k::set_command_history_row, "set_command_history_row", m::set_command_history_row{int32_t{4}});
    add(k::hide_overlay, "hide_overlay", m::hide_overlay{});
    add(k::navigate_to_commit, "navigate_to_commit", m::navigate_to_commit{id_of(9)});
    add(k::navigate_to_commit_text, "navigate_to_commit_text",
        m::navigate_to_commit_text{long_text("0123abcd")});
    add(k::navigate_to_parent, "navigate_to_parent", m::navigate_to_parent{});
    add(k::navigate_to_child, "navigate_to_child", m::navigate_to_child{});
    add(k::navigate_to_head, "navigate_to_head", m::navigate_to_head{});
    add(k::navigate_to_commit_dialog, "navigate_to_commit_dialog", m::navigate_to_commit_dialog{});
    add(k::collapse_merge, "collapse_merge", m::collapse_merge{});
    add(k::expand_merge, "expand_merge", m::expand_merge{});
    add(k::command_started, "command_started", m::command_started{5, stage_command("started")});
    add(k::command_output, "command_output", m::command_output{5, long_text("output")});
    add(k::command_finished, "command_finished", m::command_finished{5, {false, long_text("failed")}});
    add(k::hide_command_status, "hide_command_status", m::hide_command_status{});
    add(k::toggle_file_collapsed, "toggle_file_collapsed", m::toggle_file_collapsed{long_text("key"), true});
    add(k::toggle_section_files, "toggle_section_files", m::toggle_section_files{section_modified, true});
    add(k::toggle_working_files, "toggle_working_files", m::toggle_working_files{});
    add(k::expand_directory, "expand_directory", m::expand_directory{long_text("file key")});
    add(k::toggle_search, "toggle_search", m::toggle_search{});
    add(k::search, "search", m::search{long_text("search"), true});
    add(k::toggle_refs_filter, "toggle_refs_filter", m::toggle_refs_filter{});
    add(k::focus_refs_filter, "focus_refs_filter", m::focus_refs_filter{});
    add(k::set_refs_filter, "set_refs_filter", m::set_refs_filter{long_text("refs filter")});
    add(k::toggle_files_filter, "toggle_files_filter", m::toggle_files_filter{});
    add(k::focus_files_filter, "focus_files_filter", m::focus_files_filter{});
    add(k::set_files_filter, "set_files_filter", m::set_files_filter{long_text("files filter")});
    add(k::exit_blame, "exit_blame", m::exit_blame{});
    add(k::blame_file, "blame_file", m::blame_file{long_text("blame path"), 12});
    add(k::set_blame_line, "set_blame_line", m::set_blame_line{int64_t{13}});
    add(k::blame_file_at, "blame_file_at", m::blame_file_at{id_of(2), long_text("blame at"), 14});
    add(k::view_tree, "view_tree", m::view_tree{});
    add(k::exit_tree_mode, "exit_tree_mode", m::exit_tree_mode{});
    add(k::set_automatic_diff_style, "set_automatic_diff_style",
        m::set_automatic_diff_style{file_diff_style::side_by_side});
    add(k::toggle_image_diff_style, "toggle_image_diff_style", m::toggle_image_diff_style{});
    add(k::set_image_diff_state, "set_image_diff_state",
        m::set_image_diff_state{long_text("image"), {image_diff_onion_skin, 2, 3}});
    add(k::set_ignore_whitespace, "set_ignore_whitespace", m::set_ignore_whitespace{true});
    add(k::set_resize_commit_sections, "set_resize_commit_sections", m::set_resize_commit_sections{true});
    add(k::toggle_full_context, "toggle_full_context",
        m::toggle_full_context{long_text("full"), id_of(1), id_of(2)});
    add(k::expand_hunk_context, "expand_hunk_context", m::expand_hunk_context{diff_key("hunk"), 2, 10, true});
    add(k::focus_highlight, "focus_highlight", m::focus_highlight{});
    add(k::edit_git_user, "edit_git_user", m::edit_git_user{true});
    add(k::set_git_user, "set_git_user", m::set_git_user{long_text("name"), long_text("email"), true});
    add(k::open_merge_tool, "open_merge_tool", m::open_merge_tool{unmerged("conflicted")});
    add(k::set_merge_tool_view, "set_merge_tool_view", m::set_merge_tool_view{merge_status{true, 2, 3}});
    add(k::toggle_diverged_banner, "toggle_diverged_banner", m::toggle_diverged_banner{});
    add(k::set_merge_expanded, "set_merge_expanded", m::set_merge_expanded{node, true});
    add(k::set_ref_hidden, "set_ref_hidden",
        m::set_ref_hidden{{ostrel::ref_kind::local_branch, long_text("branch")}, true});
    add(k::hide_commit_refs, "hide_commit_refs", m::hide_commit_refs{id_of(3)});
    add(k::hide_all_refs_except, "hide_all_refs_except",
        m::hide_all_refs_except{
            ostrel::owning_parsed_ref{ostrel::ref_kind::remote_branch, long_text("origin/main")}});
    add(k::hide_all_refs_except_commit_refs, "hide_all_refs_except_commit_refs",
        m::hide_all_refs_except_commit_refs{id_of(3)});
    add(k::show_all_refs, "show_all_refs", m::show_all_refs{});
    add(k::set_ref_expanded, "set_ref_expanded", m::set_ref_expanded{long_text("node"), false, true});
    add(k::edit_gitflow_config, "edit_gitflow_config", m::edit_gitflow_config{});
    add(k::set_gitflow_config, "set_gitflow_config", m::set_gitflow_config{flow});
    add(k::open_submodule, "open_submodule", m::open_submodule{long_text("submodule")});
    add(k::show_merge_helper, "show_merge_helper",
        m::show_merge_helper{merge_target_record{true, long_text("feature"), id_of(4)}});
    add(k::set_merge_options, "set_merge_options", m::set_merge_options{uint8_t{5}});
    add(k::search_input, "search_input",
        m::search_input{history_input_message{history_input_message::text_changed, long_text("typed"), -1}});
    add(k::show_dialog, "show_dialog", m::show_dialog{dialog_effect{question}});
    return rows;
}

} // namespace message_samples
