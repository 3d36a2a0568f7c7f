// Variable references are found with our own engine; values are expanded again at every use.
#include "text/syntax/resolve/syntax_variables.h"

#include "text/regex/program/fast_regex.h"
#include "text/syntax/errors/parse_exception.h"

#include <vector>

namespace {

// Replaces variable references in patterns and escapes by text, following references inside the
// values recursively. expand_syntax_variables walks the contexts and their nested rule lists, and
// expand turns a failed expand_at into an exception. The depth limit is what stops a variable that
// refers to itself.
constexpr int expansion_depth_limit = 10;

const fast_regex& reference_pattern() {
    // Compiled on first use and then shared; its one group captures the bare name.
    static const fast_regex pattern = [] {
        fast_regex compiled;
        compiled.compile(substring("\\{\\{([A-Za-z_][A-Za-z_0-9]*)\\}\\}"), regex_compile_direct);
        return compiled;
    }();
    return pattern;
}

void expand_rules(std::vector<ParsedRule>& rules, const variable_expander& expander) {
    for (ParsedRule& rule : rules) {
        if (rule.kind != ParsedRule::match_rule)
            continue;
        rule.pattern.text = expander.expand(rule.pattern);
        rule.escape.text = expander.expand(rule.escape);
        expand_rules(rule.with_prototype, expander);
    }
}

} // namespace

// Only a reference is kept, so the map must outlive the expander.
variable_expander::variable_expander(const std::map<std::string, LocatedString>& variables)
    : variables_(variables) {}

bool variable_expander::expand_at(substring text, int depth, std::string& out, std::string& missing) const {
    // The text itself is depth 0 and a value it names depth 1. A chain of nine values works; a
    // tenth fails here, even if it is plain text, and leaves missing untouched.
    if (depth >= expansion_depth_limit)
        return false;
    bool ok = true;
    const fast_regex& pattern = reference_pattern();
    std::vector<regex_span> groups;
    const char* at = text.begin;
    while (at < text.end) {
        regex_span match;
        if (!pattern.match_captures(substring(at, text.end), &match, &groups) || groups.empty())
            break;
        out.append(at, match.first);
        const std::string name(groups[0].first, groups[0].second);
        const auto found = variables_.find(name);
        if (found == variables_.end()) {
            // The unknown reference stays in the output and the scan goes on, so a later unknown
            // name overwrites this one.
            out.append(match.first, match.second);
            missing = name;
            ok = false;
        } else if (!expand_at(found->second.text, depth + 1, out, missing)) {
            ok = false;
        }
        // Goes on behind the reference in the source text; the inserted value was already expanded
        // by the nested call.
        at = match.second;
    }
    out.append(at, text.end);
    return ok;
}

std::string variable_expander::expand(const LocatedString& text) const {
    std::string out;
    std::string missing;
    if (!expand_at(text.text, 0, out, missing)) {
        // An unknown name takes precedence when the text also runs into the depth limit.
        if (!missing.empty())
            throw ParseException("missing variable " + missing, text.position);
        throw ParseException("recursive variable reference");
    }
    return out;
}

std::string expand_variables(const LocatedString& text, const variable_expander& expander) {
    return expander.expand(text);
}

void expand_syntax_variables(ParsedSyntax& syntax) {
    const variable_expander expander(syntax.variables);
    for (auto& [name, context] : syntax.contexts) {
        expand_rules(context.injected_rules, expander);
        expand_rules(context.rules, expander);
    }
}
