// Named sets: what \w, [:alpha:] or \p{Lu} stand for.
#include "text/regex/sets/named_sets.h"

#include "core/text/unicode_properties.h"

#include <array>
#include <string_view>

namespace {

// Maps pattern names and escapes to sets, mostly as general-category masks, with plain ranges for
// a few ASCII characters. The lookups compare a name exactly, case included, with constant tables
// and add the result to the caller's target, which may already hold other members; a failed lookup
// leaves it untouched. The order of the category name tables matters, since an entry's index
// serves as its category number and so picks its mask bit. Escapes build a set of their own
// instead and negate it for the negative forms.
constexpr uint32_t bit(uint32_t category) {
    return 1u << category;
}

// The separator categories cover the space and the line and paragraph separators, but tab to
// carriage return (9 to 13) are controls and need a range. The + 1 is there because ranges are
// half-open.
void add_space(char_set& s) {
    s.add_categories(category_mask_separator);
    s.add_range('\t', '\r' + 1);
}

// Takes ASCII digits only, unlike the digit class, which takes decimal digits of every script
// through category Nd.
void add_hex_digits(char_set& s) {
    s.add_range('0', '9' + 1);
    s.add_range('A', 'F' + 1);
    s.add_range('a', 'f' + 1);
}

// The POSIX names, with their \p spelling (empty when \p has none).
enum class posix_kind {
    alnum,
    alpha,
    ascii,
    blank,
    cntrl,
    digit,
    graph,
    lower,
    other,
    print,
    punct,
    space,
    upper,
    word,
    xdigit
};

struct posix_name {
    std::string_view bracket;
    std::string_view category;
    posix_kind kind;
};

constexpr std::array<posix_name, 15> posix_names = {{
    {"alnum", "Alnum", posix_kind::alnum},
    {"alpha", "Alpha", posix_kind::alpha},
    {"ascii", "ASCII", posix_kind::ascii},
    {"blank", "Blank", posix_kind::blank},
    {"cntrl", "Cntrl", posix_kind::cntrl},
    {"digit", "Digit", posix_kind::digit},
    {"graph", "Graph", posix_kind::graph},
    {"lower", "Lower", posix_kind::lower},
    {"other", "", posix_kind::other},
    {"print", "Print", posix_kind::print},
    {"punct", "Punct", posix_kind::punct},
    {"space", "Space", posix_kind::space},
    {"upper", "Upper", posix_kind::upper},
    {"word", "", posix_kind::word},
    {"xdigit", "XDigit", posix_kind::xdigit},
}};

void add_posix(posix_kind kind, bool case_insensitive, char_set& target) {
    switch (kind) {
    case posix_kind::alnum:
        // Bits 0 to 8: letters, marks and decimal digits. Alpha below is the same mask without bit
        // 8, the digits.
        target.add_categories(0x1FF);
        return;
    case posix_kind::alpha:
        target.add_categories(0xFF);
        return;
    case posix_kind::ascii:
        target.add_range(0, 128);
        return;
    case posix_kind::blank:
        // Only space separators and the tab: line breaks and the line and paragraph separators
        // belong to space, not to blank.
        target.add_category(category_zs);
        target.add_range('\t', '\t' + 1);
        return;
    case posix_kind::cntrl:
        target.add_category(category_cc);
        return;
    case posix_kind::digit:
        target.add_category(category_nd);
        return;
    case posix_kind::graph: {
        // Built apart from target because negate flips a whole set: negating target itself would
        // also turn round the members that earlier parts of a bracket expression added.
        char_set fresh;
        fresh.add_categories(category_mask_controls_surrogates_unassigned);
        add_space(fresh);
        fresh.negate();
        target = char_set::unite(target, fresh);
        return;
    }
    case posix_kind::lower:
        // Ignoring case widens to all five letter categories, so titlecase, modifier and other
        // letters match as well, not just Lu and Ll.
        target.add_categories(case_insensitive ? category_mask_letter : bit(category_ll));
        return;
    case posix_kind::other:
        target.add_categories(category_mask_other);
        return;
    case posix_kind::print: {
        char_set fresh;
        fresh.add_categories(category_mask_controls_surrogates_unassigned);
        fresh.negate();
        // Spaces are added after the negation here but before it in graph, so print holds them and
        // graph does not. Swapping the two calls would remove them from print.
        add_space(fresh);
        target = char_set::unite(target, fresh);
        return;
    }
    case posix_kind::punct:
        target.add_categories(category_mask_punctuation);
        return;
    case posix_kind::space:
        add_space(target);
        return;
    case posix_kind::upper:
        target.add_categories(case_insensitive ? category_mask_letter : bit(category_lu));
        return;
    case posix_kind::word:
        // The mask 0x9FF is bits 0 to 8 plus bit 11: letters, marks, decimal digits and connector
        // punctuation, which brings in the underscore.
        target.add_categories(category_mask_word);
        return;
    case posix_kind::xdigit:
        add_hex_digits(target);
        return;
    }
}

// The index is the category number handed to add_one_category, so the order has to stay that of
// the mask bits: "Nd" at index 8 is bit 8, 0x100, the lowest bit of the number mask.
constexpr std::array<std::string_view, 30> short_category_names = {
    "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
    "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};

// Same order as the short names, for the same reason: both loops pass the index on as the
// category.
constexpr std::array<std::string_view, 30> long_category_names = {
    "Uppercase_Letter",    "Lowercase_Letter",  "Titlecase_Letter",
    "Modifier_Letter",     "Other_Letter",      "Nonspacing_Mark",
    "Spacing_Mark",        "Enclosing_Mark",    "Decimal_Number",
    "Letter_Number",       "Other_Number",      "Connector_Punctuation",
    "Dash_Punctuation",    "Open_Punctuation",  "Close_Punctuation",
    "Initial_Punctuation", "Final_Punctuation", "Other_Punctuation",
    "Math_Symbol",         "Currency_Symbol",   "Modifier_Symbol",
    "Other_Symbol",        "Space_Separator",   "Line_Separator",
    "Paragraph_Separator", "Control",           "Format",
    "Surrogate",           "Private_Use",       "Unassigned"};

struct category_group {
    std::string_view name;
    uint32_t mask;
};

// These masks are added as they stand, whether or not case is ignored. "L&" is bits 0 to 2, the
// cased letters Lu, Ll and Lt.
constexpr std::array<category_group, 15> category_groups = {{
    {"Letter", category_mask_letter},
    {"L", category_mask_letter},
    {"Number", category_mask_number},
    {"N", category_mask_number},
    {"Mark", category_mask_mark},
    {"M", category_mask_mark},
    {"Punctuation", category_mask_punctuation},
    {"P", category_mask_punctuation},
    {"Symbol", category_mask_symbol},
    {"S", category_mask_symbol},
    {"Separator", category_mask_separator},
    {"Z", category_mask_separator},
    {"Other", category_mask_other},
    {"C", category_mask_other},
    {"L&", 0x7},
}};

// Only Lu and Ll widen when case is ignored; a request for Lt or any other category keeps its
// exact meaning.
void add_one_category(uint32_t category, bool case_insensitive, char_set& target) {
    if (case_insensitive && (category == category_lu || category == category_ll)) {
        target.add_categories(category_mask_letter);
        return;
    }
    target.add_category(category);
}

} // namespace

char_set escape_class_set(class_escape escape) {
    char_set s;
    switch (escape) {
    case class_escape::word:
    case class_escape::not_word:
        s.add_categories(category_mask_word);
        break;
    case class_escape::space:
    case class_escape::not_space:
        add_space(s);
        break;
    case class_escape::digit:
    case class_escape::not_digit:
        s.add_category(category_nd);
        break;
    case class_escape::hex:
    case class_escape::not_hex:
        add_hex_digits(s);
        break;
    }
    // Relies on each negative form directly following its positive one in the enum: word is 0 and
    // not_word 1, up to hex 6 and not_hex 7. A new escape has to be added as such a pair.
    if (static_cast<uint32_t>(escape) % 2 == 1) {
        s.negate();
    }
    return s;
}

bool lookup_posix_class(substring name, bool case_insensitive, char_set& target) {
    for (const posix_name& entry : posix_names) {
        if (entry.bracket == name.view()) {
            add_posix(entry.kind, case_insensitive, target);
            return true;
        }
    }
    return false;
}

bool lookup_category_name(substring name, bool case_insensitive, char_set& target) {
    const std::string_view text = name.view();
    for (const posix_name& entry : posix_names) {
        // Entries without a \p spelling are skipped, so that an empty name cannot match one of
        // them.
        if (!entry.category.empty() && entry.category == text) {
            add_posix(entry.kind, case_insensitive, target);
            return true;
        }
    }
    for (uint32_t k = 0; k < short_category_names.size(); ++k) {
        if (short_category_names[k] == text) {
            add_one_category(k, case_insensitive, target);
            return true;
        }
    }
    for (uint32_t k = 0; k < long_category_names.size(); ++k) {
        if (long_category_names[k] == text) {
            add_one_category(k, case_insensitive, target);
            return true;
        }
    }
    for (const category_group& group : category_groups) {
        if (group.name == text) {
            target.add_categories(group.mask);
            return true;
        }
    }
    return false;
}
