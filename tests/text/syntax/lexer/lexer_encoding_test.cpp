// The cache form of compiled lexers: a fresh round trip that keeps every context, name, source,
// table text and program and lexes alike; joining under a prefix; and damaged bytes refused.
#include "core/codec/byte_stream.h"
#include "text/regex/match/match_scratch.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/lexer/lexer_encoding.h"
#include "text/syntax/support/lexer_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Named, since the test batches share one translation unit with other lexer tests.
namespace lexer_cache_test {

// A null name prints as a bare dash and a real one in quotes, so a missing name and an empty one
// ('') give different dump lines and a cache that confused them would fail the comparison.
std::string text_of(const scope_name* name) {
    return name == nullptr ? "-" : "'" + name->text().to_string() + "'";
}

// Everything a lexer carries, with table entries by text and targets by id.
std::vector<std::string> dump(const CompiledLexer& lexer) {
    // Two dumps are compared line by line, so a field left out here can be lost by the codec
    // without these comparisons noticing. Addresses stay out of the lines because two equal lexers
    // hold their names, actions and contexts at different places.
    std::vector<std::string> out;
    for (const CompiledLexerContext* context : lexer.contexts) {
        std::string line =
            "context " + std::to_string(context->index) + " meta " + text_of(context->meta) + " combined " +
            text_of(context->combined_meta) + " entry " + text_of(context->entry_scope) + " syntax " +
            text_of(context->syntax_scope) + " clear " + std::to_string(context->clear_scopes) + " v" +
            std::to_string(context->version) + " rules " + std::to_string(context->rule_count) + " pops " +
            std::to_string(context->pop_rule_count);
        if (context->has_entry_scope)
            line += " has-entry";
        if (context->back_references)
            line += " back-references";
        const pattern_set& set = context->patterns;
        if (set.compiled()) {
            line += " set " + std::to_string(set.key()) + (set.all_own() ? " all-own" : "") + " slots " +
                    std::to_string(set.group_slots());
            // Slots without an Oniguruma regex come back null and are passed over. The others
            // print their index with the source and flags, so a regex restored into the wrong slot
            // changes the line.
            for (size_t i = 0; i < set.size(); ++i)
                if (const shared_oniguruma_regex* slot = set.oniguruma_slot(i))
                    line += " [" + std::to_string(i) + " " + slot->source.text + " " +
                            std::to_string(slot->source.flags) + "]";
        }
        out.push_back(line);
        for (size_t r = 0; r < context->rule_count; ++r) {
            const CompiledLexerContext::MatchData& entry = context->entries[r];
            const lexer_action& action = *entry.action;
            std::string rule =
                "  rule " + std::to_string(r) + " kind " + std::to_string(entry.kind) + " path " +
                text_of(entry.path) + " r " + std::to_string(entry.clear_remainder) + " pop " +
                std::to_string(action.pop_count) + " branch " + std::to_string(action.branch_id);
            // The counts live in the entry while the arrays belong to its action. The loops stay
            // in range only while the two agree.
            for (size_t g = 0; g < entry.capture_count; ++g)
                rule += " capture " + text_of(action.captures[g]);
            for (size_t t = 0; t < entry.target_count; ++t)
                rule += " target " + std::to_string(action.targets[t]->index);
            if (const lexer_embed* embed = action.embed) {
                rule += " embed " + text_of(embed->target_name) + " escape " + text_of(embed->escape) +
                        " scope " + text_of(embed->embed_scope) + " escape-path " +
                        text_of(embed->escape_path);
                for (size_t g = 0; g < embed->escape_capture_count; ++g)
                    rule += " escape-capture " + text_of(embed->escape_captures[g]);
            }
            // A context may have no texts array. When it has one, it runs parallel to the entries,
            // so r indexes both.
            if (context->texts != nullptr)
                rule += " text " + text_of(context->texts[r].text) + " " +
                        std::to_string(context->texts[r].flags) + " " +
                        std::to_string(context->texts[r].group_hint);
            out.push_back(rule);
        }
        // This list points at rules by index, so it is printed apart from them: a wrong index
        // shows up even when the rules themselves match.
        for (size_t p = 0; p < context->pop_rule_count; ++p)
            out.push_back("  pop-entry " + std::to_string(context->pops[p].rule) + " " +
                          std::to_string(context->pops[p].pop_count));
    }
    // Copying into ordered maps fixes the line order by name, so two lexers filled in a different
    // order still give equal dumps.
    std::map<std::string, int32_t> names(lexer.context_names.begin(), lexer.context_names.end());
    for (const auto& [name, id] : names)
        out.push_back("name " + name + " " + std::to_string(id));
    std::map<std::string, std::vector<std::pair<int32_t, uint32_t>>> plain(lexer.plain_names.begin(),
                                                                           lexer.plain_names.end());
    for (const auto& [name, list] : plain)
        for (const auto& [id, value] : list)
            out.push_back("plain " + name + " " + std::to_string(id) + " " + std::to_string(value));
    for (const auto& [path, list] : lexer.sources)
        for (const context_source& place : list)
            out.push_back("source " + path + " " + std::to_string(place.context) + " " +
                          std::to_string(place.position));
    out.push_back("blank " + std::to_string(lexer.blank_context) + " last " +
                  std::to_string(lexer.last_context) + " branches " +
                  std::to_string(lexer.largest_branch_id));
    // A root can exist without a context, which prints as -1; a lexer with no root at all gives no
    // line, so the two states stay apart.
    if (lexer.root != nullptr)
        out.push_back("root " +
                      std::to_string(lexer.root->context != nullptr ? lexer.root->context->index : -1) +
                      " frame " + text_of(lexer.root->frame_path) + " scope " + text_of(lexer.root->scope));
    return out;
}

// Fills the fields most rules share. Branch points, captures and embeds are set by the caller on
// the returned copy before it goes into a context. A pop of 0 leaves a push that pops nothing.
LexerPatternSpec rule(uint8_t action, const char* pattern, const char* scope,
                      std::vector<LexerContextSpec*> targets = {}, int32_t pop = 0) {
    LexerPatternSpec spec;
    spec.action = action;
    spec.pattern = pattern;
    spec.scope = scope;
    spec.targets = std::move(targets);
    spec.pop_count = pop;
    return spec;
}

// The order is a contract: the values index the vector and the names in fixture(), and after
// compiling they are also the context ids, so contexts[c_paren] is "paren". c_count must stay
// last, as it sizes the vector.
enum fixture_context { c_main, c_paren, c_heredoc, c_try_a, c_try_b, c_quote, c_anon, c_count };

// A syntax of our own with several contexts, captures, both kinds of embed, a branch with its
// fail, a context whose popping rule refers back to the opening match, a pattern only Oniguruma
// takes, and a generated context.
std::vector<LexerContextSpec> fixture(const char* base, bool with_embeds, uint32_t branch_point) {
    // Sized once and never grown, because the rules store pointers to its elements and a
    // reallocation would leave them dangling. Returning the vector keeps its storage, so the
    // pointers remain valid for the caller.
    std::vector<LexerContextSpec> specs(c_count);
    const char* names[] = {"main", "paren", "heredoc", "try-a", "try-b", "quote", "#anon_main_0"};
    for (size_t i = 0; i < specs.size(); ++i) {
        specs[i].name = names[i];
        specs[i].source = "Packages/T/t.velvane-syntax";
        // Each context gets its own position and value, for example 21 and 102 for heredoc at
        // index 2, so that a codec that swaps two contexts' sources or plain names is caught by
        // the dump.
        specs[i].position = static_cast<int32_t>(10 * i + 1);
        specs[i].value = static_cast<uint32_t>(100 + i);
    }
    LexerContextSpec& main = specs[c_main];
    main.scope = base;
    main.meta_content_scope = "content.main";
    LexerPatternSpec keyword = rule(rule_match, "\\b(if|else)\\b", "keyword");
    keyword.captures = {"", "keyword.name"};
    main.patterns.push_back(keyword);
    // The reference to its own group is what keeps this pattern in an Oniguruma slot. The test
    // that damages a stored pattern searches the bytes for this exact text, so both have to change
    // together.
    main.patterns.push_back(rule(rule_match, "(\\w)\\1", "double"));
    main.patterns.push_back(rule(rule_push, "\\(", "punctuation.open", {&specs[c_paren]}));
    main.patterns.push_back(rule(rule_push, "\"", "string.begin", {&specs[c_quote]}));
    main.patterns.push_back(rule(rule_push, "\\{", "brace", {&specs[c_anon]}));
    // Both alternatives are targets of one rule, and the lookahead matches without consuming the
    // bracket. The fail rule in try-a carries the same branch point, which ties it to this branch.
    LexerPatternSpec branch = rule(rule_branch, "(?=\\[)", "", {&specs[c_try_a], &specs[c_try_b]});
    branch.branch_point = static_cast<int32_t>(branch_point);
    main.patterns.push_back(branch);
    main.patterns.push_back(rule(rule_set, "=>", "arrow", {&specs[c_paren]}, 1));
    main.patterns.push_back(rule(rule_push, "@@", "twice", {&specs[c_paren]}, 2));
    if (with_embeds) {
        LexerPatternSpec local = rule(rule_embed, "<<", "heredoc.begin", {&specs[c_heredoc]});
        local.embed_scope = "meta.heredoc";
        local.escape = "^END";
        local.escape_captures = {"heredoc.end", "heredoc.end.mark"};
        main.patterns.push_back(local);
        // Unlike the local embed above, this one has no target and names another syntax by
        // reference. It therefore compiles with a target count of 0 and waits for
        // resolve_named_target.
        LexerPatternSpec other = rule(rule_embed, "```", "fence.begin");
        other.embed_reference = "scope:source.other";
        other.embed_scope = "markup.raw";
        other.escape = "```";
        main.patterns.push_back(other);
    }
    LexerContextSpec& paren = specs[c_paren];
    paren.meta_scope = "meta.paren";
    paren.clear_scopes = 1;
    paren.patterns.push_back(rule(rule_pop, "\\)", "punctuation.close", {}, 1));
    // A context that targets itself: reading has to link a target to a context that is still being
    // restored, and joining has to shift that id like the others.
    paren.patterns.push_back(rule(rule_push, "\\(", "punctuation.open", {&paren}));
    paren.patterns.push_back(rule(rule_match, "\\d+", "number"));
    LexerContextSpec& heredoc = specs[c_heredoc];
    heredoc.version = 2;
    heredoc.meta_content_scope = "string.heredoc";
    heredoc.entry = true;
    heredoc.patterns.push_back(rule(rule_match, "\\$[a-z]+", "variable"));
    LexerContextSpec& try_a = specs[c_try_a];
    try_a.patterns.push_back(rule(rule_match, "\\[", "bracket"));
    LexerPatternSpec fail = rule(rule_fail, "\\]", "");
    fail.branch_point = static_cast<int32_t>(branch_point);
    try_a.patterns.push_back(fail);
    try_a.patterns.push_back(rule(rule_pop, "[a-z]+", "word", {}, 1));
    specs[c_try_b].patterns.push_back(rule(rule_pop, "\\[[^\\]]*\\]", "list", {}, 1));
    LexerContextSpec& quote = specs[c_quote];
    quote.meta_scope = "string.quoted";
    // Here \1 stands for a group of the match that opened the context, so the context cannot be
    // compiled ahead. It keeps its texts and is marked back_references, which tokens() checks
    // before searching.
    quote.patterns.push_back(rule(rule_pop, "(\\w)\\1\"", "string.end", {}, 1));
    quote.patterns.push_back(rule(rule_match, "\\\\.", "escape"));
    specs[c_anon].patterns.push_back(rule(rule_pop, "\\}", "brace", {}, 1));
    specs[c_anon].patterns.push_back(rule(rule_push, "\\{", "brace", {&specs[c_anon]}));
    return specs;
}

// A small driver over the compiled form: the leftmost match of the top context, its path, and
// push, set and pop through the rules' targets. Contexts kept as text are left as one token.
std::vector<std::string> tokens(CompiledLexer& lexer, const std::u32string& line) {
    std::vector<std::string> out;
    // Context 0 is the start, so the lexer must hold at least one context; at() throws on an empty
    // one.
    std::vector<const CompiledLexerContext*> stack{lexer.contexts.at(0)};
    match_scratch scratch;
    const char32_t* begin = line.data();
    const char32_t* end = begin + line.size();
    const char32_t* at = begin;
    while (at < end && !stack.empty()) {
        const CompiledLexerContext& context = *stack.back();
        // There is no program to search in such a context. Popping it without moving the position
        // still ends the loop, since the stack gets shorter.
        if (context.back_references) {
            out.push_back("text-kept " + std::to_string(context.index));
            stack.pop_back();
            continue;
        }
        regex_span32 match{};
        std::vector<regex_span32> groups;
        // The contexts are reached through const pointers while search is not const, hence the
        // cast. The result is the index of the winning rule, negative when nothing matches in the
        // rest of the line.
        const int32_t won = const_cast<pattern_set&>(context.patterns)
                                .search(scratch, 0, at, end, begin, end, &match, &groups, {}, at);
        if (won < 0)
            break;
        const CompiledLexerContext::MatchData& entry = context.entries[won];
        out.push_back(std::to_string(context.index) + ":" + std::to_string(won) + " " +
                      std::to_string(match.first - begin) + "-" + std::to_string(match.second - begin) + " " +
                      text_of(entry.path) + " groups " + std::to_string(groups.size()));
        const uint16_t pops = entry.action->pop_count;
        // Pop and set remove at least one context even with a count of 0, and the removal is
        // capped at the stack's depth so the size cannot wrap. With only main on the stack, "@@"
        // asks for two, removes one and then pushes paren.
        if (entry.kind == rule_pop || entry.kind == rule_set || pops > 0)
            stack.resize(stack.size() - std::min<size_t>(stack.size(), std::max<uint16_t>(pops, 1)));
        // Of a branch only the first target is pushed, as this driver never goes back to try the
        // second. Pushing follows popping, so "=>" replaces main by paren.
        if (entry.kind == rule_push || entry.kind == rule_set || entry.kind == rule_embed ||
            entry.kind == rule_branch)
            for (size_t t = 0; t < entry.target_count && (entry.kind != rule_branch || t == 0); ++t)
                stack.push_back(entry.action->targets[t]);
        // An empty match must still move on or the loop would never end. In "[abc]" the branch
        // matches nothing at the bracket, so the position steps over it and try-a then pops on
        // "abc".
        at = match.second > at ? match.second : at + 1;
    }
    return out;
}

// In the second line "=>" swaps main for paren and ")" then empties the stack, so lexing stops
// before "@@". The quoted line reaches the context kept as text, and the empty one yields no
// tokens.
const std::u32string inputs[] = {
    U"if (1 (22)) else", U"aa bb => 3) @@ x", U"{ { } } [abc] [x", U"\"ab\\\"cc\"", U"<<$x ``` done", U"",
};

std::string written(const CompiledLexer& lexer) {
    binary_output_stream out;
    write_lexer(out, lexer);
    return out.view().to_string();
}

// The specs are destroyed on return, so the tests depend on the compiled lexer holding nothing
// that points into them.
void compile_fixture(CompiledLexer& lexer, bool with_embeds = true) {
    std::vector<LexerContextSpec> specs = fixture("source.t", with_embeds, 1);
    compile_syntax(lexer, specs);
}

TEST(lexer_encoding, a_fresh_round_trip_keeps_everything_and_lexes_alike) {
    CompiledLexer built;
    compile_fixture(built);
    // Checked before writing, so that a later difference is the codec's doing and not a bad
    // starting lexer.
    ASSERT_EQ(syntax_test::lexer_problem(built), "");
    const std::string bytes = written(built);

    CompiledLexer read;
    ASSERT_TRUE(read_lexer({substring(bytes), ""}, read).ok());
    EXPECT_EQ(syntax_test::lexer_problem(read), "");
    EXPECT_EQ(dump(read), dump(built));
    EXPECT_TRUE(read.loaded_from_cache);
    EXPECT_FALSE(built.loaded_from_cache);
    EXPECT_EQ(read.blank_context, built.blank_context);
    EXPECT_NE(read.blank_context, -1) << "an embed brings the blank context";
    EXPECT_EQ(read.largest_branch_id, 1u);
    // Stable bytes catch state that the dump does not print, as long as write_lexer stores it.
    EXPECT_EQ(written(read), bytes) << "writing again gives the same bytes";
    for (const std::u32string& line : inputs)
        EXPECT_EQ(tokens(read, line), tokens(built, line)) << std::string(line.begin(), line.end());
    // Two drivers that both found nothing would also compare equal, so one line is required to
    // give tokens.
    EXPECT_NE(tokens(built, inputs[0]).size(), 0u);
}

TEST(lexer_encoding, a_resolved_embed_is_written_unresolved_with_its_defaults) {
    CompiledLexer lexer;
    compile_fixture(lexer);
    const std::string before = written(lexer);

    // Another syntax joins and the embed of it is resolved: none of that reaches the cache.
    std::vector<LexerContextSpec> other = fixture("source.other", false, 1);
    compile_contexts(lexer, other, "source.other#", "source.other");
    // The local embed has no target name, so the search ends on the "```" rule. The pointer stays
    // in use below, where its distance from the start of entries gives the same rule's index in
    // the lexer read back.
    CompiledLexerContext::MatchData* embed = nullptr;
    for (size_t r = 0; r < lexer.contexts[0]->rule_count; ++r)
        if (lexer.contexts[0]->entries[r].action->embed != nullptr &&
            lexer.contexts[0]->entries[r].action->embed->target_name != nullptr)
            embed = &lexer.contexts[0]->entries[r];
    ASSERT_NE(embed, nullptr);
    EXPECT_EQ(embed->target_count, 0) << "an embed of another syntax compiles without targets";
    ASSERT_TRUE(resolve_named_target(*embed, lexer, "source.other#", "main"));
    EXPECT_EQ(written(lexer), before)
        << "joined contexts, names, sources and the resolved target are not written";

    CompiledLexer read;
    ASSERT_TRUE(read_lexer({substring(before), ""}, read).ok());
    const CompiledLexerContext::MatchData& back =
        read.contexts[0]->entries[embed - lexer.contexts[0]->entries];
    EXPECT_EQ(back.target_count, 0) << "reads back waiting for its reference";
    EXPECT_EQ(back.action->embed->target_name->text(), substring("scope:source.other"));
    // Pop and set default to one, push to none; a push that pops two keeps its count.
    const CompiledLexerContext& main = *read.contexts[0];
    // Indices follow the order of fixture(): 6 is "=>", 7 is "@@" and 2 is the opening
    // parenthesis.
    EXPECT_EQ(main.entries[6].action->pop_count, 1);
    EXPECT_EQ(main.entries[7].action->pop_count, 2);
    EXPECT_EQ(main.entries[2].action->pop_count, 0);
    EXPECT_EQ(read.contexts[c_paren]->pops[0].pop_count, 1);
}

TEST(lexer_encoding, joining_under_a_prefix_matches_compiling_there) {
    // The embedding syntax has a branch point of its own and a context whose patterns the joining
    // syntax repeats, so the joining syntax shares that program.
    const auto host = [] {
        auto lexer = std::make_unique<CompiledLexer>();
        std::vector<LexerContextSpec> specs = fixture("source.host", true, 2);
        // Shrinking moves nothing, so the pointer to paren holds. The contexts after paren are
        // gone, though, so main must also drop the rules that target them: its first three reach
        // no further than paren.
        specs.resize(c_paren + 1);
        specs[c_main].patterns.resize(3);
        // Branch point 2 is the host's largest id, so the joining syntax's id 1 has to become 1 +
        // 2 = 3. Without this rule the cut-down host would have no branch id to avoid.
        LexerPatternSpec fail = rule(rule_fail, "!", "");
        fail.branch_point = 2;
        specs[c_main].patterns.push_back(fail);
        for (LexerContextSpec& spec : specs)
            spec.source = "Packages/H/h.velvane-syntax";
        compile_syntax(*lexer, specs);
        return lexer;
    };
    CompiledLexer alone;
    compile_fixture(alone, false);
    const std::string bytes = written(alone);

    // The reference result: the same host with the same syntax compiled straight into it under the
    // prefix. The read one must dump identically.
    std::unique_ptr<CompiledLexer> compiled = host();
    std::vector<LexerContextSpec> specs = fixture("source.t", false, 1);
    compile_contexts(*compiled, specs, "P#", "source.t");

    std::unique_ptr<CompiledLexer> read = host();
    // The host's context count is the shift for joined ids: joined main lands on it and joined
    // paren on it plus 1.
    const size_t before = read->contexts.size();
    const std::string host_bytes = written(*read);
    const SP<own_regex_set> shared = read->contexts[1]->patterns.own();
    const size_t programs = read->caches.own_sets.size();
    ASSERT_TRUE(read_lexer({substring(bytes), "P#"}, *read).ok());
    EXPECT_EQ(syntax_test::lexer_problem(*read), "");
    EXPECT_EQ(dump(*read), dump(*compiled));
    EXPECT_EQ(read->find_context("P#main"), static_cast<int32_t>(before));
    EXPECT_EQ(read->find_context("P#__missing_context__"), static_cast<int32_t>(read->contexts.size()) - 1);
    EXPECT_EQ(text_of(read->contexts[before]->syntax_scope), "'source.t '");
    EXPECT_EQ(read->contexts[before]->entries[5].action->branch_id, 3u) << "after the host's branch point 2";
    EXPECT_EQ(read->largest_branch_id, 3u);
    EXPECT_EQ(read->contexts[before + c_paren]->patterns.own(), shared)
        << "a known program is not read again";
    // Main, heredoc, try-a, try-b and the generated context bring programs of their own, and the
    // placeholder its empty list; paren shares the host's and quote keeps its texts.
    EXPECT_EQ(read->caches.own_sets.size(), programs + 6);
    EXPECT_FALSE(read->loaded_from_cache);
    // last_context keeps marking the host's own end, and that is what lets the next check find the
    // written bytes unchanged.
    EXPECT_EQ(read->last_context, static_cast<int32_t>(before) - 1);
    EXPECT_EQ(written(*read), host_bytes) << "the host's cache holds none of the joined syntax";
    EXPECT_EQ(read->sources.at("Packages/T/t.velvane-syntax").front().context, static_cast<int32_t>(before));
    // The host has a "paren" too, so the list holds both and the joined one comes after it.
    EXPECT_EQ(read->plain_names.at("paren").back().first, static_cast<int32_t>(before + c_paren));
}

TEST(lexer_encoding, every_cut_is_refused_and_leaves_the_lexer_empty) {
    CompiledLexer built;
    compile_fixture(built);
    const std::string bytes = written(built);
    // Covers each length from 0 to one byte short of the whole. The lexer is new each time,
    // because one that already held contexts would refuse a whole read whatever the bytes were.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CompiledLexer read;
        const result<void> done = read_lexer({substring(bytes.data(), length), ""}, read);
        ASSERT_FALSE(done.ok()) << "cut at " << length;
        ASSERT_TRUE(read.contexts.empty() && read.context_names.empty() && read.root == nullptr) << length;
    }
    CompiledLexer longer;
    EXPECT_FALSE(read_lexer({substring(bytes + "x"), ""}, longer).ok()) << "bytes after the end";
}

