// Context compilation from hand-built context lists: match paths, clear remainders, targets and
// branch ids per version and clear count, back-reference contexts, names that are not
// registered, the placeholder contexts, and a second syntax compiled into the same lexer.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/lexer/scope_paths.h"
#include "text/syntax/support/golden_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small context lists by hand, compiles them into a CompiledLexer and compares what comes
// out as text. A fixture or a test fills LexerContextSpec objects whose rules point at each other,
// compile_syntax or compile_contexts turns them into numbered contexts, and dump flattens those
// into lines for a golden file or an inline list. Rule targets are raw pointers into the spec
// vector, so that vector must keep its storage until the compile is done. The last test skips the
// compiler and calls the scope path functions on interned paths. A null path prints as a dash and
// an empty one as two quotes, so the tests can tell them apart.
std::string path_text(const scope_name* path) {
    return path == nullptr ? "-" : "'" + path->text().to_string() + "'";
}

// One line per context and per rule: (context, rule, kind, match path, clear remainder, targets,
// branch id, pop count, flags).
std::vector<std::string> dump(const CompiledLexer& lexer) {
    // Indexed by the numeric rule kind, so the order here has to follow the values of the rule_
    // constants; a kind added or moved there would print the wrong word or read past the array.
    static const char* const kinds[] = {"match", "push", "pop", "set", "embed", "branch", "fail"};
    std::vector<std::string> out;
    for (const CompiledLexerContext* context : lexer.contexts) {
        std::string line = "context " + std::to_string(context->index) + " meta " + path_text(context->meta) +
                           " combined " + path_text(context->combined_meta) + " clear " +
                           std::to_string(context->clear_scopes) + " v" + std::to_string(context->version);
        // Optional parts are printed only when they are set, which keeps the expected lines short
        // and makes an unexpected flag show up as a difference.
        if (context->has_entry_scope)
            line += " entry " + path_text(context->entry_scope);
        if (context->back_references)
            line += " back-references";
        if (context->syntax_scope != nullptr)
            line += " syntax " + path_text(context->syntax_scope);
        out.push_back(line);
        for (size_t r = 0; r < context->rule_count; ++r) {
            const CompiledLexerContext::MatchData& entry = context->entries[r];
            std::string rule = "  rule " + std::to_string(r) + " " + kinds[entry.kind] + " path " +
                               path_text(entry.path) + " r " + std::to_string(entry.clear_remainder);
            if (entry.target_count != 0) {
                rule += " targets";
                // Targets are printed by context index rather than by name, so the text also pins
                // down the numbering of the contexts.
                for (size_t t = 0; t < entry.target_count; ++t)
                    rule += " " + std::to_string(entry.action->targets[t]->index);
            }
            if (entry.action->branch_id != 0)
                rule += " branch " + std::to_string(entry.action->branch_id);
            if (entry.action->pop_count != 0)
                rule += " pop " + std::to_string(entry.action->pop_count);
            // The embed data is read for embed rules only. An escape without captures has a null
            // path and prints as a dash.
            if (entry.kind == rule_embed)
                rule += " escape path " + path_text(entry.action->embed->escape_path);
            out.push_back(rule);
        }
    }
    return out;
}

std::string as_json(const std::vector<std::string>& lines) {
    // One array item per line, so the golden file keeps the line structure of the dump.
    value::array items;
    for (const std::string& line : lines)
        items.push_back(value(line));
    inline_buffer text;
    value(std::move(items)).write_json_document(text);
    return text.str();
}

// Each rule built here has the same scope and one capture for the whole match, which is why the
// expected paths end in "rule.scope whole.match ". What differs between two paths therefore comes
// from the contexts, the clear count and the kind of rule.
LexerPatternSpec rule(uint8_t action, const char* pattern, std::vector<LexerContextSpec*> targets = {},
                      int32_t pop = 0) {
    LexerPatternSpec spec;
    spec.action = action;
    spec.pattern = pattern;
    spec.scope = "rule.scope";
    spec.captures = {"whole.match"};
    spec.targets = std::move(targets);
    spec.pop_count = pop;
    return spec;
}

