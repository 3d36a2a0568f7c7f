// The buffer's life: replacing and clearing its content, reading it again from its source as an
// undoable revert, its line ending and encoding, and the hooks run before a save.
#include "core/base/log.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"

namespace {

double seconds_on(tick_clock& clock) {
    return static_cast<double>(clock.now_ms()) / 1000.0;
}

} // namespace

// A null storage leaves the buffer as it was. The spelling set-up lives on the storage, so it is
// copied across before the move replaces the old one; the tracker and inline diff follow the swap
// because they describe the new text.
void TextBuffer::set_storage(std::unique_ptr<TokenStorage> storage) {
    if (storage == nullptr) {
        return;
    }
    storage->set_spell_checking(storage_->dictionaries(), storage_->spelling_selector_text());
    storage_ = std::move(storage);
    tracker_.reset(size());
    refresh_inline_diff();
}

void TextBuffer::set_syntax(SP<Syntax> syntax) {
    // The views' stylers forget their cached scope styles once views exist.
    storage_->set_syntax(std::move(syntax));
    refresh_inline_diff();
}

void TextBuffer::clear(bool notify) {
    if (reloading) {
        // This has to come before source_ is dropped: cancel_reload returns without doing anything
        // when there is no source.
        cancel_reload();
    }
    source_.reset();
    clear_undo();
    may_merge_ = false;
    // Each selection falls back to a single caret at 0, so none is left pointing past the end of
    // the emptied text.
    for (TextBufferSelection* selection : selections_) {
        selection->regions() = region_set_from_region(text_region{0, 0, -1.0});
        selection->keyed_regions().clear();
    }
    keyed_regions_.clear();
    const int64_t n = size();
    if (n > 0) {
        edit_batch batch;
        storage_->erase(text_region{0, n, -1.0}, batch);
    }
    tracker_.reset(0);
    refresh_inline_diff();
    // n was measured before the erase, so clearing an already empty buffer notifies nobody, even
    // when notify is true.
    if (n > 0 && notify) {
        notify_callbacks(on_modified_, nullptr);
        notify_callbacks(on_history_changed_);
        notify_selection(nullptr);
    }
}

// Empties the buffer in an undo group named "revert", then starts the background read. reload_done
// looks for that name on top of the undo stack and adds the loaded text to the same group, so one
// undo brings the old text back. An open edit group blocks the reload, since the revert needs a
// group of its own.
void TextBuffer::reload(TextBufferView* view) {
    if (source_ == nullptr || reloading || edit_depth_ > 0) {
        return;
    }
    log_stream() << "reloading " << source_->path();
    // The views keep their selections, saved regions and scroll positions across the load.
    std::vector<std::function<void()>> restores;
    // Each keeper is called while the old text is still present; the functions they return run
    // once it has been erased.
    auto& keepers = reload_keepers_.entries();
    for (auto it = keepers.begin(), end = keepers.end(); !(it == end); ++it)
        restores.push_back(it->function());
    begin_edit("revert");
    text_region all{0, size(), -1.0};
    eraseCharacters(all);
    end_edit(view, false, false);
    reloading = true;
    reload_start_ = seconds_on(*clock_);
    reload_view_ = view;
    for (const std::function<void()>& restore : restores)
        restore();
    auto fresh = std::make_unique<TokenStorage>(storage_->syntax());
    // A new storage whose line ending is still undecided starts from the current kind and flag.
    if (fresh->line_ending_unknown != 0) {
        fresh->line_ending_kind = storage_->line_ending_kind;
        fresh->line_ending_unknown = storage_->line_ending_unknown;
    }
    fresh->encoding = storage_->encoding;
    source_->start_reading(*this, std::move(fresh));
}

void TextBuffer::reload_done(std::unique_ptr<TokenStorage> storage) {
    // The callbacks below may release the last other reference; this one keeps the buffer alive
    // until the function returns.
    const SP<TextBuffer> keep_alive(this);
    reloading = false;
    reload_start_ = 0;
    const undo_group* top = undo_.top();
    const bool was_revert = top != nullptr && top->command != nullptr && *top->command == "revert";
    if (storage != nullptr) {
        // Hunspell runs on the main thread only: the storage filled on the reading thread gets
        // its dictionaries here, which marks its words.
        storage->set_spell_checking(storage_->dictionaries(), storage_->spelling_selector_text());
        storage_ = std::move(storage);
        tracker_.reset(size());
        refresh_inline_diff();
    }
    if (was_revert) {
        // Undoing the revert removes the loaded text, then puts the old text back.
        undo_.top()->edits.push_back(undo_edit{0, size(), packed_text(u32_range())});
        // The text now matches its source, so this point in the history counts as saved.
        save_point_ = undo_.last_change_id();
    }
    // A source without a path can't be read again; once it is dropped, reload and reopen return at
    // once.
    if (source_ != nullptr && source_->path().empty()) {
        source_.reset();
    }
    notify_callbacks(view_restore_callbacks_);
    notify_callbacks(on_load_);
    // These two lists serve one load only. Without the clearing, the next load would run the same
    // callbacks again.
    view_restore_callbacks_.clear();
    on_load_.clear();
    if (was_revert) {
        notify_callbacks(on_revert_);
        notify_callbacks(on_modified_, reload_view_);
        notify_callbacks(on_history_changed_);
        reload_view_ = nullptr;
    }
}

void TextBuffer::reopen(uint32_t encoding, TextBufferView* view) {
    if (source_ == nullptr || reloading) {
        return;
    }
    // Set before reload, which starts the reading that uses it.
    source_->set_encoding(encoding);
    reload(view);
}

void TextBuffer::cancel_reload() {
    if (!reloading || source_ == nullptr) {
        return;
    }
    source_->cancel();
    // The state is reset here at once, without waiting for the source to report the cancelled read
    // through reload_done.
    reloading = false;
    reload_start_ = 0;
}

float TextBuffer::load_progress() const {
    return reloading && source_ != nullptr ? source_->progress() : 1.0f;
}

// A start of 0 means no reload is running. With a start of 12.5 s and a clock at 14000 ms, the
// result is 1.5.
double TextBuffer::reload_elapsed() const {
    return reload_start_ == 0 ? 0.0 : seconds_on(*clock_) - reload_start_;
}

void TextBuffer::set_line_ending(int32_t kind) {
    storage_->line_ending_kind = static_cast<uint8_t>(kind);
    // Once the ending is known, apply_settings no longer replaces it with default_line_ending.
    storage_->line_ending_unknown = 0;
}

void TextBuffer::set_encoding(int32_t encoding) {
    storage_->encoding = static_cast<uint32_t>(encoding);
}

void TextBuffer::spelling_changed() {
    // Nothing is lost by skipping this: reload_done gives the loaded storage its dictionaries,
    // which marks the words then.
    if (reloading)
        return;
    storage_->recheck_spelling();
    notify_callbacks(on_spelling_changed_);
}
