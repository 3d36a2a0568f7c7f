// The line lexer on the fixture syntaxes: golden token dumps for the stack rules in both syntax
// versions, embeds and their escapes, branches and fails within and across lines, back-reference
// instances; the limits on line length, zero-width pushes and depth; the search generation.
#include "text/syntax/lexer/line_lexer.h"
#include "text/syntax/support/fixture_syntaxes.h"
#include "text/syntax/support/golden_file.h"
#include "tools/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using syntax_test::lex_text;
using syntax_test::token_dump;
using syntax_test::token_lines;

class line_lexer_test : public syntax_test::fixture_syntax_test {
protected:
    std::vector<std::string> lex_lines(const std::string& file, const std::u32string& text) {
        std::unique_ptr<CompiledLexer> lexer = load_lexer(file);
        const syntax_test::lexed_text lexed = lex_text(*lexer, text);
        return token_lines(text, lexed.tokens);
    }
    void expect_golden(const std::string& name, const std::string& file, const std::u32string& text) {
        syntax_test::expect_golden("lexer", name, token_dump(lex_lines(file, text)));
    }
};

// The scope path of the token holding position `at` of the text.
std::string scope_at(const syntax_test::lexed_text& lexed, int64_t at) {
    int64_t position = 0;
    for (const token_run& token : lexed.tokens) {
        position += token.end - token.begin;
        if (at < position)
            return token.scope ? token.scope->text().to_string() : std::string();
    }
    return "<none>";
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_F(line_lexer_test, stack_rules_in_both_versions) {
    const std::u32string text = U"w (x) [y] (a|b c) <p <q>> ! k ! z\n(\nn) <a\n>\n";
    expect_golden("stack_v1", "rules_stack.velvane-syntax", text);
    expect_golden("stack_v2", "rules_stack_v2.velvane-syntax", text);
}

TEST_F(line_lexer_test, embeds_end_at_their_escapes) {
    // The escape on the same line, on a later line, and ending the embed inside an embedded token.
    expect_golden("embed_same_line", "rules_embed.velvane-syntax", U"<code>a \"b\" c</code> x\n");
    expect_golden("embed_later_line", "rules_embed.velvane-syntax", U"<code>a\nb \"c\nd</code> e\n");
    // The fence's word is taken literally: "axb~~" does not close the fence "a.b".
    expect_golden("embed_back_reference", "rules_embed.velvane-syntax", U"~~a.b x axb~~ a.b~~ y\n");
    // A pop in the embedded main: up to the escape on its line in the embedding frame, and on a
    // line without the escape in "__blank__".
    expect_golden("embed_pop", "rules_embed.velvane-syntax",
                  U"<code>a ; b</code> c\n<code>d ; e\nf</code> g\n");
    expect_golden("embed_local", "rules_embed.velvane-syntax", U"{a b} c {d\ne} f\n");
}

TEST_F(line_lexer_test, branches_take_the_next_alternative_after_a_fail) {
    // Within the line: the first alternative fails at '!', the second holds; a lookahead branch
    // whose alternative fails gives way to the second.
    expect_golden("branch_in_line", "rules_branch.velvane-syntax", U"{ maybe a ! b ; } try x ? y\n");
    // Across lines: the fail on the second line sends the caller back to the first, and the
    // second alternative's tokens carry the branch flag.
    expect_golden("branch_across_lines", "rules_branch.velvane-syntax", U"{ maybe a\nb ! c ;\n}\n");
    // Both alternatives fail: the branch match is emitted once more as a plain match, its
    // context's meta scope once.
    expect_golden("branch_exhausted", "rules_branch.velvane-syntax", U"{ maybe a !! b ; }\n");
}

TEST_F(line_lexer_test, a_fail_of_a_branch_on_an_earlier_line_marks_the_line_and_leaves_the_fail_pending) {
    std::unique_ptr<CompiledLexer> lexer = load_lexer("rules_branch.velvane-syntax");
    branch_record branches;
    lexer_scratch scratch;
    state_capture capture;
    std::vector<token_run> tokens;
    const std::u32string first = U"{ maybe a\n";
    const std::u32string second = U"b ! c ;\n";
    const lexer_state* state = lex_line(*lexer, scratch, lexer->initial_state(), first.data(), first.size(),
                                        tokens, 0, branches, capture);
    ASSERT_EQ(branches.active.size(), 1u);
    EXPECT_EQ(branches.active[0].position, 2);
    const size_t line_two = tokens.size();
    lex_line(*lexer, scratch, state, second.data(), second.size(), tokens, int64_t(first.size()), branches,
             capture);
    EXPECT_TRUE(branches.rewind_requested());
    EXPECT_EQ(branches.fail_position, int64_t(first.size()) + 2);
    EXPECT_EQ(tokens[line_two].state, state);
    EXPECT_EQ(tokens[line_two].mark, 1);
    EXPECT_EQ(branches.rewind_target(), 2) << "the caller goes back to the branch's line";
}

TEST_F(line_lexer_test, the_probe_gets_the_frame_in_effect_at_its_position) {
    std::unique_ptr<CompiledLexer> lexer = load_lexer("c_family.velvane-syntax");
    branch_record branches;
    lexer_scratch scratch;
    std::vector<token_run> tokens;
    const std::u32string line = U"x = \"abc\" + y;\n";
    for (const auto& [at, scope] : std::vector<std::pair<int64_t, std::string>>{
             {100 + 6, "source.cfam string.quoted.double.cfam "}, {100 + 1, "source.cfam "}}) {
        state_capture capture;
        capture.position = at;
        lex_line(*lexer, scratch, lexer->initial_state(), line.data(), line.size(), tokens, 100, branches,
                 capture);
        ASSERT_NE(capture.state, nullptr) << at;
        EXPECT_EQ(capture.state->scope->text().to_string(), scope) << at;
    }
}

TEST_F(line_lexer_test, exhausted_branch_keeps_one_meta_scope) {
    std::unique_ptr<CompiledLexer> lexer = load_lexer("rules_branch.velvane-syntax");
    const std::u32string text = U"{ maybe a !! b ; }\n";
    const syntax_test::lexed_text lexed = lex_text(*lexer, text);
    EXPECT_EQ(scope_at(lexed, 2), "source.branchtest meta.block keyword.maybe ");
}

TEST_F(line_lexer_test, back_reference_instances_are_shared_by_equal_groups) {
    std::unique_ptr<CompiledLexer> lexer = load_lexer("shell_like.velvane-syntax");
    const std::u32string text = U"cat <<END\nx $y\nEND\ncat <<END\nz\nEND\ncat <<EOF\nEND\nEOF\n";
    const syntax_test::lexed_text lexed = lex_text(*lexer, text);
    syntax_test::expect_golden("lexer", "back_references", token_dump(token_lines(text, lexed.tokens)));
    EXPECT_EQ(lexer->instances.size(), 2u) << "one instance per closing word";
    // Both "END" bodies are lexed in one frame.
    EXPECT_EQ(lexed.line_states[1], lexed.line_states[4]);
    EXPECT_NE(lexed.line_states[1], lexed.line_states[7]);
}

TEST_F(line_lexer_test, line_limits) {
    std::unique_ptr<CompiledLexer> lexer = load_lexer("rules_limits.velvane-syntax");

    // An empty line is one token, the line feed, with the start state.
    syntax_test::lexed_text lexed = lex_text(*lexer, U"\n");
    ASSERT_EQ(lexed.tokens.size(), 1u);
    EXPECT_EQ(lexed.tokens[0].state, lexer->initial_state());
    EXPECT_EQ(scope_at(lexed, 0), "source.limits ");

    // 16,384 code points are lexed; one more and the line is one run of the start scope.
    std::u32string words;
    while (words.size() < 16383)
        words += U"ab ";
    words.resize(16383);
    words += U"\n";
    lexed = lex_text(*lexer, words);
    EXPECT_EQ(scope_at(lexed, 0), "source.limits word ");
    const std::u32string longer = U"a" + words;
    lexed = lex_text(*lexer, longer);
    EXPECT_EQ(scope_at(lexed, 0), "source.limits ");
    EXPECT_EQ(scope_at(lexed, 1), "source.limits ");
    EXPECT_EQ(lexed.tokens.front().state, lexer->initial_state());

    // A context that pushes itself at one position stops after 32 further pushes.
    lexed = lex_text(*lexer, U"@x\n");
    EXPECT_EQ(count_of(scope_at(lexed, 0), "meta.again"), 33u);
    EXPECT_EQ(count_of(scope_at(lexed, 1), "meta.again"), 33u)
        << "the rest of the line stays in the last frame";

    // A pop may not undo a push made at its position, but may match text there; an empty-only
    // plain rule never matches.
    lexed = lex_text(*lexer, U"%a%\n");
    syntax_test::expect_golden("lexer", "pop_after_push", token_dump(token_lines(U"%a%\n", lexed.tokens)));

    // Matches that consume text push no deeper than 257 ancestors.
    const std::u32string deep = std::u32string(300, U'(') + U"\n";
    lexed = lex_text(*lexer, deep);
    EXPECT_EQ(count_of(scope_at(lexed, 256), "meta.nested"), 257u) << "the 257th push";
    EXPECT_EQ(count_of(scope_at(lexed, 300), "meta.nested"), 257u) << "no deeper frame";
}

} // namespace

