// The syntax definitions and colour schemes shipped under res/: each one loads without an error or
// a logged complaint, and each syntax lexes its sample file into the reviewed scope dump (set
// CORVANE_UPDATE_GOLDEN=1 to rewrite the dumps after a deliberate change, and read them first).
#include "core/fs/path.h"
#include "core/text/unicode.h"
#include "support/log_capture.h"
#include "text/support/fixture_syntax_packages.h"
#include "text/support/shipped_packages.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/schemes/styler_manager.h"
#include "text/syntax/support/fixture_syntaxes.h"
#include "text/syntax/support/golden_file.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row of the table below, also used as the parameter of the sample test. The part of sample
// before the dot names both the golden dump and the test.
struct shipped_syntax {
    const char* path;
    const char* sample;
};

// What the program shows most: commit messages, diffs, plain text and the common languages.
const shipped_syntax syntaxes[] = {
    {"Packages/Default/Commit Message.velvane-syntax", "commit_message.txt"},
    {"Packages/Diff/Diff.velvane-syntax", "patch_diff.txt"},
    {"Packages/Text/Plain text.velvane-syntax", "plain.txt"},
    {"Packages/Default/Plain Text with Links.velvane-syntax", "plain_links.txt"},
    {"Packages/C++/C.velvane-syntax", "sample_c.txt"},
    {"Packages/C++/C++.velvane-syntax", "sample_cpp.txt"},
    {"Packages/Python/Python.velvane-syntax", "sample_py.txt"},
    {"Packages/JavaScript/JavaScript.velvane-syntax", "sample_js.txt"},
    {"Packages/JavaScript/TypeScript.velvane-syntax", "sample_ts.txt"},
    {"Packages/JSON/JSON.velvane-syntax", "sample_json.txt"},
    {"Packages/YAML/YAML.velvane-syntax", "sample_yaml.txt"},
    {"Packages/Markdown/Markdown.velvane-syntax", "sample_md.txt"},
    {"Packages/ShellScript/Shell.velvane-syntax", "sample_sh.txt"},
    {"Packages/HTML/HTML.velvane-syntax", "sample_html.txt"},
    {"Packages/XML/XML.velvane-syntax", "sample_xml.txt"},
    {"Packages/CSS/CSS.velvane-syntax", "sample_css.txt"},
};

// Reads from the source tree, so the samples need not be copied next to the test program. The
// sample test refuses an empty result, since lexing nothing would prove nothing.
std::u32string read_sample(const std::string& name) {
    return utf8_to_utf32(substring(test_support::read_all(std::string(CORVANE_SOURCE_DIR) +
                                                          "/tests/text/syntax/shipped/samples/" + name)));
}

// Writes a newline as the two characters "\n" and a tab as "\t". A run of tokens that spans
// several lines of the sample then still takes one line in the dump, and whitespace can be seen in
// a diff.
std::string printable(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c == U'\n')
            out += "\\n";
        else if (c == U'\t')
            out += "\\t";
        else
            out += utf32_to_utf8(u32_range(&c, &c + 1));
    }
    return out;
}

// One line per run of tokens of one scope path, "'scope path' text"; lexer states and word breaks
// are left out so that the dump follows what a reader sees, not how the lexer got there.
std::vector<std::string> scope_lines(const std::vector<token_run>& tokens) {
    std::vector<std::string> out;
    std::string scope, text;
    // Writes the run collected so far under the scope it was collected with. With no text there is
    // nothing to write, which covers the first token and an empty token list.
    const auto flush = [&] {
        if (!text.empty())
            out.push_back("'" + scope + "' " + text);
        text.clear();
    };
    for (const token_run& token : tokens) {
        // A token without a scope counts as one with an empty path and is dumped as '' followed by
        // its text.
        std::string path = token.scope ? token.scope->text().to_string() : std::string();
        // Trailing spaces are cut before paths are compared, so "source.c " and "source.c" count
        // as one scope. Tokens "a" and "b" under these two give the single line 'source.c' ab.
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
        // Has to come before scope is replaced, because flush prints the old scope with the old
        // text.
        if (path != scope)
            flush();
        scope = path;
        text += printable(std::u32string(token.begin, token.end));
    }
    // The last run has no following token to end it and would otherwise be lost.
    flush();
    return out;
}

