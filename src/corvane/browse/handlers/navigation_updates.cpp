// The browse page's update for navigation, selection, page modes and search: the side bar and
// overlay switches, back and forward, going to a commit, its parent or child, HEAD or the commit
// dialog, and entering and leaving search, blame and the tree view.
#include "corvane/browse/handlers/navigation_updates.h"

#include "core/base/log.h"
#include "corvane/browse/effects/effect_builders.h"
#include "corvane/browse/history/row_lookup.h"
#include "corvane/browse/model/browse_page.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace {

// Moves the user between places on the page by changing the state parts each handler is given,
// while focus requests, dialogs and the highlight go out through call. Handlers that record the
// current place with push_location do so before they switch mode or selection, so that going back
// finds the place that was left. Back and forward instead shift records between two stacks
// themselves. Moves to a commit go through select_commit, which can fail, and callers decide
// whether that is reported. Parent and child links are read under the graph lock, which is
// released before a commit is selected.
void focus(const browse_page_update_call& call, page_control target) {
    call.emit(make_focus_app_effect(target));
}

void show_error(const browse_page_update_call& call, std::string text) {
    call.emit(make_dialog_app_effect(dialog_effect{dialog_error{std::move(text)}}));
}

// The merge tool shows the history's rows; navigating leaves it for the plain history.
void leave_merge_tool(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                                 browse_delivered_state, browse_file_view_state, browse_mode_state>
                          page,
                      const browse_page_update_call& call) {
    // Does nothing in other modes, so callers need not test the mode first.
    if (page.mode().mode == ui_mode::merge)
        set_mode(page, ui_mode::history, true, call.changes);
}

// Focus moves to the commit table only if the commit could be selected. The result lets
// navigate_to_child try another candidate after a failure.
bool selects_and_focuses(selecting_parts page, const browse_page_update_call& call,
                         const ostrel::object_id& id) {
    if (!select_commit(page, id, call.changes))
        return false;
    focus(call, page_control::commit_table);
    return true;
}

// The commit behind a recorded location's top row, when it has a row in the history and lists
// child among its parents.
bool is_recorded_child(page_parts<browse_history_state, browse_mode_state> page, const location_record& place,
                       const commit_summary* child) {
    // Held until the function returns, as the node's parent links are read below.
    const locked_graph graph = page.mode().lock_graph();
    if (ostrel::object_id_is_zero(place.first_selected))
        return false;
    const commit_summary* node = graph.find_commit(place.first_selected);
    // The parents can be read only once the commit is loaded, and a commit without a row could not
    // be shown if it were chosen.
    if (!node || !node->is_loaded() || page.history().history.index_of(node) < 0)
        return false;
    for (uint32_t i = 0; i < node->parent_count; ++i)
        if (node->parent(i) == child)
            return true;
    return false;
}

// The blame target as the user's request names it; true when it differs from the blame shown.
bool blame_changes(const browse_mode_state& page, const ostrel::object_id& commit, const std::string& path,
                   int64_t line) {
    // The mode is part of the test: a request for the stored target still has to start blame when
    // another mode is showing.
    return page.mode != ui_mode::blame || page.blame.path != path || page.blame.line != line ||
           page.blame.commit_id != commit;
}

// Records the place, switches the mode and then fills in the target. The keep flag is passed on to
// set_mode: blame_file gives true and blame_file_at gives false.
void start_blame(moving_parts page, const browse_page_update_call& call, const ostrel::object_id& commit,
                 std::string path, int64_t line, bool keep) {
    push_location(page);
    set_mode(page, ui_mode::blame, keep, call.changes);
    page.mode().blame.path = std::move(path);
    page.mode().blame.line = line;
    page.mode().blame.commit_id = commit;
}

// A zero id from selected_commit means that no commit is selected, and the repository's head
// stands in.
ostrel::object_id selected_or_head(
    page_parts<const browse_repository_state, const browse_history_state, const browse_mode_state> page) {
    const ostrel::object_id selected = selected_commit(page);
    return ostrel::object_id_is_zero(selected) ? page.repository().head : selected;
}

} // namespace

