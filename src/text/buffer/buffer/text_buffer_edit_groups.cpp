// Opening and closing undo groups: nesting, merging typed commands into the group before, the
// storage's edit batch, rewriting snippet mirrors, the push onto the history and the
// notifications.
#include "core/concurrency/thread.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"

// Gathers nested edits into one undo group and closes it when the outermost end_edit brings the
// depth back to 0. begin_edit either reopens the newest group, if the command merges with it, or
// starts one from a snapshot of the selections and mirrors. Closing rewrites the dirty mirrors
// while the group is still open, pushes it and then notifies. Groups without edits are parked
// while a redo history exists, so a mere selection change does not lose it.
void TextBuffer::begin_edit(std::string_view command) {
    assert_main_thread();
    ++edit_depth_;
    if (current_group_)
        return;
    undo_stack& candidates = parked_.empty() ? undo_ : parked_;
    const int64_t now = clock_->now_ms();
    if (may_merge_ && candidates.top() &&
        undo_group::try_merge(*candidates.top(), command, 1, now, command_table_)) {
        current_group_ = candidates.pop();
        current_group_->set_latest_state(capture_state());
    } else {
        auto group = std::make_unique<undo_group>();
        group->command = intern_command(command);
        group->change_id = ++group_counter_;
        group->time = now;
        group->initial_state = capture_state();
        current_group_ = std::move(group);
    }
    edit_batch_ = std::make_unique<edit_batch>();
}

void TextBuffer::end_edit(TextBufferView* view, bool may_merge_next, bool keep_unchanged) {
    assert_main_thread();
    if (edit_depth_ == 0 || !current_group_)
        return;
    if (--edit_depth_ > 0)
        return;
    // Read now, because push_group takes the group before the notifications need the answer.
    const bool had_edits = current_group_->has_edits();
    bool history_changed = true;
    bool selection_changed = true;
    bool dropped = false;
    if (!had_edits) {
        const buffer_state after = capture_state();
        const buffer_state& latest = current_group_->latest_state();
        selection_changed = !same_selection_regions(latest, after);
        if (latest == after) {
            // A dropped group still tells the history listeners; a kept one changed nothing.
            if (keep_unchanged)
                history_changed = false;
            else
                dropped = true;
        }
    }
    if (!dropped) {
        after_undo_ = false;
        // Iterates over a copy, so check_fields may change the list of selections.
        for (TextBufferSelection* selection : std::vector<TextBufferSelection*>(selections_))
            selection->check_fields();
        rewrite_dirty_mirrors();
        push_group(std::move(current_group_));
    }
    current_group_.reset();
    may_merge_ = dropped ? false : may_merge_next;
    edit_batch_.reset();

    if (had_edits && tracking_active())
        refresh_inline_diff();
    // Listeners run after the group and the batch are gone, so an edit made by one starts as an
    // outermost edit.
    if (had_edits)
        notify_callbacks(on_modified_, view);
    if (history_changed)
        notify_callbacks(on_history_changed_);
    if (selection_changed)
        notify_selection(had_edits ? nullptr : view);
}

void TextBuffer::rewrite_dirty_mirrors() {
    updating_mirrors_ = true;
    for (size_t i = 0; i < mirrors_.size(); ++i) {
        if (!mirrors_[i].dirty)
            continue;
        const snippet_mirror m = mirrors_[i];
        const std::u32string source = substr(m.source);
        const std::u32string result =
            utf32_regex::replace(u32_range(source), m.pattern, u32_range(m.format), m.flags);
        // The new copy goes in before the old one is erased. For a mirror {10, 14} and 6 new
        // characters the old copy moves to {16, 20}, is erased, and the mirror ends as {10, 16}.
        const int64_t start = region_begin(m.mirror);
        // The depth is 0 here while the group is still open. Raising it keeps the nested end_edit
        // calls from reaching 0 and closing the group a second time.
        ++edit_depth_;
        const int64_t inserted = insertCharacters(start, u32_range(result), false, true);
        if (i < mirrors_.size()) {
            // The old copy now lies behind the inserted characters.
            text_region old{region_begin(mirrors_[i].mirror), region_end(mirrors_[i].mirror), -1.0};
            if (old.a == start + inserted && old.b > old.a)
                eraseCharacters(old);
        }
        --edit_depth_;
        if (i < mirrors_.size()) {
            mirrors_[i].mirror = text_region{start, start + inserted, -1.0};
            mirrors_[i].dirty = false;
        }
    }
    updating_mirrors_ = false;
}

void TextBuffer::push_group(std::unique_ptr<undo_group> group) {
    if (!group->has_edits() && !redo_.empty()) {
        parked_.push(std::move(group));
        return;
    }
    // Parked groups are older than this one, so they must reach the undo stack first.
    commit_parked();
    undo_.push(std::move(group));
}

void TextBuffer::commit_parked() {
    undo_.append_all(parked_);
    redo_.clear();
}

void TextBuffer::notify_selection(TextBufferView* view) {
    notify_view_callbacks(on_selection_modified_, view);
    for (TextBufferSelection* selection : std::vector<TextBufferSelection*>(selections_))
        selection->run_callbacks();
}

buffer_state TextBuffer::capture_state() const {
    buffer_state state;
    state.mirrors = mirrors_;
    state.selections.reserve(selections_.size());
    for (const TextBufferSelection* selection : selections_)
        state.selections.push_back(selection->snapshot());
    return state;
}

// emplace returns the entry already there for a known command, so equal commands share one
// pointer.
const std::string* TextBuffer::intern_command(std::string_view command) {
    return &*command_table_.emplace(command).first;
}
