// A stack of undo groups that counts the groups holding edits (a buffer keeps an undo, a parked
// and a redo stack).
#pragma once

#include "text/buffer/undo/undo_group.h"

#include <cstdint>
#include <memory>
#include <vector>

// A group's command text and repeat count, for captions; empty and 0 when there is no group.
struct undo_caption {
    std::string command;
    int32_t repeat_count = 0;
    bool operator==(const undo_caption&) const = default;
};

// A place in the history: the group index, its sequence number and how many of its edits.
struct edit_position {
    int64_t index = 0;
    int32_t sequence = 0;
    int64_t edit_count = 0;
    bool operator==(const edit_position&) const = default;
};

class undo_stack {
public:
    undo_stack() = default;
    undo_stack(const undo_stack&) = delete;
    undo_stack& operator=(const undo_stack&) = delete;

    void push(std::unique_ptr<undo_group> group);
    // The newest group; null when empty.
    std::unique_ptr<undo_group> pop();
    // Removes the group at index and hands it to the caller; null for an index out of range.
    std::unique_ptr<undo_group> erase_at(size_t index);
    // Moves every group of other to the end of this stack in order; other ends empty.
    void append_all(undo_stack& other);
    // The change id of the newest group holding edits; 0 when none does.
    int32_t last_change_id() const;
    // Moves the edits of the group at index onto the group before it and removes the group.
    void merge_into_previous(size_t index);
    // The newest group holding edits; null when none does.
    const undo_group* top_with_edits() const;
    void clear();

    size_t size() const { return groups_.size(); }
    bool empty() const { return groups_.empty(); }
    uint32_t groups_with_edits() const { return edit_groups_; }
    undo_group* top() const { return groups_.empty() ? nullptr : groups_.back().get(); }
    undo_group* at(size_t index) const { return groups_[index].get(); }

private:
    std::vector<std::unique_ptr<undo_group>> groups_;
    uint32_t edit_groups_ = 0;
};
