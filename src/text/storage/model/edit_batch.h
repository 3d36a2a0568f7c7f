// The object one undo group hands every storage edit it makes; it carries the lexer's working
// memory from edit to edit and what they lexed, and destroying it ends the batch.
#pragma once

#include "text/storage/lexing/syntax_lexer.h"

struct edit_batch {
    lexer_scratch scratch;
    // Code points its edits have lexed so far.
    int64_t lexed = 0;
};
