// Lexing with syntaxes from mounted packages: the syntax chosen by file name, first line or
// neither, tokens with the syntax's scope under the diff scopes, and boxes named after the symbols
// around them, as the package's preferences index them.
#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/environment/package_lexing_environment.h"
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/lexed/text/lex_lines.h"
#include "support/loop_pump.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/syntax/symbols/symbol_index.h"
#include "ui/resources/support/package_fixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Lexes with syntaxes that come out of mounted packages instead of a ready-made one. The fixture
// writes a Shell and a Text package, mounts them, waits for the finder and joins finder, syntax
// loader and meta info into one package_lexing_environment. The first test follows the choice of a
// syntax for a file; the second diffs a shell text and then names its boxes by the functions
// before them. The fixture is built anew for each test.
const char* const shell_path = "Packages/Shell/Shell.velvane-syntax";

// The constructor's order matters: package files, mounting, finder, then the objects that take
// references to the finder and to one another.
class package_environment_test : public resources_test::package_fixture {
public:
    package_environment_test() {
        // The syntax can be reached in two ways, by the extension sh or by a first line that
        // starts with #! and has sh as a whole word. A word directly followed by () at the start
        // of a line is scoped as a function name.
        write("Shell/Shell.velvane-syntax", "%YAML 1.2\n---\nname: Shell\nscope: source.shell\n"
                                            "file_extensions:\n  - sh\nfirst_line_match: '^#!.*\\bsh\\b'\n"
                                            "contexts:\n  main:\n"
                                            "    - match: '\\becho\\b'\n      scope: keyword.echo\n"
                                            "    - match: '^(\\w+)\\(\\)'\n      captures:\n"
                                            "        1: entity.name.function\n");
        write("Text/Plain text.tmLanguage",
              "<?xml version=\"1.0\"?><plist><dict><key>name</key><string>Plain Text</string>"
              "<key>scopeName</key><string>text.plain</string><key>patterns</key><array/></dict></plist>");
        // Puts function names of this syntax into the indexed symbol list, the source of the box
        // names in the second test.
        write("Shell/Symbols.tmPreferences",
              resources_test::preferences_plist("source.shell entity.name.function",
                                                "<key>showInIndexedSymbolList</key><true/>"));
        mount_packages();
        finder = std::make_unique<SyntaxFinder>(loader, nullptr, nullptr);
        // The finder loads while the loop runs, and a lookup before it is done could miss a
        // syntax. A constructor cannot use ASSERT, so a timeout is recorded and the test goes on.
        EXPECT_TRUE(test_support::pump_until([&] { return !finder->loading.current; }));
        meta = std::make_unique<MetaInfoManager>(loader);
        syntaxes = std::make_unique<PackageSyntaxLoader>(loader, *finder);
        environment = std::make_unique<package_lexing_environment>(*finder, *syntaxes, *meta);
    }

    // Members are destroyed from the last to the first, so the environment goes before the three
    // objects it was built from. Keep this order.
    std::unique_ptr<SyntaxFinder> finder;
    std::unique_ptr<MetaInfoManager> meta;
    std::unique_ptr<PackageSyntaxLoader> syntaxes;
    std::unique_ptr<package_lexing_environment> environment;
};

TEST_F(package_environment_test, syntax_by_name_then_first_line_then_plain_text) {
    EXPECT_EQ(syntax_path_for_file("tools/run.sh", "no shebang\n", *environment), shell_path);
    // There is no extension here; the first line matches because sh stands between a slash and a
    // space.
    EXPECT_EQ(syntax_path_for_file("tools/run", "#!/bin/sh -e\necho\n", *environment), shell_path);
    EXPECT_EQ(syntax_path_for_file("notes", "words\n", *environment), plain_text_syntax_path);
    const SP<Syntax> plain = load_syntax_for_file("notes", "words\n", *environment);
    lexed_file file;
    // The 6 is the byte size of the text, its line feed included.
    lex_lines("words\n", encoding_utf8, decoded_line_endings::kept, 6, plain, file);
    EXPECT_EQ(lexed_test::dump_file(file), "words\\n\n");
}

TEST_F(package_environment_test, diff_tokens_keep_the_syntax_scopes_and_boxes_name_their_symbols) {
    std::string old_text = "echo start\n";
    for (int i = 0; i < 12; ++i)
        old_text += "line " + std::to_string(i) + "\n";
    old_text += "build()\n";
    for (int i = 0; i < 12; ++i)
        old_text += "step " + std::to_string(i) + "\n";
    std::string new_text = old_text;
    new_text.replace(new_text.find("line 1\n"), 7, "echo one\n");
    new_text.replace(new_text.find("step 8\n"), 7, "echo eight\n");

    const SP<Syntax> syntax = load_syntax_for_file("a.sh", old_text, *environment);
    lexed_diff diff;
    build_file_diff(diff, old_text, encoding_utf8, new_text, encoding_utf8, syntax,
                    ostrel::newline_normalisation::none, false, 0, 0, false, diff_limit_none);
    ASSERT_EQ(diff.inline_blocks.size(), 2u);
    const std::string blocks = lexed_test::dump_blocks(diff);
    EXPECT_NE(blocks.find("=source.shell diff.inserted.inline"), std::string::npos) << blocks;
    EXPECT_NE(blocks.find("=source.shell diff.deleted.side-by-side"), std::string::npos) << blocks;

    // The function name as the syntax scopes it, on both sides' "build" line.
    for (lexed_file* side : {&diff.old_side, &diff.new_side}) {
        for (size_t at = 0; at < side->tokens.size(); ++at) {
            // This is a copy: changing its scope has no effect on the side until set writes it
            // back.
            lexed_token token = side->tokens[at];
            if (lexed_test::token_text(token).rfind(U"build", 0) == 0) {
                // with_scope works on the syntax's scopes, so it runs under the syntax's lock.
                std::lock_guard<std::mutex> hold(syntax->lock());
                token.scope = with_scope(*syntax, token.scope, "entity.name.function");
                side->tokens.set(at, token);
            }
        }
    }
    std::unique_ptr<symbol_index_settings> symbols = environment->make_symbol_settings();
    // Runs after the scopes are in place, because the symbols are found by the scope of their
    // tokens.
    assign_line_symbols(diff, *symbols);
    // Before the only function no symbol; after it the function's name: the first entry of the
    // symbol list is a symbol like any other.
    EXPECT_EQ(diff.inline_blocks[0].symbol, "");
    EXPECT_EQ(diff.inline_blocks[1].symbol.rfind("build", 0), 0u) << diff.inline_blocks[1].symbol;
    EXPECT_EQ(diff.side_by_side_blocks[0].old_symbol, "");
    EXPECT_EQ(diff.side_by_side_blocks[1].old_symbol.rfind("build", 0), 0u);
    EXPECT_EQ(diff.side_by_side_blocks[1].new_symbol.rfind("build", 0), 0u);
}

} // namespace
