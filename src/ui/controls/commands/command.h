// The named, bindable action behind every key binding, menu item, button and palette entry. A
// command is owned by the collection that receives it and keeps no per-invocation state: every
// operation gets the arguments again.
#pragma once

#include "core/base/context_variables.h"

#include <string>

class inline_buffer;
class value;

// Main thread. A command overrides either the plain or the in-context form of an operation; the
// dispatchers call the in-context forms, which forward to the plain ones by default.
class command {
public:
    virtual ~command() = default;

    // Lower-case snake_case by convention; valid while the command lives.
    virtual const char* name() const = 0;
    // The name in title case, written into buffer; the result points into buffer.
    virtual const char* caption(const value& args, inline_buffer* buffer) const;
    virtual const char* caption_in_context(const value& args, const context_variable_map& context,
                                           inline_buffer* buffer) const;
    virtual void run(const value& args);
    virtual void run(const value& args, const context_variable_map& context);
    virtual bool is_enabled(const value& args) const;
    virtual bool is_enabled_in_context(const value& args, const context_variable_map& context) const;
    // Hidden only when args name another platform under "platform".
    virtual bool is_visible(const value& args) const;
    virtual bool is_visible_in_context(const value& args, const context_variable_map& context) const;
    virtual bool is_checked(const value& args) const;
};

// Replaces the buffer's text with the caption and terminates it; the result points into buffer.
const char* write_caption(const std::string& text, inline_buffer* buffer);

// Appends the name in title case to buffer and terminates it: underscores become blanks and a
// letter a to z right after an underscore (or at the start) is raised; nothing else changes.
const char* write_title_case(const char* name, inline_buffer* buffer);
