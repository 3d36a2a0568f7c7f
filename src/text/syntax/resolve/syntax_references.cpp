// Imports of other syntax files and with_prototype copies. Copies are made from an explicit
// stack, so a chain of thousands of contexts does not deepen the call stack.
#include "text/syntax/resolve/syntax_references.h"

#include "core/base/log.h"
#include "core/codec/byte_stream.h"
#include "core/codec/md5.h"
#include "text/syntax/cache/parsed_rule_encoding.h"
#include "text/syntax/definition/definition_source.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/grammar/tm_language.h"
#include "text/syntax/resolve/syntax_variables.h"

#include <memory>

namespace {

// Brings contexts of other syntax files into the shared work object and makes the copies that
// carry extra rules, each under a name built from the rules' hash so that it is found again
// instead of made twice. copy_name imports a target that reaches into another file, adds the copy
// and pushes a frame for it. step_frame rewrites the copy in three phases and gives way whenever a
// call has pushed another frame. apply_with_prototype runs the frames until the stack is empty, so
// a finished name stands for everything the copy reaches.
constexpr size_t context_sanity_limit = 25000;
constexpr std::string_view top_level_main = "$top_level_main";

// The check runs before a copy is made, so the map may hold 25001 contexts; the next copy_name
// call then throws, even if it would only have found an existing name.
void check_context_limit(const resolution_work& work) {
    if (work.contexts.size() > context_sanity_limit)
        throw ParseException(
            "Apparent recursion within a with_prototype action: 25000 context sanity limit hit");
}

// Bare names in an imported file mean that file's own contexts, and two files may both have a
// "comments", so the names are made distinct before they share one map. Match rules can also carry
// a with_prototype list, which the recursion reaches.
void qualify_rules(std::vector<ParsedRule>& rules, const std::string& file) {
    for (ParsedRule& rule : rules) {
        if (rule.kind != ParsedRule::match_rule) {
            rule.include.text = qualify_reference(rule.include.text, file);
            continue;
        }
        for (LocatedString& target : rule.targets)
            target.text = qualify_reference(target.text, file);
        qualify_rules(rule.with_prototype, file);
    }
}

using shared_rules = std::shared_ptr<const std::vector<ParsedRule>>;

// A copy being filled in: which rules it carries and how far its rewriting has come. Frames
// stand in for the recursion of copying everything a copy reaches, depth first.
struct copy_frame {
    std::string name;
    shared_rules rules;
    std::string hash;
    // Embeds come first because they turn into pushes whose new targets the last phase then copies
    // as well; that is how embedded contexts come to carry this frame's rules too.
    enum { embeds, meta_prototype, targets } phase = embeds;
    // Where to resume: the next rule and, in the last phase, the next target within it. Both are
    // moved on before a call, so a frame that gave way does not repeat the step.
    size_t rule = 0;
    size_t target = 0;
};

// The name that stands for target under the rules with this hash. A copy not made yet is made
// here and gets a frame on the stack, which must be finished before its caller goes on.
std::string copy_name(definition_source& build, resolution_work& work, std::string target,
                      const shared_rules& rules, const std::string& hash, std::vector<copy_frame>& stack) {
    check_context_limit(work);
    if (is_syntax_reference(target))
        import_syntax_reference(build, work, target);
    // With hash H, "H::string" and "G::H::string" come back as they stand, so the same rules are
    // not stacked on such a copy again.
    if (target.compare(0, hash.size() + 2, hash + "::") == 0 ||
        target.find("::" + hash + "::") != std::string::npos)
        return target;
    const auto found = work.contexts.find(target);
    if (found == work.contexts.end())
        return target;
    std::string name = prototype_context_name(target, hash);
    // The copy enters the map before its own targets are rewritten. A context that pushes itself
    // therefore finds its copy here and takes the name without a new frame, which is what ends
    // cycles.
    if (work.contexts.count(name) == 0) {
        ParsedContext& copy = work.add(name, found->second);
        for (ParsedRule& rule : copy.rules) {
            // The copy gets branch points of its own: "b" becomes "H::b", apart from the one in
            // the original context.
            if (!rule.branch_point.text.empty())
                rule.branch_point.text = prototype_context_name(rule.branch_point.text, hash);
        }
        stack.push_back(copy_frame{name, rules, hash});
    }
    return name;
}

// Rewrites an embed inside a copy into a push of an escape context and a copy of the embedded
// context whose first rule pops where the escape would match.
void rewrite_embed(definition_source& build, resolution_work& work, ParsedRule& rule, uint8_t version,
                   std::vector<copy_frame>& stack) {
    // The escape text is matched twice: the embedded copy pops on a lookahead that consumes
    // nothing, then the escape context beneath it matches the text itself, applies the escape
    // captures and pops.
    ParsedRule escape_rule;
    escape_rule.source = rule.source;
    escape_rule.pattern = rule.escape;
    escape_rule.captures = rule.escape_captures;
    escape_rule.action = RuleAction::pop;
    escape_rule.pop_count = 1;
    ParsedContext escape_context;
    escape_context.source = rule.source;
    escape_context.version = version;
    escape_context.include_prototype = 1;
    escape_context.meta_content_scope = rule.embed_scope;
    escape_context.rules.push_back(escape_rule);

    ParsedRule lookahead;
    lookahead.source = rule.source;
    // An escape of "%}" gives "(?=%})", so the text is still there for the escape context.
    lookahead.pattern = LocatedString{"(?=" + rule.escape.text + ")", rule.escape.position};
    lookahead.action = RuleAction::pop;
    lookahead.pop_count = 1;
    auto lookahead_list = std::make_shared<std::vector<ParsedRule>>(1, lookahead);
    // Positions are part of the hash, so two embeds with the same escape text at different places
    // get separate copies.
    const std::string hash = rule_list_hash(*lookahead_list);
    const std::string embedded = rule.targets.empty() ? std::string() : rule.targets.front().text;
    const std::string name = copy_name(build, work, embedded, lookahead_list, hash, stack);
    const std::string escape_name = name + "::escape";
    // The same embed met in another copy leads to the same name, and its escape context is then
    // already there.
    if (work.contexts.count(escape_name) == 0)
        work.add(escape_name, std::move(escape_context));
    const int32_t position = rule.targets.empty() ? -1 : rule.targets.front().position;
    rule.action = RuleAction::push;
    // The escape context is pushed first and so lies under the embedded copy, which must pop
    // before it is reached.
    rule.targets = {LocatedString{escape_name, position}, LocatedString{name, position}};
    rule.embed_scope = {};
    rule.escape = {};
    rule.escape_captures.clear();
}

// Runs the top frame until it finishes or calls for a copy of its own (then on top of it).
void step_frame(definition_source& build, resolution_work& work, std::vector<copy_frame>& stack) {
    const size_t depth = stack.size();
    const auto called = [&] { return stack.size() != depth; };
    // The frame may move as the stack grows: index it afresh after every call.
    const auto frame = [&]() -> copy_frame& { return stack[depth - 1]; };
    // A map entry stays in place while others are inserted, so this reference survives the calls
    // below, unlike one into the stack.
    ParsedContext& copy = work.contexts.at(frame().name);
    if (frame().phase == copy_frame::embeds) {
        while (frame().rule < copy.rules.size()) {
            ParsedRule& rule = copy.rules[frame().rule++];
            if (rule.kind == ParsedRule::match_rule && rule.action == RuleAction::embed) {
                rewrite_embed(build, work, rule, copy.version, stack);
                if (called())
                    return;
            }
        }
        frame().phase = copy_frame::meta_prototype;
    }
    if (frame().phase == copy_frame::meta_prototype) {
        // Set before the call, because a return below resumes directly in the targets phase at
        // rule 0.
        frame().phase = copy_frame::targets;
        frame().rule = 0;
        if (!copy.meta_prototype.empty()) {
            // copy_name takes the rules and the hash by reference and may grow the stack, so it is
            // given a local snapshot instead of the frame's own fields.
            const copy_frame current = frame();
            copy.meta_prototype =
                copy_name(build, work, copy.meta_prototype, current.rules, current.hash, stack);
            if (called())
                return;
        }
    }
    while (frame().rule < copy.rules.size()) {
        ParsedRule& rule = copy.rules[frame().rule];
        const copy_frame current = frame();
        if (rule.kind != ParsedRule::match_rule) {
            ++frame().rule;
            rule.include.text = copy_name(build, work, rule.include.text, current.rules, current.hash, stack);
            if (called())
                return;
            continue;
        }
        // All targets of this rule are done, or it has none; the target index starts again for the
        // next rule.
        if (current.target >= rule.targets.size()) {
            ++frame().rule;
            frame().target = 0;
            continue;
        }
        ++frame().target;
        LocatedString& target = rule.targets[current.target];
        target.text = copy_name(build, work, target.text, current.rules, current.hash, stack);
        if (called())
            return;
    }
    // Appended after injected rules the source already had, so the lookahead of an embed stays
    // ahead of rules from an outer copy.
    copy.injected_rules.insert(copy.injected_rules.end(), frame().rules->begin(), frame().rules->end());
    // No call is pending at this point, so the erased frame is the top one and its caller resumes
    // next.
    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(depth - 1));
}

} // namespace

