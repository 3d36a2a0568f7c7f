// The parser: tokens to a tree through a stack of items per sequence.
#include "text/regex/parse/regex_parser.h"

#include "core/text/unicode_properties.h"
#include "core/text/utf8_decode.h"
#include "text/regex/parse/parse_state.h"
#include "text/regex/sets/named_sets.h"

#include <vector>

namespace {

using tk = regex_token_kind;
using nk = regex_node_kind;

// Sets every field, so kinds that need no more, such as empty or any, are complete as returned. On
// an alternation the null b.second has a meaning: its right side is still to come.
regex_node* new_node(regex_parser& p, nk kind) {
    auto* node = static_cast<regex_node*>(p.arena->allocate_aligned(alignof(regex_node), sizeof(regex_node)));
    node->kind = kind;
    node->a.set_hash = 0;
    node->b.second = nullptr;
    node->pattern_id = 0;
    return node;
}

regex_node* value_node(regex_parser& p, nk kind, uint32_t value) {
    regex_node* node = new_node(p, kind);
    node->a.value = value;
    return node;
}

regex_node* pair_node(regex_parser& p, nk kind, regex_node* first, regex_node* second) {
    regex_node* node = new_node(p, kind);
    node->a.first = first;
    node->b.second = second;
    return node;
}

regex_node* set_node(regex_parser& p, const char_set& set) {
    regex_node* node = new_node(p, nk::set);
    // The node carries only the hash. The set itself stays in p.sets, so the same table is needed
    // again when fast_regex::set_index looks the hash up during lowering.
    node->a.set_hash = p.sets->intern(set);
    return node;
}

// A bar leaves an alternation without its right side. In a list of items it can only be the first,
// because the bar case reduces the list to one item before wrapping it.
bool is_waiting_alternation(const regex_node* node) {
    return node->kind == nk::alternation && node->b.second == nullptr;
}

// Folds the list from the right, which nests concats to the right. For a|bc the items are
// alternation(a, null), b, c: the last two become concat(b, c), which then fills the alternation.
// Folding from the left would give the alternation b alone.
void reduce_items(regex_parser& p, std::vector<regex_node*>& items) {
    while (items.size() >= 2) {
        regex_node* y = items.back();
        items.pop_back();
        regex_node*& x = items.back();
        if (is_waiting_alternation(x)) {
            x->b.second = y;
        } else {
            x = pair_node(p, nk::concat, x, y);
        }
    }
    // An empty sequence, such as the left side of |a, becomes an empty node, so items.back() is
    // valid for the callers.
    if (items.empty()) {
        items.push_back(new_node(p, nk::empty));
    } else if (is_waiting_alternation(items.back())) {
        items.back()->b.second = new_node(p, nk::empty);
    }
}

regex_node* literal_item(regex_parser& p, uint32_t c, uint32_t options) {
    regex_node* node = value_node(p, nk::literal, c);
    if (!(options & option_ignore_case)) {
        return node;
    }
    // The loop ends when the variants come round to c again, so next_case_variant has to run in a
    // cycle. Variants v and w give alternation(alternation(c, v), w); a code point that is its own
    // next variant stays a plain literal.
    for (uint32_t v = next_case_variant(c); v != c; v = next_case_variant(v)) {
        node = pair_node(p, nk::alternation, node, value_node(p, nk::literal, v));
    }
    return node;
}

nk quantifier_kind(tk kind) {
    switch (kind) {
    case tk::optional:
        return nk::optional;
    case tk::lazy_optional:
        return nk::lazy_optional;
    case tk::star:
        return nk::star;
    case tk::lazy_star:
        return nk::lazy_star;
    case tk::plus:
        return nk::plus;
    case tk::lazy_plus:
        return nk::lazy_plus;
    case tk::repeat:
        return nk::repeat;
    default:
        return nk::lazy_repeat;
    }
}

uint32_t assertion_word(tk kind) {
    switch (kind) {
    case tk::word_boundary:
        return assert_word_boundary;
    case tk::not_word_boundary:
        return assert_not_word_boundary;
    case tk::line_begin:
        return assert_line_begin;
    case tk::line_end:
        return assert_line_end;
    case tk::text_begin:
        return assert_text_begin;
    default:
        return assert_text_end;
    }
}

regex_node* parse_sequence(regex_parser& p, uint32_t options, tk terminator);

// The body of a group up to its ), one nesting level deeper.
regex_node* parse_group_body(regex_parser& p, uint32_t options, size_t open) {
    // Null means that the level was refused. An error inside the body still yields a node, so
    // callers learn of it through p.failed().
    if (!p.enter_level(open)) {
        return nullptr;
    }
    regex_node* body = parse_sequence(p, options, tk::close);
    p.leave_level();
    return body;
}

// A quantifier token over the top item; false on an error.
bool apply_quantifier(regex_parser& p, std::vector<regex_node*>& items, const regex_token& t) {
    if (items.empty()) {
        p.fail(t.start, "Unexpected quantifier");
        return false;
    }
    regex_node*& target = items.back();
    if (is_quantifier(target->kind)) {
        p.fail(t.start, "Invalid target for quantifier");
        return false;
    }
    // Right after a bar the quantifier applies to the whole alternation. Its right side must be
    // filled now: once it sits under q, reduce_items no longer sees it and would leave the null in
    // the tree.
    if (is_waiting_alternation(target)) {
        target->b.second = new_node(p, nk::empty);
    }
    // A repeat token with value 1 drops its target for an empty node. Captures inside it have
    // already taken their numbers, so later groups are not renumbered.
    if ((t.kind == tk::repeat || t.kind == tk::lazy_repeat) && t.value == 1) {
        target = new_node(p, nk::empty);
        return true;
    }
    regex_node* q = new_node(p, quantifier_kind(t.kind));
    q->a.first = target;
    if (t.kind == tk::repeat || t.kind == tk::lazy_repeat) {
        q->b.repeat.minimum = t.minimum;
        q->b.repeat.maximum = t.maximum;
    }
    target = q;
    return true;
}

regex_node* parse_sequence(regex_parser& p, uint32_t options, tk terminator) {
    std::vector<regex_node*> items;
    for (;;) {
        const regex_token t = next_regex_token(p, options);
        // Tested before the switch, so end and close reach their cases only where they do not
        // belong: end inside a group, close at the top level.
        if (t.kind == terminator) {
            break;
        }
        bool stop = false;
        switch (t.kind) {
        case tk::end:
            p.fail(p.end, "Unexpected EOF");
            stop = true;
            break;
        case tk::close:
            p.fail(p.cursor, "Unexpected close bracket");
            stop = true;
            break;
        case tk::literal:
            items.push_back(literal_item(p, t.value, options));
            break;
        case tk::any_dot:
            items.push_back(new_node(p, nk::any));
            break;
        case tk::any_but_newline:
            items.push_back(new_node(p, nk::any_but_newline));
            break;
        case tk::word_boundary:
        case tk::not_word_boundary:
        case tk::line_begin:
        case tk::line_end:
        case tk::text_begin:
        case tk::text_end:
            items.push_back(value_node(p, nk::assertion, assertion_word(t.kind)));
            break;
        case tk::class_open:
        case tk::class_open_negated: {
            if (!p.enter_level(t.start)) {
                stop = true;
                break;
            }
            const char_set set = parse_char_class(p, t.kind, (options & option_ignore_case) != 0);
            p.leave_level();
            items.push_back(set_node(p, set));
            break;
        }
        case tk::category:
        case tk::negated_category: {
            char_set set;
            if (!parse_category(p, t.kind == tk::negated_category, (options & option_ignore_case) != 0,
                                set)) {
                stop = true;
                break;
            }
            items.push_back(set_node(p, set));
            break;
        }
        case tk::group: {
            if (p.capture_count < p.capture_limit) {
                // The number is taken before the body is parsed, so groups count by their opening
                // bracket: in ((a)b) the outer group gets n, the inner n + 1.
                const uint32_t index = p.capture_count++;
                regex_node* body = parse_group_body(p, options, t.start);
                if (body == nullptr) {
                    stop = true;
                    break;
                }
                regex_node* capture = new_node(p, nk::capture);
                capture->a.first = body;
                capture->b.capture_index = index;
                items.push_back(capture);
                break;
            }
            [[fallthrough]];
        }
        case tk::non_capturing_group:
        case tk::option_group: {
            // An option group brings the options for its body in t.value. A group past the capture
            // limit also arrives here and keeps the current ones.
            regex_node* body = parse_group_body(p, t.kind == tk::option_group ? t.value : options, t.start);
            if (body == nullptr) {
                stop = true;
                break;
            }
            // apply_quantifier refuses an item whose top node is a quantifier. The concat with an
            // empty node hides it, so (?:a*)? parses. Captures and lookaheads already have a node
            // of their own on top.
            items.push_back(is_quantifier(body->kind) ? pair_node(p, nk::concat, body, new_node(p, nk::empty))
                                                      : body);
            break;
        }
        case tk::lookahead:
        case tk::negative_lookahead: {
            regex_node* body = parse_group_body(p, options, t.start);
            if (body == nullptr) {
                stop = true;
                break;
            }
            regex_node* node = new_node(p, t.kind == tk::lookahead ? nk::lookahead : nk::negative_lookahead);
            node->a.first = body;
            items.push_back(node);
            break;
        }
        case tk::option_change:
            // options is this call's own copy, so the change lasts to the end of this sequence,
            // later alternatives included, and not beyond the group.
            options = t.value;
            break;
        // What came before the bar becomes the left side. In a|b|c the second bar first completes
        // alternation(a, b), then wraps it as the left side of a new one.
        case tk::bar: {
            reduce_items(p, items);
            regex_node* alternation = new_node(p, nk::alternation);
            alternation->a.first = items.back();
            items.back() = alternation;
            break;
        }
        case tk::optional:
        case tk::lazy_optional:
        case tk::star:
        case tk::lazy_star:
        case tk::plus:
        case tk::lazy_plus:
        case tk::repeat:
        case tk::lazy_repeat:
            stop = !apply_quantifier(p, items, t);
            break;
        case tk::possessive_optional:
        case tk::possessive_star:
        case tk::possessive_plus:
            p.fail(p.cursor, "Possessive quantifiers are unsupported");
            stop = true;
            break;
        default: {
            class_escape escape;
            if (token_class_escape(t.kind, escape)) {
                items.push_back(set_node(p, escape_class_set(escape)));
            }
            break;
        }
        }
        // stop ends this sequence alone. Enclosing sequences get a node back even from a failed
        // body, and end through p.failed().
        if (stop || p.failed()) {
            break;
        }
    }
    // Runs after an error too, so the result is not null; parse_regex discards the tree when
    // p.failed() is set.
    reduce_items(p, items);
    return items.back();
}

// Decodes strict UTF-8; on failure returns false with count the code points decoded before.
bool decode_pattern(substring pattern, std::u32string& out) {
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    for (const char* at = pattern.begin; at != pattern.end; ++at) {
        utf8_decode_step(state, code_point, static_cast<uint8_t>(*at));
        if (state == utf8_reject) {
            return false;
        }
        if (state == utf8_accept) {
            out.push_back(static_cast<char32_t>(code_point));
        }
    }
    // A pattern cut off inside a multi-byte sequence is not rejected in the loop, but it does not
    // end in utf8_accept either, so it fails here.
    return state == utf8_accept;
}

} // namespace

