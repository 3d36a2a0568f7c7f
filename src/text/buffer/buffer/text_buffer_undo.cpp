// Undo and redo: reversing groups, the parked groups that keep redo possible, the soft forms,
// captions, edit positions, rollback and clearing the history.
#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"

#include <algorithm>

namespace {

// Callers pass the top of a stack untested; a null group or one without a command gives an empty
// caption.
undo_caption caption_of(const undo_group* group) {
    if (!group || !group->command)
        return {};
    return undo_caption{*group->command, group->repeat_count};
}

} // namespace

// Each edit stores the range it left behind and the characters that stood there before. The
// offsets fit the text right after that edit, so the walk goes newest first. Insert X at 1 into
// "abc", then Y at 0, giving "YaXbc": undoing the X edit {1, 2} first would remove "a" instead.
void TextBuffer::apply_group(const undo_group& group) {
    for (size_t i = group.edits.size(); i-- > 0;) {
        const undo_edit& edit = group.edits[i];
        const std::u32string characters = edit.characters.unpack();
        text_region region{edit.begin, edit.end, -1.0};
        replaceCharacters(region, u32_range(characters), true);
    }
    // Mirrors and selections come after the text, since the replacements above shift them as they
    // go.
    mirrors_ = group.initial_state.mirrors;
    for (const selection_snapshot& snapshot : group.initial_state.selections) {
        // The recorded pointer is only compared, so a snapshot of a selection that is no longer
        // registered is skipped.
        auto found = std::find(selections_.begin(), selections_.end(), snapshot.selection);
        if (found != selections_.end())
            (*found)->restore(snapshot);
    }
    may_merge_ = false;
}

void TextBuffer::commit_parked_if_any() {
    if (!parked_.empty())
        commit_parked();
}

// Reverses the parked groups, newest first, instead of keeping them as commit_parked_if_any does.
// Redo needs this, because its groups hold offsets for the text without the parked changes.
void TextBuffer::flush_parked() {
    while (!parked_.empty()) {
        std::unique_ptr<undo_group> group = parked_.pop();
        apply_group(*group);
    }
}

// Serves both directions: the top of from is applied while a new group records the reverse edits,
// and that group goes to to. The result tells whether text changed; a step that only restored
// selections returns false although it was carried out.
bool TextBuffer::undo_one(undo_stack& from, undo_stack& to, TextBufferView* view) {
    if (refused() || from.empty())
        return false;
    // This refers to the group still on from, so the pop has to wait until apply_group is done
    // with it.
    const undo_group& top = *from.top();
    ++edit_depth_;
    auto group = std::make_unique<undo_group>();
    group->command = top.command;
    // The identity travels with the group, so an edit_position taken before an undo matches again
    // after the redo.
    group->change_id = top.change_id;
    group->time = 0;
    // Captured before anything is applied, because this is the state the opposite step has to
    // return to.
    group->initial_state = capture_state();
    current_group_ = std::move(group);
    edit_batch_ = std::make_unique<edit_batch>();
    apply_group(top);
    to.push(std::move(current_group_));
    const bool had_edits = from.pop()->has_edits();
    edit_depth_ = 0;
    current_group_.reset();
    may_merge_ = false;
    edit_batch_.reset();
    if (!had_edits)
        return false;
    notify_callbacks(on_modified_, view);
    return true;
}

bool TextBuffer::soft_step(undo_stack& from, undo_stack& to, TextBufferView* view, bool drop_marks) {
    const bool changed = undo_one(from, to, view);
    if (drop_marks) {
        // Marks are compared with the depth of the undo stack. With 4 groups left a mark of 5
        // points past the top and becomes -1, while a mark of 4 stays. Redo makes the stack deeper
        // and so skips this.
        const int32_t n = int32_t(undo_.size());
        if (macro_mark_ > n)
            macro_mark_ = -1;
        if (glue_mark_ > n)
            glue_mark_ = -1;
    }
    if (changed) {
        if (tracking_active())
            refresh_inline_diff();
        // Changed text can shift the selections of other views too, so the notice is no longer
        // limited to the view that asked.
        view = nullptr;
    }
    notify_callbacks(on_history_changed_);
    notify_selection(view);
    return changed;
}

void TextBuffer::soft_undo(TextBufferView* view) {
    if (refused())
        return;
    // Parked groups are kept here and become the first steps to undo, whereas undo, redo and
    // soft_redo reverse them.
    commit_parked_if_any();
    if (soft_step(undo_, redo_, view, true))
        after_undo_ = true;
}

