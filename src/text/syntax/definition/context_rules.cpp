// The rule list reader of syntax-definition contexts.
#include "text/syntax/definition/context_rules.h"

#include "core/json/json_value.h"
#include "text/syntax/errors/parse_exception.h"

namespace {

// Turns parsed document values into ParsedRule records, throwing ParseException at the first thing
// it cannot accept. read_context_rules hands each element to read_one_rule, which first lets
// read_meta_rule take context settings and otherwise builds an include or a match record. For a
// match, read_action picks the action and returns the value naming its targets, which read_targets
// then copies. Nested with_prototype lists go back through read_context_rules with a null context.
// One set of branch point names is passed through the whole descent, so a repeated name is caught
// across nested lists too.
const value* string_member(const value& object, const char* key) {
    const value* v = definition_member(object, key);
    return v && v->is_string() ? v : nullptr;
}

const value* boolean_member(const value& object, const char* key) {
    const value* v = definition_member(object, key);
    return v && v->is_boolean() ? v : nullptr;
}

bool is_number(const value& v) {
    return v.is_integer() || v.is_floating();
}

// n starts at 0, so if get_int64 stores nothing the result is 0, which both callers reject as
// below 1.
int64_t truncated(const value& v) {
    int64_t n = 0;
    v.get_int64(n);
    return n;
}

LocatedString located(const value& v) {
    return {v.string_value(), v.position()};
}

[[noreturn]] void fail(const char* message, int32_t position, const std::string& source) {
    throw ParseException(message, position, source);
}

// Meta rules set the context and take the whole rule; false when none of them applies.
bool read_meta_rule(const std::string& source, const value& rule, ParsedContext& context) {
    // A key with a value of the wrong type counts as absent, so a lone meta_scope: 5 falls through
    // the later tests and ends as "expected match or include" in read_one_rule.
    if (const value* v = string_member(rule, "meta_scope")) {
        context.meta_scope = located(*v);
        return true;
    }
    if (const value* v = string_member(rule, "meta_content_scope")) {
        context.meta_content_scope = located(*v);
        return true;
    }
    if (const value* v = boolean_member(rule, "meta_include_prototype")) {
        context.include_prototype = v->boolean_value();
        return true;
    }
    if (const value* v = string_member(rule, "meta_prototype")) {
        context.meta_prototype = v->string_value();
        return true;
    }
    if (const value* v = definition_member(rule, "meta_prepend")) {
        if (v->is_boolean() && v->boolean_value()) {
            // merge_mode stays on the context between rules, so the conflict is found in either
            // order and across separate entries, while repeating the same flag changes nothing.
            if (context.merge_mode == ParsedContext::merge_append)
                fail("meta_prepend and meta_append are exclusive options", rule.position(), source);
            context.merge_mode = ParsedContext::merge_prepend;
        }
        // Reached for false and for non-boolean values as well: the entry is used up without
        // effect and never gets to the match or include test.
        return true;
    }
    if (const value* v = definition_member(rule, "meta_append")) {
        if (v->is_boolean() && v->boolean_value()) {
            if (context.merge_mode == ParsedContext::merge_prepend)
                fail("meta_prepend and meta_append are exclusive options", rule.position(), source);
            context.merge_mode = ParsedContext::merge_append;
        }
        return true;
    }
    if (const value* v = definition_member(rule, "clear_scopes")) {
        if (v->is_boolean() && v->boolean_value()) {
            // -1 is kept apart from real counts, which start at 1, and from the 0 of a context
            // without this entry.
            context.clear_scopes = -1;
        } else if (is_number(*v)) {
            const int64_t n = truncated(*v);
            if (n < 1)
                fail("clear_scopes must be greater than or equal to 1", rule.position(), source);
            // Clamped because a bare cast would turn 4294967295 into -1, the mark for true; it is
            // stored as 2147483647 instead.
            context.clear_scopes = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
        } else {
            fail("clear_scopes must be a boolean or an integer", rule.position(), source);
        }
        return true;
    }
    return false;
}

// Takes names only. Inline rule lists under push, set and branch must have been replaced by
// generated names beforehand, as syntax_reader.cpp does; a list that still holds rule objects
// fails here. An empty list passes and adds no targets.
void read_targets(const std::string& source, const value& targets, ParsedRule& parsed) {
    if (targets.is_string()) {
        parsed.targets.push_back(located(targets));
        return;
    }
    if (targets.is_array()) {
        bool all_strings = true;
        for (const value& element : targets.elements())
            all_strings = all_strings && element.is_string();
        if (all_strings) {
            for (const value& element : targets.elements())
                parsed.targets.push_back(located(element));
            return;
        }
    }
    fail("unexpected action type, expected string or a list of strings", targets.position(), source);
}

// Large counts are clamped, since 4294967296 cast to 32 bits would become 0, which means no pop;
// it is returned as 4294967295.
uint32_t pop_count_of(const std::string& source, const value& rule, const value& pop) {
    const int64_t n = truncated(pop);
    if (n < 1)
        fail("pop must be true or an integer >= 1", rule.position(), source);
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// Chooses the action by the first action key present and reads what that action needs.
const value* read_action(const std::string& source, const value& rule, ParsedRule& parsed,
                         std::set<std::string>& branch_point_names) {
    // The order of these tests is the precedence: a rule with both push and set is a push, and its
    // set is not read. pop comes last because it can also stand beside branch, embed, push or set
    // as a count, and is the action itself only when no earlier key claimed the rule.
    if (const value* branch = definition_member(rule, "branch")) {
        parsed.action = RuleAction::branch;
        read_rule_pop(source, rule, parsed);
        const value* name = string_member(rule, "branch_point");
        if (!name)
            fail("must specify branch_point with branch", rule.position(), source);
        // The set outlives this rule and is shared by all contexts of the definition, so a branch
        // point name must be unique in the whole syntax and not just in its context.
        if (!branch_point_names.insert(name->string_value()).second)
            fail("duplicate branch_point", name->position(), source);
        parsed.branch_point = located(*name);
        return branch;
    }
    if (const value* fail_to = string_member(rule, "fail")) {
        parsed.action = RuleAction::fail;
        parsed.branch_point = located(*fail_to);
        if (const value* scope = string_member(rule, "scope"))
            fail("may not specify scope with fail", scope->position(), source);
        if (const value* captures = definition_member(rule, "captures"))
            fail("may not specify captures with fail", captures->position(), source);
        // Null makes read_one_rule skip read_targets: this action names a branch point, not
        // contexts.
        return nullptr;
    }
    if (const value* embed = definition_member(rule, "embed")) {
        parsed.action = RuleAction::embed;
        read_rule_pop(source, rule, parsed);
        if (const value* scope = string_member(rule, "embed_scope"))
            parsed.embed_scope = located(*scope);
        const value* escape = string_member(rule, "escape");
        if (!escape)
            fail("must specify escape with embed", rule.position(), source);
        parsed.escape = located(*escape);
        const value* escape_captures = definition_member(rule, "escape_captures");
        if (escape_captures && escape_captures->is_object())
            read_rule_captures(source, rule, *escape_captures, parsed.escape_captures);
        return embed;
    }
    if (const value* push = definition_member(rule, "push")) {
        parsed.action = RuleAction::push;
        read_rule_pop(source, rule, parsed);
        return push;
    }
    if (const value* set = definition_member(rule, "set")) {
        parsed.action = RuleAction::set;
        read_rule_pop(source, rule, parsed);
        // set replaces the current context, so it pops one level unless told otherwise: set alone
        // gives 1, set with pop: 2 keeps 2.
        if (parsed.pop_count == 0)
            parsed.pop_count = 1;
        return set;
    }
    if (const value* pop = definition_member(rule, "pop")) {
        // pop: false, or a pop that is neither boolean nor number, leaves the action at none.
        if (pop->is_boolean() && pop->boolean_value()) {
            parsed.action = RuleAction::pop;
            parsed.pop_count = 1;
        } else if (is_number(*pop)) {
            parsed.action = RuleAction::pop;
            parsed.pop_count = pop_count_of(source, rule, *pop);
        }
    }
    return nullptr;
}

void read_one_rule(const std::string& default_source, const value& rule, ParsedContext* context,
                   std::vector<ParsedRule>& out, std::set<std::string>& branch_point_names) {
    // Rules merged from several files carry the path of their own file in "__source__", so errors
    // and parsed.source name the file that wrote the rule. Untagged rules belong to
    // default_source.
    const value* tagged = string_member(rule, "__source__");
    const std::string source = tagged ? tagged->string_value() : default_source;
    // Tested before anything else to give an exact message. Without it, a hyphenated
    // with-prototype beside a match would be dropped silently.
    static const char* const misspelt[][2] = {
        {"meta-scope", "expected meta_scope, not meta-scope"},
        {"meta-content-scope", "expected meta_content_scope, not meta-content-scope"},
        {"meta-include-prototype", "expected meta_include_prototype, not meta-include-prototype"},
        {"with-prototype", "expected with_prototype, not with-prototype"},
    };
    for (const auto& [key, message] : misspelt) {
        if (definition_member(rule, key))
            fail(message, rule.position(), source);
    }
    // In a with_prototype list context is null, so an entry holding nothing but a meta key fails
    // below as neither match nor include.
    if (context && read_meta_rule(source, rule, *context))
        return;
    const value* match = definition_member(rule, "match");
    const value* include = definition_member(rule, "include");
    if (match && include)
        fail("must specify match or include, not both", rule.position(), source);
    if (!match && !include)
        fail("expected match or include", rule.position(), source);

    ParsedRule parsed;
    parsed.source = source;
    if (include) {
        parsed.kind = ParsedRule::include_rule;
        if (!include->is_string())
            fail("include must be a string", rule.position(), source);
        parsed.include = located(*include);
        if (const value* apply = boolean_member(rule, "apply_prototype"))
            parsed.apply_prototype = apply->boolean_value();
        out.push_back(std::move(parsed));
        return;
    }
    parsed.kind = ParsedRule::match_rule;
    if (!match->is_string())
        fail("invalid type for match", match->position(), source);
    parsed.pattern = located(*match);
    // The returned pointer refers into rule itself, so nothing is copied until read_targets; null
    // means the action has no targets.
    if (const value* targets = read_action(source, rule, parsed, branch_point_names))
        read_targets(source, *targets, parsed);
    if (const value* scope = string_member(rule, "scope"))
        parsed.scope = located(*scope);
    const value* captures = definition_member(rule, "captures");
    if (captures && captures->is_object())
        read_rule_captures(source, rule, *captures, parsed.captures);
    // The nested list shares branch_point_names, so its names may not repeat those outside it. A
    // with_prototype that is not a list is skipped.
    const value* with_prototype = definition_member(rule, "with_prototype");
    if (with_prototype && with_prototype->is_array())
        read_context_rules(default_source, *with_prototype, nullptr, parsed.with_prototype,
                           branch_point_names);
    out.push_back(std::move(parsed));
}

// Decimal from the start with an optional sign; the first other character ends it. Saturates
// far above the largest accepted index.
int64_t leading_integer(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once n reaches 1000000 further digits are consumed but not added, so n cannot overflow:
        // "12345678" stops at 1234567, still far above the limit of 256 that the caller tests.
        if (n < 1000000)
            n = n * 10 + (text[i] - '0');
    }
    return negative ? -n : n;
}

} // namespace

