// The syntax definitions and colour schemes shipped under res/: each one loads without an error or
// a logged complaint, and each syntax lexes its sample file into the reviewed scope dump (set
// CORVANE_UPDATE_GOLDEN=1 to rewrite the dumps after a deliberate change, and read them first).
#include "core/text/unicode.h"
#include "support/log_capture.h"
#include "text/support/shipped_packages.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/support/fixture_syntaxes.h"
#include "text/syntax/support/golden_file.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

struct shipped_syntax {
    const char* path;
    const char* sample;
};

// What the program shows most: commit messages, diffs, plain text and the common languages.
const shipped_syntax syntaxes[] = {
    {"Packages/Default/Commit Message.velvane-syntax", "commit_message.txt"},
    {"Packages/Diff/Diff.velvane-syntax", "patch_diff.txt"},
    {"Packages/Text/Plain text.velvane-syntax", "plain.txt"},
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

std::u32string read_sample(const std::string& name) {
    std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/tests/text/syntax/shipped/samples/" + name,
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return utf8_to_utf32(substring(bytes));
}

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
    const auto flush = [&] {
        if (!text.empty())
            out.push_back("'" + scope + "' " + text);
        text.clear();
    };
    for (const token_run& token : tokens) {
        std::string path = token.scope ? token.scope->text().to_string() : std::string();
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
        if (path != scope)
            flush();
        scope = path;
        text += printable(std::u32string(token.begin, token.end));
    }
    flush();
    return out;
}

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
    std::sort(listed.begin(), listed.end());
    // Every file on disk is in the table, so each one has a sample and a golden dump.
    EXPECT_EQ(packages.paths_with_extension(".velvane-syntax"), listed);
    for (const std::string& path : listed) {
        test_support::log_capture log;
        try {
            std::unique_ptr<CompiledLexer> lexer = packages.load_lexer(path);
            EXPECT_NE(lexer, nullptr) << path;
        } catch (const ParseException& e) {
            ADD_FAILURE() << path << ": " << e.what();
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>()) << path;
    }
}

TEST_F(shipped_syntaxes_test, every_shipped_scheme_loads_without_complaint) {
    const std::vector<std::string> schemes = packages.paths_with_extension(".velvane-color-scheme");
    const std::vector<std::string> expected = {"Packages/Color Scheme - Default/Ondrel.velvane-color-scheme",
                                               "Packages/Color Scheme - Default/Tessaly.velvane-color-scheme"};
    EXPECT_EQ(schemes, expected);
    for (const std::string& path : schemes) {
        test_support::log_capture log;
        try {
            SP<SelectorStyler> scheme = packages.load_scheme(path);
            EXPECT_TRUE(scheme->globals.appearance == (path.find("Ondrel") != std::string::npos ? "light" : "dark"))
                << path << " is " << scheme->globals.appearance;
        } catch (const ParseException& e) {
            ADD_FAILURE() << path << ": " << e.what();
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>()) << path;
    }
}

class shipped_syntax_sample_test : public shipped_syntaxes_test,
                                   public testing::WithParamInterface<shipped_syntax> {};

TEST_P(shipped_syntax_sample_test, sample_lexes_to_its_reviewed_scopes) {
    const shipped_syntax& s = GetParam();
    const std::u32string text = read_sample(s.sample);
    ASSERT_FALSE(text.empty()) << s.sample;
    std::unique_ptr<CompiledLexer> lexer;
    try {
        lexer = packages.load_lexer(s.path);
    } catch (const ParseException& e) {
        FAIL() << s.path << ": " << e.what();
    }
    syntax_test::lexed_text lexed = syntax_test::lex_text(*lexer, text);
    const std::string name = std::string(s.sample).substr(0, std::string(s.sample).find('.'));
    syntax_test::expect_golden("shipped", name, syntax_test::token_dump(scope_lines(lexed.tokens)));
}

std::string sample_name(const testing::TestParamInfo<shipped_syntax>& info) {
    const std::string sample = info.param.sample;
    return sample.substr(0, sample.find('.'));
}

INSTANTIATE_TEST_SUITE_P(shipped, shipped_syntax_sample_test, testing::ValuesIn(syntaxes), sample_name);

} // namespace
