// Reading the "$" references of a snippet text.
#include "core/text/snippet_variable_references.h"

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the "{" at `open` is closed by its own "}", counting nested braces and skipping escapes.
bool brace_closed(std::string_view text, size_t open) {
    // The brace at open raises the depth to 1, so the first return to 0 is its own partner: in
    // "{a{b}c}" that is the last byte.
    int depth = 0;
    for (size_t j = open; j < text.size(); ++j) {
        if (text[j] == '\\')
            ++j;
        else if (text[j] == '{')
            ++depth;
        else if (text[j] == '}' && --depth == 0)
            return true;
    }
    return false;
}

} // namespace

bool snippet_variable_reference::names_variable() const {
    return !name.empty() && !(name.front() >= '0' && name.front() <= '9');
}

bool walk_snippet_variable_references(std::string_view text,
                                      const std::function<bool(const snippet_variable_reference&)>& visit) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Skips the escaped character, so "\$x" reports nothing. A backslash at the end just
            // ends the loop.
            ++i;
            continue;
        }
        if (text[i] != '$')
            continue;
        const bool braced = i + 1 < text.size() && text[i + 1] == '{';
        const size_t start = i + 1 + (braced ? 1 : 0);
        size_t end = start;
        while (end < text.size() && is_name_char(text[end]))
            ++end;
        snippet_variable_reference reference;
        reference.name = text.substr(start, end - start);
        // Only i's own step moves the scan on, not end, so references inside braces are met later:
        // "${a:$b}" visits a, then b. In "$$x" the first visit has an empty name and is not well
        // formed, the second names x.
        reference.well_formed = braced ? brace_closed(text, i + 1) : end > start;
        if (!visit(reference))
            return false;
    }
    return true;
}
