// Lexer context construction from hand-built resolved syntaxes: which contexts are kept and in
// what order, how targets, embeds and branch points are carried, and the missing-target error.
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/lexer/lexer_contexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds resolved syntaxes in memory, runs build_lexer_contexts on them and checks the resulting
// list of LexerContextSpec. Small helpers make rules and contexts, and others read the result back
// by name. Rule targets go in as names and come out as pointers into the output list, so the tests
// compare addresses and the list must not be resized afterwards. The string storage has to outlive
// the list, whose texts refer to it. One test also passes the list on to compile_syntax to show
// that both steps number contexts alike.
const std::string hash32 = "0123456789abcdef0123456789abcdef";

ResolvedRule rule(RuleAction action, std::vector<std::string> targets, std::string branch_point = {}) {
    ResolvedRule out;
    // The same pattern text in every rule lets a later test check that equal texts are stored
    // once.
    out.pattern = "x";
    out.action = action;
    out.targets = std::move(targets);
    out.branch_point = std::move(branch_point);
    return out;
}

ResolvedContext context(std::vector<ResolvedRule> rules) {
    ResolvedContext out;
    // The source is set on the context itself and differs from the name passed to
    // build_lexer_contexts, so a test can tell which of the two ends up in the result.
    out.source = "Packages/T/t.velvane-syntax";
    out.rules = std::move(rules);
    return out;
}

std::vector<std::string> names(const std::vector<LexerContextSpec>& specs) {
    std::vector<std::string> out;
    for (const LexerContextSpec& spec : specs)
        out.push_back(spec.name.to_string());
    return out;
}

// Returns the entry itself and not a copy, because callers compare its address with a rule's
// target. After a failed search the first entry stands in so the test can go on, which requires a
// list that isn't empty.
const LexerContextSpec& named(const std::vector<LexerContextSpec>& specs, const std::string& name) {
    for (const LexerContextSpec& spec : specs) {
        if (spec.name.view() == name)
            return spec;
    }
    ADD_FAILURE() << "no context " << name;
    return specs.front();
}

TEST(lexer_contexts, generated_names) {
    // Pairs of near misses mark the limits: 32 hex digits count only when "::" follows directly,
    // so one extra x makes the name an ordinary one. A syntax path counts only with a # part
    // behind it, and a "scope:" name doesn't count.
    const struct {
        std::string name;
        bool generated;
    } cases[] = {
        {"main", false},
        {"main#anon_3", true},
        {hash32 + "::main", true},
        {"Packages/A/a.velvane-syntax#" + hash32 + "::x", true},
        {"x#" + hash32 + "::x", true},
        {"x#" + hash32 + "x::x", false},
        {"Packages/A/a.velvane-syntax#string", true},
        {"Packages/A/a.velvane-syntax", false},
        {"scope:source.a", false},
        {hash32 + "x::main", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_generated_context_name(c.name), c.generated) << c.name;
}

// The name main goes ahead of everything else; the rest compare byte by byte. So Main comes before
// a because capitals have lower byte values, a comes before ab as its prefix, and mainly gets no
// special place.
TEST(lexer_contexts, main_first_then_bytewise_with_prefix_first) {
    const std::vector<std::string> sorted_in = {"zeta", "ab", "main", "a", "Main", "mainly", "b"};
    std::vector<std::string> sorted = sorted_in;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return context_order(a, b); });
    EXPECT_EQ(sorted, (std::vector<std::string>{"main", "Main", "a", "ab", "b", "mainly", "zeta"}));

    ResolvedSyntax syntax;
    syntax.scope = "source.t";
    // Filled in the unsorted order, so the order of the result can't come from the order of
    // insertion.
    for (const std::string& name : sorted_in)
        syntax.contexts[name] = context({});
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> out;
    build_lexer_contexts(syntax, strings, out, "t.velvane-syntax");
    EXPECT_EQ(names(out), sorted);
    // The syntax scope is carried by the first context, which is main.
    EXPECT_EQ(out[0].scope.view(), "source.t");
    // This is the context's own source, not the shorter name passed in the call; that one serves
    // for error messages.
    EXPECT_EQ(out[0].source.view(), "Packages/T/t.velvane-syntax");
}