// main (meta.main / content.main) with one rule of every kind; t and u are targets, t with the
// given clear count.
std::vector<LexerContextSpec> target_fixture(uint8_t version, int32_t clear) {
    std::vector<LexerContextSpec> specs;
    // Room for contexts a test appends: targets point into the list.
    specs.reserve(8);
    // The three entries must exist before the references below are taken and before their
    // addresses go into rule targets.
    specs.resize(3);
    LexerContextSpec& main = specs[0];
    LexerContextSpec& t = specs[1];
    LexerContextSpec& u = specs[2];
    main.name = "main";
    main.scope = "source.x";
    main.meta_scope = "meta.main";
    main.meta_content_scope = "content.main";
    t.name = "t";
    t.meta_scope = "meta.t";
    // Only t varies between runs; u keeps a clear count of 1, so the push of both mixes a fixed
    // count with the one under test.
    t.clear_scopes = clear;
    u.name = "u";
    u.meta_scope = "meta.u";
    u.clear_scopes = 1;
    for (LexerContextSpec& spec : specs)
        spec.version = version;
    main.patterns.push_back(rule(rule_match, "plain"));
    main.patterns.push_back(rule(rule_push, "push", {&t}));
    // Two targets in one push, u first and t last, so the scopes of both and the order of the list
    // affect the path.
    main.patterns.push_back(rule(rule_push, "push-two", {&u, &t}));
    main.patterns.push_back(rule(rule_set, "set", {&t}, 1));
    main.patterns.push_back(rule(rule_pop, "pop", {}, 1));
    LexerPatternSpec embed = rule(rule_embed, "embed", {&t});
    // The embed has a real target here, unlike the one in the two-syntax test, which has only a
    // reference by name.
    embed.escape = "\\)";
    embed.escape_captures = {"punctuation.end"};
    main.patterns.push_back(embed);
    LexerPatternSpec branch = rule(rule_branch, "branch", {&t, &u});
    // The branch and the fail below carry the same number, which ties them together; the compiled
    // lexer then reports 1 as its largest id.
    branch.branch_point = 1;
    main.patterns.push_back(branch);
    LexerPatternSpec fail = rule(rule_fail, "fail");
    fail.branch_point = 1;
    main.patterns.push_back(fail);
    // Returning the local vector moves it or builds it in place, so its elements stay where they
    // are and the target pointers remain valid. Copying the result would leave the copy's rules
    // pointing into the old list.
    return specs;
}

TEST(compile_contexts, match_paths_and_remainders_by_version_and_clear_count) {
    std::vector<std::string> lines;
    for (uint8_t version : {uint8_t{1}, uint8_t{2}}) {
        // Zero clears nothing, 3 is more than the two scopes main itself contributes, and -1
        // stands for all scopes. With two versions this gives six dumps in one golden file.
        for (int32_t clear : {0, 3, -1}) {
            lines.push_back("version " + std::to_string(version) + " clear " + std::to_string(clear));
            // A fresh lexer for each combination makes context indices and branch ids start over,
            // so the dumps can be compared with each other.
            CompiledLexer lexer;
            std::vector<LexerContextSpec> specs = target_fixture(version, clear);
            compile_syntax(lexer, specs);
            for (const std::string& line : dump(lexer))
                lines.push_back(line);
        }
    }
    syntax_test::expect_golden("lexer", "targets", as_json(lines));
}

TEST(compile_contexts, lexer_layout_names_and_root) {
    std::vector<LexerContextSpec> specs = target_fixture(2, 0);
    // Growing from three to six stays within the eight reserved slots, so nothing is reallocated
    // and the targets set by the fixture still point at live entries.
    specs.resize(6);
    specs[3].name = "#anon_3";
    specs[4].name = "0123456789abcdef0123456789abcdef::t";
    specs[5].name = "Packages/X/x.velvane-syntax#0123456789abcdef0123456789abcdef::t";
    CompiledLexer lexer;
    compile_syntax(lexer, specs);
    // Six described contexts take indices 0 to 5 and the blank one follows them at 6, hence seven
    // in all.
    EXPECT_EQ(lexer.contexts.size(), 7u) << "an embed adds __blank__";
    EXPECT_EQ(lexer.blank_context, 6);
    EXPECT_EQ(lexer.find_context("__blank__"), 6);
    EXPECT_EQ(lexer.find_context("main"), 0);
    EXPECT_EQ(lexer.find_context("u"), 2);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(lexer.find_context(specs[size_t(i)].name.to_string()), -1)
            << "generated names are not registered";
        // A generated name cannot be looked up through find_context but is still recorded in
        // plain_names.
        ASSERT_EQ(lexer.plain_names.count(specs[size_t(i)].name.to_string()), 1u);
    }
    EXPECT_EQ(lexer.last_context, 6);
    EXPECT_EQ(lexer.largest_branch_id, 1u);
    ASSERT_NE(lexer.root, nullptr);
    // The root frame has the syntax scope alone, while its full scope adds main's meta and content
    // scopes behind it.
    EXPECT_EQ(path_text(lexer.root->frame_path), "'source.x '");
    EXPECT_EQ(path_text(lexer.root->scope), "'source.x meta.main content.main '");
    EXPECT_EQ(lexer.initial_state(), lexer.root.get());
}

