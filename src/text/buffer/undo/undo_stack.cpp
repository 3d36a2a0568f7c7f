// The undo stack and its count of groups holding edits.
#include "text/buffer/undo/undo_stack.h"

// The count is decided by has_edits() here and again in pop and erase_at, so a group must hold
// edits at both times or at neither for edit_groups_ to stay right.
void undo_stack::push(std::unique_ptr<undo_group> group) {
    if (group->has_edits())
        ++edit_groups_;
    groups_.push_back(std::move(group));
}

std::unique_ptr<undo_group> undo_stack::pop() {
    if (groups_.empty())
        return nullptr;
    std::unique_ptr<undo_group> group = std::move(groups_.back());
    groups_.pop_back();
    if (group->has_edits())
        --edit_groups_;
    return group;
}

std::unique_ptr<undo_group> undo_stack::erase_at(size_t index) {
    if (index >= groups_.size())
        return nullptr;
    std::unique_ptr<undo_group> group = std::move(groups_[index]);
    groups_.erase(groups_.begin() + std::ptrdiff_t(index));
    if (group->has_edits())
        --edit_groups_;
    return group;
}

void undo_stack::append_all(undo_stack& other) {
    // Has to be another stack than this one: growing groups_ while iterating over it would
    // invalidate the loop. The moved-from null pointers left in other are cleared below.
    for (auto& group : other.groups_)
        groups_.push_back(std::move(group));
    edit_groups_ += other.edit_groups_;
    other.groups_.clear();
    other.edit_groups_ = 0;
}

int32_t undo_stack::last_change_id() const {
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
        if ((*it)->has_edits())
            return (*it)->change_id;
    return 0;
}

void undo_stack::clear() {
    groups_.clear();
    edit_groups_ = 0;
}

void undo_stack::merge_into_previous(size_t index) {
    if (index == 0 || index >= groups_.size())
        return;
    // Refers to the group itself, not to its slot, so it stays valid when erase_at shifts the
    // vector.
    undo_group& previous = *groups_[index - 1];
    const bool had = previous.has_edits();
    std::unique_ptr<undo_group> group = erase_at(index);
    for (undo_edit& edit : group->edits)
        previous.edits.push_back(std::move(edit));
    // erase_at already took the removed group off the count. An empty previous group that receives
    // 3 edits therefore takes the count from 1 to 0 and back to 1.
    if (!had && previous.has_edits())
        ++edit_groups_;
}

const undo_group* undo_stack::top_with_edits() const {
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
        if ((*it)->has_edits())
            return it->get();
    return nullptr;
}