TEST(lexer_encoding, damaged_bytes_are_refused_or_read_in_range) {
    CompiledLexer built;
    compile_fixture(built);
    const std::string bytes = written(built);
    // A fixed seed repeats the same damage on each run, so the round number in a failure message
    // is enough to find it again.
    std::mt19937 random(70);
    size_t accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = bytes;
        const int flips = 1 + static_cast<int>(random() % 3);
        // Each flip changes one bit. Flips of the same bit cancel out, so a round may also end
        // with the bytes as they were.
        for (int f = 0; f < flips; ++f)
            damaged[random() % damaged.size()] ^= static_cast<char>(1u << (random() % 8));
        CompiledLexer host;
        // Rebuilt every round, as a join that succeeded earlier would leave its contexts behind.
        // Even rounds read whole into the empty lexer, odd ones join into this host under "P#".
        compile_fixture(host, false);
        const std::string prefix = round % 2 == 0 ? std::string() : std::string("P#");
        CompiledLexer fresh;
        CompiledLexer& target = prefix.empty() ? fresh : host;
        const std::vector<std::string> untouched = dump(target);
        if (read_lexer({substring(damaged), prefix}, target).ok()) {
            ++accepted;
            ASSERT_EQ(syntax_test::lexer_problem(target), "") << "round " << round;
        } else {
            ASSERT_EQ(dump(target), untouched)
                << "a refused read leaves the lexer as it was, round " << round;
        }
    }
    // Flips inside texts and paths are undetectable, so some reads succeed.
    EXPECT_GT(accepted, 0u);
}

