// The HTML tokenizer: a small state machine that reports text, tags and attributes to a handler.
// Comments, CDATA and raw-text elements are not part of the language it reads.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

class memory_arena;

namespace zarirevu {

enum class html_error_kind : std::int32_t {
    unexpected_character = 0,
    unexpected_eof = 1,
    unexpected_null = 2,
    unknown_entity = 3,
};

const char* html_error_name(html_error_kind kind);

// A listener interface: the tokenizer reports a sequence of related events (tags, text, errors).
class html_event_handler {
public:
    virtual ~html_event_handler();
    virtual void on_text(substring text) = 0;
    virtual void on_start_tag(substring name) = 0;
    virtual void on_end_tag(substring name) = 0;
    virtual void on_attribute_name(substring name) = 0;
    virtual void on_attribute_value(substring piece) = 0;
    virtual void on_tag_end() = 0;
    // [position, end) is the input the error concerns; empty at the end of input.
    virtual void on_error(const char* position, const char* end, html_error_kind kind) = 0;
    // Where decoded numeric references are copied.
    virtual memory_arena& reference_arena() = 0;
};

// Reads the whole text, end of input included. Texts handed to the handler view the source, the
// static reference table or the handler's arena.
void parse_html(substring text, html_event_handler& handler);

} // namespace zarirevu