// The session is built with the clock, so the clock is declared first: members are constructed in
// this order and destroyed in reverse. Each test gets its own set.
class shipped_syntaxes_test : public testing::Test {
protected:
    manual_tick_clock clock{100000};
    resources_test::headless_session session{clock};
    test_support::shipped_packages packages;
};

TEST_F(shipped_syntaxes_test, every_shipped_syntax_compiles_without_complaint) {
    std::vector<std::string> listed;
    for (const shipped_syntax& s : syntaxes)
        listed.push_back(s.path);
    // The table is ordered by importance and the list from disk by path, so the table is sorted
    // before the two are compared. A file missing on either side fails the comparison.
    std::sort(listed.begin(), listed.end());
    // Every file on disk is in the table, so each one has a sample and a golden dump.
    EXPECT_EQ(packages.paths_with_extension(".velvane-syntax"), listed);
    for (const std::string& path : listed) {
        // One capture per syntax, so a complaint is reported with the path that caused it.
        test_support::log_capture log;
        try {
            std::unique_ptr<CompiledLexer> lexer = packages.load_lexer(path);
            EXPECT_NE(lexer, nullptr) << path;
        } catch (const ParseException& e) {
            // Records the failure and goes on, so one run shows the errors of every broken syntax
            // and not just the first.
            ADD_FAILURE() << path << ": " << e.what();
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>()) << path;
    }
}

// File names and first lines reach the syntax a reader expects, and the diff views' plain-text
// fallback path finds the shipped plain-text syntax.
TEST_F(shipped_syntaxes_test, file_names_and_first_lines_find_the_shipped_syntaxes) {
    test_support::log_capture log;
    SyntaxFinder finder(packages.loader(), nullptr, nullptr);
    // Read straight after the finder is built and inside the capture's scope, so that a first-line
    // pattern rejected during construction is noticed here.
    EXPECT_EQ(log.count_starting_with("unable to parse firstLineMatch"), 0);
    // Covers plain extensions, names that begin with a dot such as ".bashrc", and a whole file
    // name without an extension, "COMMIT_EDITMSG". Folders in front of the name must not disturb
    // the match. A ".h" file is expected to open as C++ and not as C.
    const std::pair<const char*, const char*> by_name[] = {
        {"src/view.c", "Packages/C++/C.velvane-syntax"},
        {"src/view.h", "Packages/C++/C++.velvane-syntax"},
        {"src/view.cpp", "Packages/C++/C++.velvane-syntax"},
        {"tools/run.py", "Packages/Python/Python.velvane-syntax"},
        {"web/app.mjs", "Packages/JavaScript/JavaScript.velvane-syntax"},
        {"web/app.tsx", "Packages/JavaScript/TypeScript.velvane-syntax"},
        {"package.json", "Packages/JSON/JSON.velvane-syntax"},
        {".github/ci.yml", "Packages/YAML/YAML.velvane-syntax"},
        {"README.md", "Packages/Markdown/Markdown.velvane-syntax"},
        {"build.sh", "Packages/ShellScript/Shell.velvane-syntax"},
        {"/home/u/.bashrc", "Packages/ShellScript/Shell.velvane-syntax"},
        {"index.html", "Packages/HTML/HTML.velvane-syntax"},
        {"icon.svg", "Packages/XML/XML.velvane-syntax"},
        {"site.css", "Packages/CSS/CSS.velvane-syntax"},
        {"fix.patch", "Packages/Diff/Diff.velvane-syntax"},
        {".git/COMMIT_EDITMSG", "Packages/Default/Commit Message.velvane-syntax"},
        {"notes.txt", "Packages/Text/Plain text.velvane-syntax"},
    };
    for (const auto& [name, syntax] : by_name)
        EXPECT_EQ(finder.syntax_for_file_name(name), syntax) << name;
    // Each text is a first line without its newline. The last row is an ordinary sentence: no
    // pattern may claim it, and the finder then returns an empty path.
    const std::pair<const char32_t*, const char*> by_first_line[] = {
        {U"#!/usr/bin/env python3", "Packages/Python/Python.velvane-syntax"},
        {U"#!/bin/bash -e", "Packages/ShellScript/Shell.velvane-syntax"},
        {U"#!/usr/bin/env node", "Packages/JavaScript/JavaScript.velvane-syntax"},
        {U"diff --git a/x b/x", "Packages/Diff/Diff.velvane-syntax"},
        {U"From 3f9c2ab1d4e5f60718293a4b5c6d7e8f90a1b2c3 Mon Sep 17 00:00:00 2001",
         "Packages/Diff/Diff.velvane-syntax"},
        {U"<?xml version=\"1.0\"?>", "Packages/XML/XML.velvane-syntax"},
        {U"<!doctype html>", "Packages/HTML/HTML.velvane-syntax"},
        {U"%YAML 1.2", "Packages/YAML/YAML.velvane-syntax"},
        {U"Just a line", ""},
    };
    for (const auto& [line, syntax] : by_first_line) {
        // Copied into a string to get its length, because the finder takes a begin and an end
        // pointer.
        const std::u32string text(line);
        EXPECT_EQ(finder.find_by_first_line(text.data(), text.data() + text.size()), syntax)
            << utf32_to_utf8(u32_range(text));
    }
    // A path with the older .tmLanguage extension leads to the shipped file of the same folder and
    // stem, so settings that still hold such a path go on working.
    EXPECT_EQ(finder.canonical_path("Packages/Text/Plain text.tmLanguage"),
              "Packages/Text/Plain text.velvane-syntax");
}

