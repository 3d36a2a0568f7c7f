// The "$" references of a text written in the snippet content language, read without parsing it
// whole: what the menu arguments check before they expand a text, and what the palette reads to
// learn which context variables a command's arguments name.
#pragma once

#include <functional>
#include <string_view>

struct snippet_variable_reference {
    // The letters, digits and underscores after the "$" or "${": a variable's name, a field's
    // number ("1") or empty.
    std::string_view name;
    // "$" then a name character, or "${" closed by its own "}" (nested braces counted).
    bool well_formed = false;

    // A name that a variable can have: not a field number, not empty.
    bool names_variable() const;
};

// Calls `visit` for each unescaped "$" of the text (a backslash escapes the character after it),
// inside braces too, in order, until `visit` answers false. Answers false when a visit did.
bool walk_snippet_variable_references(std::string_view text,
                                      const std::function<bool(const snippet_variable_reference&)>& visit);