// A rule that pops and refers back to a capture depends on text matched earlier, so its context
// keeps the pattern texts instead of a compiled set. The same pattern in a rule that doesn't pop
// is compiled as usual.
TEST(compile_contexts, back_references_keep_popping_contexts_as_text) {
    struct backref_case {
        const char* pattern;
        int32_t pop;
        bool kept_as_text;
    };
    // After C++ unescaping the second pattern is two backslashes and a 1, an escaped backslash
    // followed by a digit, so it is no back-reference. The fourth has three backslashes: the first
    // two pair up and the third forms a real one with the 1.
    const backref_case cases[] = {
        {"(\\w)\\1", 1, true},
        {"\\\\1", 1, false},
        {"(\\w)\\1", 0, false},
        {"\\\\\\1", 1, true},
    };
    for (const backref_case& c : cases) {
        std::vector<LexerContextSpec> specs(1);
        specs[0].name = "main";
        specs[0].patterns.push_back(rule(c.pop > 0 ? rule_pop : rule_match, c.pattern, {}, c.pop));
        // This rule has no back-reference itself. It shows that the decision covers the whole
        // context, since its text is kept too and can be checked at index 1.
        specs[0].patterns.push_back(rule(rule_match, "x"));
        CompiledLexer lexer;
        compile_syntax(lexer, specs);
        const CompiledLexerContext& main = *lexer.contexts[0];
        EXPECT_EQ(main.back_references, c.kept_as_text) << c.pattern;
        // Having a compiled pattern set and keeping texts exclude each other, so the pointer is
        // null exactly when the context has back-references.
        EXPECT_EQ(main.patterns.own() == nullptr, c.kept_as_text) << c.pattern;
        if (c.kept_as_text) {
            EXPECT_EQ(main.texts[0].text->text(), substring(c.pattern));
            EXPECT_EQ(main.texts[1].flags, 1u) << "a plain match may not be empty";
        }
    }
}

TEST(compile_contexts, a_bad_regex_is_a_parse_error) {
    std::vector<LexerContextSpec> specs(1);
    specs[0].name = "main";
    // A plain match is compiled straight away, so the error surfaces during compile_syntax and not
    // later when text is lexed.
    specs[0].patterns.push_back(rule(rule_match, "(?<=a+)\\1"));
    CompiledLexer lexer;
    try {
        compile_syntax(lexer, specs);
        // Reached only if nothing was thrown; without it the test would pass silently when the
        // pattern compiles.
        ADD_FAILURE() << "compiled";
    } catch (const ParseException& error) {
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix and leaves the regex library's own wording open.
        EXPECT_EQ(std::string(error.what()).rfind("Error in regex: ", 0), 0u) << error.what();
        EXPECT_EQ(error.line(), -1);
    }
}

