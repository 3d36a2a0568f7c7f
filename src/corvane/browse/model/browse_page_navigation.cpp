// Moving the browse page between places: the location the back and forward stacks record, going
// back to one, and selecting a commit by id even when every ref that reaches it is hidden. The top
// layer of the page's movements: it uses the selection and the refs' visibility, neither of which
// uses it.
#include "corvane/browse/history/row_lookup.h"
#include "corvane/browse/model/browse_page.h"

#include <algorithm>
#include <queue>
#include <unordered_map>
#include <utility>

namespace {

// A ref that may be shown again to reach a commit: a stash stands for every stash, which are
// hidden and shown together.
struct hidden_ref_candidate {
    ostrel::owning_parsed_ref ref;
    ostrel::object_id id;
};

// The candidate refs in the order they are tried: index 0 reserved (never a start), every stash,
// every local branch, every remote branch.
std::vector<hidden_ref_candidate> ref_candidates(const browse_refs_state& page) {
    std::vector<hidden_ref_candidate> out;
    out.push_back({});
    for (const ostrel::reflog_entry& stash : page.stashes)
        out.push_back({{ostrel::ref_kind::stash, ""}, stash.new_id});
    for (const page_ref& ref : page.local_branches)
        out.push_back({{ostrel::ref_kind::local_branch, ref.name}, ref.id});
    for (const page_ref& ref : page.remote_branches)
        out.push_back({{ostrel::ref_kind::remote_branch, ref.name}, ref.id});
    return out;
}

// The candidate that reaches wanted in the fewest steps, walking from every candidate's commit
// down the loaded parents, newest commit first. 0 when none reaches it.
size_t nearest_candidate(const locked_graph& graph, const std::vector<hidden_ref_candidate>& candidates,
                         const commit_summary* wanted) {
    struct reach {
        size_t candidate = 0;
        uint32_t distance = 0;
    };
    struct queued {
        commit_summary* node;
        uint32_t distance;
    };
    auto older = [](const queued& a, const queued& b) { return older_commit{}(a.node, b.node); };
    std::priority_queue<queued, std::vector<queued>, decltype(older)> heap(older);
    std::unordered_map<const commit_summary*, reach> reached;

    for (size_t i = 1; i < candidates.size(); ++i) {
        if (ostrel::object_id_is_zero(candidates[i].id))
            continue;
        commit_summary* node = graph.find_commit(candidates[i].id);
        if (!node || !node->is_loaded())
            continue;
        // Two candidates on one commit: the later one is recorded.
        reached[node] = {i, 0};
        heap.push({node, 0});
    }
    while (!heap.empty()) {
        const queued top = heap.top();
        heap.pop();
        const reach here = reached[top.node];
        if (top.distance > here.distance)
            continue; // a shorter way to this commit was queued after this one
        if (top.node == wanted)
            return here.candidate;
        for (uint32_t i = 0; i < top.node->parent_count; ++i) {
            commit_summary* parent = top.node->parent(i);
            if (!parent || !parent->is_loaded())
                continue;
            reach& there = reached[parent];
            if (there.candidate == 0 || here.distance + 1 < there.distance) {
                there = {here.candidate, here.distance + 1};
                heap.push({parent, there.distance});
            }
        }
    }
    return 0;
}

} // namespace

location_record current_location(selection_reads page) {
    const browse_mode_state& modes = page.mode();
    const index_set& selection = page.history().history_selection;
    location_record place;
    place.mode = modes.mode;
    place.search_text = modes.search_input.text();
    place.blame_path = modes.blame.path;
    place.blame_line = modes.blame.line;
    place.blame_commit = modes.blame.commit_id;
    if (commit_row_selected(page)) {
        if (const commit_summary* c = commit_at(shown_rows(page), selection.ranges().front().begin))
            place.first_selected = c->id;
        if (const commit_summary* c = commit_at(shown_rows(page), selection.ranges().back().end - 1))
            place.last_selected = c->id;
    }
    if (modes.mode == ui_mode::merge)
        place.merge_tool_file = modes.merge_tool_file.path;
    return place;
}

