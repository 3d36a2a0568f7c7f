// Values, function arguments and declarations read by the parser.
#include "ui/html/css/css_parser.h"

#include "ui/html/support/css_describe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The property is a parameter because it changes how the same text is read. The values point into
// the text, so they are turned into a string while it is still alive.
std::string parse_value_text(const std::string& property, const std::string& text) {
    css_parser parser;
    parser.init(substring(text));
    css_value_list values;
    parser.parse_value(substring(property), values);
    return describe_values(values);
}

// Unknown units, stray commas and unfinished functions do not make the parser give up on the
// value: it keeps what it could read, and the rows fix exactly what that is.
TEST(css_parser, value_table) {
    struct row {
        const char* property;
        const char* text;
        // In this notation k is a keyword or string, l a length or percentage and n a plain
        // number. Spaces separate values, and semicolons separate the arguments of a function.
        const char* want;
    };
    // The property decides on bare numbers and words: 1.5 becomes 1.5em for line-height but stays
    // a number for width, and font-family joins words into one name where font does not. Inside a
    // function that special reading stops, so f(1.5) keeps the number. Units match in small
    // letters, so 2EM counts as 2px. Commas part the arguments: rgb(1 2 3) is one argument of
    // three values, and f(1,) has a second, empty one.
    const row rows[] = {
        {"line-height", "1.5", "l:1.5em"},
        {"width", "1.5", "n:1.5"},
        {"width", "1.5em 2rem 3pt 4px 5%", "l:1.5em l:2rem l:3pt l:4px l:5%"},
        {"width", "2EM", "l:2px"},
        {"width", "1e", "l:1px"},
        {"width", "1e3", "n:1000"},
        {"font-family", "Segoe UI, \"Courier New\", monospace", "k:Segoe UI k:Courier New k:monospace"},
        {"font-family", "Some  Long /*x*/ Name ,b", "k:Some  Long /*x*/ Name k:b"},
        {"font-family", "a \"b\"", "k:a k:b"},
        {"font-family", "a 1px", "k:a l:1px"},
        {"font", "Segoe UI", "k:Segoe k:UI"},
        {"margin", ", 1px", ""},
        {"margin", "1px, 2px", "l:1px l:2px"},
        {"margin", "1px,,2px", "l:1px l:2px"},
        {"color", "#fff #123", "k:#fff k:#123"},
        {"color", "inherit", "inherit"},
        {"color", "red; blue", "k:red"},
        {"color", "red !important", "k:red"},
        {"color", "red } x", "k:red"},
        {"color", "rgb(255, 0, 0)", "rgb(n:255;n:0;n:0)"},
        {"color", "rgb(1 2 3)", "rgb(n:1 n:2 n:3)"},
        {"color", "rgb( 1 , 2 )x", "rgb(n:1;n:2) k:x"},
        {"color", "f()", "f()"},
        {"color", "f(1,)", "f(n:1;)"},
        {"color", "color(red blend(#fff 50% hsl) a(- 25%) b(* 2))",
         "color(k:red blend(k:#fff l:50% k:hsl) a(k:- l:25%) b(k:* n:2))"},
        {"color", "f(\"s\" 2em 3EM)", "f(k:s l:2em l:3px)"},
        {"line-height", "f(1.5)", "f(n:1.5)"},
        {"color", "f(a { b)", "f(k:a)"},
        {"color", "f(a", "f(k:a)"},
        {"color", "f(inherit)", "f(k:inherit)"},
    };
    for (const row& r : rows)
        EXPECT_EQ(parse_value_text(r.property, r.text), r.want) << r.property << ": " << r.text;
}

// Besides the text of the declarations it can report the token at which the parser stopped, which
// is how a caller learns whether the block was read to its end.
std::string declarations_text(const std::string& text, css_token_kind* left = nullptr) {
    css_parser parser;
    parser.init(substring(text));
    std::vector<css_declaration> declarations;
    parser.parse_declarations(declarations);
    if (left)
        *left = parser.current().kind;
    std::string out;
    for (const css_declaration& d : declarations)
        out += d.name.to_string() + "=[" + describe_values(d.values) + "]";
    return out;
}