// A generated context stays as long as some remaining rule names it. Dropping one takes its own
// references away, which can drop others in turn. What counts is being named, not being reachable
// from main, so a cycle keeps itself alive.
TEST(lexer_contexts, unreferenced_generated_contexts_are_dropped_and_cycles_survive) {
    const std::string copy = hash32 + "::main";
    const std::string imported = "Packages/O/o.velvane-syntax#strings";
    const std::string imported_used = "Packages/O/o.velvane-syntax#numbers";
    ResolvedSyntax syntax;
    // These two references are what keep main#anon_1 and the numbers import in the list.
    syntax.contexts["main"] =
        context({rule(RuleAction::push, {"main#anon_1"}), rule(RuleAction::set, {imported_used})});
    syntax.contexts["main#anon_1"] = context({rule(RuleAction::pop, {})});
    // Only the unreferenced copy pushes anon_2: both go.
    syntax.contexts[copy] = context({rule(RuleAction::push, {"main#anon_2"})});
    // When this context goes, main#anon_1 loses one reference but still has the one from main.
    syntax.contexts["main#anon_2"] = context({rule(RuleAction::push, {"main#anon_1"})});
    // Two generated contexts pushing each other, and one pushing itself: nothing else names them.
    syntax.contexts["c#anon_a"] = context({rule(RuleAction::push, {"c#anon_b"})});
    syntax.contexts["c#anon_b"] = context({rule(RuleAction::push, {"c#anon_a"})});
    syntax.contexts["s#anon_self"] = context({rule(RuleAction::push, {"s#anon_self"})});
    // A generated name that no rule mentions, so it is dropped, while the import below is saved by
    // main's set rule.
    syntax.contexts[imported] = context({});
    syntax.contexts[imported_used] = context({});
    // A written context nothing pushes is kept, and "scope:" imports are not generated.
    syntax.contexts["orphan"] = context({});
    syntax.contexts["scope:source.o"] = context({});
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> out;
    build_lexer_contexts(syntax, strings, out, "t.velvane-syntax");
    // Eight of eleven remain: the hashed copy, main#anon_2 and the strings import are gone. The
    // imported name sorts right after main because a capital P is lower than the small letters.
    EXPECT_EQ(names(out),
              (std::vector<std::string>{"main", imported_used, "c#anon_a", "c#anon_b", "main#anon_1",
                                        "orphan", "s#anon_self", "scope:source.o"}));
    // Targets must point at entries of the final list, so they have to be right after dropping and
    // sorting.
    EXPECT_EQ(named(out, "main").patterns[0].targets[0], &named(out, "main#anon_1"));
    EXPECT_EQ(named(out, "c#anon_a").patterns[0].targets[0], &named(out, "c#anon_b"));
}

