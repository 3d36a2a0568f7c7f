// The parser over the CSS tokenizer: values, function arguments, declarations and selectors. Nothing
// is reported on bad input: parsing stops at the first token that fits no rule and keeps what came
// before.
#pragma once

#include "ui/html/css/css_token.h"
#include "ui/html/css/css_value.h"

#include <cstdint>
#include <vector>

struct css_selector;

class css_parser {
public:
    // Functions nested deeper than this end the value where the next one opens, so that hostile text
    // cannot recurse without bound.
    static constexpr std::int32_t max_function_depth = 32;

    // The text must outlive every value parsed from it.
    void init(substring text);
    void advance();
    // Advances past a token of this kind when it is current. For whitespace: skips one optional
    // whitespace token, which covers the whole run.
    bool accept(css_token_kind kind);

    // One property value; "font-family" and "line-height" change two rules.
    void parse_value(substring property, css_value_list& out);
    // Called with the current token just after the opening parenthesis.
    css_value parse_function_arguments(substring name);
    // Pairs of name, colon and value up to the first token that cannot start one, which stays current.
    void parse_declarations(std::vector<css_declaration>& out);
    void parse_selector_list(std::vector<css_selector>& out);
    // False when nothing was consumed.
    bool parse_selector(css_selector& out);

    const css_token& current() const { return current_; }
    const css_token& look_ahead() const { return look_ahead_; }

private:
    css_value function_arguments(substring name, std::int32_t depth);
    // Opens the function whose name is current, or ends the input at it past the depth limit; the
    // function value is appended to out in the first case.
    void open_function(css_value_list& out, std::int32_t depth);
    void end_here();

    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    css_token current_;
    const char* after_current_ = nullptr;
    css_token look_ahead_;
    const char* after_look_ahead_ = nullptr;
};
