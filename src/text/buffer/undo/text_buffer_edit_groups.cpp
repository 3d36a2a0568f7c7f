// Opening and closing undo groups, as far as the primitive edits need them: nesting, the group
// and its edits, the storage's edit batch, the push onto the history and the notifications.
#include "core/concurrency/thread.h"
#include "core/system/clock.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/selection/text_buffer_selection.h"

void TextBuffer::begin_edit(std::string_view command) {
    assert_main_thread();
    ++edit_depth_;
    // A nested call only deepens the count: the outermost call's command names the group and its
    // initial state is the one compared at the end.
    if (current_group_)
        return;
    auto group = std::make_unique<undo_group>();
    group->command = intern_command(command);
    group->change_id = ++group_counter_;
    group->time = int64_t(tick_count_ms());
    group->initial_state = capture_state();
    current_group_ = std::move(group);
    edit_batch_ = std::make_unique<edit_batch>();
}

void TextBuffer::end_edit(TextBufferView* view, bool may_merge_next, bool keep_unchanged) {
    assert_main_thread();
    if (edit_depth_ == 0 || !current_group_)
        return;
    if (--edit_depth_ > 0)
        return;
    // Taken out before anything is pushed or notified, so a listener that calls begin_edit opens a
    // group of its own.
    std::unique_ptr<undo_group> group = std::move(current_group_);
    const bool had_edits = group->has_edits();
    bool history_changed = true;
    bool selection_changed = true;
    bool dropped = false;
    // States are compared only for a group without edits; one with edits is always pushed and
    // reports both history and selection as changed.
    if (!had_edits) {
        const buffer_state after = capture_state();
        selection_changed = !same_selection_regions(group->initial_state, after);
        if (group->initial_state == after) {
            // A dropped group still tells the history listeners; a kept one changed nothing.
            if (keep_unchanged)
                history_changed = false;
            else
                dropped = true;
        }
    }
    if (dropped)
        group.reset();
    else
        push_group(std::move(group));
    may_merge_ = dropped ? false : may_merge_next;
    edit_batch_.reset();

    if (had_edits && tracking_active())
        refresh_inline_diff();
    if (had_edits)
        notify_callbacks(on_modified_, view);
    if (history_changed)
        notify_callbacks(on_history_changed_);
    if (selection_changed)
        notify_view_callbacks(on_selection_modified_, had_edits ? nullptr : view);
}

void TextBuffer::push_group(std::unique_ptr<undo_group> group) {
    // Changes without edits must not cost the user the redo history. They wait in parked_ until a
    // group with edits arrives, or one without edits while redo_ is empty.
    if (!group->has_edits() && !redo_.empty()) {
        parked_.push(std::move(group));
        return;
    }
    // Parked groups came earlier, so they have to go onto undo_ before this one.
    commit_parked();
    undo_.push(std::move(group));
}

void TextBuffer::commit_parked() {
    undo_.append_all(parked_);
    redo_.clear();
}

buffer_state TextBuffer::capture_state() const {
    buffer_state state;
    state.mirrors = mirrors_;
    state.selections.reserve(selections_.size());
    // Only the selection and its regions are filled in; the other members keep their defaults in
    // both states that end_edit compares.
    for (const TextBufferSelection* selection : selections_)
        state.selections.push_back(selection_snapshot{selection, region_set_copy(selection->regions())});
    return state;
}

const std::string* TextBuffer::intern_command(std::string_view command) {
    // emplace returns the existing element for a repeated command, so equal commands share one
    // pointer. Groups keep it, so the table must not move or drop its elements.
    return &*command_table_.emplace(command).first;
}