namespace {

TEST(search_generation, wraps_past_the_largest_value_to_one) {
    set_search_generation_for_test(0xFFFFFFFEu);
    EXPECT_EQ(next_search_generation(), 0xFFFFFFFFu);
    EXPECT_EQ(next_search_generation(), 1u) << "0 is never handed out: it marks a pattern set never searched";
    EXPECT_EQ(next_search_generation(), 2u);
}

} // namespace

// A rule of 1024 literal characters is more than one program can hold: it is reported once with
// its syntax and pattern, and searched through Oniguruma; the other rules of the context still
// match through the shared program.
TEST_F(line_lexer_test, a_rule_too_long_for_a_program_is_reported_and_the_rest_still_match) {
    test_support::log_capture log;
    std::unique_ptr<CompiledLexer> lexer = load_lexer("rules_long_pattern.velvane-syntax");
    const std::u32string text = U"word 12 " + std::u32string(1024, U'a') + U"\n";
    const syntax_test::lexed_text lexed = lex_text(*lexer, text);
    EXPECT_NE(scope_at(lexed, 0).find("keyword.longpat"), std::string::npos) << scope_at(lexed, 0);
    EXPECT_NE(scope_at(lexed, 5).find("constant.numeric.longpat"), std::string::npos) << scope_at(lexed, 5);
    EXPECT_NE(scope_at(lexed, 8).find("string.long.longpat"), std::string::npos) << scope_at(lexed, 8);

    const CompiledLexerContext& main = *lexer->contexts.front();
    ASSERT_TRUE(main.patterns.own());
    EXPECT_EQ(main.patterns.own()->set.slot_counts, (std::vector<int32_t>{0, -1, 0}));
    EXPECT_NE(main.patterns.oniguruma_slot(1), nullptr);

    size_t reports = 0;
    for (const std::string& line : log.lines()) {
        if (line.find("Pattern too long") == std::string::npos)
            continue;
        ++reports;
        EXPECT_NE(line.find("rules_long_pattern.velvane-syntax"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(1024, 'a')), std::string::npos) << line;
    }
    EXPECT_EQ(reports, 1u);
}
