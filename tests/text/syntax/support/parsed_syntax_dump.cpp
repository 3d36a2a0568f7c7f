// The JSON form of parsed syntaxes for golden files.
#include "text/syntax/support/parsed_syntax_dump.h"

#include "core/json/json_value.h"

namespace syntax_test {

namespace {

// "text @line:column" (from 0), or the bare text without a position.
value located(const LocatedString& s) {
    // Builds a JSON object from a parsed syntax, working down through its contexts to their rules.
    // A rule's with_prototype is itself a list of rules, so dump_rule and dump_rules call each
    // other. The put overloads drop empty fields, while sources, versions, the rule list of a
    // context and the contexts object are written whatever they hold. Positions are part of the
    // output, so text that moves in its source changes the dump too.
    if (s.position == -1)
        return value(s.text);
    // The line is in the low 16 bits and the column above them: 0x00050002 gives "@2:5". The
    // unsigned cast makes the shift bring in zeros.
    const auto bits = static_cast<uint32_t>(s.position);
    return value(s.text + " @" + std::to_string(bits & 0xFFFF) + ":" + std::to_string(bits >> 16));
}

void put(value::object& o, const char* key, const LocatedString& s) {
    if (!s.text.empty() || s.position != -1)
        o.emplace(key, located(s));
}

void put(value::object& o, const char* key, const std::vector<LocatedString>& list) {
    if (list.empty())
        return;
    value::array out;
    for (const LocatedString& s : list)
        out.push_back(located(s));
    o.emplace(key, value(std::move(out)));
}

// Declared ahead because dump_rule needs it for with_prototype.
value dump_rules(const std::vector<ParsedRule>& rules);

value dump_rule(const ParsedRule& rule) {
    value::object o;
    o.emplace("source", value(rule.source));
    // An include rule ends in this branch: its other fields, even if set, don't reach the dump.
    if (rule.kind == ParsedRule::include_rule) {
        put(o, "include", rule.include);
        if (rule.apply_prototype)
            o.emplace("apply_prototype", value(true));
        return value(std::move(o));
    }
    // Indexed by the numeric value of RuleAction, so the names must stay in the enum's order and a
    // new action needs its name here.
    static const char* const actions[] = {"none", "push", "pop", "set", "embed", "branch", "fail"};
    put(o, "match", rule.pattern);
    put(o, "scope", rule.scope);
    put(o, "captures", rule.captures);
    if (rule.action != RuleAction::none)
        o.emplace("action", value(actions[static_cast<uint32_t>(rule.action)]));
    put(o, "targets", rule.targets);
    if (!rule.with_prototype.empty())
        o.emplace("with_prototype", dump_rules(rule.with_prototype));
    put(o, "embed_scope", rule.embed_scope);
    put(o, "escape", rule.escape);
    put(o, "escape_captures", rule.escape_captures);
    put(o, "branch_point", rule.branch_point);
    // The count is tested by itself, not through the action, so a non-zero count shows beside any
    // action.
    if (rule.pop_count != 0)
        o.emplace("pop", value(static_cast<int64_t>(rule.pop_count)));
    return value(std::move(o));
}

value dump_rules(const std::vector<ParsedRule>& rules) {
    value::array out;
    for (const ParsedRule& rule : rules)
        out.push_back(dump_rule(rule));
    return value(std::move(out));
}

value dump_context(const ParsedContext& c) {
    value::object o;
    o.emplace("source", value(c.source));
    // Packed like the positions in located, so 0x00020003 gives "3:2".
    if (c.position != -1) {
        const auto bits = static_cast<uint32_t>(c.position);
        o.emplace("at", value(std::to_string(bits & 0xFFFF) + ":" + std::to_string(bits >> 16)));
    }
    put(o, "meta_scope", c.meta_scope);
    put(o, "meta_content_scope", c.meta_content_scope);
    if (!c.meta_prototype.empty())
        o.emplace("meta_prototype", value(c.meta_prototype));
    if (c.clear_scopes != 0)
        o.emplace("clear_scopes", value(c.clear_scopes));
    o.emplace("version", value(static_cast<int64_t>(c.version)));
    if (!c.include_prototype)
        o.emplace("include_prototype", value(false));
    // Any mode other than none and prepend is written as append.
    if (c.merge_mode != ParsedContext::merge_none)
        o.emplace("merge_mode", value(c.merge_mode == ParsedContext::merge_prepend ? "prepend" : "append"));
    o.emplace("rules", dump_rules(c.rules));
    return value(std::move(o));
}

} // namespace

value dump_parsed_syntax(const ParsedSyntax& syntax) {
    value::object o;
    put(o, "name", syntax.name);
    put(o, "symbol_name", syntax.symbol_name);
    put(o, "first_line_match", syntax.first_line_match);
    put(o, "scope", syntax.scope);
    put(o, "file_extensions", syntax.file_extensions);
    put(o, "hidden_file_extensions", syntax.hidden_file_extensions);
    put(o, "extends", syntax.extends);
    if (syntax.hidden)
        o.emplace("hidden", value(true));
    value::object variables;
    for (const auto& [name, text] : syntax.variables)
        variables.emplace(name, located(text));
    if (!variables.empty())
        o.emplace("variables", value(std::move(variables)));
    value::object contexts;
    for (const auto& [name, context] : syntax.contexts)
        contexts.emplace(name, dump_context(context));
    o.emplace("contexts", value(std::move(contexts)));
    return value(std::move(o));
}

} // namespace syntax_test
