// Enter with automatic indentation through the insert command, under indentation rules read from
// a preferences file: a level after "{", one less for "}", alignment to an open parenthesis, a
// braceless conditional, indentation copied mid-line, and the automatic whitespace that a typed
// "}" reindents and that leaving an empty line trims.
#include "text/buffer/view/auto_whitespace.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/view/support/editing_script.h"
#include "ui/resources/support/package_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using test_support::editing_case;
using test_support::editing_fixture;

// Indentation rules for source.test are written as a preference file, mounted and passed through a
// MetaInfoManager to an editing_fixture. Most tests are tables whose rows load a text with "|" for
// each caret, run commands and compare the marked result. Settings changed on the fixture's buffer
// stay in force for later tables of the same test, so the order of the tables matters. The last
// tests call compute_auto_indent and reindent_lines directly.
std::string rule(const std::string& key, const std::string& pattern) {
    return "<key>" + key + "</key><string>" + pattern + "</string>";
}

class auto_indent_commands : public resources_test::package_fixture {
public:
    // The order is needed: the manager is built from the mounted packages, and the editing fixture
    // takes a pointer to the manager.
    void SetUp() override {
        write("T/t.tmPreferences",
              resources_test::preferences_plist(
                  "source.test", rule("increaseIndentPattern", ".*\\{\\s*$") +
                                     rule("decreaseIndentPattern", "\\s*\\}") +
                                     rule("bracketIndentNextLinePattern", "\\s*if\\b.*\\)\\s*$") +
                                     "<key>indentParens</key><true/>"));
        mount_packages();
        meta = std::make_unique<MetaInfoManager>(loader);
        f = std::make_unique<editing_fixture>(meta.get());
    }

    // Declared before f so that it is destroyed after it, since f was given this pointer.
    std::unique_ptr<MetaInfoManager> meta;
    std::unique_ptr<editing_fixture> f;
};

// In the raw string the \n is a JSON escape, turned into a line feed when the arguments are read.
const std::string enter = R"(insert {"characters": "\n"})";
const std::string close_brace = R"(insert {"characters": "}"})";

TEST_F(auto_indent_commands, enter_indents_by_the_rules) {
    // An added level is a tab placed after the copied indentation, so four blanks become four
    // blanks and a tab. In the trimming row the second Enter empties the line it leaves, yet the
    // new line still gets its level from the brace above.
    test_support::run_editing_table(
        *f, {
                {"a level after a brace", "    foo {|", {enter}, "    foo {\n    \t|"},
                {"mid-line only copies", "    ab|cd {", {enter}, "    ab\n    |cd {"},
                {"a braceless conditional indents one line", "if (x)|", {enter}, "if (x)\n\t|"},
                {"and the line after it goes back", "if (x)\n\tfoo();|", {enter}, "if (x)\n\tfoo();\n|"},
                {"a typed brace loses a level", "{|", {enter, close_brace}, "{\n}|"},
                {"so does a brace a snippet writes there",
                 "{|",
                 {enter, R"(insert_snippet {"contents": "}$0"})"},
                 "{\n}|"},
                {"two carets", "{|\n{|", {enter}, "{\n\t|\n{\n\t|"},
                {"leaving an empty automatic line trims it", "{|", {enter, enter}, "{\n\n\t|"},
                {"a line with text keeps its indentation",
                 "{|",
                 {enter, R"(insert {"characters": "a"})", enter},
                 "{\n\ta\n\t|"},
            });
    // The level now fills up with blanks: four copied ones are extended to column 8.
    f->buffer->settings.translate_tabs_to_spaces = true;
    test_support::run_editing_table(
        *f, {{"spaces to the next tab stop", "    foo {|", {enter}, "    foo {\n        |"}});
}

TEST_F(auto_indent_commands, trimming_off_keeps_the_left_line_and_alignment_follows_the_bracket) {
    // Without trimming, the line left by the second Enter keeps its tab.
    f->buffer->settings.trim_automatic_white_space = false;
    test_support::run_editing_table(*f, {{"kept without trimming", "{|", {enter, enter}, "{\n\t\n\t|"}});
    // The parenthesis in "foo(a," is at column 3, so the new line starts at column 4, made of
    // blanks although tabs are not being translated.
    f->buffer->settings.indent_to_bracket = true;
    test_support::run_editing_table(
        *f, {{"one column after the open parenthesis", "foo(a,|", {enter}, "foo(a,\n    |"}});
    // Switching this off overrides the brace rule and the bracket alignment, which is still on.
    f->buffer->settings.auto_indent = false;
    test_support::run_editing_table(*f, {{"off: a plain line feed", "    foo {|", {enter}, "    foo {\n|"}});
}

TEST_F(auto_indent_commands, the_first_line_keeps_its_own_indentation) {
    f->load("   x|");
    // The first line has no line above to derive from, so its own three blanks are the answer.
    EXPECT_EQ(compute_auto_indent(*f->view, 4, true), U"   ");
    f->load("{\n  x|");
    // The second line has two blanks of its own, but the result comes from the brace above: one
    // tab.
    EXPECT_EQ(compute_auto_indent(*f->view, 5, false), U"\t");
}

} // namespace

namespace {

TEST_F(auto_indent_commands, reindent_lines_follows_the_batch_rules) {
    // Only the line with the caret is touched; the closing brace below already has the right
    // indentation.
    f->load("{\nx|\n}");
    reindent_lines(*f->view, true, true);
    EXPECT_EQ(f->marked(), "{\n\tx|\n}");
    f->load("a\n|b");
    reindent_lines(*f->view, true, true);
    EXPECT_EQ(f->marked(), "a\n\t|b") << "an empty caret on a line without indentation gets one tab";
    f->load("|{\n  x\n      }\ny");
    reindent_lines(*f->view, false, true);
    // The levels follow the braces from the top: x gets a tab in place of two blanks, and the
    // closing brace loses its six.
    EXPECT_EQ(f->buffer->all_characters(), U"{\n\tx\n}\ny") << "one caret and not single-line: every line";
}

} // namespace
