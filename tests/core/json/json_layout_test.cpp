// Lenient scanning and copying of settings text, and indentation by the detected layout.
#include "core/json/json_layout.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t offset(const std::string& text, const char* p) {
    return static_cast<std::size_t>(p - text.data());
}

json_layout layout_with(const char* line_break, bool tabs = true, int width = 4, int level = 0) {
    json_layout layout;
    layout.use_tabs = tabs;
    layout.indent_width = width;
    layout.level = level;
    layout.line_break = line_break;
    return layout;
}

TEST(json_layout, skip_space_passes_white_space_and_flags_comments) {
    struct row {
        std::string text;
        std::size_t stop; // std::string::npos for the end
        bool flagged;
    };
    const row rows[] = {
        {"  // c\n1", 7, true},
        {"   ", std::string::npos, false},
        {" \t\r\n x", 5, false},
        {"/* a **/1", 8, true}, // closed by the asterisk before the slash
        {"/* open", std::string::npos, true},
        {"/", std::string::npos, true},
        {"/x\r2", 3, true}, // any other slash starts a line comment
        {"//", std::string::npos, true},
        {"\"s\"", 0, false},
        {"a", 0, false},
    };
    for (const row& r : rows) {
        std::uint8_t flag = 0;
        const char* stop = json_text_skip_space(r.text, flag);
        EXPECT_EQ(offset(r.text, stop), r.stop == std::string::npos ? r.text.size() : r.stop) << r.text;
        EXPECT_EQ(flag, r.flagged ? 1 : 0) << r.text;
    }
}

TEST(json_layout, skip_string_and_scalar_stop_where_the_token_ends) {
    const std::string quoted = R"("a\"b\\" rest)";
    EXPECT_EQ(offset(quoted, json_text_skip_string(quoted)), 8u);
    const std::string open = "\"never closed\\";
    EXPECT_EQ(offset(open, json_text_skip_string(open)), open.size());

    struct row {
        const char* text;
        std::size_t stop;
    };
    const row scalars[] = {{"true,...", 4}, {"12}", 2}, {"-1.5e3 ", 6}, {"null", 4},
                           {"x/", 1},       {"a:b", 1}, {"]", 1}};
    for (const row& r : scalars) {
        const std::string text = r.text;
        EXPECT_EQ(offset(text, json_text_skip_scalar(text)), r.stop) << r.text;
    }
}

TEST(json_layout, skip_value_flags_comments_and_malformed_text) {
    struct row {
        std::string text;
        std::size_t stop; // npos for the end of the text
        bool flagged;
    };
    const row rows[] = {
        {"[1, 2] tail", 6, false},
        {"[1 // c\n, 2]", 12, true},
        {"[1 2]", 5, false}, // a missing comma between elements is not flagged
        {"{\"a\" 1}", 7, true},
        {"{\"a\": 1, x \"b\": [true, {}]} ", 27, true},
        {"{\"a\": {\"b\": [1, \"]\"]}}", 22, false},
        {"[1, [2", std::string::npos, true},
        {"{\"a\": [1", std::string::npos, true},
        {"[", std::string::npos, false},
        {"{\"a\"", std::string::npos, true},
        {"\"s\" , ", 3, false},
        {"12}", 2, false},
    };
    for (const row& r : rows) {
        std::uint8_t flag = 0;
        const char* stop = json_text_skip_value(r.text, flag);
        EXPECT_EQ(offset(r.text, stop), r.stop == std::string::npos ? r.text.size() : r.stop) << r.text;
        EXPECT_EQ(flag, r.flagged ? 1 : 0) << r.text;
    }
}

TEST(json_layout, skip_value_survives_very_deep_nesting) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    std::uint8_t flag = 0;
    EXPECT_EQ(json_text_skip_value(deep, flag), deep.data() + deep.size());
    EXPECT_EQ(flag, 0);
}

TEST(json_layout, copy_layout_copies_space_and_comments_with_the_layout_line_break) {
    struct row {
        std::string text;
        const char* written;
        std::size_t stop; // npos for the end
    };
    const row rows[] = {
        {"\n\t/x\nvalue", "\r\n\t//x\r\n", 5},
        {"  // keep\r\n  1", "  // keep\r\n  ", 13},
        {"/* a\nb */ 2", "/* a\nb */ ", 10}, // block comments are copied as they stand
        {"/* open\n", "/* open\n", std::string::npos},
        {" /", " //", std::string::npos},
        {"// last", "// last\r\n", std::string::npos}, // a comment that ends the text gets a line break
        {"\r\n\n\r\r\r", "\r\n\r\n\r\n\r\n", std::string::npos},
        {"x", "", 0},
    };
    const json_layout layout = layout_with("\r\n");
    for (const row& r : rows) {
        inline_buffer out;
        const char* stop = json_text_copy_layout(r.text, out, layout);
        EXPECT_EQ(out.str(), r.written) << r.text;
        EXPECT_EQ(offset(r.text, stop), r.stop == std::string::npos ? r.text.size() : r.stop) << r.text;
    }
}

TEST(json_layout, comment_line_and_block_keep_text_that_cannot_be_placed) {
    const json_layout layout = layout_with("\n");
    const std::string stray = "stray token\r\nnext";
    inline_buffer line;
    EXPECT_EQ(offset(stray, json_text_comment_line(stray, line, layout)), 11u);
    EXPECT_EQ(line.str(), "//stray token");

    const std::string last = "trailing";
    inline_buffer end_line;
    EXPECT_EQ(offset(last, json_text_comment_line(last, end_line, layout)), last.size());
    EXPECT_EQ(end_line.str(), "//trailing\n");

    inline_buffer block;
    json_text_comment_block("\"a\": 1 /* old */,\r\n\"b\": \"**/\"", block, layout);
    EXPECT_EQ(block.str(), "/*\"a\": 1 /* old * /,\n\"b\": \"** /\"*/");

    inline_buffer lines;
    json_text_copy_lines("a\r\nb\n\rc\rd", lines, layout_with("\r\n"));
    EXPECT_EQ(lines.str(), "a\r\nb\r\nc\r\nd");
}

TEST(json_layout, indent_line_pads_an_indented_line_or_starts_a_new_one) {
    struct row {
        json_layout layout;
        const char* output;
        const char* want;
    };
    const row rows[] = {
        {layout_with("\n", true, 4, 2), "{\n\t", "{\n\t\t"},
        {layout_with("\n", true, 4, 2), "1,", "1,\n\t\t"},
        {layout_with("\n", false, 4, 1), "{\n      ", "{\n      \n    "}, // six spaces is too deep
        {layout_with("\n", false, 4, 1), "{\n  ", "{\n    "},
        {layout_with("\r\n", false, 2, 2), "", "    "},
        {layout_with("\n", true, 4, 1), "{\n  ", "{\n  \n\t"}, // spaces are not tab indentation
        {layout_with("\n", true, 4, 0), "x\r", "x\r"},
    };
    for (const row& r : rows) {
        inline_buffer out;
        out.append(substring(r.output));
        r.layout.indent_line(out);
        EXPECT_EQ(out.str(), r.want) << r.output;
    }
    inline_buffer indent;
    layout_with("\n", false, 3, 2).write_indent(indent);
    layout_with("\n", true, 3, 2).write_indent(indent);
    EXPECT_EQ(indent.str(), "      \t\t");
}

} // namespace