regex_node* parse_regex(substring pattern, const regex_parse_options& options, uint32_t& capture_count,
                        char_set_table& sets, memory_arena& arena, regex_parse_error* error) {
    regex_parser p;
    p.sets = &sets;
    p.arena = &arena;
    p.capture_limit = options.capture_limit;
    regex_node* tree = nullptr;
    if (!decode_pattern(pattern, p.pattern)) {
        // The code points decoded so far stay in p.pattern, so its size is the error's position
        // and the line and column can still be counted below.
        p.fail(p.pattern.size(), "Invalid UTF-8");
    } else {
        p.end = p.pattern.size();
        tree = parse_sequence(p, 0, tk::end);
        if (!p.failed() && (options.end_flags & end_flag_not_empty)) {
            // Joined to the whole tree, so the assertion is tested where the match would end,
            // whichever alternative was taken. Its high half is 0, so flag 0x20 has to be clear
            // there.
            tree = pair_node(p, nk::concat, tree, value_node(p, nk::assertion, assert_not_thread_start));
        }
        if (!p.failed() && (options.end_flags & end_flag_not_empty_at_start)) {
            tree = pair_node(p, nk::concat, tree, value_node(p, nk::assertion, assert_not_search_start));
        }
    }
    capture_count = p.capture_count;
    if (!p.failed()) {
        return tree;
    }
    if (error != nullptr) {
        error->message = p.error_text;
        error->line = 0;
        error->column = 0;
        for (size_t i = 0; i < p.error_position && i < p.pattern.size(); ++i) {
            if (p.pattern[i] == '\n') {
                ++error->line;
                error->column = 0;
            } else {
                ++error->column;
            }
        }
    }
    return nullptr;
}