void handle_message(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call&, browse_messages::set_history_selection& message) {
    // In search mode a place is recorded only if a commit row is selected, so moving on from a
    // search without such a selection adds no entry to the back stack.
    if (page.mode().mode != ui_mode::search || commit_row_selected(page))
        push_location(page);
    set_selection(page, std::move(message.rows));
}

void handle_message(page_parts<browse_history_state, browse_layout_state> page,
                    const browse_page_update_call&, browse_messages::set_details_view& message) {
    page.history().details_view = message.target;
    // The commit's changes are not part of the contents mode, so choosing that section ends it.
    if (message.target.section == section_commit_changes)
        page.layout().toc_mode = false;
}

void handle_message(browse_history_state& page, const browse_page_update_call&,
                    browse_messages::set_visible_history_rows& message) {
    page.first_visible_row = message.first;
    page.visible_row_extent = message.extent;
}

void handle_message(browse_layout_state& page, const browse_page_update_call&,
                    browse_messages::toggle_side_bar&) {
    page.side_bar_visible = !page.side_bar_visible;
}

void handle_message(browse_layout_state& page, const browse_page_update_call&,
                    browse_messages::toggle_console&) {
    page.console_visible = !page.console_visible;
}

void handle_message(browse_layout_state& page, const browse_page_update_call&,
                    browse_messages::set_side_bar_state& message) {
    page.side_bar_state = std::move(message.state);
}

void handle_message(browse_command_history_state& page, const browse_page_update_call&,
                    browse_messages::set_command_history_state& message) {
    page.command_history_state = std::move(message.state);
}

// Brings the history into view according to the layout. If the graph has a column of its own, only
// the focus moves.
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::show_history&) {
    // With the locations in their own column the side bar's visibility is left as it is, and only
    // the tab changes.
    if (page.locations_as_column) {
        if (!page.commit_graph_as_column)
            page.side_bar_tab = side_bar_tab_kind::history;
    } else if (!page.commit_graph_as_column) {
        page.side_bar_visible = true;
        page.side_bar_tab = side_bar_tab_kind::history;
    }
    focus(call, page_control::commit_table);
}

void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::show_table_of_contents&) {
    // As in show_history, the side bar is made visible only when the locations are not a separate
    // column.
    if (!page.locations_as_column)
        page.side_bar_visible = true;
    page.side_bar_tab = side_bar_tab_kind::table_of_contents;
    focus(call, page_control::table_of_contents);
}

void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::show_locations&) {
    page.side_bar_visible = true;
    // A separate locations column needs no tab, so the tab last chosen is kept.
    if (!page.locations_as_column)
        page.side_bar_tab = side_bar_tab_kind::locations;
    focus(call, page_control::location_bar_tree);
}

void handle_message(browse_history_state& page, const browse_page_update_call&,
                    browse_messages::toggle_layout&) {
    if (page.history_layout == history_layout_kind::zigzag) {
        log_stream() << "switching layout to twin";
        page.history_layout = history_layout_kind::twin;
    } else {
        log_stream() << "switching layout to zigzag";
        page.history_layout = history_layout_kind::zigzag;
    }
    // The details selection is dropped on each switch, in both directions.
    page.details_view = file_selection_target::none();
}

// With A and B on the back stack and the user at C, this pushes C onto the forward stack, takes B
// off and goes there, leaving A.
void handle_message(page_parts<const browse_working_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call&, browse_messages::navigate_back&) {
    if (page.navigation().back_locations.empty())
        return;
    // Must be taken before go_to_location changes the page. The record goes to the forward stack
    // directly and not through push_location, which serves new moves.
    page.navigation().forward_locations.push_back(current_location(page));
    // Moved out before pop_back, which destroys the entry.
    const location_record place = std::move(page.navigation().back_locations.back());
    page.navigation().back_locations.pop_back();
    go_to_location(page, place);
}

