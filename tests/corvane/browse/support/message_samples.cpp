// One sample message of every browse page kind: one large function, compiled once.
#include "corvane/browse/support/message_samples.h"

namespace message_samples {

// Payload pieces that take more than one expression are built first as locals; each add call then
// wraps one record in a message and appends its row. Locals passed by name are copied, so no row
// refers back to this function's stack after it returns. A new record needs its own add call, at
// the place its kind has in the order.
std::vector<kind_case> every_kind() {
    namespace m = browse_messages;
    std::vector<kind_case> rows;
    // Takes the message by value, so a record is converted to a message at the call. The row keeps
    // the name as a bare pointer, so it must be a string literal or something else that outlives
    // the rows.
    auto add = [&](const char* name, browse_page_message message) {
        // Read before the move below, as a moved-from message should not be asked for its kind.
        // Taking it from the message, not from the row's position, lets a caller compare the two.
        const size_t kind = message.kind();
        rows.push_back({kind, name, std::move(message)});
    };
    // Used by commit_graph_loaded, filtered_graph and set_merge_expanded. There is no commit graph
    // here to own nodes, so code given these samples may copy the pointers but must not follow
    // them.
    commit_summary* const node = nullptr;

    ostrel::repository_snapshot snapshot;
    // The change is added empty and then filled through back(), which leaves its other members at
    // their defaults.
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

    // The callback starts null and is set below, once the vector it writes to exists.
    dialog_question question{long_text("question"), long_text("title"), "Yes", "No", nullptr};
    auto answers = std::make_shared<std::vector<std::string>>();
    // Captures the shared pointer by value: the copy of the question inside the message keeps the
    // vector alive after this function returns. A reference to the local would dangle by the time
    // the dialog is answered.
    question.on_answer = [answers](bool yes) { answers->push_back(yes ? "yes" : "no"); };

    gitflow::config flow;
    flow.master_branch = long_text("master");
    flow.feature_prefix = long_text("feature/");

    // The context is empty here and gets its entry below, so the palette owns memory in its
    // command, its argument and its context.
    m::show_command_palette palette{long_text("command"), json_object("argument"), {}};
    palette.context[long_text("variable")] = long_text("its value");

    add("restore_state", m::restore_state{json_object("saved")});
    add("load_settings", m::load_settings{});
    add("show_error", m::show_error{long_text("error")});
    // Two ranges with a gap between them, so code that keeps only a single span would lose part of
    // the selection.
    add("set_history_selection", m::set_history_selection{index_set({{1, 3}, {5, 9}})});
    add("set_details_view", m::set_details_view{file_selection_target{section_commit_changes, 2}});
    add("repository_snapshot", m::repository_snapshot{snapshot, 3});
    add("commit_template", m::commit_template{long_text("template")});
    add("commit_graph_loaded", m::commit_graph_loaded{true, false, {node, node}});
    add("filtered_graph", m::filtered_graph{long_text("query"), true, false, {node}, {match}});
    add("refresh_upstream_status", m::refresh_upstream_status{});
    // The commit is held through a shared pointer to const, so a copied message points at the same
    // commit and not at a second one.
    add("deliver_commits", m::deliver_commits{std::vector<commit_handle>{
                               std::make_shared<const commit>(commit{id_of(6), {}, long_text("message")})}});
    add("deliver_signatures", m::deliver_signatures{std::vector<signature_delivery>{
                                  {id_of(6), {ostrel::signature_verify_status{}, long_text("signature")}}}});
    // The entries and the error text are both filled, so one sample covers the memory of each.
    add("deliver_tree_diffs", m::deliver_tree_diffs{std::vector<tree_diff_delivery>{
                                  {tree_diff_key{id_of(1), id_of(2)},
                                   std::make_shared<const std::vector<ostrel::diff_summary_entry>>(
                                       std::vector<ostrel::diff_summary_entry>{summary_entry("tree")}),
                                   long_text("error")}}});
    // The result pointer is null and the heap memory sits in the key's paths. The merge and blob
    // samples below do the same, so code that reads these rows has to accept a null result.
    add("deliver_file_diffs",
        m::deliver_file_diffs{std::vector<file_diff_delivery>{{diff_key("file"), nullptr}}});
    add("deliver_merges", m::deliver_merges{std::vector<file_merge_delivery>{
                              {file_merge_key{long_text("merged"), id_of(1), id_of(2), id_of(3)}, nullptr}}});
    add("deliver_blames", m::deliver_blames{std::vector<blame_delivery>{
                              {blame_key{id_of(1), id_of(2), long_text("blame")}, blame, {}}}});
    add("deliver_blobs",
        m::deliver_blobs{std::vector<blob_delivery>{{blob_key{long_text("blob"), id_of(1)}, nullptr}}});
    add("deliver_trees",
        m::deliver_trees{std::vector<tree_delivery>{{id_of(1), std::make_shared<tree_data>(), {}}}});
    add("set_visible_history_rows", m::set_visible_history_rows{10, 40});
    // stage_command makes two paths, from "run" and "run2", each lengthened by long_text, so the
    // payload holds a list of strings.
    add("run_git_command", m::run_git_command{stage_command("run")});
    add("confirm_git_command", m::confirm_git_command{long_text("sure?"), long_text("title"),
                                                      long_text("caption"), stage_command("confirmed")});
    add("cancel_git_command", m::cancel_git_command{uint64_t{77}});
    add("rescan", m::rescan{});
    add("set_commit_message", m::set_commit_message{long_text("message"), true});
    add("set_commit_message_status", m::set_commit_message_status{long_text("status")});
    add("commit", m::commit{commit_mode::amend, true});
    add("toggle_untracked_files", m::toggle_untracked_files{});
    add("edit_commit_message", m::edit_commit_message{long_text("edited"), id_of(8)});
    add("cancel_edit_commit_message", m::cancel_edit_commit_message{id_of(8)});
    add("save_commit_message", m::save_commit_message{id_of(8)});
    add("show_commit_message_history", m::show_commit_message_history{});
    add("squash_with_parent", m::squash_with_parent{});
    add("toggle_side_bar", m::toggle_side_bar{});
    add("toggle_console", m::toggle_console{});
    // json_object puts a list inside an object, so a copy of this value has to go down more than
    // one level.
    add("set_side_bar_state", m::set_side_bar_state{json_object("side bar")});
    add("set_command_history_state", m::set_command_history_state{json_object("history")});
    add("show_history", m::show_history{});
    add("show_table_of_contents", m::show_table_of_contents{});
    add("show_locations", m::show_locations{});
    add("toggle_layout", m::toggle_layout{});
    add("navigate_back", m::navigate_back{});
    add("navigate_forward", m::navigate_forward{});
    add("show_command_palette", palette);
    add("show_git_command_history", m::show_git_command_history{});
    add("set_command_history_row", m::set_command_history_row{int32_t{4}});
    add("hide_overlay", m::hide_overlay{});
    add("navigate_to_commit", m::navigate_to_commit{id_of(9)});
    add("navigate_to_commit_text", m::navigate_to_commit_text{long_text("0123abcd")});
    add("navigate_to_parent", m::navigate_to_parent{});
    add("navigate_to_child", m::navigate_to_child{});
    add("navigate_to_head", m::navigate_to_head{});
    add("navigate_to_commit_dialog", m::navigate_to_commit_dialog{});
    add("collapse_merge", m::collapse_merge{});
    add("expand_merge", m::expand_merge{});
    // The three command messages share id 5, so they read as the start, output and end of one run,
    // the sequence in which running_page reports a command.
    add("command_started", m::command_started{5, stage_command("started")});
    add("command_output", m::command_output{5, long_text("output")});
    add("command_finished", m::command_finished{5, {false, long_text("failed")}});
    add("hide_command_status", m::hide_command_status{});
    add("toggle_file_collapsed", m::toggle_file_collapsed{long_text("key"), true});
    add("toggle_section_files", m::toggle_section_files{section_modified, true});
    add("toggle_working_files", m::toggle_working_files{});
    add("expand_directory", m::expand_directory{long_text("file key")});
    add("toggle_search", m::toggle_search{});
    add("search", m::search{long_text("search"), true});
    add("toggle_refs_filter", m::toggle_refs_filter{});
    add("focus_refs_filter", m::focus_refs_filter{});
    add("set_refs_filter", m::set_refs_filter{long_text("refs filter")});
    add("toggle_files_filter", m::toggle_files_filter{});
    add("focus_files_filter", m::focus_files_filter{});
    add("set_files_filter", m::set_files_filter{long_text("files filter")});
    add("exit_blame", m::exit_blame{});
    add("blame_file", m::blame_file{long_text("blame path"), 12});
    add("set_blame_line", m::set_blame_line{int64_t{13}});
    add("blame_file_at", m::blame_file_at{id_of(2), long_text("blame at"), 14});
    add("view_tree", m::view_tree{});
    add("exit_tree_mode", m::exit_tree_mode{});
    add("set_automatic_diff_style", m::set_automatic_diff_style{file_diff_style::side_by_side});
    add("toggle_image_diff_style", m::toggle_image_diff_style{});
    add("set_image_diff_state", m::set_image_diff_state{long_text("image"), {image_diff_onion_skin, 2, 3}});
    add("set_ignore_whitespace", m::set_ignore_whitespace{true});
    add("set_resize_commit_sections", m::set_resize_commit_sections{true});
    add("toggle_full_context", m::toggle_full_context{long_text("full"), id_of(1), id_of(2)});
    add("expand_hunk_context", m::expand_hunk_context{diff_key("hunk"), 2, 10, true});
    add("focus_highlight", m::focus_highlight{});
    add("edit_git_user", m::edit_git_user{true});
    add("set_git_user", m::set_git_user{long_text("name"), long_text("email"), true});
    add("open_merge_tool", m::open_merge_tool{unmerged("conflicted")});
    add("set_merge_tool_view", m::set_merge_tool_view{merge_status{true, 2, 3}});
    add("toggle_diverged_banner", m::toggle_diverged_banner{});
    add("set_merge_expanded", m::set_merge_expanded{node, true});
    // The inner braces build the ref from its kind and name; the flag after them belongs to the
    // message.
    add("set_ref_hidden", m::set_ref_hidden{{ostrel::ref_kind::local_branch, long_text("branch")}, true});
    add("hide_commit_refs", m::hide_commit_refs{id_of(3)});
    add("hide_all_refs_except", m::hide_all_refs_except{ostrel::owning_parsed_ref{
                                    ostrel::ref_kind::remote_branch, long_text("origin/main")}});
    add("hide_all_refs_except_commit_refs", m::hide_all_refs_except_commit_refs{id_of(3)});
    add("show_all_refs", m::show_all_refs{});
    add("set_ref_expanded", m::set_ref_expanded{long_text("node"), false, true});
    add("edit_gitflow_config", m::edit_gitflow_config{});
    add("set_gitflow_config", m::set_gitflow_config{flow});
    add("open_submodule", m::open_submodule{long_text("submodule")});
    add("show_merge_helper", m::show_merge_helper{merge_target_record{true, long_text("feature"), id_of(4)}});
    add("set_merge_options", m::set_merge_options{uint8_t{5}});
    add("search_input",
        m::search_input{history_input_message{history_input_message::text_changed, long_text("typed"), -1}});
    add("show_dialog", m::show_dialog{dialog_effect{question}});
    add("set_visible_file_rows", m::set_visible_file_rows{section_modified, 3, 9});
    return rows;
}

} // namespace message_samples