// appearance is the exact text expected in the scheme's globals.
struct shipped_scheme {
    const char* path;
    const char* appearance;
};

// Has to stay in path order: the scheme test compares it with the list from disk without sorting
// it first, unlike the table of syntaxes.
const shipped_scheme schemes[] = {
    {"Packages/Color Scheme - Default/Ondrel.velvane-color-scheme", "light"},
    {"Packages/Color Scheme - Default/Tessaly.velvane-color-scheme", "dark"},
};

TEST_F(shipped_syntaxes_test, every_shipped_scheme_loads_without_complaint) {
    std::vector<std::string> listed;
    for (const shipped_scheme& s : schemes)
        listed.push_back(s.path);
    EXPECT_EQ(packages.paths_with_extension(".velvane-color-scheme"), listed);
    for (const shipped_scheme& s : schemes) {
        test_support::log_capture log;
        try {
            // This loads the scheme by its full path and without the manager. A parse error thus
            // arrives as an exception with its own text and is not hidden behind the default
            // scheme.
            EXPECT_EQ(packages.load_scheme(s.path)->globals.appearance, s.appearance) << s.path;
        } catch (const ParseException& e) {
            ADD_FAILURE() << s.path << ": " << e.what();
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>()) << s.path;
    }
    // Settings name a scheme by its file name alone, which the manager finds in its package.
    StylerManager manager(packages.loader());
    for (const shipped_scheme& s : schemes) {
        // Leaves, for example, "Ondrel.velvane-color-scheme". The manager answers a failed load
        // with the default scheme and no exception, so the appearance is compared to see that the
        // right file was found.
        const std::string file_name = path_file_name(substring(s.path)).to_string();
        EXPECT_EQ(manager.load_color_scheme(file_name)->selector_styler().globals.appearance, s.appearance)
            << file_name;
    }
}