// The joining syntax compiles as it would alone and carries its scope on its first context, which
// is what reading its cache under a prefix can give back.
TEST(compile_contexts, a_second_syntax_joins_under_its_prefix) {
    CompiledLexer lexer;
    std::vector<LexerContextSpec> first(1);
    first[0].name = "main";
    first[0].scope = "source.a";
    LexerPatternSpec embed = rule(rule_embed, "open");
    // The embed names its target by text and has no target pointer, so it compiles with a target
    // count of 0 and keeps the name until resolve_named_target fills it in.
    embed.embed_reference = "scope:source.b#inner";
    embed.escape = "close";
    first[0].patterns.push_back(embed);
    LexerPatternSpec branch = rule(rule_branch, "b", {&first[0], &first[0]});
    branch.branch_point = 2;
    first[0].patterns.push_back(branch);
    compile_syntax(lexer, first);
    // The second context is the blank one that the embed brings in.
    ASSERT_EQ(lexer.contexts.size(), 2u);
    // This reference is used again after the second compile, so adding contexts to the lexer must
    // not move the rules of those already there.
    CompiledLexerContext::MatchData& reference = lexer.contexts[0]->entries[0];
    EXPECT_EQ(reference.target_count, 0);
    EXPECT_EQ(reference.action->embed->target_name->text(), substring("scope:source.b#inner"));

    std::vector<LexerContextSpec> second(2);
    second[0].name = "main";
    second[0].scope = "source.b";
    second[0].meta_scope = "meta.b";
    second[0].meta_content_scope = "content.b";
    second[0].patterns.push_back(rule(rule_push, "in", {&second[1]}));
    second[0].patterns.push_back(rule(rule_pop, "out", {}, 1));
    LexerPatternSpec fail = rule(rule_fail, "f");
    // Numbered from 1 within its own syntax. The first syntax already uses ids up to 2, so this
    // one becomes 1 + 2 = 3 in the shared lexer.
    fail.branch_point = 1;
    second[0].patterns.push_back(fail);
    second[1].name = "inner";
    second[1].meta_scope = "meta.inner";
    second[1].clear_scopes = 1;
    compile_contexts(lexer, second, "P#", "source.b");
    // The push path shows inner's clear count of 1 at work: content.b is taken off "meta.b
    // content.b " and meta.inner follows what is left. The pop keeps meta.b without the content
    // scope, and the fail keeps both. Context 4 is the placeholder for missing names and carries
    // only the syntax scope.
    EXPECT_EQ(dump(lexer),
              (std::vector<std::string>{
                  "context 0 meta - combined - clear 0 v1",
                  "  rule 0 embed path 'rule.scope whole.match ' r 0 escape path -",
                  "  rule 1 branch path 'rule.scope whole.match ' r 0 targets 0 0 branch 2",
                  "context 1 meta - combined - clear 0 v1",
                  "context 2 meta 'meta.b ' combined 'meta.b content.b ' clear 0 v1 syntax 'source.b '",
                  "  rule 0 push path 'meta.b meta.inner rule.scope whole.match ' r 0 targets 3",
                  "  rule 1 pop path 'meta.b rule.scope whole.match ' r 0 pop 1",
                  "  rule 2 fail path 'meta.b content.b rule.scope whole.match ' r 0 branch 3",
                  "context 3 meta 'meta.inner ' combined 'meta.inner ' clear 1 v1",
                  "context 4 meta - combined 'source.b ' clear 0 v1",
              }));
    EXPECT_EQ(lexer.find_context("P#main"), 2);
    EXPECT_EQ(lexer.find_context("P#__missing_context__"), 4);
    EXPECT_EQ(lexer.largest_branch_id, 3u) << "the second syntax's ids follow the first's";

    // Resolving changes the compiled rule in place: it gets its target, and its path is rebuilt
    // with meta.inner in front.
    ASSERT_TRUE(resolve_named_target(reference, lexer, "P#", "inner"));
    EXPECT_EQ(reference.action->targets[0], lexer.contexts[3]);
    EXPECT_EQ(path_text(reference.path), "'meta.inner rule.scope whole.match '");
    // The same rule is resolved a second time and the new target replaces the old one. A missing
    // name still counts as success because the prefix has a placeholder.
    ASSERT_TRUE(resolve_named_target(reference, lexer, "P#", "missing"));
    EXPECT_EQ(reference.action->targets[0], lexer.contexts[4])
        << "a missing name falls back to the placeholder";
    // No context was compiled under this prefix, so there is not even a placeholder to fall back
    // to and the call reports failure.
    EXPECT_FALSE(resolve_named_target(reference, lexer, "Q#", "inner"));
}

