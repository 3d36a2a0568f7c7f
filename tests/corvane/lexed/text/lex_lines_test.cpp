// Decoding and lexing texts into lines: detected encodings, line-end modes, the final line feed;
// and which syntax a file gets.
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/lexed/text/lex_lines.h"

#include <gtest/gtest.h>

namespace {

using lexed_test::dump_file;
using lexed_test::plain_environment;

// Expected lines are in dump_file's form: the text's own line feed as an escape, then a real one
// after each lexed line. Two lexed lines therefore give two escapes and two real line feeds.
TEST(lex_lines, decodes_detects_and_splits_lines) {
    using enum decoded_line_endings;
    struct lex_case {
        const char* name;
        std::string bytes;
        character_encoding requested;
        decoded_line_endings mode;
        std::string lines;
        // ASCII and empty input report encoding_undefined even when UTF-8 was requested. The byte
        // E9 without continuation bytes is not valid UTF-8, so it is read as U+00E9 and dumped as
        // the two bytes C3 A9.
        character_encoding reported;
        // True when the decoded text did not end in a line feed. In "a\r\nb\r" the last CR becomes
        // that line feed when normalised, so nothing is added; when kept, the CR does not end the
        // line and a line feed is appended after it.
        bool newline_added;
    } const cases[] = {
        {"empty text", "", encoding_utf8, kept, "\\n\n", encoding_undefined, true},
        {"ASCII", "a\nb\n", encoding_utf8, kept, "a\\n\nb\\n\n", encoding_undefined, false},
        {"UTF-8", "\xC3\xA9t\xC3\xA9", encoding_utf8, kept, "\xC3\xA9t\xC3\xA9\\n\n", encoding_utf8, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBFx\n", encoding_utf8, kept, "x\\n\n", encoding_utf8_with_bom,
         false},
        {"invalid UTF-8 falls back to Windows-1252", "caf\xE9\n", encoding_utf8, kept, "caf\xC3\xA9\\n\n",
         encoding_windows_1252, false},
        {"invalid UTF-8, undefined encoding", "\x80\n", encoding_undefined, kept, "\xE2\x82\xAC\\n\n",
         encoding_windows_1252, false},
        {"CRLF and lone CR become LF when normalised", "a\r\nb\r", encoding_utf8, normalised, "a\\n\nb\\n\n",
         encoding_undefined, false},
        {"CRs stay when kept", "a\r\nb\r", encoding_utf8, kept, "a\\r\\n\nb\\r\\n\n", encoding_undefined,
         true},
    };
    plain_environment environment;
    for (const lex_case& c : cases) {
        lexed_file file;
        lex_lines(c.bytes, c.requested, c.mode, c.bytes.size(), environment.syntax, file);
        EXPECT_EQ(dump_file(file), c.lines) << c.name;
        EXPECT_EQ(file.encoding, c.reported) << c.name;
        EXPECT_EQ(file.newline_added, c.newline_added) << c.name;
        EXPECT_EQ(file.newline_mode, c.mode) << c.name;
        EXPECT_EQ(file.byte_size, c.bytes.size()) << c.name;
        ASSERT_TRUE(file.text) << c.name;
        // Even empty input gives two code points, a line feed and the closing 0, so reading the
        // second from the end stays in range.
        EXPECT_EQ(file.text->at(file.text->size() - 1), 0u) << c.name;
        EXPECT_EQ(file.text->at(file.text->size() - 2), U'\n') << c.name;
    }
}

TEST(lex_lines, tokens_cover_every_line_and_point_into_the_shared_text) {
    plain_environment environment;
    std::string text;
    // The runs of x go from 0 letters at i = 0 up to 299 at i = 23, then wrap: i = 24 gives 312 %
    // 300 = 12.
    for (int i = 0; i < 50; ++i)
        text += std::string(size_t(i * 13 % 300), 'x') + " y\t\n";
    lexed_file file;
    lex_lines(text, encoding_utf8, decoded_line_endings::kept, text.size(), environment.syntax, file);
    ASSERT_EQ(file.lines.size(), 50u);
    // Carries the end of the previous token across tokens and lines, so a gap or overlap anywhere
    // shows up as a wrong begin.
    uint64_t expected = 0;
    for (const lexed_line& line : file.lines) {
        // A line without tokens would leave expected at the previous line's end, and the line feed
        // check below would look at the wrong line.
        ASSERT_LT(line.first_token, line.end_token);
        for (uint64_t at = line.first_token; at < line.end_token; ++at) {
            EXPECT_EQ(file.tokens[at].text, file.text.get());
            EXPECT_EQ(file.tokens[at].begin, expected);
            expected = file.tokens[at].end;
        }
        EXPECT_EQ(file.text->at(expected - 1), U'\n');
    }
    // The closing 0 belongs to no token, so the last token ends one short of the text's size.
    EXPECT_EQ(expected, file.text->size() - 1);
}

// A file whose code points are all below 256 keeps them at one byte each, and one with a code
// point of 256 or above says it is wide; either way they read back the same: whole, as the tokens'
// runs, and as the lines the character diff compares, which leave out a line feed that lexing
// appended.
TEST(lex_lines, code_points_read_back_the_same_narrow_or_wide) {
    struct width_case {
        const char* name;
        std::string bytes;
        std::u32string code_points; // without the closing 0
        std::u32string compared;    // all lines
        bool wide;
    } const cases[] = {
        {"empty text", "", U"\n", U"", false},
        {"ASCII, line feed appended", "a\tb\nc", U"a\tb\nc\n", U"a\tb\nc", false},
        {"U+00FF, the last narrow one", "\xC3\xBF\n", U"\u00FF\n", U"\u00FF\n", false},
        {"Windows-1252 below 256", "caf\xE9\n", U"caf\u00E9\n", U"caf\u00E9\n", false},
        {"U+0100, the first wide one", "x\n\xC4\x80", U"x\n\u0100\n", U"x\n\u0100", true},
        {"Windows-1252 above 255", "\x80\n", U"\u20AC\n", U"\u20AC\n", true},
        {"an astral code point", "\xF0\x9F\x98\x80 ok\n", U"\U0001F600 ok\n", U"\U0001F600 ok\n", true},
    };
    plain_environment environment;
    for (const width_case& c : cases) {
        SCOPED_TRACE(c.name);
        lexed_file file;
        lex_lines(c.bytes, encoding_utf8, decoded_line_endings::kept, c.bytes.size(), environment.syntax,
                  file);
        ASSERT_TRUE(file.text);
        EXPECT_EQ(file.text->wide(), c.wide);
        EXPECT_EQ(lexed_test::code_points(*file.text, 0, file.text->size()), c.code_points + U'\0');

        // One buffer serves the three calls below; each result is read out before the next call
        // gets the buffer again.
        std::vector<char32_t> scratch;
        const std::vector<token_run> runs =
            widened_runs(std::vector<lexed_token>(file.tokens.begin(), file.tokens.end()), scratch);
        std::u32string from_runs;
        for (const token_run& run : runs)
            from_runs.append(run.begin, run.end);
        EXPECT_EQ(from_runs, c.code_points);

        const code_point_range compared = file.compared_text(0, file.lines.size(), scratch);
        EXPECT_EQ(std::u32string(compared.begin, compared.end), c.compared);
        // Both cases with several lines had a line feed appended, so compared ends without one and
        // what follows its last line feed is the last line: "c" for "a\tb\nc".
        if (file.lines.size() > 1) {
            const code_point_range last = file.compared_text(file.lines.size() - 1, 1, scratch);
            EXPECT_EQ(std::u32string(last.begin, last.end), c.compared.substr(c.compared.rfind(U'\n') + 1));
        }
    }
}

// The list keeps tokens packed: what goes in must come out, the line-start states of the tokens
// that have one and none for the others, also after a token is replaced or the list cut short.
TEST(lexed_token_list, tokens_read_back_as_stored_through_replacing_and_cutting) {
    const std::u32string text = U"abcdef\nxyz\n";
    // Stand-ins: the list only stores and returns the pointers.
    const scope_name* scopes[] = {nullptr, reinterpret_cast<const scope_name*>(0x1000),
                                  reinterpret_cast<const scope_name*>(0x2000)};
    const lexer_state* states[] = {reinterpret_cast<const lexer_state*>(0x3000),
                                   reinterpret_cast<const lexer_state*>(0x4000)};
    const lexed_text shared(std::vector<char32_t>(text.begin(), text.end()));
    // The model the list is checked against. The four ranges cover the 11 code points without a
    // gap, and tokens with and without a state alternate, so a state returned for the wrong token
    // shows.
    std::vector<lexed_token> stored = {{&shared, 0, 3, scopes[1], states[0], 0x100},
                                       {&shared, 3, 7, scopes[2], nullptr, 1},
                                       {&shared, 7, 9, scopes[0], states[1], 0x100},
                                       {&shared, 9, 11, scopes[1], nullptr, 0}};
    lexed_token_list list;
    list.rebase(&shared);
    for (const lexed_token& token : stored)
        list.push_back(token);
    // Captures by reference, so one check serves after each change to list and stored. index moves
    // on before the messages are built, so they count tokens from 1. A failed ASSERT leaves only
    // this lambda, not the test.
    const auto expect_tokens = [&](const char* step) {
        ASSERT_EQ(list.size(), stored.size()) << step;
        size_t index = 0;
        for (const lexed_token token : list) {
            const lexed_token& want = stored[index++];
            EXPECT_EQ(token.text, &shared) << step << " token " << index;
            EXPECT_EQ(token.begin, want.begin) << step << " token " << index;
            EXPECT_EQ(token.end, want.end) << step << " token " << index;
            EXPECT_EQ(token.scope, want.scope) << step << " token " << index;
            EXPECT_EQ(token.state, want.state) << step << " token " << index;
            EXPECT_EQ(token.flags, want.flags) << step << " token " << index;
        }
    };
    expect_tokens("as pushed");

    stored[1].state = states[1]; // gains a state between two that have one
    stored[1].scope = scopes[0];
    // States now sit on tokens 0, 1 and 2; clearing token 0 below leaves them on 1 and 2. Token 2
    // is not touched, so its state must come back unchanged through both.
    list.set(1, stored[1]);
    stored[0].state = nullptr; // loses its own
    list.set(0, stored[0]);
    expect_tokens("replaced");

    // Keeps tokens 0 and 1. Token 2 goes together with its state, and the next push takes its
    // index.
    list.truncate(2);
    stored.resize(2);
    expect_tokens("cut");
    // A token pushed where a cut one was has no state of the cut one.
    stored.push_back({&shared, 7, 9, scopes[2], nullptr, 0});
    list.push_back(stored.back());
    expect_tokens("pushed again");
}

TEST(syntax_choice, name_first_then_first_line_then_plain_text) {
    plain_environment environment;
    environment.by_name["build.mk"] = "Packages/Make/Make.velvane-syntax";
    environment.by_first_line["#!/bin/sh"] = "Packages/Shell/Shell.velvane-syntax";
    // A name match wins without a probe, even with a shell line in the bytes. Otherwise there is
    // one probe, for empty input too, and "run" matches although blank lines come first. In "late"
    // 1024 line feeds fill the bytes read, so the shell line starts just past them.
    struct choice_case {
        const char* path;
        std::string bytes;
        std::string syntax;
        int probes;
    } const cases[] = {
        {"dir/build.mk", "#!/bin/sh\n", "Packages/Make/Make.velvane-syntax", 0},
        {"run", "\r\n\n#!/bin/sh -e\necho\n", "Packages/Shell/Shell.velvane-syntax", 1},
        {"notes", "plain words\n", plain_text_syntax_path, 1},
        {"empty", "", plain_text_syntax_path, 1},
        // The probe reads the first 1024 bytes only.
        {"late", std::string(1024, '\n') + "#!/bin/sh\n", plain_text_syntax_path, 1},
    };
    for (const choice_case& c : cases) {
        // The environment is shared by the cases, so without this reset the probe counts would add
        // up.
        environment.first_line_probes = 0;
        EXPECT_EQ(syntax_path_for_file(c.path, c.bytes, environment), c.syntax) << c.path;
        EXPECT_EQ(environment.first_line_probes, c.probes) << c.path;
    }
}

} // namespace
