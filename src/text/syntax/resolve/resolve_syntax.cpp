// Resolving contexts one by one from a work list that imports and with_prototype copies extend.
#include "text/syntax/resolve/resolve_syntax.h"

#include "core/base/log.h"
#include "text/syntax/definition/definition_source.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/resolve/syntax_references.h"
#include "text/syntax/resolve/syntax_variables.h"

namespace {

// Includes are followed without remembering which contexts were visited, so this depth is what
// ends an include loop.
constexpr int include_depth_limit = 256;

std::vector<std::string> texts(const std::vector<LocatedString>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const LocatedString& text : list)
        out.push_back(text.text);
    return out;
}

// Splices the rules of the named context into context at the place of the include. It calls
// flatten_rules, which calls it again for nested includes, with depth one higher at each level.
void flatten_include(definition_source& build, const ParsedRule& rule, resolution_work& work,
                     ResolvedContext& context, std::map<std::string, int32_t>& branch_points,
                     const std::string& syntax_path, int depth) {
    std::string name = rule.include.text;
    // The import works on the local copy of the name, and whatever name it holds afterwards is
    // looked up below.
    if (is_syntax_reference(name))
        import_syntax_reference(build, work, name);
    if (name == "$top_level_main")
        name = "main";
    const auto found = work.contexts.find(name);
    // An unknown include is logged and left out, and the rest of the context still resolves; an
    // unknown prototype in resolve_syntax throws instead.
    if (found == work.contexts.end()) {
        const ParseException missing("no such context " + name, rule.include.position);
        log_stream(__func__, __FILE__, __LINE__) << missing.what() << " of " << rule.source;
        return;
    }
    // Copied: flattening may add contexts or replace imported ones.
    const ParsedContext included = found->second;
    // The included context's prototype is spliced in only when the include rule asks for it, and
    // then ahead of the context's own rules.
    if (rule.apply_prototype && included.include_prototype != 0 && !included.meta_prototype.empty()) {
        const auto prototype = work.contexts.find(included.meta_prototype);
        if (prototype != work.contexts.end()) {
            const std::vector<ParsedRule> prototype_rules = prototype->second.rules;
            flatten_rules(build, prototype_rules, work, context, branch_points, syntax_path, depth + 1);
        }
    }
    flatten_rules(build, included.rules, work, context, branch_points, syntax_path, depth + 1);
}

// Embed takes exactly one target, push and set one or more, branch two or more. With too few there
// is no target to point at, so the error carries the pattern's position; a surplus embed target is
// reported at its own.
void check_target_count(const ParsedRule& rule) {
    const size_t count = rule.targets.size();
    switch (rule.action) {
    case RuleAction::push:
    case RuleAction::set:
    case RuleAction::embed:
        if (count == 0)
            throw ParseException("at least one target is required", rule.pattern.position);
        if (rule.action == RuleAction::embed && count > 1)
            throw ParseException("only one target is allowed for embed", rule.targets[1].position);
        break;
    case RuleAction::branch:
        if (count < 2)
            throw ParseException("at least two targets are required for branch", rule.pattern.position);
        break;
    case RuleAction::none:
    case RuleAction::pop:
    case RuleAction::fail:
        break;
    }
}

void flatten_match(definition_source& build, const ParsedRule& rule, resolution_work& work,
                   ResolvedContext& context, std::map<std::string, int32_t>& branch_points) {
    ResolvedRule resolved;
    resolved.pattern = rule.pattern.text;
    resolved.scope = rule.scope.text;
    resolved.captures = texts(rule.captures);
    resolved.action = rule.action;
    resolved.targets = texts(rule.targets);
    resolved.embed_scope = rule.embed_scope.text;
    resolved.escape = rule.escape.text;
    resolved.escape_captures = texts(rule.escape_captures);
    resolved.branch_point = rule.branch_point.text;
    resolved.pop_count = static_cast<int32_t>(rule.pop_count);
    // Numbers follow first appearance across the whole syntax. The map starts with the empty name
    // at 0, so the first named point gets 1 and the next 2; a repeated name keeps its number.
    if (!resolved.branch_point.empty() && branch_points.count(resolved.branch_point) == 0) {
        const auto next = static_cast<int32_t>(branch_points.size());
        branch_points.emplace(resolved.branch_point, next);
    }
    // Must come before with_prototype is handled: it guarantees push and set a target, without
    // which back() below would be undefined.
    check_target_count(rule);
    // Embed targets keep their reference text and import nothing here, so a syntax that embeds
    // another does not pull in its contexts at this point.
    if (rule.action != RuleAction::embed) {
        for (std::string& target : resolved.targets) {
            if (is_syntax_reference(target))
                import_syntax_reference(build, work, target);
        }
    }
    if (!rule.with_prototype.empty()) {
        if (rule.action != RuleAction::push && rule.action != RuleAction::set)
            throw ParseException("with_prototype is only valid in conjunction with push or set");
        // Only the last target is replaced, by the name apply_with_prototype returns. This follows
        // the import loop, so an external target has been imported by then.
        std::string& last = resolved.targets.back();
        last =
            apply_with_prototype(build, work, last, rule.with_prototype, rule_list_hash(rule.with_prototype));
    }
    context.rules.push_back(std::move(resolved));
}

} // namespace

