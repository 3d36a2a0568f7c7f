// An undo group held open for the lifetime of a scope.
#pragma once

#include "core/memory/ref_counted.h"

#include <string_view>

class TextBuffer;

class edit_scope {
public:
    // may_merge_next and keep_unchanged are handed to the closing end_edit.
    edit_scope(std::string_view command, SP<TextBuffer> buffer, bool may_merge_next, bool keep_unchanged);
    edit_scope(const edit_scope&) = delete;
    edit_scope& operator=(const edit_scope&) = delete;
    ~edit_scope();

private:
    SP<TextBuffer> buffer_;
    bool may_merge_next_;
    bool keep_unchanged_;
};