// The scopes that the diff, merge and blame views and the shipped syntaxes ask the scheme for: each
// must stand out from plain text, and the paired ones from each other.
TEST_F(shipped_syntaxes_test, schemes_colour_what_the_views_ask_for) {
    // Tells which half of a resolved style a scope is checked for. The diff and merge scopes
    // colour the area behind the text, while the syntax scopes and the blame border colour the
    // foreground.
    enum field { background, foreground };
    // A scope that a view starts asking for belongs in this list; a scheme that has no rule for it
    // then fails here instead of showing the view uncoloured. Entries with two names are paths,
    // the outer scope first.
    const std::pair<const char*, field> asked[] = {
        {"diff.deleted.inline", background},
        {"diff.deleted.char.inline", background},
        {"diff.inserted.inline", background},
        {"diff.inserted.char.inline", background},
        {"diff.deleted.side-by-side", background},
        {"diff.inserted.char.side-by-side", background},
        {"diff.fill.side-by-side", background},
        {"diff.inserted.merge-left", background},
        {"diff.inserted.char.merge-left", background},
        {"diff.inserted.merge-right", background},
        {"diff.inserted.char.merge-right", background},
        {"diff.deleted.merge-base", background},
        {"blame.age-icon", background},
        {"blame.border", foreground},
        {"source.diff markup.inserted.diff", foreground},
        {"source.diff markup.deleted.diff", foreground},
        {"text.git.commit-message constant.other.commit-id.git-commit", foreground},
        {"text.git.commit-message comment.line.number-sign.git-commit", foreground},
        {"source.c++ comment.line.double-slash.c", foreground},
        {"source.c++ string.quoted.double.c", foreground},
        {"source.c++ keyword.control.c", foreground},
    };
    // These pairs appear next to each other on screen, such as a changed line and the changed
    // characters inside it. Only their backgrounds are compared.
    const std::pair<const char*, const char*> distinct[] = {
        {"diff.deleted.inline", "diff.inserted.inline"},
        {"diff.deleted.inline", "diff.deleted.char.inline"},
        {"diff.inserted.inline", "diff.inserted.char.inline"},
        {"diff.inserted.merge-left", "diff.inserted.merge-right"},
    };
    for (const shipped_scheme& s : schemes) {
        SP<SelectorStyler> scheme = packages.load_scheme(s.path);
        const scheme_globals& g = scheme->globals;
        for (const auto& [scope, which] : asked) {
            const scope_style* style = scheme->resolve(substring(scope));
            ASSERT_NE(style, nullptr) << scope;
            // Both conditions are needed for a background. An unset one also differs from the
            // scheme's background but would paint nothing, and one equal to the scheme's could not
            // be seen.
            if (which == background)
                EXPECT_TRUE(color_is_set(style->background) && !same_color(style->background, g.background))
                    << s.path << ": " << scope;
            else
                EXPECT_FALSE(same_color(style->foreground, g.foreground)) << s.path << ": " << scope;
        }
        for (const auto& [a, b] : distinct)
            EXPECT_FALSE(same_color(scheme->resolve(substring(a))->background,
                                    scheme->resolve(substring(b))->background))
                << s.path << ": " << a << " and " << b;
    }
}

// Inherits the session and the packages and adds a table row as parameter, so each syntax runs as
// a test of its own with a fresh fixture.
class shipped_syntax_sample_test : public shipped_syntaxes_test,
                                   public testing::WithParamInterface<shipped_syntax> {};

// The path runs from the sample's text through the lexer to tokens, from there to one line per run
// of equal scope, and then to the comparison with the stored dump. A change in the sample, the
// syntax or the lexer can therefore show up here.
TEST_P(shipped_syntax_sample_test, sample_lexes_to_its_reviewed_scopes) {
    const shipped_syntax& s = GetParam();
    const std::u32string text = read_sample(s.sample);
    ASSERT_FALSE(text.empty()) << s.sample;
    // Declared outside the try block because it is used after it. FAIL() returns from the test, so
    // the lexing below is not reached when loading threw.
    std::unique_ptr<CompiledLexer> lexer;
    try {
        lexer = packages.load_lexer(s.path);
    } catch (const ParseException& e) {
        FAIL() << s.path << ": " << e.what();
    }
    syntax_test::lexed_text lexed = syntax_test::lex_text(*lexer, text);
    // "sample_c.txt" becomes "sample_c", the same name that sample_name gives the test, so a
    // failing test leads straight to its dump.
    const std::string name = std::string(s.sample).substr(0, std::string(s.sample).find('.'));
    syntax_test::expect_golden("shipped", name, syntax_test::token_dump(scope_lines(lexed.tokens)));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the extension
// with its dot is cut off. The stems in the table must keep to these characters and be unique, as
// two equal names are rejected.
std::string sample_name(const testing::TestParamInfo<shipped_syntax>& info) {
    const std::string sample = info.param.sample;
    return sample.substr(0, sample.find('.'));
}

// Makes one test for each row, so a new row in the table needs a sample and a golden dump but no
// further code.
INSTANTIATE_TEST_SUITE_P(shipped, shipped_syntax_sample_test, testing::ValuesIn(syntaxes), sample_name);

} // namespace
