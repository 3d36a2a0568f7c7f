// The messages of the clone form inside the welcome page, and its (empty) change record.
#pragma once

#include "corvane/operations/operations/operation_result.h"

#include <cstdint>
#include <string>

enum class clone_page_message_kind : int32_t {
    start = 0,
    output = 1,             // text: all of git's output so far
    result = 2,             // result, text: the target folder
    clipboard_text = 3,     // text: the clipboard's text
    url_edited = 4,         // text
    destination_edited = 5, // text, native form
    name_edited = 6,        // text
    browse_destination = 7,
    cancel = 8,
};

struct clone_page_message {
    clone_page_message_kind kind = clone_page_message_kind::start;
    std::string text;
    operation_result result;
};

// The page's changes are what its model holds; render reads nothing here.
struct clone_page_changes {};
