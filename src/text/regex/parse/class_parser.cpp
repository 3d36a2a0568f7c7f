// Bracket expressions and \p{...} names into char_set values.
#include "core/text/unicode.h"
#include "text/regex/parse/parse_state.h"
#include "text/regex/sets/named_sets.h"

namespace {

using tk = regex_token_kind;

std::string utf8_of(const regex_parser& p, size_t first, size_t last) {
    return utf32_to_utf8(u32_range(p.pattern.data() + first, p.pattern.data() + last));
}

// end is exclusive, so a single code point c is passed as c, c + 1.
void add_code_points(char_set& set, uint32_t first, uint32_t end, bool case_insensitive) {
    if (case_insensitive) {
        set.add_range_nocase(first, end);
    } else {
        set.add_range(first, end);
    }
}

} // namespace

// Adds the named set to target and leaves the cursor after the }. On failure target is untouched.
// The { is found by looking back from the cursor, past a ^ that the lexer has already folded into
// negated.
bool parse_category(regex_parser& p, bool negated, bool case_insensitive, char_set& target) {
    // The reach of the name counts from the {, before a ^ that negates.
    const bool caret = p.cursor >= 2 && p.pattern[p.cursor - 1] == '^' && p.pattern[p.cursor - 2] == '{';
    const size_t brace = caret ? p.cursor - 2 : p.cursor - 1;
    size_t close = p.cursor;
    // The } may stand at most 30 code points after the {, so a name has up to 29, or 28 after a ^.
    // Without a } the scan stops at brace + 31 or p.end, and the next test rejects both.
    while (close < p.end && close <= brace + 30 && p.pattern[close] != '}') {
        ++close;
    }
    if (close >= p.end || close > brace + 30) {
        p.fail(std::min(p.end, brace + 30), "Expected }");
        return false;
    }
    if (close == p.cursor) {
        p.fail(close, "Expected category name");
        return false;
    }
    const std::string name = utf8_of(p, p.cursor, close);
    char_set found;
    if (!lookup_category_name(substring(name), case_insensitive, found)) {
        p.fail(p.cursor, "Unknown category name \"" + name + "\"");
        return false;
    }
    p.cursor = close + 1;
    // Complementing before the union confines the negation to this category; what target already
    // holds is kept.
    if (negated) {
        found.negate();
    }
    target = char_set::unite(target, found);
    return true;
}

// Collects tokens up to the matching ], recursing for nested classes and for the right side of &&.
// The cursor must be just after the opener. previous goes back to the lexer because - and ] change
// meaning with what came before them.
char_set parse_char_class(regex_parser& p, tk opener, bool case_insensitive) {
    char_set set;
    tk previous = opener;
    uint32_t last_literal = 0;
    bool finished = false;
    while (!finished && !p.failed()) {
        const regex_token t = next_class_token(p, previous);
        switch (t.kind) {
        case tk::literal:
            add_code_points(set, t.value, t.value + 1, case_insensitive);
            last_literal = t.value;
            previous = tk::literal;
            break;
        case tk::class_range: {
            const regex_token last = next_class_token(p, t.kind);
            if (p.failed()) {
                break;
            }
            if (last.kind != tk::literal) {
                p.fail(p.cursor, "Expected character in range");
                break;
            }
            // last_literal is the low end, since the lexer returns class_range just after a
            // literal. [c-a] fails as 99 > 97, while [a-a] passes.
            if (last_literal > last.value) {
                p.fail(p.cursor, "Empty range");
                break;
            }
            add_code_points(set, last_literal, last.value + 1, case_insensitive);
            // Makes a following - literal, so [a-c-e] holds a to c, - and e.
            previous = tk::class_range;
            break;
        }
        case tk::class_open:
        case tk::class_open_negated: {
            if (!p.enter_level(t.start)) {
                break;
            }
            const char_set nested = parse_char_class(p, t.kind, case_insensitive);
            p.leave_level();
            set = char_set::unite(set, nested);
            previous = tk::class_close;
            break;
        }
        case tk::class_and: {
            if (!p.enter_level(t.start)) {
                break;
            }
            // The recursive call takes the rest of the class, further && included, so
            // [a-z&&b-d&&c] groups to the right. It also consumes the ] this class was waiting
            // for, hence finished.
            const char_set rest = parse_char_class(p, tk::class_and, case_insensitive);
            p.leave_level();
            set = char_set::intersect(set, rest);
            finished = true;
            break;
        }
        case tk::posix_class: {
            // t.start is at the [ and the cursor just past the :], so two code points come off
            // each end.
            const std::string name = utf8_of(p, t.start + 2, p.cursor - 2);
            if (!lookup_posix_class(substring(name), case_insensitive, set)) {
                p.fail(p.cursor, "Unknown POSIX class: " + name);
            }
            previous = t.kind;
            break;
        }
        case tk::category:
        case tk::negated_category: {
            char_set fresh;
            if (parse_category(p, t.kind == tk::negated_category, case_insensitive, fresh)) {
                set = char_set::unite(set, fresh);
            }
            previous = t.kind;
            break;
        }
        case tk::class_close:
            finished = true;
            break;
        // A lexer error arrives as this token too; fail then keeps the earlier message.
        case tk::end:
            p.fail(p.end, "Unclosed character class");
            break;
        default: {
            class_escape escape;
            if (token_class_escape(t.kind, escape)) {
                set = char_set::unite(set, escape_class_set(escape));
                previous = t.kind;
            }
            break;
        }
        }
    }
    // Negation comes last, over unions and intersections alike: [^a-z&&b] is everything but b.
    if (opener == tk::class_open_negated) {
        set.negate();
    }
    return set;
}