void TextBuffer::soft_redo(TextBufferView* view) {
    if (refused())
        return;
    flush_parked();
    if (soft_step(redo_, undo_, view, false))
        after_undo_ = true;
}

void TextBuffer::undo(TextBufferView* view) {
    if (refused())
        return;
    flush_parked();
    // With no text change left to undo, selection-only groups stay on the stack rather than being
    // used up without a visible edit.
    if (undo_.groups_with_edits() == 0)
        return;
    // Groups that only moved selections are undone on the way to the newest text change.
    while (!soft_step(undo_, redo_, view, true) && undo_.groups_with_edits() > 0) {
    }
    after_undo_ = true;
    notify_callbacks(on_modified_, view);
}

void TextBuffer::redo(TextBufferView* view) {
    if (refused())
        return;
    flush_parked();
    if (redo_.groups_with_edits() == 0)
        return;
    // Selection-only groups are passed on the way: with two of them above a text change, the third
    // step returns true and ends the loop. The count of groups with edits ends it otherwise.
    while (!soft_step(redo_, undo_, view, false) && redo_.groups_with_edits() > 0) {
    }
    after_undo_ = true;
    notify_callbacks(on_modified_, view);
}

bool TextBuffer::can_undo() const {
    return (!undo_.empty() || !parked_.empty()) && edit_depth_ == 0;
}

undo_caption TextBuffer::top_undo_command() const {
    return caption_of(parked_.empty() ? undo_.top() : parked_.top());
}

undo_caption TextBuffer::top_redo_command() const {
    return caption_of(redo_.top());
}

undo_caption TextBuffer::last_undo_edit_command() const {
    return caption_of(undo_.top_with_edits());
}

undo_caption TextBuffer::last_redo_edit_command() const {
    return caption_of(redo_.top_with_edits());
}

edit_position TextBuffer::current_edit_position() const {
    // The open group is not on the stack yet, so its index is the slot it will take: 3 with three
    // groups stacked. Without an open group the top one answers, with index 2. named_edits notes
    // how many edits the returned position counts.
    if (current_group_) {
        current_group_->named_edits = current_group_->edits.size();
        return {int64_t(undo_.size()), current_group_->change_id, int64_t(current_group_->edits.size())};
    }
    if (undo_.empty())
        return {};
    undo_.top()->named_edits = undo_.top()->edits.size();
    return {int64_t(undo_.size()) - 1, undo_.top()->change_id, int64_t(undo_.top()->edits.size())};
}

void TextBuffer::reverse_edits(const undo_group& group, size_t from_edit) {
    // Reversing records new edits into the open group, which may be this very group's stack
    // neighbour; copy first so the records stay put while we walk them.
    std::vector<std::pair<text_region, std::u32string>> reversals;
    // Edits before from_edit stay: with 5 edits and from_edit 2, edits 4, 3 and 2 are reversed in
    // that order.
    for (size_t i = group.edits.size(); i-- > from_edit;)
        reversals.emplace_back(text_region{group.edits[i].begin, group.edits[i].end, -1.0},
                               group.edits[i].characters.unpack());
    for (auto& [region, characters] : reversals)
        replaceCharacters(region, u32_range(characters), true);
}

void TextBuffer::rollback_to(const edit_position& position) {
    if (refused())
        return;
    // A position is honoured only while its slot still holds the group with the same change_id;
    // otherwise nothing happens.
    if (position.index < 0 || position.index >= int64_t(undo_.size()) ||
        undo_.at(size_t(position.index))->change_id != position.sequence)
        return;
    // Newer groups are reversed whole, then the tail of the named one. With 5 groups and position
    // index 2, edit count 3, groups 4 and 3 go first, then group 2 from its edit 3 on. Nothing is
    // popped; the reversals are recorded as edits of their own.
    for (size_t g = undo_.size(); g-- > size_t(position.index) + 1;)
        reverse_edits(*undo_.at(g), 0);
    reverse_edits(*undo_.at(size_t(position.index)), size_t(std::max<int64_t>(position.edit_count, 0)));
}

void TextBuffer::clear_undo() {
    // An edit under way is still recording into current_group_, which this function would destroy.
    if (edit_depth_ > 0) {
        log_stream() << "Warning: Can't clear undo stack from text command";
        return;
    }
    parked_.clear();
    undo_.clear();
    redo_.clear();
    current_group_.reset();
    save_point_ = 0;
    may_merge_ = false;
}

void TextBuffer::forget_save_point(TextBufferView* view) {
    // -1 means there is no save point, so repeated calls notify just once.
    if (save_point_ == -1)
        return;
    save_point_ = -1;
    notify_callbacks(on_modified_, view);
}
