// Indentation rules read from mounted preference files: anchored matching, the never-matching
// default, single against batch patterns, flags, one log line per bad pattern, and caches that
// follow a meta-info reload.
#include "core/memory/memory_arena.h"
#include "support/temp_dir.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/indent/auto_indent.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/loading/syntax_loader.h"
#include "tools/support/log_capture.h"
#include "ui/resources/support/package_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Wraps one setting as a plist key and string. The text goes in unescaped, so a pattern containing
// & or < would have to arrive already escaped or the XML would break.
std::string indent_setting(const std::string& key, const std::string& text) {
    return "<key>" + key + "</key><string>" + text + "</string>";
}

// Adds interned scope names to the package fixture, so a test can ask about a scope directly
// without a buffer that contains it.
class auto_indent_test : public resources_test::package_fixture {
public:
    // Interns the path on each call and hands back the table's entry. The callers here all pass a
    // path that ends in a space, after the last scope name.
    const scope_name& scope(const std::string& path) { return *scopes.intern(substring(path)); }

    // Declared before scopes because the table is constructed from it. Members are destroyed in
    // reverse order, so the arena also outlives the table.
    memory_arena arena{4096, 4096};
    scope_name_table scopes{arena};
};

// Gives source.x the patterns and flags and source.y nothing but preserveIndent, so each pattern
// query can be repeated on a scope that has no rule for it.
TEST_F(auto_indent_test, patterns_match_anchored_at_the_line_start_per_scope) {
    write("X/x.tmPreferences",
          resources_test::preferences_plist(
              "source.x", indent_setting("increaseIndentPattern", "\\{") +
                              indent_setting("batchIncreaseIndentPattern", "begin") +
                              indent_setting("decreaseIndentPattern", "\\s*\\}") +
                              indent_setting("bracketIndentNextLinePattern", "if\\b") +
                              indent_setting("disableIndentNextLinePattern", "") +
                              indent_setting("unIndentedLinePattern", "#") +
                              indent_setting("cancelCompletion", ".*;$") + "<key>indentParens</key><true/>" +
                              "<key>indentSquareBrackets</key><string>1</string>" +
                              "<key>preserveIndent</key><false/>"));
    write("Y/y.tmPreferences",
          resources_test::preferences_plist("source.y", "<key>preserveIndent</key><true/>"));
    mount_packages();
    MetaInfoManager meta(loader);
    AutoIndent indent(&meta);
    const scope_name& x = scope("source.x ");
    const scope_name& y = scope("source.y ");

    struct row {
        indent_pattern rule;
        std::u32string line;
        bool in_x;
    };
    // A pattern has to match from the first character: \{ accepts "{ x" but not "x {", and if\b
    // rejects "  if x" because of the two leading spaces. "   }" passes only because the decrease
    // pattern itself begins with \s*, and the completion pattern needs its .* to get to the
    // semicolon.
    for (const row& r : std::vector<row>{
             {indent_pattern::increase, U"{", true},
             {indent_pattern::increase, U"{ x", true},
             {indent_pattern::increase, U"x {", false},
             {indent_pattern::increase, U"", false},
             {indent_pattern::batch_increase, U"begin", true},
             {indent_pattern::decrease, U"   }", true},
             {indent_pattern::bracket_indent_next_line, U"if x", true},
             {indent_pattern::bracket_indent_next_line, U"  if x", false},
             {indent_pattern::disable_indent_next_line, U"", false},
             {indent_pattern::disable_indent_next_line, U"a", false},
             {indent_pattern::unindented_line, U"#define", true},
             {indent_pattern::cancel_completion, U"x = 1;", true},
             {indent_pattern::cancel_completion, U"x = 1", false},
         }) {
        // Copying char32_t values into a std::string narrows each one to a char, which is harmless
        // here because the table holds only ASCII lines.
        const std::string label =
            indent_pattern_key(r.rule) + std::string(" on ") + std::string(r.line.begin(), r.line.end());
        EXPECT_EQ(indent.line_matches(r.rule, r.line, x), r.in_x) << label;
        EXPECT_FALSE(indent.line_matches(r.rule, r.line, y)) << "no rule in source.y: " << label;
    }

    // The third argument says whether the user is typing. "begin" is matched by the batch pattern
    // alone, so the first two answers differ only through that flag, while "{" matches the single
    // pattern and is accepted during typing.
    EXPECT_FALSE(indent.should_increase(U"begin", x, true)) << "typing: batch pattern not asked";
    EXPECT_TRUE(indent.should_increase(U"begin", x, false));
    EXPECT_TRUE(indent.should_increase(U"{", x, true));
    EXPECT_FALSE(indent.should_decrease(U"begin", x, false));
    // These named queries each stand for one rule from the table above and should agree with
    // line_matches for it.
    EXPECT_TRUE(indent.indents_next_line(U"if y", x));
    EXPECT_TRUE(indent.is_unindented(U"#x", x));
    EXPECT_TRUE(indent.cancels_completion(U";", x));
    EXPECT_FALSE(indent.blocks_next_line_indent(U"anything", x));

    // Flags need a real plist boolean: indentSquareBrackets is the string 1 in source.x and reads
    // as false. A flag that is absent, like indentParens in source.y, also reads as false.
    EXPECT_TRUE(indent.counts_parens(x));
    EXPECT_FALSE(indent.counts_square_brackets(x)) << "a string is not a boolean";
    EXPECT_FALSE(indent.keeps_indent(x));
    EXPECT_TRUE(indent.keeps_indent(y));
    EXPECT_FALSE(indent.counts_parens(y));
}

