// Gitattributes lines: patterns (quoted and plain), attribute tokens, macros and encoding names.
#include "ostrel/attributes/attribute_file.h"

#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;

namespace {

// "text=<n> eol=<n> enc=<n> wte=<n> filter=<name>" of a settings record.
std::string describe(const attribute_settings& s) {
    return "text=" + std::to_string(s.text) + " eol=" + std::to_string(s.eol) +
           " enc=" + std::to_string(s.encoding) + " wte=" + std::to_string(s.working_tree_encoding) +
           " filter=" + s.filter.to_string();
}

struct parsed_file {
    memory_arena arena{4096, 4096};
    attribute_macros macros;
    std::vector<attribute_rule> rules;

    explicit parsed_file(const std::string& text, bool macros_allowed = true) {
        parse_attributes_text(arena, substring(text), substring(), false, macros, macros_allowed, rules);
    }
    // The settings of the last rule that matches the file path, or "none".
    std::string lookup(const char* path) const {
        const match_path m = split_file_name(substring(path));
        std::string found = "none";
        for (const attribute_rule& rule : rules) {
            pattern_match state = pattern_match::none;
            rule.pattern.matches(m, false, state);
            if (state == pattern_match::matched)
                found = describe(rule.settings);
        }
        return found;
    }
};

} // namespace

TEST(attribute_file, reads_attribute_tokens) {
    struct test_case {
        std::string line;
        const char* expected; // for the path "f", or "none" when the line yields no rule
    };
    const test_case cases[] = {
        {"f text eol=crlf", "text=2 eol=3 enc=0 wte=0 filter="},
        {"f text=auto -text", "text=1 eol=0 enc=0 wte=0 filter="},
        {"f text text=foo", "text=0 eol=0 enc=0 wte=0 filter="}, // an unknown value clears it
        {"f !text !eol", "text=6 eol=4 enc=0 wte=0 filter="},
        {"f eol=native", "text=0 eol=1 enc=0 wte=0 filter="},
        {"f eol=lf eol=bogus", "text=0 eol=2 enc=0 wte=0 filter="},
        {"f eol=LF", "text=0 eol=0 enc=0 wte=0 filter="}, // values are case-sensitive
        {"f TEXT", "text=0 eol=0 enc=0 wte=0 filter="},   // so are names
        {"f filter=lfs", "text=0 eol=0 enc=0 wte=0 filter=lfs"},
        {"f filter=lfs filter=", "text=0 eol=0 enc=0 wte=0 filter="},
        {"f filter=lfs filter", "text=0 eol=0 enc=0 wte=0 filter="},
        {"f -filter=x", "text=0 eol=0 enc=0 wte=0 filter="}, // only a macro name
        {"f encoding=utf-8", "text=0 eol=0 enc=38 wte=0 filter="},
        {"f encoding=Latin1", "text=0 eol=0 enc=1 wte=0 filter="},
        {"f encoding=klingon", "text=0 eol=0 enc=0 wte=0 filter="},
        {"f working-tree-encoding=UTF-16LE-BOM", "text=0 eol=0 enc=0 wte=37 filter="},
        {"f foo-bar", "text=0 eol=0 enc=0 wte=0 filter="}, // valid, no macro of that name
        {std::string("f  \0 text  ", 11), "text=2 eol=0 enc=0 wte=0 filter="},
        {"f --x", "none"},
        {"f !-x", "none"},
        {"f -", "none"},
        {"f te@xt", "none"},
        {"f text\teol=lf", "none"}, // a TAB inside the attributes spoils the line
        {"f", "none"},              // no attributes at all
        {"#f text", "none"},
        {"!f text", "none"}, // negated patterns never apply
        {"f/ text", "none"}, // nor do directory-only ones to files
    };
    for (const test_case& c : cases) {
        const parsed_file file(c.line);
        EXPECT_EQ(file.lookup("f"), c.expected) << c.line;
    }
}

