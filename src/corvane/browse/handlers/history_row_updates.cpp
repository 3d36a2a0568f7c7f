// The browse page's update for history rows, merge collapsing and graph arrival: new commits and
// search results become rows, and the selected commits stay selected across them.
#include "corvane/browse/handlers/history_row_updates.h"

#include "core/base/log.h"
#include "corvane/browse/history/row_lookup.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/graph/similar_commit.h"

#include <algorithm>
#include <utility>

namespace {

// A selected range as the commits at its ends, and where its first row was.
struct selected_pair {
    const commit_summary* first = nullptr;
    const commit_summary* last = nullptr;
    int32_t old_row = -1;
};

const commit_summary* first_parent(const commit_summary* commit) {
    return commit && commit->is_loaded() && commit->parent_count > 0 ? commit->parent(0) : nullptr;
}

// The child of `parent` a rewrite most likely made: the latest commit time, and of equal times
// the topmost row (a rewrite made in the same second sits above what it replaced). Children
// without a row are passed over, and so is the commit the rewrite replaced.
const commit_summary* newest_child(const commit_summary* parent, const commit_summary* replaced,
                                   const std::vector<commit_summary*>& rows) {
    if (!parent)
        return nullptr;
    const commit_summary* best = nullptr;
    int32_t best_row = -1;
    commit_graph::for_each_child(const_cast<commit_summary*>(parent), [&](commit_summary* child) {
        if (child == replaced || !child->is_loaded())
            return;
        int32_t row = row_of(rows, child);
        if (row < 0)
            return;
        if (!best || child->commit_time > best->commit_time ||
            (child->commit_time == best->commit_time && row < best_row)) {
            best = child;
            best_row = row;
        }
    });
    return best;
}

bool same_parents(const commit_summary* commit, const std::vector<ostrel::object_id>& parents) {
    if (!commit->is_loaded() || commit->parent_count != parents.size())
        return false;
    for (uint32_t i = 0; i < commit->parent_count; ++i)
        if (commit->parent(i)->id != parents[i])
            return false;
    return true;
}

bool names(const edit_request& request, const commit_summary* commit) {
    return request.commit == commit->id ||
           std::find(request.commits.begin(), request.commits.end(), commit->id) != request.commits.end();
}

// Where the last finished command moved a commit it rewrote: the commit that replaced `lost`,
// or null when that command rewrote nothing of the selection.
const commit_summary* follow_rewrite(const browse_command_history_state& page, const commit_summary* lost,
                                     const commit_summary* bottom, const std::vector<commit_summary*>& rows) {
    const command_record* newest = nullptr;
    for (size_t i = page.command_history.size(); i-- > 0 && !newest;)
        if (page.command_history[i].finished())
            newest = &page.command_history[i];
    if (!newest || newest->status != command_status::succeeded || !lost)
        return nullptr;
    const git_command& command = newest->command;
    if (const edit_commit_payload* edit = command.get_if<edit_commit_payload>()) {
        if (edit->commit == lost->id && same_parents(lost, edit->parents))
            return newest_child(first_parent(lost), lost, rows);
        return nullptr;
    }
    if (command.kind() != git_command_kind::interactive_edit_commit)
        return nullptr;
    const edit_request& request = command.get<interactive_edit_payload>().request;
    using action = commit_edit_action_kind;
    switch (request.sub_kind) {
    case action::drop: // the commit below the dropped one
        if (bottom && names(request, bottom))
            return newest_child(first_parent(first_parent(bottom)), bottom, rows);
        return nullptr;
    case action::move_down: // past its parent
        if (names(request, lost))
            return newest_child(first_parent(first_parent(lost)), lost, rows);
        return nullptr;
    case action::move_up: { // past its child
        if (!names(request, lost))
            return nullptr;
        const commit_summary* moved_child = newest_child(first_parent(lost), lost, rows);
        return moved_child ? newest_child(moved_child, lost, rows) : nullptr;
    }
    case action::squash:
    case action::fixup:
    case action::edit_contents:
        return nullptr;
    }
    return nullptr;
}

// The newest finished command when it is a successful edit of exactly this commit not yet followed:
// another ref can keep the edited commit in the history, so finding its row again does not mean
// it survived the rewrite.
const command_record* unfollowed_edit_of(const browse_command_history_state& page,
                                         const commit_summary* commit) {
    for (size_t i = page.command_history.size(); i-- > 0;) {
        const command_record& entry = page.command_history[i];
        if (!entry.finished())
            continue;
        const edit_commit_payload* edit = entry.command.get_if<edit_commit_payload>();
        if (entry.status != command_status::succeeded || !edit || entry.id == page.rewrite_followed ||
            !commit || edit->commit != commit->id)
            return nullptr;
        return &entry;
    }
    return nullptr;
}

// Selects what became of the selection after the history was rebuilt.
void reselect_after_rebuild(
    page_parts<browse_history_state, browse_commit_message_state, browse_layout_state, browse_file_view_state,
               browse_mode_state, browse_command_history_state>
        page,
    const std::vector<selected_pair>& pairs) {
    const std::vector<commit_summary*>& rows = shown_rows(page);
    // One selected commit that the last command reworded goes to its replacement even while it
    // still has a row; its old message is not what the user now wants to see.
    if (pairs.size() == 1 && pairs.front().first == pairs.front().last) {
        const commit_summary* selected = pairs.front().first;
        if (const command_record* edit = unfollowed_edit_of(page.command_history(), selected)) {
            const locked_graph held = page.mode().lock_graph();
            if (const commit_summary* replacement =
                    follow_rewrite(page.command_history(), selected, selected, rows)) {
                page.command_history().rewrite_followed = edit->id;
                select_row(page, row_of(rows, replacement));
                return;
            }
        }
    }
    index_set found;
    for (const selected_pair& pair : pairs) {
        int32_t a = row_of(rows, pair.first);
        int32_t b = row_of(rows, pair.last);
        if (a >= 0 && b >= 0) {
            found.add_range(std::min(a, b), std::max(a, b) + 1);
            continue;
        }
        const commit_summary* lost = a < 0 ? pair.first : pair.last;
        const locked_graph held = page.mode().lock_graph();
        if (const commit_summary* replacement =
                follow_rewrite(page.command_history(), lost, pairs.back().last, rows)) {
            select_row(page, row_of(rows, replacement));
            return;
        }
        const commit_summary* similar = lost ? find_similar_commit(lost, pair.old_row, rows) : nullptr;
        if (similar)
            select_row(page, row_of(rows, similar));
        else
            clear_selection(page);
        return;
    }
    set_selection(page, std::move(found));
}

} // namespace

