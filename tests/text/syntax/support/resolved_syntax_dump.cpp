// The JSON form of resolved syntaxes for golden files.
#include "text/syntax/support/resolved_syntax_dump.h"

#include "core/json/json_value.h"

namespace syntax_test {

namespace {

// Builds a JSON object from a resolved syntax: its name and scope, then each context with its
// rules in order, then the branch points. Strings go in as they are, without positions, and the
// put overloads leave out empty strings and lists. Rules are dumped without nested rules, so the
// walk from syntax to context to rule needs no recursion.
void put(value::object& o, const char* key, const std::string& text) {
    if (!text.empty())
        o.emplace(key, value(text));
}

void put(value::object& o, const char* key, const std::vector<std::string>& list) {
    if (list.empty())
        return;
    value::array out;
    for (const std::string& text : list)
        out.push_back(value(text));
    o.emplace(key, value(std::move(out)));
}

value dump_rule(const ResolvedRule& rule) {
    // The place in this table is the value of RuleAction, so a reordered or extended enum needs
    // the same change here.
    static const char* const actions[] = {"none", "push", "pop", "set", "embed", "branch", "fail"};
    value::object o;
    put(o, "match", rule.pattern);
    put(o, "scope", rule.scope);
    put(o, "captures", rule.captures);
    if (rule.action != RuleAction::none)
        o.emplace("action", value(actions[static_cast<uint32_t>(rule.action)]));
    put(o, "targets", rule.targets);
    put(o, "embed_scope", rule.embed_scope);
    put(o, "escape", rule.escape);
    put(o, "escape_captures", rule.escape_captures);
    put(o, "branch_point", rule.branch_point);
    if (rule.pop_count != 0)
        o.emplace("pop", value(static_cast<int64_t>(rule.pop_count)));
    return value(std::move(o));
}

value dump_context(const ResolvedContext& context) {
    value::object o;
    put(o, "source", context.source);
    put(o, "meta_scope", context.meta_scope);
    put(o, "meta_content_scope", context.meta_content_scope);
    if (context.clear_scopes != 0)
        o.emplace("clear_scopes", value(static_cast<int64_t>(context.clear_scopes)));
    // Version 1 counts as the default, so a context dumped without this key has version 1.
    if (context.version != 1)
        o.emplace("version", value(static_cast<int64_t>(context.version)));
    value::array rules;
    for (const ResolvedRule& rule : context.rules)
        rules.push_back(dump_rule(rule));
    // Written even when empty, so a context without rules shows an empty array.
    o.emplace("rules", value(std::move(rules)));
    return value(std::move(o));
}

} // namespace

value dump_resolved_syntax(const ResolvedSyntax& syntax) {
    value::object o;
    put(o, "name", syntax.name);
    put(o, "scope", syntax.scope);
    value::object contexts;
    for (const auto& [name, context] : syntax.contexts)
        contexts.emplace(name, dump_context(context));
    o.emplace("contexts", value(std::move(contexts)));
    // A single branch point isn't written; with two or more, all of them are, each with its
    // number.
    if (syntax.branch_points.size() > 1) {
        value::object points;
        for (const auto& [name, number] : syntax.branch_points)
            points.emplace(name, value(static_cast<int64_t>(number)));
        o.emplace("branch_points", value(std::move(points)));
    }
    return value(std::move(o));
}

} // namespace syntax_test
