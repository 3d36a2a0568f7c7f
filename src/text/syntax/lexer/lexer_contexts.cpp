// Ordering and pruning resolved contexts into lexer context descriptions.
#include "text/syntax/lexer/lexer_contexts.h"

#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/resolve/syntax_references.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

namespace {

// Only for these four actions does build_lexer_contexts turn the written targets into context
// pointers; the targets of a rule with another action do not reach its pattern.
bool has_context_targets(RuleAction action) {
    return action == RuleAction::push || action == RuleAction::set || action == RuleAction::branch ||
           action == RuleAction::embed;
}

// An embed whose single target refers to another syntax has no context here to point at, so
// build_lexer_contexts stores the reference as text. With two targets or more, each one has to
// name a context of this syntax.
bool is_foreign_embed(const ResolvedRule& rule) {
    return rule.action == RuleAction::embed && rule.targets.size() == 1 &&
           is_syntax_reference(rule.targets[0]);
}

// The names of the contexts to keep: every written name, and every generated one still
// referenced once the unreferenced ones have released their own references. Counts are 32 bits
// wide so that a context named by 65,536 rules or more is not taken for unreferenced.
std::vector<std::string> kept_context_names(const ResolvedSyntax& syntax) {
    std::vector<std::string> kept;
    std::map<std::string, uint32_t> counts;
    for (const auto& [name, context] : syntax.contexts) {
        // Generated names start at zero, so that one which no rule mentions still has an entry and
        // is found by the scan for zero counts.
        if (is_generated_context_name(name))
            counts.try_emplace(name, 0);
        else
            kept.push_back(name);
    }
    // Every mention counts, including a second one in the same rule and those in contexts that
    // will be dropped; the queue takes the latter back one by one.
    for (const auto& [name, context] : syntax.contexts) {
        for (const ResolvedRule& rule : context.rules) {
            for (const std::string& target : rule.targets) {
                if (is_generated_context_name(target))
                    ++counts[target];
            }
        }
    }
    // Say "main" targets generated A, and nothing targets generated B, which targets generated C.
    // The counts are A 1, B 0, C 1: B is queued, releasing its reference takes C to 0 and queues C
    // as well, and only A stays beside "main".
    std::deque<std::string> queue;
    for (const auto& [name, count] : counts) {
        if (count == 0)
            queue.push_back(name);
    }
    while (!queue.empty()) {
        const std::string name = std::move(queue.front());
        queue.pop_front();
        const auto context = syntax.contexts.find(name);
        if (context == syntax.contexts.end())
            continue;
        for (const ResolvedRule& rule : context->second.rules) {
            for (const std::string& target : rule.targets) {
                if (!is_generated_context_name(target))
                    continue;
                uint32_t& count = counts[target];
                // A name joins the queue only when its count drops to zero, so it releases its own
                // targets once; the test before the decrement keeps the unsigned count from
                // wrapping.
                if (count > 0 && --count == 0)
                    queue.push_back(target);
            }
        }
    }
    for (const auto& [name, count] : counts) {
        // Counting also made entries for generated names that no context bears. They must not be
        // kept, because build_lexer_contexts looks up each kept name with at(), which throws for
        // an absent one.
        if (count != 0 && syntax.contexts.contains(name))
            kept.push_back(name);
    }
    std::sort(kept.begin(), kept.end(),
              [](const std::string& a, const std::string& b) { return context_order(a, b); });
    return kept;
}

// Values from 1 to 6 pass unchanged and all others become 0, so the narrowing to a byte loses
// nothing.
uint8_t action_number(RuleAction action) {
    const auto value = static_cast<uint32_t>(action);
    return value >= 1 && value <= 6 ? static_cast<uint8_t>(value) : 0;
}

std::vector<substring> intern_all(lexer_spec_strings& strings, const std::vector<std::string>& texts) {
    std::vector<substring> out;
    out.reserve(texts.size());
    for (const std::string& text : texts)
        out.push_back(strings.intern(text));
    return out;
}

} // namespace

bool context_order(std::string_view left, std::string_view right) {
    // std::sort needs a strict order in which no name precedes itself; without this test "main"
    // would come before "main".
    if (left == right)
        return false;
    if (left == "main")
        return true;
    if (right == "main")
        return false;
    return left < right;
}

void build_lexer_contexts(const ResolvedSyntax& syntax, lexer_spec_strings& strings,
                          std::vector<LexerContextSpec>& out, substring syntax_path) {
    const std::vector<std::string> kept = kept_context_names(syntax);
    // Targets point into out: no reallocation once the first description is in.
    out.reserve(out.size() + kept.size());
    std::unordered_map<std::string, LexerContextSpec*> made;
    // The first pass makes every description and the second fills in the patterns, since a rule
    // may target its own context or one later in the order and needs an address for it.
    for (const std::string& name : kept) {
        const ResolvedContext& context = syntax.contexts.at(name);
        LexerContextSpec& spec = out.emplace_back();
        make_resolved_context(spec, strings, substring(), 0, context.meta_scope, context.meta_content_scope,
                              syntax.scope, context.clear_scopes);
        spec.source = strings.intern(context.source);
        spec.position = context.position;
        spec.version = context.version;
        made.emplace(name, &spec);
    }
    for (const std::string& name : kept) {
        const ResolvedContext& context = syntax.contexts.at(name);
        LexerContextSpec& spec = *made.at(name);
        spec.name = strings.intern(name);
        spec.patterns.reserve(context.rules.size());
        for (const ResolvedRule& rule : context.rules) {
            LexerPatternSpec pattern;
            pattern.action = action_number(rule.action);
            if (is_foreign_embed(rule)) {
                pattern.embed_reference = strings.intern(rule.targets[0]);
            } else if (has_context_targets(rule.action)) {
                for (const std::string& target : rule.targets) {
                    // "$top_level_main" is looked up as this syntax's own "main", while the error
                    // message keeps the name as it was written.
                    const std::string& local = target == "$top_level_main" ? std::string("main") : target;
                    const auto found = made.find(local);
                    // Pruning cannot cause this: a count reaches zero only when no kept context
                    // refers to the name, so a target not found here has no context at all.
                    if (found == made.end())
                        throw ParseException(syntax_path.to_string() + ": no such target " + target);
                    pattern.targets.push_back(found->second);
                }
            }
            if (rule.action == RuleAction::branch || rule.action == RuleAction::fail) {
                const auto number = syntax.branch_points.find(rule.branch_point);
                pattern.branch_point = number == syntax.branch_points.end() ? 0 : number->second;
            }
            pattern.pop_count = rule.pop_count;
            pattern.pattern = strings.intern(rule.pattern);
            pattern.scope = strings.intern(rule.scope);
            pattern.captures = intern_all(strings, rule.captures);
            pattern.embed_scope = strings.intern(rule.embed_scope);
            pattern.escape = strings.intern(rule.escape);
            pattern.escape_captures = intern_all(strings, rule.escape_captures);
            spec.patterns.push_back(std::move(pattern));
        }
    }
}