TEST(lexer_contexts, targets_embeds_and_branch_points) {
    ResolvedSyntax syntax;
    // Maps each branch point name to its number. Rules refer to the name, and the built patterns
    // carry the number.
    syntax.branch_points = {{"", 0}, {"first", 1}, {"second", 2}};
    // This target belongs to another syntax and has no context here. For an embed that is no
    // error: the name is carried along as a reference to be resolved later.
    ResolvedRule foreign = rule(RuleAction::embed, {"scope:source.other"});
    foreign.escape = "\\)";
    foreign.escape_captures = {"", "punct.end"};
    foreign.embed_scope = "embedded.other";
    ResolvedRule captured = rule(RuleAction::none, {});
    captured.pattern = "(a)(b)";
    captured.scope = "word.x";
    // Position is the capture number, so the empty first entry has to stay; without it a.x would
    // move from group 1 to the whole match.
    captured.captures = {"", "a.x", "b.x"};
    ResolvedRule popping = rule(RuleAction::pop, {});
    popping.pop_count = 2;
    // The checks below use positions in this list, 0 to 6, so a rule inserted in the middle shifts
    // them. The last rule has an action value outside the named ones and comes out as a plain
    // match.
    syntax.contexts["main"] = context({
        rule(RuleAction::push, {"$top_level_main", "inner"}),
        foreign,
        rule(RuleAction::embed, {"inner"}),
        rule(RuleAction::branch, {"inner", "main"}, "second"),
        captured,
        popping,
        rule(static_cast<RuleAction>(9), {}),
    });
    syntax.contexts["inner"] = context({rule(RuleAction::fail, {}, "second")});
    syntax.contexts["inner"].version = 2;
    syntax.contexts["inner"].clear_scopes = -1;
    syntax.contexts["inner"].meta_scope = "meta.inner";
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> out;
    build_lexer_contexts(syntax, strings, out, "t.velvane-syntax");
    ASSERT_EQ(names(out), (std::vector<std::string>{"main", "inner"}));
    const LexerContextSpec& main = out[0];
    const LexerContextSpec& inner = out[1];
    // The name $top_level_main resolves to main itself, and the two targets keep their written
    // order.
    EXPECT_EQ(main.patterns[0].targets, (std::vector<LexerContextSpec*>{&out[0], &out[1]}));

    const LexerPatternSpec& embed = main.patterns[1];
    EXPECT_TRUE(embed.targets.empty());
    EXPECT_EQ(embed.embed_reference.view(), "scope:source.other");
    EXPECT_EQ(embed.escape.view(), "\\)");
    EXPECT_EQ(embed.embed_scope.view(), "embedded.other");
    ASSERT_EQ(embed.escape_captures.size(), 2u);
    EXPECT_EQ(embed.escape_captures[1].view(), "punct.end");

    // An embed of a context in the same syntax gets a real target and leaves the reference empty,
    // the reverse of the foreign one above.
    EXPECT_EQ(main.patterns[2].targets, (std::vector<LexerContextSpec*>{&out[1]}));
    EXPECT_TRUE(main.patterns[2].embed_reference.empty());

    EXPECT_EQ(main.patterns[3].action, rule_branch);
    EXPECT_EQ(main.patterns[3].branch_point, 2);
    EXPECT_EQ(inner.patterns[0].action, rule_fail);
    // The fail in inner and the branch in main both name "second", so they get the same number
    // although they sit in different contexts.
    EXPECT_EQ(inner.patterns[0].branch_point, 2);
    // A rule that names no branch point gets 0.
    EXPECT_EQ(main.patterns[0].branch_point, 0);

    ASSERT_EQ(main.patterns[4].captures.size(), 3u);
    EXPECT_EQ(main.patterns[4].captures[2].view(), "b.x");
    EXPECT_EQ(main.patterns[4].scope.view(), "word.x");
    EXPECT_EQ(main.patterns[5].pop_count, 2);
    EXPECT_EQ(main.patterns[6].action, rule_match);

    EXPECT_EQ(inner.version, 2);
    EXPECT_EQ(inner.clear_scopes, -1);
    EXPECT_EQ(inner.meta_scope.view(), "meta.inner");
    // Equal texts share one copy.
    EXPECT_EQ(main.patterns[0].pattern.begin, inner.patterns[0].pattern.begin);

    // The descriptions compile into a lexer numbering them in the same order.
    CompiledLexer lexer;
    // Compiling uses the target pointers, so the list is passed on as built.
    compile_syntax(lexer, out);
    EXPECT_EQ(lexer.find_context("main"), 0);
    EXPECT_EQ(lexer.find_context("inner"), 1);
}

// A push to an unknown name stops the build, unlike an embed of a foreign scope. The message
// starts with the name given as the last argument.
TEST(lexer_contexts, a_missing_target_names_the_syntax_and_the_target) {
    ResolvedSyntax syntax;
    syntax.contexts["main"] = context({rule(RuleAction::push, {"mian"})});
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> out;
    try {
        build_lexer_contexts(syntax, strings, out, "Packages/T/t.velvane-syntax");
        FAIL() << "no exception";
    } catch (const ParseException& e) {
        EXPECT_STREQ(e.what(), "Packages/T/t.velvane-syntax: no such target mian");
        EXPECT_EQ(e.line(), -1);
        // The syntax name is found only in the message text; the exception's own source stays
        // empty and its line is -1.
        EXPECT_EQ(e.source(), "");
    }
}

TEST(lexer_contexts, a_generated_context_named_by_65536_rules_is_kept) {
    ResolvedSyntax syntax;
    // A 16-bit count would wrap to 0 here and drop the context.
    syntax.contexts["main"] =
        context(std::vector<ResolvedRule>(65536, rule(RuleAction::push, {"main#anon_1"})));
    // Its name is a generated one, so it survives only through the references from main, here
    // 65536 of them, which is 2 to the power of 16.
    syntax.contexts["main#anon_1"] = context({});
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> out;
    build_lexer_contexts(syntax, strings, out, "t.velvane-syntax");
    EXPECT_EQ(names(out), (std::vector<std::string>{"main", "main#anon_1"}));
}

} // namespace
