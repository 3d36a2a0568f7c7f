// Merge collapsing: a commit is a row when a row leads to it through shown parents, or when it
// heads a visible ref that no decided commit is a child of.
#include "corvane/browse/history/history_rows.h"

#include "corvane/operations/graph/commit_graph.h"

#include <algorithm>
#include <unordered_map>

// Decides which commits become history rows and keeps one lane record beside each row. Commits
// arrive in batches through append_commits, and decide hands each commit's visibility on to its
// parents, so children have to come before their parents in all_commits. relayout repeats that
// decision from the first commit; set_merge_expanded and reveal work by changing merge_expansion
// and then calling it. Both ways report list_change records that turn the old rows into the new
// ones. The lane state belongs to the caller and advances with every row placed, so it must match
// the rows already there.
int32_t history_rows::index_of(const commit_summary* commit) const {
    auto it = std::find(rows.begin(), rows.end(), commit);
    return it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin());
}

// Uses find so that asking adds nothing to the map; a commit without an entry reads as undecided.
int32_t history_rows::state_of(const commit_summary* commit) const {
    auto it = visibility.find(commit);
    return it == visibility.end() ? undecided : it->second;
}

bool history_rows::is_merge_expanded(const commit_summary* commit) const {
    auto it = merge_expansion.find(commit);
    return it == merge_expansion.end() ? expand_merges_by_default : it->second;
}

// A root counts one visible parent like any other single-parent commit: the lanes place at most
// the parents a commit has, so the count only matters for merges.
uint32_t history_rows::visible_parent_count(const commit_summary* commit, bool expanded) const {
    if (commit->parent_count <= 1 || !expanded)
        return 1;
    // The first parent counts without a look at its state. An expanded merge of three parents with
    // the second hidden and the third shown gives 2.
    uint32_t count = 1;
    for (uint32_t i = 1; i < commit->parent_count; ++i)
        if (state_of(commit->parent(i)) == shown)
            ++count;
    return count;
}

void history_rows::decide(size_t first, history_lane_state* lanes) {
    size_t first_row = rows.size();
    for (size_t k = first; k < all_commits.size(); ++k) {
        commit_summary* c = all_commits[k];
        // This reference stays valid while the parents below are added, since an unordered_map
        // keeps its elements in place when it rehashes.
        int32_t& n = visibility[c];
        bool head = heads.count(c) != 0;
        // A collapsed merge above may have hidden a commit the history starts from; as long as it
        // heads a ref it gets its row back.
        if (n == hidden && head &&
            (c == start_commit ||
             std::find(start_commits.begin(), start_commits.end(), c) != start_commits.end()))
            n = shown;
        if (n == undecided && head) {
            bool decided_child = false;
            commit_graph::for_each_child(c, [&](commit_summary* child) {
                decided_child = decided_child || state_of(child) != undecided;
            });
            if (!decided_child)
                n = shown;
        }
        if (n == shown) {
            bool all = c->parent_count < 2 || is_merge_expanded(c);
            for (uint32_t i = 0; i < c->parent_count; ++i) {
                int32_t& parent = visibility[c->parent(i)];
                // Shown wins over hidden whatever the order. A collapsed merge with parents A and
                // B shows A and hides B, but B stays shown if another shown commit already led to
                // it.
                if (all || i == 0)
                    parent = shown;
                else if (parent != shown)
                    parent = hidden;
            }
            rows.push_back(c);
        } else if (n == hidden) {
            // A hidden commit hides only parents nobody has decided yet, so it never takes away a
            // row that a shown commit asked for.
            for (uint32_t i = 0; i < c->parent_count; ++i) {
                int32_t& parent = visibility[c->parent(i)];
                if (parent == undecided)
                    parent = hidden;
            }
        }
    }
    // Lanes are placed once the whole batch is decided, from the top down, with one record for
    // each new row so that both lists stay the same length.
    for (size_t r = first_row; r < rows.size(); ++r) {
        const commit_summary* c = rows[r];
        row_lanes.push_back(lanes ? lanes->place_commit(c, visible_parent_count(c, is_merge_expanded(c)))
                                  : history_row_lanes{});
    }
}

// The lane state is not reset here, so for a rebuilt batch the caller must have called init on it
// first. The user's merge_expansion choices survive a rebuild, while visibility is worked out
// again.
void history_rows::append_commits(history_lane_state* lanes, bool rebuilt, bool streamed,
                                  const std::vector<commit_summary*>& commits,
                                  std::vector<list_change>& changes) {
    size_t first_change = changes.size();
    std::vector<commit_summary*> old_rows;
    if (rebuilt) {
        old_rows = std::move(rows);
        rows.clear();
        row_lanes.clear();
        visibility.clear();
        all_commits.clear();
        changes.push_back({0, old_rows.size(), 0, row_animation::none});
    }
    size_t before = rows.size();
    if (collapse_merges) {
        size_t first = all_commits.size();
        all_commits.insert(all_commits.end(), commits.begin(), commits.end());
        decide(first, lanes);
    } else {
        rows.insert(rows.end(), commits.begin(), commits.end());
        row_lanes.resize(rows.size());
    }
    size_t added = rows.size() - before;
    if (added > 0)
        changes.push_back({before, 0, added, row_animation::none});

    // The size check keeps both comparisons within the new rows. With old rows A, B, the new rows
    // A, B, C become one insertion at 2, and N, A, B one insertion at 0. Identical rows match the
    // first test and leave no record, so the view sees no change.
    if (rebuilt && streamed && rows.size() >= old_rows.size()) {
        size_t grown = rows.size() - old_rows.size();
        // The records of this call become one insertion at the end that grew, so that replaying
        // them on the old rows still gives the new ones.
        if (std::equal(old_rows.begin(), old_rows.end(), rows.begin())) {
            changes.resize(first_change);
            if (grown > 0)
                changes.push_back({old_rows.size(), 0, grown, row_animation::slide_down});
        } else if (std::equal(old_rows.begin(), old_rows.end(),
                              rows.begin() + static_cast<ptrdiff_t>(grown))) {
            changes.resize(first_change);
            if (grown > 0)
                changes.push_back({0, 0, grown, row_animation::slide_down});
        }
    }
}

