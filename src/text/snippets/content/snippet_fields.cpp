// Field numbers and their keys.
#include "text/snippets/content/snippet_fields.h"

// Tells numbered fields from other names and gives each number a sort key; field_key does not
// check for digits itself, so names go through is_field_number first.
bool is_field_number(const std::u32string& name) {
    if (name.empty())
        return false;
    for (char32_t c : name)
        if (c < U'0' || c > U'9')
            return false;
    return true;
}

int32_t field_key(const std::u32string& name) {
    int64_t value = 0;
    for (char32_t c : name) {
        value = value * 10 + int64_t(c - U'0');
        // Stopping at the cap keeps long names from overflowing; "2147483647" gives 2147483646, so
        // no large number ties with field 0.
        if (value >= final_field_key) {
            value = final_field_key - 1;
            break;
        }
    }
    return value == 0 ? final_field_key : int32_t(value);
}