// The result points into the object's own storage, so it is good only while the object lives and
// that member is not removed.
const value* definition_member(const value& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto& members = object.members();
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
}

// Leaves pop_count as it was when pop is missing, false or of another type. A number must be at
// least 1, so pop: 0 throws where pop: false is accepted.
void read_rule_pop(const std::string& source, const value& rule, ParsedRule& parsed) {
    const value* pop = definition_member(rule, "pop");
    if (!pop)
        return;
    if (pop->is_boolean()) {
        if (pop->boolean_value())
            parsed.pop_count = 1;
        return;
    }
    if (is_number(*pop))
        parsed.pop_count = pop_count_of(source, rule, *pop);
}

void read_rule_captures(const std::string& source, const value& rule, const value& captures,
                        std::vector<LocatedString>& out) {
    for (const auto& [key, scope] : captures.members()) {
        const int64_t index = leading_integer(key);
        // leading_integer gives 0 for text without digits, so 0 is believed only when the key is
        // exactly "0"; otherwise a key such as "name" would set group 0. Trailing text after
        // digits is ignored, so "2x" means group 2.
        if (index < 0 || index > 256 || (index == 0 && key != "0"))
            fail("bad capture index", rule.position(), source);
        // The vector is indexed by group number and grows as needed, leaving gaps as empty strings
        // at position -1: keys "1" and "3" give four entries, with 0 and 2 empty.
        if (out.size() < static_cast<size_t>(index) + 1)
            out.resize(static_cast<size_t>(index) + 1);
        if (!scope.is_string())
            fail("capture scope must be a string", rule.position(), source);
        out[static_cast<size_t>(index)] = located(scope);
    }
}

// rules must already be known to be a list; both callers test that first. Records are appended in
// list order, while meta rules change context and add nothing to out.
void read_context_rules(const std::string& default_source, const value& rules, ParsedContext* context,
                        std::vector<ParsedRule>& out, std::set<std::string>& branch_point_names) {
    for (const value& rule : rules.elements())
        read_one_rule(default_source, rule, context, out, branch_point_names);
}
