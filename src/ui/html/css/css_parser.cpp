// Values, function arguments and declarations over the tokenizer.
#include "ui/html/css/css_parser.h"

namespace {

// Turns a run of CSS tokens into property values, calls with nested arguments, and declarations.
// The parser holds the current token and the one after it, which is how a name followed by an
// opening parenthesis is told from a plain word. parse_declarations reads a name and a colon and
// leaves the rest to parse_value. Calls go through open_function into function_arguments, which
// comes back to open_function for nested ones. init has to run first, and the values view the text
// it was given.
css_unit unit_named(substring name) {
    // Case-sensitive: "2EM" is two pixels.
    if (name == substring("em"))
        return css_unit::em;
    if (name == substring("pt"))
        return css_unit::pt;
    if (name == substring("rem"))
        return css_unit::rem;
    // Any other name ends up here, px itself and unknown units alike, so "3vh" becomes 3 px.
    return css_unit::px;
}

css_value number_value(const css_token& token) {
    css_value v;
    v.kind = css_value_kind::number;
    v.number = parse_css_number(token.text);
    return v;
}

// The caller picks the unit, since percentages and bare line-height numbers come through here
// without a unit name to look up.
css_value length_value(const css_token& token, css_unit unit) {
    css_value v;
    v.kind = css_value_kind::length;
    v.number = parse_css_number(token.text);
    v.unit = unit;
    return v;
}

css_value keyword_value(substring text) {
    css_value v;
    v.kind = css_value_kind::keyword;
    v.text = text;
    return v;
}

// A hash keyword keeps its "#", which sits just before the token's text.
css_value hash_value(const css_token& token) {
    // Stepping back one character works only while the token views the parsed text itself: for
    // "#fff" the token text is "fff" and the keyword becomes "#fff".
    return keyword_value(substring(token.text.begin - 1, token.text.end));
}

} // namespace

void css_parser::init(substring text) {
    begin_ = text.begin;
    end_ = text.end;
    after_current_ = css_next_token(begin_, end_, current_);
    // The second scan starts where the first ended, so the current token has to be read first.
    after_look_ahead_ = css_next_token(after_current_, end_, look_ahead_);
}

void css_parser::advance() {
    // The look-ahead moves down before it is overwritten, so each step scans just one new token.
    current_ = look_ahead_;
    after_current_ = after_look_ahead_;
    after_look_ahead_ = css_next_token(after_current_, end_, look_ahead_);
}

bool css_parser::accept(css_token_kind kind) {
    if (current_.kind != kind)
        return false;
    advance();
    return true;
}

void css_parser::end_here() {
    // An end token may carry a null text, in which case the end of the input stands in as the
    // position.
    const char* here = current_.text.begin ? current_.text.begin : end_;
    current_ = css_token{css_token_kind::end, substring(here, here), {}};
    // With both tokens set to end, the enclosing calls stop one after another and return what they
    // have gathered.
    look_ahead_ = current_;
    after_current_ = after_look_ahead_ = end_;
}

void css_parser::open_function(css_value_list& out, std::int32_t depth) {
    // Depth starts at 1 for an outermost call, so 32 nested calls open and the name of the 33rd
    // ends the input.
    if (depth > max_function_depth) {
        end_here();
        return;
    }
    // The name is saved before advancing replaces the current token. The two advances then pass
    // the name and the parenthesis, which the callers have already seen in the look-ahead.
    const substring name = current_.text;
    advance();
    advance();
    accept(css_token_kind::whitespace);
    out.push_back(function_arguments(name, depth));
}