// The group in "(open" is never closed, so the pattern cannot be compiled. The lines queried
// contain the same text, which shows that there is no fallback to a literal comparison.
TEST_F(auto_indent_test, a_bad_pattern_logs_once_and_never_matches) {
    write("X/x.tmPreferences",
          resources_test::preferences_plist("source.x", indent_setting("increaseIndentPattern", "(open")));
    // A second scope carries the same bad text, so a log entry per scope instead of per pattern
    // text would be counted twice.
    write("Z/z.tmPreferences",
          resources_test::preferences_plist("source.z", indent_setting("increaseIndentPattern", "(open")));
    mount_packages();
    MetaInfoManager meta(loader);
    AutoIndent indent(&meta);
    // The capture begins after AutoIndent is built, so the one expected entry has to come from the
    // queries below and not from the constructor.
    test_support::log_capture log;
    // Fifteen queries in all. The third uses a new scope path in each round, so an answer
    // remembered per scope cannot hide a repeated parse.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(indent.should_increase(U"(open", scope("source.x "), true));
        EXPECT_FALSE(indent.should_increase(U"(open", scope("source.z "), true));
        EXPECT_FALSE(
            indent.should_increase(U"(open", scope("source.x meta.block" + std::to_string(i) + " "), false));
    }
    EXPECT_EQ(log.count_starting_with("unable to parse increaseIndentPattern: "), 1)
        << "same text: one entry";
    // The wider prefix would also catch a complaint about a different key, so together with the
    // count above it shows that the increase pattern is the only one reported.
    EXPECT_EQ(log.count_starting_with("unable to parse"), 1);
}

// Keeps one AutoIndent and one scope through two reloads, so answers remembered for that scope
// have to be dropped when the meta info changes.
TEST_F(auto_indent_test, a_meta_reload_takes_effect_on_the_next_query) {
    write("X/x.tmPreferences",
          resources_test::preferences_plist("source.x", indent_setting("increaseIndentPattern", "old")));
    mount_packages();
    MetaInfoManager meta(loader);
    AutoIndent indent(&meta);
    const scope_name& x = scope("source.x ");
    EXPECT_TRUE(indent.should_increase(U"old", x, true));
    EXPECT_EQ(indent.compiled_count(), 1u) << "typing asks the single pattern only";

    write("X/x.tmPreferences",
          resources_test::preferences_plist("source.x", indent_setting("increaseIndentPattern", "new") +
                                                            "<key>indentParens</key><true/>"));
    // The rescan comes before the reload, so that the rewritten file is known by the time the meta
    // info is built again.
    rescan_all();
    meta.reload();
    EXPECT_FALSE(indent.should_increase(U"old", x, true));
    EXPECT_TRUE(indent.should_increase(U"new", x, true));
    EXPECT_TRUE(indent.counts_parens(x));
    // "old" stays compiled beside "new". Compiled patterns are kept by their text and survive a
    // reload, and only the per-scope answers are renewed.
    EXPECT_EQ(indent.compiled_count(), 2u);

    write("X/x.tmPreferences",
          resources_test::preferences_plist("source.x", indent_setting("increaseIndentPattern", "old")));
    rescan_all();
    meta.reload();
    EXPECT_TRUE(indent.should_increase(U"old", x, true));
    EXPECT_EQ(indent.compiled_count(), 2u) << "unchanged texts are not compiled again";
}

// With a null manager each query answers false instead of failing. The second half shows that a
// buffer passes the manager it was given to its own AutoIndent.
TEST_F(auto_indent_test, without_meta_info_nothing_applies_and_buffers_own_one) {
    AutoIndent indent(nullptr);
    const scope_name& x = scope("source.x ");
    EXPECT_FALSE(indent.should_increase(U"{", x, false));
    EXPECT_FALSE(indent.counts_parens(x));

    // The rule is written for text.plain because both buffers below use the plain text syntax, and
    // scope_at(0) is asked while they are still empty.
    write("X/x.tmPreferences",
          resources_test::preferences_plist("text.plain", indent_setting("increaseIndentPattern", "\\{")));
    mount_packages();
    MetaInfoManager meta(loader);
    SP<TextBuffer> buffer = make_sp<TextBuffer>(make_plain_text_syntax(), &meta);
    EXPECT_TRUE(buffer->auto_indent().should_increase(U"{", *buffer->scope_at(0), true));
    // Built without a manager, this buffer finds no rule although the package is mounted, so the
    // rules come from the constructor argument and not from global state.
    SP<TextBuffer> bare = make_sp<TextBuffer>(make_plain_text_syntax());
    EXPECT_FALSE(bare->auto_indent().should_increase(U"{", *bare->scope_at(0), true));
}

} // namespace