// Changes only the set; existing rows stay as they are until decide runs again.
void history_rows::set_tips(const std::vector<commit_summary*>& tips) {
    heads.clear();
    heads.insert(tips.begin(), tips.end());
}

// Both row lists are subsequences of all_commits, so walking them together in that order finds
// every row that came or went; one record a row lets the view animate a merge opening or closing.
static void record_row_differences(const std::vector<commit_summary*>& all_commits,
                                   const std::vector<commit_summary*>& old_rows,
                                   const std::vector<commit_summary*>& new_rows,
                                   std::vector<list_change>& changes) {
    std::unordered_map<const commit_summary*, size_t> order;
    order.reserve(all_commits.size());
    for (size_t k = 0; k < all_commits.size(); ++k)
        order.emplace(all_commits[k], k);
    auto position = [&](const commit_summary* c) {
        auto it = order.find(c);
        return it == order.end() ? size_t(0) : it->second;
    };
    const size_t first_record = changes.size();
    size_t i = 0, j = 0, index = 0;
    while (i < old_rows.size() || j < new_rows.size()) {
        if (i < old_rows.size() && j < new_rows.size() && old_rows[i] == new_rows[j]) {
            ++i, ++j, ++index;
            continue;
        }
        // Of two differing rows, the one earlier in graph order is handled first; an old row that
        // comes first has gone, a new one has arrived.
        const bool removed =
            j == new_rows.size() || (i < old_rows.size() && position(old_rows[i]) <= position(new_rows[j]));
        if (removed) {
            list_change* last = changes.size() > first_record ? &changes.back() : nullptr;
            // index counts rows in the list as replayed so far, so a removal leaves it in place
            // and neighbouring removals share one record: from A, B, C, D to A, D gives two
            // removed at 1. first_record keeps the caller's earlier records from being extended.
            if (last && last->inserted == 0 && last->index == index)
                ++last->removed;
            else
                changes.push_back({index, 1, 0, row_animation::slide_down});
            ++i;
        } else {
            changes.push_back({index, 0, 1, row_animation::slide_down});
            ++index, ++j;
        }
    }
}

// Resetting the lanes here is essential, since every row is placed again from the top.
// merge_expansion, heads and the start commits are kept as input.
void history_rows::relayout(history_lane_state* lanes, std::vector<list_change>& changes) {
    std::vector<commit_summary*> old_rows = std::move(rows);
    rows.clear();
    row_lanes.clear();
    visibility.clear();
    if (lanes) {
        std::vector<const commit_summary*> starts(start_commits.begin(), start_commits.end());
        lanes->init(start_commit, starts);
    }
    if (collapse_merges) {
        decide(0, lanes);
    } else {
        rows = all_commits;
        for (const commit_summary* c : rows)
            row_lanes.push_back(lanes ? lanes->place_commit(c, c->parent_count) : history_row_lanes{});
    }
    record_row_differences(all_commits, old_rows, rows, changes);
}

void history_rows::set_merge_expanded(bool expanded, commit_summary* commit, history_lane_state* lanes,
                                      std::vector<list_change>& changes) {
    bool was_collapsed = !is_merge_expanded(commit);
    merge_expansion[commit] = expanded;
    relayout(lanes, changes);
    // A count of 1 means that opening the merge brought no further parent into view, as when the
    // merge is itself hidden. Its entry is dropped so that it reads as collapsed again, which
    // reveal checks to know when to stop.
    if (was_collapsed && !expand_merges_by_default && visible_parent_count(commit, true) == 1)
        merge_expansion.erase(commit);
}

void history_rows::reveal(commit_summary* commit, history_lane_state* lanes,
                          std::vector<list_change>& changes) {
    auto found = std::find(all_commits.begin(), all_commits.end(), commit);
    if (found == all_commits.end())
        return;
    size_t index = static_cast<size_t>(found - all_commits.begin());
    // Each round opens one merge and lays the rows out again. all_commits does not change
    // meanwhile, so index stays valid.
    while (state_of(commit) != shown) {
        // Walk up from the commit through the commits that hide it to the collapsed merge.
        const commit_summary* target = commit;
        commit_summary* merge = nullptr;
        // Walks towards the top, moving target to each child found. For a merge M with parents A
        // and B, where C is B's parent, revealing C goes from C to B and then stops at M, which
        // has B as its second parent.
        for (size_t j = index; j-- > 0 && !merge;) {
            commit_summary* above = all_commits[j];
            bool child = false;
            for (uint32_t i = 0; i < above->parent_count; ++i)
                child = child || above->parent(i) == target;
            if (!child)
                continue;
            // A collapsed merge that is itself hidden opens after the merges above it: opened
            // first, nothing of it would show and its expansion would not be kept.
            if (above->parent_count > 1 && !is_merge_expanded(above) && above->parent(0) != target &&
                state_of(above) == shown)
                merge = above;
            else
                target = above;
        }
        if (!merge)
            return;
        set_merge_expanded(true, merge, lanes, changes);
        // Without this check the same merge would be picked again each round and the loop would
        // not end.
        if (!is_merge_expanded(merge))
            return; // opening it showed nothing more
    }
}
