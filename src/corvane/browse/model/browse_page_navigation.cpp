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
std::vector<hidden_ref_candidate> ref_candidates(const browse_page& page) {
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

location_record browse_page::current_location() const {
    location_record place;
    place.mode = mode;
    place.search_text = search_input.text();
    place.blame_path = blame.path;
    place.blame_line = blame.line;
    place.blame_commit = blame.commit_id;
    if (commit_row_selected()) {
        if (const commit_summary* c = commit_at(rows(), history_selection.ranges().front().begin))
            place.first_selected = c->id;
        if (const commit_summary* c = commit_at(rows(), history_selection.ranges().back().end - 1))
            place.last_selected = c->id;
    }
    if (mode == ui_mode::merge)
        place.merge_tool_file = merge_tool_file.path;
    return place;
}

void browse_page::push_location() {
    if (mode == ui_mode::search && search_input.text() != filter_query)
        return;
    location_record place = current_location();
    if (!back_locations.empty() && back_locations.back() == place)
        return;
    forward_locations.clear();
    back_locations.push_back(std::move(place));
}

bool browse_page::select_commit(const ostrel::object_id& id, browse_page_changes& changes) {
    push_location();
    commit_summary* node = nullptr;
    { node = lock_graph().find_commit(id); }
    auto select_shown = [&] {
        const int32_t row = node ? row_of(rows(), node) : -1;
        if (row >= 0)
            select_row(row);
        return row >= 0;
    };
    if (select_shown())
        return true;
    if (shows_filtered_history(mode)) {
        set_mode(ui_mode::history, false, changes);
        if (select_shown())
            return true;
    }
    // A commit that is in no table was never listed by anything: no ref can reach it.
    if (!node)
        return false;
    if (history.collapse_merges) {
        history.reveal(node, &lane_state, changes.list(change_list::history));
        if (select_shown())
            return true;
    }
    const std::vector<hidden_ref_candidate> candidates = ref_candidates(*this);
    const size_t found = nearest_candidate(lock_graph(), candidates, node);
    if (found == 0)
        return false;
    set_ref_excluded(candidates[found].ref, false);
    // The rows move under the selection; keeping it leaves the right commits selected when the
    // commit still has no row.
    relayout_history_keeping_selection(changes);
    return select_shown();
}

void browse_page::go_to_location(const location_record& place) {
    details_view = file_selection_target::none();
    const bool mode_changed = mode != place.mode;
    mode = place.mode;
    if (mode_changed)
        update_search_file_matches();
    search_input.set_text(place.search_text);
    blame.path = place.blame_path;
    blame.line = place.blame_line;
    blame.commit_id = place.blame_commit;
    merge_tool_file = {};
    if (place.merge_tool_file) {
        auto it =
            std::find_if(unmerged_files.begin(), unmerged_files.end(),
                         [&](const ostrel::unmerged_file& f) { return f.path == *place.merge_tool_file; });
        if (it != unmerged_files.end())
            merge_tool_file = *it;
        else
            merge_tool_file.path = *place.merge_tool_file;
    }
    if (ostrel::object_id_is_zero(place.last_selected)) {
        clear_selection();
        return;
    }
    const commit_summary* top = nullptr;
    const commit_summary* bottom = nullptr;
    {
        const locked_graph locked = lock_graph();
        top = locked.find_commit(place.first_selected);
        bottom = locked.find_commit(place.last_selected);
    }
    index_set selection;
    for (const commit_summary* c : {top, bottom})
        if (const int32_t row = row_of(rows(), c); row >= 0)
            selection.add_range(row, row + 1);
    set_selection(std::move(selection));
}