void handle_message(page_parts<browse_repository_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_command_history_state>
                        page,
                    const browse_page_update_call& call, browse_messages::commit_graph_loaded& message) {
    std::erase(message.commits, nullptr);
    const index_set old_selection = page.history().history_selection;
    std::vector<selected_pair> pairs;
    for (const index_set::range& r : old_selection.ranges())
        pairs.push_back(
            {commit_at(shown_rows(page), r.begin), commit_at(shown_rows(page), r.end - 1), r.begin});

    if (message.rebuilt) {
        if (!shows_filtered_history(page.mode().mode) && commit_row_selected(page))
            reset_selection(page, call.changes);
        std::vector<const commit_summary*> starts(page.history().history.start_commits.begin(),
                                                  page.history().history.start_commits.end());
        page.history().lane_state.init(page.repository().head_commit, starts);
    }
    page.history().history.append_commits(&page.history().lane_state, message.rebuilt, message.streamed,
                                          message.commits, call.changes.list(change_list::history));
    // The complete order replaces the chunks: from here the table holds every commit the loader
    // walked for this request. Logged for start-up timing, with debug output only; a request that
    // a newer one cuts short logs its part, so the count tells the whole history apart.
    if (message.streamed && debug_output_enabled)
        log_stream() << "history loaded time: " << message.arrived_at << " (" << message.commits.size()
                     << " commits, " << page.history().history.rows.size() << " rows)";
    if (old_selection.empty())
        return;
    if (!message.rebuilt) {
        set_selection(page, old_selection);
        return;
    }
    // The working-directory row has no commit to follow; it stays as it was.
    if (old_selection.ranges().front().begin < 0)
        return;
    reselect_after_rebuild(page, pairs);
}