TEST(css_parser, declaration_table) {
    struct row {
        const char* text;
        const char* want;
        css_token_kind left;
    };
    // An empty value still yields a declaration, as "color:;" shows. A missing colon or a "!" ends
    // the whole list, so the width after it is not read. A closing brace is left as the current
    // token for the caller to consume.
    const row rows[] = {
        {"color: red; width: 2px", "color=[k:red]width=[l:2px]", css_token_kind::end},
        {" a : b ; } x", "a=[k:b]", css_token_kind::close_brace},
        {"color:;width:1px", "color=[]width=[l:1px]", css_token_kind::end},
        {"color:", "color=[]", css_token_kind::end},
        {"color red; width: 1px", "", css_token_kind::ident},
        {"color: red !important; width: 1px", "color=[k:red]", css_token_kind::delim},
        {"1: 2", "", css_token_kind::number},
        {"", "", css_token_kind::end},
    };
    for (const row& r : rows) {
        // This is set by the call in the next line, so that call has to come before the comparison
        // of the two tokens.
        css_token_kind left;
        EXPECT_EQ(declarations_text(r.text, &left), r.want) << r.text;
        EXPECT_EQ(left, r.left) << r.text;
    }
}

TEST(css_parser, accept_whitespace_skips_one_optional_run) {
    css_parser parser;
    const std::string text = " \t/*c*/ a";
    parser.init(substring(text));
    // Spaces, tab and comment count as one run, so a single accept moves all the way to the
    // identifier.
    EXPECT_TRUE(parser.accept(css_token_kind::whitespace));
    EXPECT_EQ(parser.current().kind, css_token_kind::ident);
    // A refused accept must leave the parser where it is; the accept of the identifier below
    // depends on that.
    EXPECT_FALSE(parser.accept(css_token_kind::whitespace));
    EXPECT_TRUE(parser.accept(css_token_kind::ident));
    EXPECT_EQ(parser.current().kind, css_token_kind::end);
}

// Addresses are compared, not characters, since equal text could also come from a copy. Callers
// may therefore keep declarations no longer than the text they were parsed from.
TEST(css_parser, values_view_the_callers_text) {
    const std::string text = "font: \"Face\" #abc";
    css_parser parser;
    parser.init(substring(text));
    std::vector<css_declaration> declarations;
    parser.parse_declarations(declarations);
    // Both sizes are asserted because the lines below index into the lists.
    ASSERT_EQ(declarations.size(), 1u);
    ASSERT_EQ(declarations[0].values.size(), 2u);
    EXPECT_EQ(declarations[0].name.begin, text.data());
    // The opening quote is at offset 6, so a string's view starts after it, at the F. The hash
    // value at 13 keeps its "#".
    EXPECT_EQ(declarations[0].values[0].text.begin, text.data() + 7);
    EXPECT_EQ(declarations[0].values[1].text.begin, text.data() + 13);
}

// Nested functions past the depth limit end the value there, as an unsupported construct would,
// and the parse takes no stack beyond the limit.
TEST(css_parser, function_nesting_beyond_the_limit_ends_the_value) {
    // For a depth of 2 this gives "f(f(1)) tail". The trailing word shows whether parsing went on
    // after the functions had closed.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "f(";
        text += "1";
        for (int i = 0; i < depth; ++i)
            text += ")";
        return text + " tail";
    };
    const std::string at_limit = nested(css_parser::max_function_depth);
    css_parser parser;
    parser.init(substring(at_limit));
    css_value_list values;
    parser.parse_value(substring("color"), values);
    ASSERT_EQ(values.size(), 2u);
    // The last six characters are exactly "k:tail", which proves that nesting right at the limit
    // does not cut the value short.
    EXPECT_EQ(describe_values(values).substr(describe_values(values).size() - 6), "k:tail");

    const std::string deep = nested(200000);
    // A second init starts the same parser afresh on the new text, whatever state the first parse
    // left behind.
    parser.init(substring(deep));
    // The list is emptied so that the count below covers this parse alone.
    values.clear();
    parser.parse_value(substring("color"), values);
    // With the limit passed there is no second value: the word after the functions is skipped
    // along with everything else, and the parser stands at the end of the text.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(parser.current().kind, css_token_kind::end);
    int functions = 0;
    // Follows the first value of the first argument from one function to the one inside it. The
    // innermost function has an argument with no values, which ends the walk through the null
    // pointer.
    for (const css_value* v = &values[0]; v && v->kind == css_value_kind::function;) {
        ++functions;
        ASSERT_EQ(v->arguments.size(), 1u);
        v = v->arguments[0].empty() ? nullptr : &v->arguments[0][0];
    }
    // The functions up to the limit are kept and the deeper ones dropped, so the depth of the
    // result is the limit itself and not one more or less.
    EXPECT_EQ(functions, css_parser::max_function_depth);
}

} // namespace
