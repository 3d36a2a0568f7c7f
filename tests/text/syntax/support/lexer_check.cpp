// Walks a compiled lexer and reports the first pointer or id that leads outside it.
#include "text/syntax/support/lexer_check.h"

#include "text/syntax/lexer/compiled_lexer.h"

#include <unordered_set>

namespace syntax_test {

namespace {

// Checks a compiled lexer's contexts one by one, then its name maps and single ids, and returns a
// text naming the first thing that fails. Within a context the rules are taken in order, and a
// rule's action is checked for null before anything is read through it. Names go through in_table,
// which accepts null and otherwise needs an id below the table's count and a lookup of the text
// that yields the very same pointer, so an equal text held by another table fails.
bool in_table(const scope_name_table& table, const scope_name* name) {
    if (name == nullptr)
        return true;
    return name->id < table.count() && table.find(name->text()) == name;
}

} // namespace

std::string lexer_problem(const CompiledLexer& lexer) {
    // Targets are compared by address, so neither null nor a copy of a context is accepted as a
    // target.
    const std::unordered_set<const CompiledLexerContext*> known(lexer.contexts.begin(), lexer.contexts.end());
    const auto in_range = [&](int32_t id) {
        return id >= 0 && static_cast<size_t>(id) < lexer.contexts.size();
    };
    for (size_t i = 0; i < lexer.contexts.size(); ++i) {
        const CompiledLexerContext& context = *lexer.contexts[i];
        const std::string at = "context " + std::to_string(i) + ": ";
        // The stored index must equal the place in the list, so a context listed twice fails at
        // one of them.
        if (context.index != static_cast<int32_t>(i) || context.owner != &lexer)
            return at + "index or owner";
        if (!in_table(lexer.paths, context.meta) || !in_table(lexer.paths, context.combined_meta) ||
            !in_table(lexer.paths, context.entry_scope) || !in_table(lexer.paths, context.syntax_scope))
            return at + "meta path";
        // The sizes are compared only once the patterns are compiled.
        if (context.patterns.compiled() && context.patterns.size() != context.rule_count)
            return at + "pattern count";
        uint16_t pops = 0;
        for (size_t r = 0; r < context.rule_count; ++r) {
            const CompiledLexerContext::MatchData& entry = context.entries[r];
            const std::string rule = at + "rule " + std::to_string(r) + ": ";
            if (entry.kind > rule_fail || entry.action == nullptr)
                return rule + "kind or action";
            if (!in_table(lexer.paths, entry.path))
                return rule + "path";
            for (size_t g = 0; g < entry.capture_count; ++g)
                if (!in_table(lexer.scope_names, entry.action->captures[g]))
                    return rule + "capture";
            for (size_t t = 0; t < entry.target_count; ++t)
                if (known.count(entry.action->targets[t]) == 0)
                    return rule + "target";
            if (entry.kind == rule_pop) {
                // Pop rules must stand in the pop table in rule order: if rules 1 and 3 pop,
                // pops[0].rule is 1 and pops[1].rule is 3. The count is tested first so that no
                // entry past it is read.
                if (pops >= context.pop_rule_count || context.pops[pops].rule != r)
                    return rule + "pop table";
                ++pops;
            }
            if (const lexer_embed* embed = entry.action->embed) {
                if (!in_table(lexer.regex_texts, embed->escape) ||
                    !in_table(lexer.regex_texts, embed->target_name) ||
                    !in_table(lexer.paths, embed->embed_scope) || !in_table(lexer.paths, embed->escape_path))
                    return rule + "embed";
                for (size_t g = 0; g < embed->escape_capture_count; ++g)
                    if (!in_table(lexer.scope_names, embed->escape_captures[g]))
                        return rule + "escape capture";
            }
            if (context.texts != nullptr && !in_table(lexer.regex_texts, context.texts[r].text))
                return rule + "pattern text";
        }
        // Catches a pop table that claims more entries than the context has pop rules.
        if (pops != context.pop_rule_count)
            return at + "pop count";
    }
    for (const auto& [name, id] : lexer.context_names)
        if (!in_range(id))
            return "name " + name;
    for (const auto& [name, list] : lexer.plain_names)
        for (const auto& entry : list)
            if (!in_range(entry.first))
                return "plain name " + name;
    for (const auto& [path, list] : lexer.sources)
        for (const context_source& place : list)
            if (!in_range(place.context))
                return "source " + path;
    // -1 passes here and for last_context; any other value must be an index into contexts.
    if (lexer.blank_context != -1 && !in_range(lexer.blank_context))
        return "blank context";
    if (lexer.last_context < -1 || lexer.last_context >= static_cast<int32_t>(lexer.contexts.size()))
        return "last context";
    // A missing root, or a root without a context, passes.
    if (lexer.root != nullptr && lexer.root->context != nullptr && known.count(lexer.root->context) == 0)
        return "root";
    return {};
}

} // namespace syntax_test