void handle_message(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                               browse_delivered_state, browse_file_view_state, browse_mode_state>
                        page,
                    const browse_page_update_call& call, browse_messages::filtered_graph& message) {
    page.mode().filter_complete = message.complete;
    // A match without its commit cannot be a row; its record goes with it.
    for (size_t i = message.commits.size(); i-- > 0;)
        if (!message.commits[i]) {
            message.commits.erase(message.commits.begin() + static_cast<ptrdiff_t>(i));
            if (i < message.matches.size())
                message.matches.erase(message.matches.begin() + static_cast<ptrdiff_t>(i));
        }
    const bool had_rows = !page.history().filtered_history.rows.empty();
    const commit_summary* top = nullptr;
    const commit_summary* bottom = nullptr;
    if (commit_row_selected(page)) {
        top = commit_at(shown_rows(page), page.history().history_selection.ranges().front().begin);
        bottom = commit_at(shown_rows(page), page.history().history_selection.ranges().back().end - 1);
    }
    if (message.first_chunk) {
        page.mode().filter_query = message.query;
        page.history().search_matches.clear();
        page.history().search_match_data.clear();
        page.history().search_match_index.clear();
    }
    const auto before = static_cast<uint32_t>(page.history().search_matches.size());
    for (size_t i = 0; i < message.commits.size(); ++i)
        page.history().search_match_index.insert(message.commits[i]->id, before + static_cast<uint32_t>(i));
    page.history().filtered_history.append_commits(nullptr, message.first_chunk, message.complete,
                                                   message.commits,
                                                   call.changes.list(change_list::filtered_history));
    page.history().search_matches.insert(page.history().search_matches.end(), message.commits.begin(),
                                         message.commits.end());
    for (filter_commit_data& match : message.matches)
        page.history().search_match_data.push_back(std::move(match));
    page.history().search_match_data.resize(page.history().search_matches.size());
    update_search_file_matches(page);

    // A later batch leaves the user's choice among earlier results alone; the first results of a
    // search are selected.
    if ((had_rows && !message.first_chunk) || !shows_filtered_history(page.mode().mode))
        return;
    const std::vector<commit_summary*>& rows = page.history().filtered_history.rows;
    int32_t top_row = row_of(rows, top);
    if (top_row >= 0) {
        int32_t bottom_row = row_of(rows, bottom);
        index_set selection;
        selection.add_range(top_row, std::max(top_row, bottom_row) + 1);
        set_selection(page, std::move(selection));
    } else if (!rows.empty()) {
        select_row(page, 0);
    } else {
        clear_selection(page);
    }
}

namespace {

// The bottom selected commit when it is a merge with a row, and whether its parents all have lanes.
struct selected_merge {
    commit_summary* commit = nullptr;
    bool open = false;
};

selected_merge bottom_selected_merge(page_parts<const browse_history_state, const browse_mode_state> page) {
    if (!commit_row_selected(page))
        return {};
    const int32_t row = page.history().history_selection.ranges().back().end - 1;
    const history_rows& shown =
        shows_filtered_history(page.mode().mode) ? page.history().filtered_history : page.history().history;
    if (row < 0 || static_cast<size_t>(row) >= shown.rows.size())
        return {};
    commit_summary* commit = shown.rows[static_cast<size_t>(row)];
    if (!commit->is_loaded() || commit->parent_count < 2)
        return {};
    return {commit, shown.row_lanes[static_cast<size_t>(row)].all_parents_shown != 0};
}

} // namespace

void handle_message(page_parts<const browse_history_state, const browse_mode_state> page,
                    const browse_page_update_call& call, browse_messages::collapse_merge&) {
    selected_merge merge = bottom_selected_merge(page);
    if (merge.commit && merge.open)
        call.follow_up(browse_messages::set_merge_expanded{merge.commit, false});
}

void handle_message(page_parts<const browse_history_state, const browse_mode_state> page,
                    const browse_page_update_call& call, browse_messages::expand_merge&) {
    selected_merge merge = bottom_selected_merge(page);
    if (merge.commit && !merge.open)
        call.follow_up(browse_messages::set_merge_expanded{merge.commit, true});
}

void handle_message(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                               browse_file_view_state, const browse_mode_state>
                        page,
                    const browse_page_update_call& call, browse_messages::set_merge_expanded& message) {
    if (!message.commit)
        return;
    browse_history_state& history = page.history();
    rebuild_keeping_selection(
        page,
        [&] {
            history.history.set_merge_expanded(message.expanded, message.commit, &history.lane_state,
                                               call.changes.list(change_list::history));
        },
        message.commit);
}
