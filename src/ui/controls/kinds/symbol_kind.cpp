// Tables of the symbol kinds: keywords, theme classes, letters and names.
#include "ui/controls/kinds/symbol_kind.h"

#include "core/json/json_value.h"

#include <iterator>

namespace {

// Indexed by kind; kind 0 is the ambiguous kind.
const char* const keywords[] = {
    "ambiguous",      "keyword",         "type",           "function",      "namespace",
    "navigation",     "markup",          "variable",       "snippet",       "color_redish",
    "color_orangish", "color_yellowish", "color_greenish", "color_cyanish", "color_bluish",
    "color_purplish", "color_pinkish",   "color_dark",     "color_light",
};

// Indexed by kind - 1 taken as an unsigned byte, so kind 0 wraps past the end like the values above
// the table.
const char* const theme_classes[] = {
    "kind_container kind_keyword",         "kind_container kind_type",
    "kind_container kind_function",        "kind_container kind_namespace",
    "kind_container kind_navigation",      "kind_container kind_markup",
    "kind_container kind_variable",        "kind_container kind_snippet",
    "kind_container kind_color_redish",    "kind_container kind_color_orangish",
    "kind_container kind_color_yellowish", "kind_container kind_color_greenish",
    "kind_container kind_color_cyanish",   "kind_container kind_color_bluish",
    "kind_container kind_color_purplish",  "kind_container kind_color_pinkish",
    "kind_container kind_color_dark",      "kind_container kind_color_light",
};
const char ambiguous_class[] = "kind_container kind_ambiguous";

// Kinds keyword to snippet in enum order, in step with names below. The colour kinds have indexes
// past the end of both tables, which is how the lookups give them no letter and no name.
const char letters[] = {'k', 't', 'f', 'a', 'n', 'm', 'v', 's'};
const char* const names[] = {"Keyword",    "Type",   "Function", "Namespace",
                             "Navigation", "Markup", "Variable", "Snippet"};

// The subtraction runs in int, so the outer cast is what turns kind 0's -1 into 255. A single
// upper bound check in the callers then covers both ends: snippet (8) gives 7, the last letter,
// while 0 gives 255.
uint8_t table_index(symbol_kind kind) {
    return static_cast<uint8_t>(static_cast<uint8_t>(kind) - 1);
}

} // namespace

bool parse_symbol_kind(const value& v, symbol_kind& kind) {
    if (!v.is_string())
        return false;
    const std::string& text = v.string_value();
    // The position found becomes the kind, so keywords must stay in the order of the enum:
    // "color_dark" sits at index 17, the value of color_dark.
    for (size_t i = 0; i < std::size(keywords); ++i) {
        if (text == keywords[i]) {
            kind = static_cast<symbol_kind>(i);
            return true;
        }
    }
    return false;
}

const char* symbol_kind_theme_class(symbol_kind kind) {
    const uint8_t i = table_index(kind);
    // color_light (18) gives 17, the last class; 19 gives 18 and falls back to the ambiguous
    // class.
    return i < std::size(theme_classes) ? theme_classes[i] : ambiguous_class;
}

uint32_t symbol_kind_letter(symbol_kind kind) {
    const uint8_t i = table_index(kind);
    return i < std::size(letters) ? static_cast<uint32_t>(letters[i]) : 0;
}

substring symbol_kind_name(symbol_kind kind) {
    const uint8_t i = table_index(kind);
    // The view points at a string literal, so it stays valid for the whole run.
    return i < std::size(names) ? substring(names[i]) : substring();
}