TEST(compile_contexts, resolved_contexts_share_one_copy_of_each_text) {
    lexer_spec_strings strings;
    std::vector<LexerContextSpec> specs(2);
    std::string name = "main";
    make_resolved_context(specs[0], strings, name, 7, "meta.x", "", "source.x", -1);
    // The string is overwritten on purpose: the first spec must still read "main", which holds
    // only if the text was copied into strings.
    name = "other";
    make_resolved_context(specs[1], strings, name, 8, "meta.x", "content.y", "source.x", 2);
    EXPECT_EQ(specs[0].name, substring("main")) << "the text outlives the caller's";
    // Comparing addresses, not contents, proves that equal texts are stored once.
    EXPECT_EQ(specs[0].meta_scope.begin, specs[1].meta_scope.begin);
    // The stored text has a terminating zero just past its end, which the length does not count.
    EXPECT_EQ(specs[0].meta_scope.end[0], '\0');
    EXPECT_EQ(specs[1].version, 1);
    CompiledLexer lexer;
    compile_syntax(lexer, specs);
    EXPECT_EQ(lexer.contexts[0]->clear_scopes, clear_all_scopes);
    // Each entry pairs the context's index in the lexer with the number given to
    // make_resolved_context, here index 1 and number 8.
    EXPECT_EQ(lexer.plain_names.at("other").at(0), (std::pair<int32_t, uint32_t>{1, 8}));
}

TEST(scope_path_operations, append_prefix_remove_and_clear) {
    memory_arena arena(4096, 4096);
    scope_name_table paths(arena);
    // In a path every scope is followed by a space, the last one included, so paths can be joined
    // without adding separators.
    const scope_name* abc = paths.intern("a b c ");
    EXPECT_EQ(path_text(apply_target_scopes(paths, abc, 3, 1, paths.intern("t ")).path), "'a b t '");
    // Only the first two scopes are open to clearing: b goes, t takes its place, and c behind them
    // is untouched. With a count of 3, as above, c is the one that goes.
    EXPECT_EQ(path_text(apply_target_scopes(paths, abc, 2, 1, paths.intern("t ")).path), "'a t c '");
    // Five are to be cleared but only three exist, so the path ends up empty and the remainder is
    // 5 - 3 = 2.
    const target_scopes short_path = apply_target_scopes(paths, abc, 3, 5, nullptr);
    EXPECT_EQ(path_text(short_path.path), "''");
    EXPECT_EQ(short_path.remainder, 2);
    // Clearing everything is a marker rather than a number, so nothing is subtracted from it.
    EXPECT_EQ(apply_target_scopes(paths, abc, 3, clear_all_scopes, nullptr).remainder, clear_all_scopes);
    EXPECT_EQ(path_text(intern_scope_path(paths, "  x   y ")), "'x y '");
    EXPECT_EQ(intern_scope_path(paths, ""), nullptr);

    EXPECT_EQ(path_text(scope_path_append(paths, abc, "d.e")), "'a b c d.e '");
    // Adding nothing returns the very same interned pointer, so callers can compare paths by
    // address.
    EXPECT_EQ(scope_path_append(paths, abc, ""), abc);
    EXPECT_EQ(path_text(scope_path_append(paths, nullptr, "")), "''");
    EXPECT_EQ(path_text(scope_path_concat(paths, abc, paths.intern("d "))), "'a b c d '");
    EXPECT_EQ(scope_path_concat(paths, nullptr, abc), abc);
    struct cut_case {
        int32_t a;
        int32_t b;
        std::string prefix;
        std::string removed;
    };
    // prefix(a) keeps a + 1 scopes; remove(a, b) keeps a scopes and drops the b after them.
    const cut_case cases[] = {
        {-1, -1, "''", "'a b c '"}, {0, -1, "'a '", "''"},     {0, 1, "'a '", "'b c '"},
        {1, 1, "'a b '", "'a c '"}, {1, -1, "'a b '", "'a '"}, {2, 5, "'a b c '", "'a b '"},
        {3, 0, "''", "'a b c '"},   {4, 0, "''", "'a b c '"},
    };
    for (const cut_case& c : cases) {
        EXPECT_EQ(path_text(scope_path_prefix(paths, abc, c.a)), c.prefix) << c.a;
        if (c.a >= 0)
            EXPECT_EQ(path_text(scope_path_remove(paths, abc, c.a, c.b)), c.removed) << c.a << " " << c.b;
    }
    // Clearing counts from the end of the path, so 1 removes c.
    EXPECT_EQ(path_text(scope_path_clear(paths, abc, 1)), "'a b '");
    EXPECT_EQ(path_text(scope_path_clear(paths, abc, 3)), "''");
    EXPECT_EQ(path_text(scope_path_clear(paths, abc, -1)), "''");
    EXPECT_EQ(scope_path_clear(paths, abc, 0), abc);
}

} // namespace
