// Decoding and lexing texts into lines: detected encodings, line-end modes, the final line feed;
// and which syntax a file gets.
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/lexed/text/lex_lines.h"

#include <gtest/gtest.h>

namespace {

using lexed_test::dump_file;
using lexed_test::plain_environment;

TEST(lex_lines, decodes_detects_and_splits_lines) {
    struct lex_case {
        const char* name;
        std::string bytes;
        character_encoding requested;
        uint32_t mode;
        std::string lines;
        character_encoding reported;
        bool newline_added;
    } const cases[] = {
        {"empty text", "", encoding_utf8, 0, "\\n\n", encoding_undefined, true},
        {"ASCII", "a\nb\n", encoding_utf8, 0, "a\\n\nb\\n\n", encoding_undefined, false},
        {"UTF-8", "\xC3\xA9t\xC3\xA9", encoding_utf8, 0, "\xC3\xA9t\xC3\xA9\\n\n", encoding_utf8, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBFx\n", encoding_utf8, 0, "x\\n\n", encoding_utf8_with_bom, false},
        {"invalid UTF-8 falls back to Windows-1252", "caf\xE9\n", encoding_utf8, 0, "caf\xC3\xA9\\n\n",
         encoding_windows_1252, false},
        {"invalid UTF-8, undefined encoding", "\x80\n", encoding_undefined, 0, "\xE2\x82\xAC\\n\n",
         encoding_windows_1252, false},
        {"CRLF and lone CR become LF in mode 2", "a\r\nb\r", encoding_utf8, 2, "a\\n\nb\\n\n",
         encoding_undefined, false},
        {"CRs stay in mode 0", "a\r\nb\r", encoding_utf8, 0, "a\\r\\n\nb\\r\\n\n", encoding_undefined, true},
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
        EXPECT_EQ(file.text->back(), 0u) << c.name;
        EXPECT_EQ((*file.text)[file.text->size() - 2], U'\n') << c.name;
    }
}

TEST(lex_lines, tokens_cover_every_line_and_point_into_the_shared_text) {
    plain_environment environment;
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += std::string(size_t(i * 13 % 300), 'x') + " y\t\n";
    lexed_file file;
    lex_lines(text, encoding_utf8, 0, text.size(), environment.syntax, file);
    ASSERT_EQ(file.lines.size(), 50u);
    const char32_t* expected = file.text->data();
    for (const lexed_line& line : file.lines) {
        ASSERT_LT(line.first_token, line.end_token);
        for (uint64_t at = line.first_token; at < line.end_token; ++at) {
            EXPECT_EQ(file.tokens[at].begin, expected);
            expected = file.tokens[at].end;
        }
        EXPECT_EQ(expected[-1], U'\n');
    }
    EXPECT_EQ(expected, file.text->data() + file.text->size() - 1);
}

TEST(syntax_choice, name_first_then_first_line_then_plain_text) {
    plain_environment environment;
    environment.by_name["build.mk"] = "Packages/Make/Make.velvane-syntax";
    environment.by_first_line["#!/bin/sh"] = "Packages/Shell/Shell.velvane-syntax";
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
        environment.first_line_probes = 0;
        EXPECT_EQ(syntax_path_for_file(c.path, c.bytes, environment), c.syntax) << c.path;
        EXPECT_EQ(environment.first_line_probes, c.probes) << c.path;
    }
}

} // namespace
