// Reading repository commands' arguments.
#include "corvane/commands/arguments/command_arguments.h"

#include "core/text/inline_buffer.h"
#include "text/snippets/content/snippet_content.h"

#include <algorithm>
#include <cstdint>

const value* find_member(const value& args, std::string_view key) {
    if (!args.is_object())
        return nullptr;
    const auto found = args.members().find(std::string(key));
    // The pointer leads into args, so it must not be used after args is changed or destroyed.
    return found == args.members().end() ? nullptr : &found->second;
}

bool find_expanded_string(const value& args, const context_variable_map& context, std::string_view key,
                          std::string& out) {
    const std::string* text = find_plain_string(args, key);
    if (!text)
        return false;
    if (text->find('$') == std::string::npos) {
        out = *text;
        return true;
    }
    // Here out is overwritten even when the answer is false: an expansion to nothing leaves it
    // empty.
    out = expand_variables(*text, context);
    return !out.empty();
}

const std::string* find_plain_string(const value& args, std::string_view key) {
    const value* member = find_member(args, key);
    // A member of another kind, such as a number, is treated as missing and not converted.
    return member && member->is_string() ? &member->string_value() : nullptr;
}

bool read_bool(const value& args, std::string_view key, bool fallback) {
    const value* member = find_member(args, key);
    return member && member->is_boolean() ? member->boolean_value() : fallback;
}

bool is_non_empty_text(const value& entry) {
    return entry.is_string() && !entry.string_value().empty();
}

std::string expanded_text(const value& args, const context_variable_map& context, std::string_view key) {
    std::string text;
    // The answer can be ignored, because text is empty in each case where it is false.
    find_expanded_string(args, context, key, text);
    return text;
}

std::string plain_text(const value& args, std::string_view key) {
    const std::string* text = find_plain_string(args, key);
    return text ? *text : std::string();
}

ostrel::object_id expanded_id(const value& args, const context_variable_map& context, std::string_view key) {
    const std::string text = expanded_text(args, context, key);
    // A missing member gives an empty range, which is not 40 digits and so yields the zero id.
    return ostrel::object_id_from_hex(text.data(), text.data() + text.size());
}

int32_t expanded_decimal(const value& args, const context_variable_map& context, std::string_view key) {
    int64_t number = 0;
    for (const char c : expanded_text(args, context, key)) {
        // "12ab" gives 12, while "-5" and " 7" give 0, as a sign or a space already ends the
        // digits.
        if (c < '0' || c > '9')
            break;
        // Clamping at each step keeps the next product well inside 64 bits, however long the text:
        // "99999999999" ends at 2147483647.
        number = std::min<int64_t>(number * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(number);
}
