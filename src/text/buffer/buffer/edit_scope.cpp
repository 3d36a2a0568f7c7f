// The scoped undo group.
#include "text/buffer/buffer/edit_scope.h"

#include "text/buffer/buffer/text_buffer.h"

edit_scope::edit_scope(std::string_view command, SP<TextBuffer> buffer, bool may_merge_next,
                       bool keep_unchanged)
    : buffer_(std::move(buffer)), may_merge_next_(may_merge_next), keep_unchanged_(keep_unchanged) {
    buffer_->begin_edit(command);
}

// Runs on every way out of the scope, early returns and exceptions included, so the begin_edit of
// the constructor always gets its end_edit.
edit_scope::~edit_scope() {
    buffer_->end_edit(nullptr, may_merge_next_, keep_unchanged_);
    buffer_.reset();
}