void push_location(
    page_parts<const browse_history_state, const browse_mode_state, browse_navigation_state> page) {
    const browse_mode_state& modes = page.mode();
    browse_navigation_state& navigation = page.navigation();
    if (modes.mode == ui_mode::search && modes.search_input.text() != modes.filter_query)
        return;
    location_record place = current_location(page);
    if (!navigation.back_locations.empty() && navigation.back_locations.back() == place)
        return;
    navigation.forward_locations.clear();
    navigation.back_locations.push_back(std::move(place));
}

bool select_commit(page_parts<browse_navigation_state, browse_refs_state, const browse_repository_state,
                              browse_history_state, browse_mode_state, browse_layout_state,
                              browse_file_view_state, browse_commit_message_state, browse_delivered_state>
                       page,
                   const ostrel::object_id& id, browse_page_changes& changes) {
    push_location(page);
    commit_summary* node = nullptr;
    { node = page.mode().lock_graph().find_commit(id); }
    auto select_shown = [&] {
        const int32_t row = node ? row_of(shown_rows(page), node) : -1;
        if (row >= 0)
            select_row(page, row);
        return row >= 0;
    };
    if (select_shown())
        return true;
    if (shows_filtered_history(page.mode().mode)) {
        set_mode(page, ui_mode::history, false, changes);
        if (select_shown())
            return true;
    }
    // A commit that is in no table was never listed by anything: no ref can reach it.
    if (!node)
        return false;
    browse_history_state& history = page.history();
    if (history.history.collapse_merges) {
        history.history.reveal(node, &history.lane_state, changes.list(change_list::history));
        if (select_shown())
            return true;
    }
    const std::vector<hidden_ref_candidate> candidates = ref_candidates(page.refs());
    const size_t found = nearest_candidate(page.mode().lock_graph(), candidates, node);
    if (found == 0)
        return false;
    page.refs().set_ref_excluded(candidates[found].ref, false);
    // The rows move under the selection; keeping it leaves the right commits selected when the
    // commit still has no row.
    relayout_history_keeping_selection(page, changes);
    return select_shown();
}

void go_to_location(
    page_parts<browse_history_state, browse_mode_state, browse_layout_state, browse_file_view_state,
               browse_commit_message_state, browse_delivered_state, const browse_working_state>
        page,
    const location_record& place) {
    browse_mode_state& modes = page.mode();
    page.history().details_view = file_selection_target::none();
    const bool mode_changed = modes.mode != place.mode;
    modes.mode = place.mode;
    if (mode_changed)
        update_search_file_matches(page);
    modes.search_input.set_text(place.search_text);
    modes.blame.path = place.blame_path;
    modes.blame.line = place.blame_line;
    modes.blame.commit_id = place.blame_commit;
    modes.merge_tool_file = {};
    if (place.merge_tool_file) {
        const std::vector<ostrel::unmerged_file>& unmerged = page.working().unmerged_files;
        auto it = std::find_if(unmerged.begin(), unmerged.end(), [&](const ostrel::unmerged_file& f) {
            return f.path == *place.merge_tool_file;
        });
        if (it != unmerged.end())
            modes.merge_tool_file = *it;
        else
            modes.merge_tool_file.path = *place.merge_tool_file;
    }
    if (ostrel::object_id_is_zero(place.last_selected)) {
        clear_selection(page);
        return;
    }
    const commit_summary* top = nullptr;
    const commit_summary* bottom = nullptr;
    {
        const locked_graph locked = modes.lock_graph();
        top = locked.find_commit(place.first_selected);
        bottom = locked.find_commit(place.last_selected);
    }
    index_set selection;
    for (const commit_summary* c : {top, bottom})
        if (const int32_t row = row_of(shown_rows(page), c); row >= 0)
            selection.add_range(row, row + 1);
    set_selection(page, std::move(selection));
}
