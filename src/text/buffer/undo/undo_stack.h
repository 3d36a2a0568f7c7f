// A stack of undo groups that counts the groups holding edits (a buffer keeps an undo, a parked
// and a redo stack).
#pragma once

#include "text/buffer/undo/undo_group.h"

#include <cstdint>
#include <memory>
#include <vector>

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