// The mirror of navigate_back with the two stacks exchanged, so one step back and one step forward
// leave both stacks as long as they were.
void handle_message(page_parts<const browse_working_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call&, browse_messages::navigate_forward&) {
    if (page.navigation().forward_locations.empty())
        return;
    page.navigation().back_locations.push_back(current_location(page));
    const location_record place = std::move(page.navigation().forward_locations.back());
    page.navigation().forward_locations.pop_back();
    go_to_location(page, place);
}

void handle_message(page_parts<browse_mode_state, browse_command_history_state> page,
                    const browse_page_update_call&, browse_messages::show_command_palette& message) {
    // The command status is hidden when the palette opens, as show_merge_helper does for its own
    // overlay.
    page.command_history().command_status_visible = false;
    page.mode().overlay = page_overlay::command_palette;
    page.mode().palette_command = std::move(message.command);
    page.mode().palette_args = std::move(message.arguments);
    page.mode().palette_context = std::move(message.context);
}

void handle_message(browse_mode_state& page, const browse_page_update_call& call,
                    browse_messages::hide_overlay&) {
    page.overlay = page_overlay::none;
    // Sent as a follow-up message because the command history belongs to a state part that this
    // handler does not receive.
    call.follow_up(browse_messages::set_command_history_row{0});
}

void handle_message(selecting_parts page, const browse_page_update_call& call,
                    browse_messages::navigate_to_commit& message) {
    // A commit that cannot be selected is only logged; the text version below shows a dialog,
    // since there the user typed the id.
    if (!select_commit(page, message.commit, call.changes))
        log_stream() << "Unable to find commit " << ostrel::to_hex(message.commit);
}

void handle_message(selecting_parts page, const browse_page_update_call& call,
                    browse_messages::navigate_to_commit_text& message) {
    const std::string& text = message.text;
    // Accepts up to 40 hexadecimal digits in either case, so "3fA9" passes while "3fg9" or a
    // string of 41 digits is rejected. An empty text also passes this test and is left to the
    // prefix search. The cast keeps isxdigit defined for negative chars.
    const bool hexadecimal = text.size() <= 40 && std::all_of(text.begin(), text.end(), [](char c) {
                                 return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                             });
    if (!hexadecimal) {
        show_error(call, text + " doesn't look like a commit id");
        return;
    }
    commit_summary* found = nullptr;
    prefix_match matches = prefix_match::none;
    { matches = page.mode().lock_graph().find_commit_by_prefix(substring(text), &found); }
    // Any result other than found is reported with the same message, so a prefix that does not
    // settle on one commit is not told apart from an unknown one.
    if (matches != prefix_match::found || !found) {
        show_error(call, "Unable to find commit " + text);
        return;
    }
    // The result is not examined, so a commit that is in the graph but cannot be selected brings
    // up no dialog.
    select_commit(page, found->id, call.changes);
}

void handle_message(page_parts<browse_repository_state, browse_refs_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_to_parent&) {
    // Done first, because the mode decides which rows the selection below refers to.
    leave_merge_tool(page, call);
    ostrel::object_id target;
    // With a commit row selected, the move goes to the first parent of the bottom commit. Without
    // one, it goes to the head commit.
    if (commit_row_selected(page)) {
        const commit_summary* bottom = bottom_commit(page);
        if (!bottom)
            return;
        // Covers reading the parent link. It ends with this block, so the lock is free again when
        // the commit is selected below.
        const locked_graph held = page.mode().lock_graph();
        // A commit that is not loaded has no usable parent list yet and a root commit has no
        // parent, so the selection stays as it is.
        if (!bottom->is_loaded() || bottom->parent_count == 0)
            return;
        // Only the id is carried out of the locked block, not the parent's pointer.
        target = bottom->parent(0)->id;
    } else if (page.repository().head_commit) {
        target = page.repository().head_commit->id;
    } else {
        return;
    }
    selects_and_focuses(page, call, target);
}