ParsedContext& resolution_work::add(const std::string& name, ParsedContext context) {
    ParsedContext& slot = contexts[name];
    slot = std::move(context);
    worklist.push_back(name);
    return slot;
}

bool is_syntax_reference(std::string_view name) {
    return name.substr(0, 6) == "scope:" || name.find(".velvane-syntax") != std::string_view::npos ||
           name.find(".tmLanguage") != std::string_view::npos ||
           name.find(".hidden-tmLanguage") != std::string_view::npos;
}

std::pair<std::string, std::string> split_syntax_reference(std::string_view name) {
    size_t from = name.find(".velvane-syntax");
    if (from == std::string_view::npos)
        from = name.find(".tmLanguage");
    if (from == std::string_view::npos)
        from = name.find(".hidden-tmLanguage");
    if (from == std::string_view::npos)
        from = 0;
    // Searching from the extension keeps a '#' in a folder or file name out of it:
    // "C#/C#.tmLanguage#strings" gives "C#/C#.tmLanguage" and "strings".
    const size_t hash = name.find('#', from);
    if (hash == std::string_view::npos)
        return {std::string(name), "main"};
    return {std::string(name.substr(0, hash)), std::string(name.substr(hash + 1))};
}

std::string qualify_reference(const std::string& reference, const std::string& file) {
    if (reference == top_level_main || is_syntax_reference(reference))
        return reference;
    return file + "#" + reference;
}

