// Selector lists and style sheets.
#include "ui/html/css/css_selector.h"

#include "ui/html/css/css_parser.h"

#include <algorithm>

// Turns style sheet text into rules and orders them by weight. parse_css_stylesheet alternates
// between a comma-separated selector group and the block after it, both read through one
// css_parser. The selector functions stop on the first token they cannot use and leave it current,
// so an unsupported construct shows up as a missing open brace and ends the sheet. Rules come out
// in source order; sort_rules is a separate step that relies on that order for ties.
void css_parser::parse_selector_list(std::vector<css_selector>& out) {
    for (;;) {
        accept(css_token_kind::whitespace);
        css_selector selector;
        // An empty entry is dropped: "a, {" yields only the selector a.
        if (parse_selector(selector))
            out.push_back(std::move(selector));
        accept(css_token_kind::whitespace);
        if (!accept(css_token_kind::comma))
            return;
    }
}

bool css_parser::parse_selector(css_selector& out) {
    // One compound per round; a blank before another compound starts the next round. (A loop rather
    // than one call per compound, so that a long selector cannot exhaust the stack.)
    bool consumed_any = false;
    for (;;) {
        compound_selector compound;
        bool consumed = false;
        if (accept(css_token_kind::asterisk)) {
            consumed = true;
        } else if (current().kind == css_token_kind::ident) {
            compound.has_tag = true;
            compound.tag = current().text;
            advance();
            consumed = true;
        }
        bool next_compound = false;
        for (bool more = true; more;) {
            switch (current().kind) {
            case css_token_kind::dot:
                // The dot is consumed only together with a name. Otherwise it stays current and
                // ends the selector.
                if (look_ahead().kind != css_token_kind::ident) {
                    more = false;
                    break;
                }
                compound.classes.push_back(look_ahead().text);
                advance();
                advance();
                consumed = true;
                break;
            case css_token_kind::hash_id:
                compound.has_id = true;
                compound.id = current().text;
                advance();
                consumed = true;
                break;
            case css_token_kind::whitespace:
                // A trailing blank before the block or the next selector ends the selector.
                if (look_ahead().kind == css_token_kind::open_brace ||
                    look_ahead().kind == css_token_kind::comma) {
                    more = false;
                    break;
                }
                advance();
                next_compound = true;
                more = false;
                break;
            default:
                more = false;
                break;
            }
        }
        // The blank is already consumed, so the next round starts on the following compound. In
        // "ul li {" the first round stores ul here, and the second stores li below and returns.
        if (next_compound) {
            out.compounds.push_back(std::move(compound));
            consumed_any = true;
            continue;
        }
        // Nothing in this round started a compound. After an earlier one the selector still
        // counts: "a > b" returns true with a alone and leaves ">" current. False means out
        // received nothing.
        if (!consumed)
            return consumed_any;
        out.compounds.push_back(std::move(compound));
        return true;
    }
}

void parse_css_stylesheet(substring text, css_rule_list& out) {
    css_parser parser;
    parser.init(text);
    while (parser.current().kind != css_token_kind::end) {
        std::vector<css_selector> selectors;
        parser.parse_selector_list(selectors);
        // Blanks after the last block also end here, with no selector and no brace found.
        if (!parser.accept(css_token_kind::open_brace))
            return;
        // Filled before the rules take it, since they see it only as const.
        auto declarations = std::make_shared<std::vector<css_declaration>>();
        parser.parse_declarations(*declarations);
        parser.accept(css_token_kind::close_brace);
        for (css_selector& selector : selectors)
            out.push_back(css_rule{std::move(selector), declarations});
    }
}

// For "#a .b p" the sum is 65536 + 256 + 1 = 65793.
std::uint32_t selector_specificity(const css_rule& rule) {
    std::uint32_t specificity = 0;
    for (const compound_selector& compound : rule.selector.compounds)
        specificity += (std::uint32_t(compound.has_id) << 16) +
                       (std::uint32_t(compound.classes.size()) << 8) + std::uint32_t(compound.has_tag);
    return specificity;
}

bool rule_less(const css_rule& a, const css_rule& b) {
    return selector_specificity(a) < selector_specificity(b);
}

// Ascending, so p (1) comes before .b (256).
void sort_rules(css_rule_list& rules) {
    std::stable_sort(rules.begin(), rules.end(), rule_less);
}