TEST(attribute_file, reads_lines_and_quoted_patterns) {
    const parsed_file file("# comment\n"
                           "   \r\n"
                           "\"a b.txt\" text\n"
                           "\"x\\101\"text\n"   // octal escape; no blank needed after the quote
                           "\"q\\\"x\" -text\n" // an escaped quote
                           "\"t\\tab\" eol=lf\n"
                           "\"bad\\19\" text\n" // incomplete octal escape
                           "\"open text\n"      // never closed
                           "\"odd\\q\" text\n"  // not an escape git writes
                           "tab\tin text\n"     // the TAB belongs to the pattern
                           "  spaced  eol=crlf  \r\n"
                           "last eol=lf"); // no final line feed
    EXPECT_EQ(file.lookup("a b.txt"), "text=2 eol=0 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("xA"), "text=2 eol=0 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("q\"x"), "text=1 eol=0 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("t\tab"), "text=0 eol=2 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("tab\tin"), "text=2 eol=0 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("spaced"), "text=0 eol=3 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("last"), "text=0 eol=2 enc=0 wte=0 filter=");
    for (const char* refused : {"bad\\19", "bad", "open", "odd", "oddq"})
        EXPECT_EQ(file.lookup(refused), "none") << refused;
    EXPECT_EQ(file.rules.size(), 7u);
}

TEST(attribute_file, defines_and_expands_macros_where_allowed) {
    const parsed_file file("[attr]binary -diff -merge -text\n"
                           "[attr]crlf-text text eol=crlf encoding=cp1252 filter=ignored\n"
                           "*.png binary\n"
                           "*.txt crlf-text\n"
                           "*.c -crlf-text\n" // a prefixed name is only looked up as a macro
                           "[attr]crlf-text eol=lf\n"
                           "*.h crlf-text\n");
    ASSERT_EQ(file.macros.size(), 3u);
    EXPECT_EQ(file.macros[0].name, "binary");
    EXPECT_EQ(describe(file.macros[0].settings), "text=1 eol=0 enc=0 wte=0 filter=");
    EXPECT_EQ(file.lookup("a.png"), "text=1 eol=0 enc=0 wte=0 filter=");
    // A macro's filter is not taken.
    EXPECT_EQ(file.lookup("a.txt"), "text=2 eol=3 enc=25 wte=0 filter=");
    EXPECT_EQ(file.lookup("a.c"), "text=0 eol=0 enc=0 wte=0 filter=");
    // The latest definition wins.
    EXPECT_EQ(file.lookup("a.h"), "text=0 eol=2 enc=0 wte=0 filter=");

    // Where macros are not allowed an "[attr]" line is ignored, while known macros still expand.
    memory_arena arena(4096, 4096);
    attribute_macros macros = file.macros;
    std::vector<attribute_rule> rules;
    parse_attributes_text(arena, substring("[attr]mine text\n*.x mine\n*.y binary\n"), substring("sub"),
                          false, macros, false, rules);
    EXPECT_EQ(macros.size(), 3u);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(describe(rules[0].settings), "text=0 eol=0 enc=0 wte=0 filter=");
    EXPECT_EQ(describe(rules[1].settings), "text=1 eol=0 enc=0 wte=0 filter=");
    pattern_match state = pattern_match::none;
    rules[1].pattern.matches(split_file_name(substring("sub/deep/i.y")), false, state);
    EXPECT_EQ(state, pattern_match::matched);
}

TEST(attribute_file, filter_names_outlive_the_file) {
    test_support::temp_dir dir;
    test_support::write_file(dir / "attributes", "*.bin filter=lfs\n");
    posix_file_system fs;
    memory_arena arena(4096, 4096);
    attribute_macros macros;
    std::vector<attribute_rule> rules;
    load_attributes_file(fs, arena, substring(dir / "attributes"), substring(), false, macros, true, rules);
    load_attributes_file(fs, arena, substring(dir / "missing"), substring(), false, macros, true, rules);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].settings.filter.to_string(), "lfs"); // the file's buffer is gone by now
}

TEST(attribute_file, knows_every_encoding_alias) {
    struct test_case {
        const char* name;
        int32_t encoding;
    };
    const test_case cases[] = {
        {"utf-8", 38},  {"UTF-8-BOM", 39},    {"utf-16", 37},         {"UTF-16LE", 36}, {"utf-16be-bom", 35},
        {"cp1252", 25}, {"Windows-1250", 23}, {"iso_8859-1:1987", 1}, {"LATIN-9", 13},  {"l10", 14},
        {"koi8-u", 16}, {"437", 19},          {"CSIBM866", 22},       {"klingon", 0},   {"", 0},
        {"UTF-8 ", 0},  {"UTF8", 0},          {"gb18030", 33},
    };
    for (const test_case& c : cases)
        EXPECT_EQ(encoding_from_alias(substring(c.name)), c.encoding) << c.name;
    EXPECT_EQ(encoding_alias_name(static_cast<character_encoding>(37)).to_string(), "UTF-16");
    EXPECT_TRUE(encoding_alias_name(static_cast<character_encoding>(17)).empty());
}