// Tries three ways up in turn: from the head commit to no selection, then to a child the user came
// from, then to the first child that has a row in the history.
void handle_message(page_parts<browse_repository_state, browse_refs_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_to_child&) {
    leave_merge_tool(page, call);
    const commit_summary* bottom = bottom_commit(page);
    if (!bottom || !bottom->is_loaded())
        return;
    // Above the head commit there is only the state without a selected commit, the one from which
    // navigate_to_parent leads back to the head.
    if (bottom == page.repository().head_commit) {
        reset_selection(page, call.changes);
        return;
    }
    // The way the user came down is the way back up: a recorded place just above this commit.
    // Selecting pushes onto the stack, so the walk counts down from the entries it started with.
    for (size_t i = page.navigation().back_locations.size(); i-- > 0;) {
        // Copied, because selecting may push onto this list while the record is still in use.
        const location_record place = page.navigation().back_locations[i];
        // A recorded child that cannot be selected does not end the search; the loop goes on to
        // older entries.
        if (is_recorded_child(page, place, bottom) && selects_and_focuses(page, call, place.first_selected))
            return;
    }
    std::vector<commit_summary*> children;
    {
        // The children are gathered under the lock and selected after it is released, so selecting
        // does not run inside the walk over the graph.
        const locked_graph held = page.mode().lock_graph();
        commit_graph::for_each_child(const_cast<commit_summary*>(bottom),
                                     [&](commit_summary* child) { children.push_back(child); });
    }
    // Takes the first child with a row and stops there, whether or not it can be selected. If none
    // has a row, nothing is selected.
    for (commit_summary* child : children)
        if (page.history().history.index_of(child) >= 0) {
            selects_and_focuses(page, call, child->id);
            return;
        }
}

void handle_message(page_parts<browse_repository_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_to_head&) {
    // Comes before leaving the merge tool, so that the record still describes the place the user
    // was in.
    push_location(page);
    leave_merge_tool(page, call);
    int32_t row = row_of(shown_rows(page), page.repository().head_commit);
    // Search and blame may show rows that lack the head commit. The page then switches to the
    // plain history and looks again, since the row index depends on the rows shown.
    if (row < 0 && (page.mode().mode == ui_mode::search || page.mode().mode == ui_mode::blame)) {
        set_mode(page, ui_mode::history, false, call.changes);
        row = row_of(shown_rows(page), page.repository().head_commit);
    }
    if (row >= 0)
        select_row(page, row);
    // Focus goes to the commit table even if the head commit has no row.
    focus(call, page_control::commit_table);
}

void handle_message(moving_parts page, const browse_page_update_call& call,
                    browse_messages::navigate_to_commit_dialog&) {
    push_location(page);
    // Clearing the selection is what brings the page to the commit dialog; the steps after it only
    // direct focus there.
    reset_selection(page, call.changes);
    focus(call, page_control::details_panel);
    // Requested after the details panel, so that the message container is the last to be given
    // focus.
    focus(call, page_control::commit_message_container);
    control_effect highlight;
    highlight.kind = control_effect_kind::show_focus_highlight;
    call.emit(app_effect{std::move(highlight)});
}

void handle_message(moving_parts page, const browse_page_update_call& call, browse_messages::toggle_search&) {
    // Recorded for both directions, so that going back undoes entering search as well as leaving
    // it.
    push_location(page);
    if (page.mode().mode == ui_mode::search) {
        set_mode(page, ui_mode::history, true, call.changes);
        return;
    }
    // The results appear in the commit list, so the side bar turns to its history tab unless the
    // graph has its own column.
    if (!page.layout().commit_graph_as_column)
        page.layout().side_bar_tab = side_bar_tab_kind::history;
    set_mode(page, ui_mode::search, true, call.changes);
}

void handle_message(moving_parts page, const browse_page_update_call& call,
                    browse_messages::search& message) {
    // The sender decides whether this search becomes a step in the back stack.
    if (message.remember)
        push_location(page);
    set_mode(page, ui_mode::search, true, call.changes);
    // Submit comes first and so acts on the text already in the field. In the other order it would
    // act on the new query.
    page.mode().search_input.submit();
    page.mode().search_input.set_text(std::move(message.query));
}

