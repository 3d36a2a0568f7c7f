// The streaming lane placement: a few passes over the 64 lanes per row, no allocation.
#include "corvane/browse/history/history_lanes.h"

#include "corvane/operations/graph/commit_summary.h"

namespace {

// Lane 0's occupant when the history has no HEAD commit: its address is compared, never read.
const commit_summary placeholder_commit{};

constexpr uint64_t bit(int32_t lane) {
    return uint64_t{1} << lane;
}

} // namespace

void history_lane_state::init(const commit_summary* first, std::span<const commit_summary* const> heads) {
    lanes_.fill(nullptr);
    prev_.fill(nullptr);
    lanes_[0] = first ? first : &placeholder_commit;
    pending_ = bit(0);
    int32_t lane = 1;
    for (const commit_summary* head : heads) {
        if (lane == lane_count)
            break;
        lanes_[lane] = head;
        pending_ |= bit(lane);
        ++lane;
    }
}

history_row_lanes history_lane_state::place_commit(const commit_summary* commit, uint32_t parents_to_place) {
    history_row_lanes row;
    // Copied before the node's bit is cleared further down, so the row that reaches a preloaded
    // commit still carries that lane's bit and the next row does not.
    row.pending = pending_;

    uint64_t joining = 0;
    int32_t continuing = -1;
    for (int32_t i = 0; i < lane_count; ++i) {
        const commit_summary* above = prev_[i];
        // A lane with a commit above is judged by that commit's first parent, where its line runs
        // to. Only a lane without one, such as a lane just opened for a merge's second parent, is
        // judged by the commit it waits for.
        if (above) {
            if (above->parent_count > 0 && above->parent(0) == commit) {
                joining |= bit(i);
                if (continuing < 0)
                    continuing = i;
            }
        } else if (lanes_[i] == commit) {
            joining |= bit(i);
        }
    }

    int32_t waiting = -1;
    for (int32_t i = 0; i < lane_count; ++i) {
        if (lanes_[i] == commit) {
            // Emptying all the waiting lanes, not just the node's, lets a further parent reuse one
            // in this same row: if lanes 0 and 2 both waited, the node takes 0 and lane 2 is open
            // again.
            lanes_[i] = nullptr;
            if (waiting < 0)
                waiting = i;
        }
    }

    uint64_t busy = 0;
    for (int32_t i = 0; i < lane_count; ++i)
        if (lanes_[i] || prev_[i])
            busy |= bit(i);

    int32_t node = waiting >= 0 ? waiting : continuing;
    row.new_lane = node < 0;
    // __builtin_ctzll is undefined for zero, so with all 64 lanes busy the node stays at -1.
    // Otherwise a busy mask of 0b1011 gives lane 2.
    if (node < 0 && busy != ~uint64_t{0})
        node = __builtin_ctzll(~busy);

    auto lowest_empty_waiting_slot = [&] {
        for (int32_t i = 0; i < lane_count; ++i)
            if (!lanes_[i])
                return i;
        return -1;
    };

    uint64_t branches = 0;
    int32_t first_parent_lane = -1;
    uint32_t placed = parents_to_place < commit->parent_count ? parents_to_place : commit->parent_count;
    for (uint32_t p = 0; p < placed; ++p) {
        const commit_summary* parent = commit->parent(p);
        int32_t lane = -1;
        // The first parent keeps the node's lane even if another lane already waits for it; the
        // two lines then meet at its row. Further parents share such a waiting lane instead.
        if (p == 0 && node >= 0) {
            lane = node;
        } else if (p == 0) {
            lane = lowest_empty_waiting_slot();
        } else {
            for (int32_t i = 0; i < lane_count && lane < 0; ++i)
                if (lanes_[i] == parent)
                    lane = i;
            if (lane < 0)
                lane = lowest_empty_waiting_slot();
        }
        if (lane < 0)
            continue;
        lanes_[lane] = parent;
        branches |= bit(lane);
        if (p == 0)
            first_parent_lane = lane;
    }

    uint64_t node_bit = node >= 0 ? bit(node) : 0;
    // Lines that ended at this commit lose their previous commit, or later rows would still count
    // them as busy.
    for (int32_t i = 0; i < lane_count; ++i)
        if ((joining & bit(i)) && i != node)
            prev_[i] = nullptr;
    if (node >= 0)
        prev_[node] = commit->parent_count > 0 ? commit : nullptr;

    row.node_lane = node;
    row.root = commit->parent_count == 0;
    row.draw_node = 1;
    row.all_parents_shown = parents_to_place == commit->parent_count;
    row.joining = joining & ~node_bit;
    // A merge in lane 0 with its second parent in lane 1 has branches 0b11; without the first
    // parent's bit 0b10 is left.
    row.branching = first_parent_lane >= 0 ? branches & ~bit(first_parent_lane) : branches;
    row.passing = busy & ~node_bit & ~joining;
    pending_ &= ~node_bit;
    return row;
}
