// The placement of history commits into the 64 graph lanes drawn beside the history rows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct commit_summary;

// What one history row draws in the graph: its commit's lane and the lines that meet it. Lane
// sets are masks, bit n for lane n.
struct history_row_lanes {
    int32_t node_lane = -1; // -1 when every lane was busy
    uint8_t new_lane = 0;   // no lane led to the commit
    uint8_t root = 0;       // the commit has no parents
    uint8_t draw_node = 1;
    uint8_t all_parents_shown = 0;
    uint64_t joining = 0;   // lines coming down into the commit, besides the node lane
    uint64_t branching = 0; // lines leaving the commit towards its further parents
    uint64_t passing = 0;   // lines passing by the row
    uint64_t pending = 0;   // lanes preloaded at the start whose first commit is not yet reached

    bool operator==(const history_row_lanes&) const = default;
};

// The lanes carried from row to row. Rows are placed from the top; a row's record depends only
// on the rows above it, so placing more rows later never changes earlier records.
class history_lane_state {
public:
    static constexpr int32_t lane_count = 64;

    // Starts afresh: `first` (HEAD's commit, or none) in lane 0 and up to 63 `heads` in lanes
    // 1, 2, ...; every filled lane is pending. Without `first` lane 0 holds a placeholder that
    // never matches, so it stays reserved.
    void init(const commit_summary* first, std::span<const commit_summary* const> heads);

    // Places the next row's commit, giving lanes to its first `parents_to_place` parents.
    history_row_lanes place_commit(const commit_summary* commit, uint32_t parents_to_place);

    const commit_summary* waiting(int32_t lane) const { return lanes_[lane]; }
    const commit_summary* previous(int32_t lane) const { return prev_[lane]; }
    uint64_t pending() const { return pending_; }

private:
    std::array<const commit_summary*, lane_count> lanes_{};
    std::array<const commit_summary*, lane_count> prev_{};
    uint64_t pending_ = 0;
};