TEST(lexer_encoding, a_stored_pattern_oniguruma_refuses_makes_the_cache_stale) {
    CompiledLexer built;
    compile_fixture(built);
    std::string bytes = written(built);
    const std::string pattern = "(\\w)\\1";
    // The stored Oniguruma slot: its length, then its text.
    const std::string stored = std::string("\x06\0\0\0", 4) + pattern;
    const size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    // The replacement is also 6 characters, so the stored length and everything after it stay
    // intact. The refusal then comes from compiling the unclosed groups and not from a broken
    // layout.
    bytes.replace(at + 4, pattern.size(), "((((((");
    CompiledLexer read;
    EXPECT_FALSE(read_lexer({substring(bytes), ""}, read).ok());
    EXPECT_TRUE(read.contexts.empty());
}

TEST(lexer_encoding, a_lexer_is_read_whole_only_into_an_empty_one) {
    CompiledLexer built;
    compile_fixture(built);
    const std::string bytes = written(built);
    const std::vector<std::string> before = dump(built);
    // With an empty prefix the target must hold no contexts. Refusal has to come before anything
    // is changed, which the second dump checks.
    EXPECT_FALSE(read_lexer({substring(bytes), ""}, built).ok());
    EXPECT_EQ(dump(built), before);
}

TEST(lexer_encoding, an_empty_lexer_round_trips_with_an_empty_scope) {
    CompiledLexer empty;
    std::vector<LexerContextSpec> none;
    // Even without contexts a root is made, and its frame path is an empty name, not a null one.
    compile_syntax(empty, none);
    const std::string bytes = written(empty);
    CompiledLexer read;
    ASSERT_TRUE(read_lexer({substring(bytes), ""}, read).ok());
    EXPECT_EQ(dump(read), dump(empty));
    ASSERT_NE(read.root, nullptr);
    EXPECT_EQ(text_of(read.root->frame_path), "''");
}

} // namespace lexer_cache_test