std::string rule_list_hash(const std::vector<ParsedRule>& rules) {
    binary_output_stream out;
    write_parsed_rules(out, rules);
    // Room for 32 digits and the terminator.
    char hex[33];
    md5_hex(out.data(), static_cast<int32_t>(out.size()), hex);
    return std::string(hex, 32);
}

std::string prototype_context_name(const std::string& name, const std::string& hash) {
    if (is_syntax_reference(name)) {
        const auto [file, context] = split_syntax_reference(name);
        // The hash goes behind the '#', so the result still splits into the same file:
        // "A.tmLanguage#main" becomes "A.tmLanguage#H::main".
        return file + "#" + hash + "::" + context;
    }
    return hash + "::" + name;
}

void import_syntax_reference(definition_source& build, resolution_work& work, std::string& reference) {
    const auto [file, context_name] = split_syntax_reference(reference);
    // The main context marks a file as imported. It is created below even when the syntax has none
    // or failed to load, so a broken file is loaded and logged once.
    if (work.contexts.count(file + "#main") == 0) {
        ParsedSyntax syntax;
        std::string path = file;
        try {
            build.load_parsed_syntax(path, syntax);
            if (is_grammar_path(path))
                work.grammar_files.insert(file);
        } catch (const ParseException& error) {
            log_stream log(__func__, __FILE__, __LINE__);
            log << "Error loading " << file << ": " << error.what();
            const std::string first = build.first_dependency();
            if (!first.empty())
                log << " in " << first;
            // Discards whatever a failed load had already filled in.
            syntax = ParsedSyntax{};
            syntax.scope.text = "text.plain";
            syntax.contexts["main"] = ParsedContext{};
        }
        ParsedContext& main = syntax.contexts["main"];
        main.imported_main = 1;
        main.meta_content_scope = syntax.scope;
        for (auto& [name, context] : syntax.contexts) {
            qualify_rules(context.injected_rules, file);
            qualify_rules(context.rules, file);
            if (!context.meta_prototype.empty())
                context.meta_prototype = qualify_reference(context.meta_prototype, file);
        }
        // Must run while this syntax's own variables are at hand, since only its contexts move on
        // into the work object.
        expand_syntax_variables(syntax);
        for (auto& [name, context] : syntax.contexts)
            work.add(file + "#" + name, std::move(context));
    }
    // A property-list grammar's repository entries carry converted names.
    if (work.grammar_files.count(file) != 0 && context_name != "main")
        reference = file + "#" + repository_context_name(context_name);
    else
        reference = file + "#" + context_name;
}

std::string apply_with_prototype(definition_source& build, resolution_work& work, const std::string& target,
                                 const std::vector<ParsedRule>& rules, const std::string& hash) {
    // One list shared by the frames, instead of a copy of the rules in each.
    const auto shared = std::make_shared<const std::vector<ParsedRule>>(rules);
    std::vector<copy_frame> stack;
    const std::string name = copy_name(build, work, target, shared, hash, stack);
    // If the copy already existed, no frame was pushed and the loop does not run.
    while (!stack.empty())
        step_frame(build, work, stack);
    return name;
}