// Appends to context in source order, with includes expanded in place: a, include of (b, c), d
// becomes a, b, c, d. A throw leaves the context partly filled.
void flatten_rules(definition_source& build, const std::vector<ParsedRule>& rules, resolution_work& work,
                   ResolvedContext& context, std::map<std::string, int32_t>& branch_points,
                   const std::string& syntax_path, int depth) {
    if (depth >= include_depth_limit)
        throw ParseException("stack overflow, it's likely there's an include loop");
    for (const ParsedRule& rule : rules) {
        if (rule.kind == ParsedRule::match_rule)
            flatten_match(build, rule, work, context, branch_points);
        else
            flatten_include(build, rule, work, context, branch_points, syntax_path, depth);
    }
}

// Fills the header fields, then resolves each context into out.contexts. Errors surface as
// ParseException and leave out partly filled, so callers should not use it after a throw.
void resolve_syntax(definition_source& build, substring path, ResolvedSyntax& out, bool header_only) {
    std::string resolved_path = path.to_string();
    ParsedSyntax parsed;
    build.load_parsed_syntax(resolved_path, parsed);
    out.name = parsed.name.text;
    out.symbol_name = parsed.symbol_name.text;
    out.first_line_match = parsed.first_line_match.text;
    out.scope = parsed.scope.text;
    out.file_extensions = texts(parsed.file_extensions);
    out.hidden_file_extensions = texts(parsed.hidden_file_extensions);
    out.hidden = parsed.hidden;
    // Reserves 0 for rules without a branch point, which also makes the numbering in flatten_match
    // start at 1.
    out.branch_points.emplace(std::string(), 0);
    if (header_only)
        return;
    // Done before the contexts move to the work list, because rules are copied from there as they
    // stand.
    expand_syntax_variables(parsed);
    resolution_work work;
    for (auto& [name, context] : parsed.contexts)
        work.add(name, std::move(context));
    parsed = ParsedSyntax{};
    const std::string syntax_path = path.to_string();
    // An index and a fresh size on each pass, because resolving a context can append imported
    // contexts and with_prototype copies; iterators would not survive the growth.
    for (size_t i = 0; i < work.worklist.size(); ++i) {
        const std::string name = work.worklist[i];
        // Name and context are copied, since flattening may grow the list or change the map they
        // come from.
        const ParsedContext context = work.contexts.at(name);
        ResolvedContext resolved;
        resolved.source = context.source;
        resolved.position = context.position;
        resolved.meta_scope = context.meta_scope.text;
        resolved.meta_content_scope = context.meta_content_scope.text;
        resolved.clear_scopes = context.clear_scopes;
        resolved.version = context.version;
        // Injected rules come first, then the prototype's, then the context's own. Each list
        // starts again at depth 0, so the limit applies to one chain of includes and not to the
        // context as a whole.
        flatten_rules(build, context.injected_rules, work, resolved, out.branch_points, syntax_path, 0);
        if (context.include_prototype != 0 && !context.meta_prototype.empty()) {
            const auto prototype = work.contexts.find(context.meta_prototype);
            if (prototype == work.contexts.end())
                throw ParseException("unknown prototype " + context.meta_prototype);
            const std::vector<ParsedRule> prototype_rules = prototype->second.rules;
            flatten_rules(build, prototype_rules, work, resolved, out.branch_points, syntax_path, 0);
        }
        flatten_rules(build, context.rules, work, resolved, out.branch_points, syntax_path, 0);
        out.contexts[name] = std::move(resolved);
    }
}
