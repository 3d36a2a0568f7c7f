// The rows of the history table: the commits shown, with merges collapsed so that what a
// collapsed merge brought in stays out of view, and one lane record per row.
#pragma once

#include "corvane/browse/history/history_lanes.h"
#include "corvane/browse/records/browse_page_changes.h"
#include "corvane/operations/settings/preference_defaults.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct commit_summary;

class history_rows {
public:
    enum visibility_state : int32_t { undecided = 0, hidden = 1, shown = 2 };

    // Rows that show every commit, as search and blame list them.
    static history_rows every_commit() {
        history_rows made;
        made.collapse_merges = false;
        return made;
    }

    std::vector<commit_summary*> rows; // top first
    std::vector<history_row_lanes> row_lanes;
    bool collapse_merges = true; // when false every commit is a row
    commit_summary* start_commit = nullptr;
    std::vector<commit_summary*> start_commits;
    std::unordered_set<const commit_summary*> heads; // commits that head a visible ref
    std::unordered_map<const commit_summary*, int32_t> visibility;
    bool expand_merges_by_default = prefs::expand_merge_commits_by_default.default_value;
    std::unordered_map<const commit_summary*, bool> merge_expansion;
    std::vector<commit_summary*> all_commits; // every commit received, in graph order

    // The row of the commit, -1 when it has none.
    int32_t index_of(const commit_summary* commit) const;

    // Adds a batch of the graph's commits; `rebuilt` starts afresh. Without a lane state the
    // rows get empty lane records. A rebuilt, streamed batch that only grew at one end is
    // recorded as one change at that end so that the view keeps its place.
    void append_commits(history_lane_state* lanes, bool rebuilt, bool streamed,
                        const std::vector<commit_summary*>& commits, std::vector<list_change>& changes);

    bool is_merge_expanded(const commit_summary* commit) const;
    // How many of the commit's parents get lanes below it.
    uint32_t visible_parent_count(const commit_summary* commit, bool expanded) const;

    void set_merge_expanded(bool expanded, commit_summary* commit, history_lane_state* lanes,
                            std::vector<list_change>& changes);
    // Expands every collapsed merge that hides the commit.
    void reveal(commit_summary* commit, history_lane_state* lanes, std::vector<list_change>& changes);
    // The commits that head a visible ref become the set of heads.
    void set_tips(const std::vector<commit_summary*>& tips);
    // Decides the rows and lanes again from every commit received.
    void relayout(history_lane_state* lanes, std::vector<list_change>& changes);

private:
    int32_t state_of(const commit_summary* commit) const;
    // Decides the commits from `first` on in `all_commits` and appends their rows.
    void decide(size_t first, history_lane_state* lanes);
};
