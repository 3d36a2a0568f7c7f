// The defaults every command inherits: the title-case caption, forwarding of the in-context forms,
// and visibility by platform.
#include "ui/controls/commands/command.h"

#include "core/json/json_value.h"
#include "core/system/platform_name.h"
#include "core/text/inline_buffer.h"

// Supplies the captions and default answers of a command. Each in-context form drops the context
// and calls the plain virtual form, so overriding the plain one is enough to be reached through
// both. The default caption comes from name() by way of write_title_case, and the text lives in
// the caller's buffer.
const char* write_caption(const std::string& text, inline_buffer* buffer) {
    buffer->resize(0);
    buffer->append(text.data(), text.size());
    return buffer->c_str();
}

// Unlike write_caption, this does not clear the buffer first, so the result begins with whatever
// it already held.
const char* write_title_case(const char* name, inline_buffer* buffer) {
    bool word_start = true;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (c == '_') {
            buffer->push_back(' ');
            word_start = true;
            continue;
        }
        // The explicit a to z range leaves digits and non-ASCII bytes as they are: "open_2nd_tab"
        // gives "Open 2nd Tab", since the digit already ends the word start.
        buffer->push_back(word_start && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        word_start = false;
    }
    return buffer->c_str();
}

const char* command::caption(const value&, inline_buffer* buffer) const {
    return write_title_case(name(), buffer);
}

const char* command::caption_in_context(const value& args, const context_variable_map&,
                                        inline_buffer* buffer) const {
    return caption(args, buffer);
}

void command::run(const value&) {}

void command::run(const value& args, const context_variable_map&) {
    run(args);
}

bool command::is_enabled(const value&) const {
    return true;
}

bool command::is_enabled_in_context(const value& args, const context_variable_map&) const {
    return is_enabled(args);
}

bool command::is_visible(const value& args) const {
    if (!args.is_object())
        return true;
    // A "platform" that is not a string counts as absent, so the command stays visible.
    const auto found = args.members().find("platform");
    if (found == args.members().end() || !found->second.is_string())
        return true;
    return found->second.string_value() == platform_name;
}

bool command::is_visible_in_context(const value& args, const context_variable_map&) const {
    return is_visible(args);
}

bool command::is_checked(const value&) const {
    return false;
}