// Has no effect outside blame mode, so no place is recorded and no other mode is disturbed.
void handle_message(moving_parts page, const browse_page_update_call& call, browse_messages::exit_blame&) {
    if (page.mode().mode != ui_mode::blame)
        return;
    // Must precede the clearing below, or the record could no longer name the file and line being
    // left.
    push_location(page);
    set_mode(page, ui_mode::history, true, call.changes);
    page.mode().blame.commit_id = {};
    page.mode().blame.path.clear();
    page.mode().blame.line = 0;
}

void handle_message(page_parts<const browse_repository_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::blame_file& message) {
    const ostrel::object_id commit = selected_or_head(page);
    // Cleared even if the same blame is already showing and nothing else changes.
    page.history().details_view = file_selection_target::none();
    // Asking again for the blame on display adds no entry to the back stack.
    if (blame_changes(page.mode(), commit, message.path, message.line))
        start_blame(page, call, commit, std::move(message.path), message.line, true);
}

void handle_message(browse_mode_state& page, const browse_page_update_call&,
                    browse_messages::set_blame_line& message) {
    // Moves the line in place without recording a location, so stepping through lines does not
    // fill the back stack.
    if (page.mode == ui_mode::blame)
        page.blame.line = message.line;
}

void handle_message(page_parts<const browse_repository_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::blame_file_at& message) {
    // A zero commit means the message names none, and then the selected commit or the head is
    // used, as in blame_file.
    const ostrel::object_id commit =
        ostrel::object_id_is_zero(message.commit) ? selected_or_head(page) : message.commit;
    // Differs from blame_file in passing false for keep and in leaving the details view alone.
    if (blame_changes(page.mode(), commit, message.path, message.line))
        start_blame(page, call, commit, std::move(message.path), message.line, false);
}

void handle_message(
    page_parts<browse_history_state, browse_layout_state, const browse_mode_state, browse_navigation_state>
        page,
    const browse_page_update_call&, browse_messages::view_tree&) {
    const bool contents_tab = page.layout().side_bar_tab == side_bar_tab_kind::table_of_contents;
    // On the contents tab the first request turns on the contents mode, and this is the only
    // branch that records a location.
    if (contents_tab && !page.layout().toc_mode) {
        push_location(page);
        page.layout().toc_mode = true;
        page.history().details_view = file_selection_target::none();
    } else if (contents_tab && page.history().details_view.section == section_commit_tree) {
        // The tree is already shown in the details view, so there is nothing left to do.
        return;
    } else {
        // Reached from another tab, or when the contents mode is on but the details view shows
        // something other than the tree.
        page.layout().side_bar_tab = side_bar_tab_kind::table_of_contents;
        page.history().details_view = {section_commit_tree, -1};
    }
}

// Undoes view_tree in the same order of cases: first it leaves the contents mode, otherwise it
// clears the details view, and it does nothing if the contents tab is open without the tree.
void handle_message(
    page_parts<browse_history_state, browse_layout_state, const browse_mode_state, browse_navigation_state>
        page,
    const browse_page_update_call&, browse_messages::exit_tree_mode&) {
    const bool contents_tab = page.layout().side_bar_tab == side_bar_tab_kind::table_of_contents;
    if (contents_tab && page.layout().toc_mode) {
        push_location(page);
        page.layout().toc_mode = false;
        page.history().details_view = file_selection_target::none();
    } else if (contents_tab && page.history().details_view.section != section_commit_tree) {
        return;
    } else {
        page.history().details_view = file_selection_target::none();
    }
}

void handle_message(page_parts<browse_refs_state, browse_navigation_state> page,
                    const browse_page_update_call&, browse_messages::toggle_diverged_banner&) {
    // The banner applies only if both sides have commits of their own: 2 ahead and 3 behind
    // toggles it, while 2 ahead and 0 behind leaves the flag unchanged.
    if (page.refs().upstream_status.ahead > 0 && page.refs().upstream_status.behind > 0)
        page.navigation().diverged_banner_visible = !page.navigation().diverged_banner_visible;
}

void handle_message(browse_mode_state& page, const browse_page_update_call&,
                    browse_messages::search_input& message) {
    page.search_input.update(message.input);
}