void css_parser::parse_value(substring property, css_value_list& out) {
    // Values are appended to whatever out already holds, so emptiness is judged against the size
    // on entry.
    const std::size_t first = out.size();
    for (;;) {
        accept(css_token_kind::whitespace);
        switch (current_.kind) {
        case css_token_kind::string:
            // A string skips the inherit test below, so a quoted "inherit" stays an ordinary
            // keyword.
            out.push_back(keyword_value(current_.text));
            advance();
            break;
        case css_token_kind::hash_id:
        case css_token_kind::hash:
            out.push_back(hash_value(current_));
            advance();
            break;
        case css_token_kind::ident: {
            // The parenthesis must follow directly. After a blank the name is a plain word, and
            // the parenthesis then ends the value.
            if (look_ahead_.kind == css_token_kind::open_paren) {
                open_function(out, 1);
                break;
            }
            const substring word = current_.text;
            advance();
            if (word == substring("inherit")) {
                css_value v;
                v.kind = css_value_kind::inherit;
                out.push_back(v);
                break;
            }
            const char* last = word.end;
            // A family name of several blank-separated words is one keyword, inner blanks as written.
            if (property == substring("font-family")) {
                // Both tokens are tested so that a trailing blank is not taken: "Open Sans ,
                // Arial" joins Open and Sans, stops at the blank before the comma, and gives "Open
                // Sans" and "Arial".
                while (current_.kind == css_token_kind::whitespace &&
                       look_ahead_.kind == css_token_kind::ident) {
                    advance();
                    last = current_.text.end;
                    advance();
                }
            }
            out.push_back(keyword_value(substring(word.begin, last)));
            break;
        }
        case css_token_kind::number:
            // A bare line-height number becomes a length in em, so 1.5 is stored as 1.5 em, while
            // other properties keep a plain number.
            out.push_back(property == substring("line-height") ? length_value(current_, css_unit::em)
                                                               : number_value(current_));
            advance();
            break;
        case css_token_kind::dimension:
            out.push_back(length_value(current_, unit_named(current_.unit)));
            advance();
            break;
        case css_token_kind::percentage:
            out.push_back(length_value(current_, css_unit::percent));
            advance();
            break;
        case css_token_kind::comma:
            // A comma before the first value ends the parse and stays current. Later commas are
            // dropped, so "a, b" and "a b" give the same two values outside font-family.
            if (out.size() == first)
                return;
            advance();
            break;
        case css_token_kind::semicolon:
            // The semicolon is consumed here, which lets parse_declarations go straight on to the
            // next name.
            advance();
            return;
        default:
            return;
        }
    }
}

css_value css_parser::parse_function_arguments(substring name) {
    // Depth 1 matches a call opened by parse_value, so the nesting limit is the same by either
    // route.
    return function_arguments(name, 1);
}

css_value css_parser::function_arguments(substring name, std::int32_t depth) {
    css_value function;
    function.kind = css_value_kind::function;
    function.name = name;
    css_value_list argument;
    bool finished = false;
    // Running out of input also ends the call, so one left unclosed still returns the arguments
    // read so far.
    while (!finished && current_.kind != css_token_kind::end) {
        switch (current_.kind) {
        case css_token_kind::whitespace:
            advance();
            break;
        case css_token_kind::string:
        case css_token_kind::asterisk:
        case css_token_kind::plus_space:
        case css_token_kind::minus_space:
            // Lone operators are kept as keywords in their place among the values, so whoever
            // reads the call sees them in order.
            argument.push_back(keyword_value(current_.text));
            advance();
            break;
        case css_token_kind::hash_id:
        case css_token_kind::hash:
            argument.push_back(hash_value(current_));
            advance();
            break;
        case css_token_kind::ident:
            if (look_ahead_.kind == css_token_kind::open_paren) {
                open_function(argument, depth + 1);
                break;
            }
            // There is no inherit case inside a call; the word stays a keyword here.
            argument.push_back(keyword_value(current_.text));
            advance();
            break;
        case css_token_kind::number:
            argument.push_back(number_value(current_));
            advance();
            break;
        case css_token_kind::dimension:
            argument.push_back(length_value(current_, unit_named(current_.unit)));
            advance();
            break;
        case css_token_kind::percentage:
            argument.push_back(length_value(current_, css_unit::percent));
            advance();
            break;
        case css_token_kind::comma:
            advance();
            function.arguments.push_back(std::move(argument));
            // The move leaves the list in an unspecified state, and clearing it makes sure the
            // next argument starts empty.
            argument.clear();
            accept(css_token_kind::whitespace);
            break;
        case css_token_kind::close_paren:
            advance();
            finished = true;
            break;
        default:
            // The unexpected token is not consumed, so enclosing calls stop at it too. In "rgb(1;
            // " the call returns with one argument and parse_value then takes the semicolon.
            finished = true;
            break;
        }
    }
    // An empty call has one empty argument, and a trailing comma an empty last one.
    function.arguments.push_back(std::move(argument));
    return function;
}

void css_parser::parse_declarations(std::vector<css_declaration>& out) {
    for (;;) {
        accept(css_token_kind::whitespace);
        if (current_.kind != css_token_kind::ident)
            return;
        css_declaration declaration;
        declaration.name = current_.text;
        advance();
        accept(css_token_kind::whitespace);
        if (!accept(css_token_kind::colon))
            return;
        // A declaration is appended even when no value was read, so "color:;" yields one with an
        // empty list.
        parse_value(declaration.name, declaration.values);
        out.push_back(std::move(declaration));
    }
}
