// Property-list grammar conversion: begin/end rules become push and pop rules around anonymous
// contexts, repository entries become contexts, includes become context names or "scope:" names.
#include "text/syntax/grammar/tm_language.h"

#include "core/base/log.h"
#include "text/syntax/cache/plist_encoding.h"
#include "text/syntax/definition/definition_source.h"
#include "text/syntax/errors/parse_exception.h"

#include <cctype>
#include <map>

namespace {

// Turns a property-list grammar into a ParsedSyntax in two stages. convert_grammar_rule and
// read_grammar_patterns call each other to build a tree of GrammarRule values, whose texts are
// views into the document. append_grammar_rule then walks that tree and writes rules into
// contexts, copying the texts as it goes. convert_tm_language_value runs both stages, first for
// the top-level patterns, which fill "main", then for the repository entries. Malformed values
// throw ParseException, but a dictionary of no known rule kind is only logged and dropped.
const plist_value* find_member(const plist_dict& dict, const interned_name* key) {
    return dict.find(key);
}

// A missing key gives an empty substring, so callers cannot tell it from an empty string; a member
// of another type throws.
substring optional_string(const plist_dict& dict, const interned_name* key) {
    const plist_value* member = find_member(dict, key);
    if (member == nullptr)
        return substring();
    if (member->kind() != plist_kind::string)
        throw ParseException("Wrong type for key " + key->text().to_string() + " expected string");
    return std::get<substring>(member->payload);
}

// The key read as a decimal integer from its start: an optional sign, then digits up to the
// first other character; no digits give 0.
long long capture_group_number(substring key) {
    const std::string_view text = key.view();
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long number = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Once the number reaches 2^40, further digits are passed over without being added, so a
        // very long key cannot overflow. A positive one is still far above the 0xFFFF limit in
        // read_grammar_captures and is rejected there.
        if (number < (1LL << 40))
            number = number * 10 + (text[i] - '0');
    }
    return negative ? -number : number;
}

LocatedString located(substring text) {
    return LocatedString{text.to_string(), -1};
}

std::vector<LocatedString> located_captures(const grammar_captures& captures) {
    std::vector<LocatedString> out;
    out.reserve(captures.size());
    for (substring capture : captures)
        out.push_back(located(capture));
    return out;
}

ParsedRule match_rule(substring path, substring pattern, const grammar_captures& captures) {
    ParsedRule rule;
    rule.source = path.to_string();
    rule.pattern = located(pattern);
    rule.captures = located_captures(captures);
    return rule;
}

// "#string" gives ".string", the name under which convert_tm_language_value stores that repository
// entry, and "source.c" gives "scope:source.c". The two known '$' names must be tested before the
// general '$' check, which throws.
std::string include_name(substring text) {
    const std::string_view view = text.view();
    if (!view.empty() && view[0] == '#')
        return repository_context_name(substring(view.substr(1)));
    if (view == "$self")
        return "main";
    if (view == "$base")
        return "$top_level_main";
    if (!view.empty() && view[0] == '$')
        throw ParseException("Unknown include " + text.to_string());
    return "scope:" + text.to_string();
}

} // namespace

// The leading '.' keeps repository names apart from "main" and the "#anon_" contexts. Doubling a
// '.' keeps the escapes unambiguous: "a.h" gives ".a..h" while "a#" gives ".a.h". The mapping has
// to stay one-to-one, because two keys with the same result would put their rules into one
// context.
std::string repository_context_name(substring key) {
    std::string out = ".";
    for (char c : key.view()) {
        switch (c) {
        case '#':
            out += ".h";
            break;
        case ':':
            out += ".c";
            break;
        case '/':
            out += ".s";
            break;
        case '.':
            out += "..";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Works in two passes: the first finds the largest group so that the list can be sized, the second
// stores each scope at its group's index. Groups that are not named stay empty, so keys "0" and
// "3" on an empty list give four entries with 1 and 2 empty.
void read_grammar_captures(const plist_dict& dict, const interned_name* key, grammar_captures& out) {
    const plist_value* member = find_member(dict, key);
    if (member == nullptr)
        return;
    const plist_dict& groups = plist_as_dict(*member);
    // Starting at -1 makes an empty dictionary ask for size 0, which leaves the list as it is.
    // Negative keys never raise the value; the second pass rejects them before they could serve as
    // an index.
    long long largest = -1;
    groups.for_each([&](const interned_name* group, const plist_value&) {
        const long long number = capture_group_number(group->text());
        if (number > largest)
            largest = number;
    });
    // No expression has this many groups; a list that long would only exhaust memory.
    if (largest > 0xFFFF)
        throw ParseException("Unexpected key value");
    // Only grows: a second dictionary on the same list ("captures" then "beginCaptures")
    // replaces the groups it names and keeps the others.
    if (static_cast<size_t>(largest + 1) > out.size())
        out.resize(static_cast<size_t>(largest + 1));
    std::string error;
    groups.for_each([&](const interned_name* group, const plist_value& capture) {
        // A return leaves only this call of the lambda, not the walk, so after the first error the
        // other entries are skipped and the throw comes once the walk has ended.
        if (!error.empty())
            return;
        const long long number = capture_group_number(group->text());
        if (number < 0) {
            error = "Unexpected key value";
            return;
        }
        if (capture.kind() != plist_kind::dict) {
            error = "Expected dictionary";
            return;
        }
        const plist_dict& fields = std::get<plist_dict>(capture.payload);
        const plist_value* name = fields.find(plist_keys::name);
        // A capture must hold a name and nothing else, so one that carries nested patterns is an
        // error, not a partial conversion.
        if (fields.size() != 1 || name == nullptr) {
            error = "Unexpected capture value";
            return;
        }
        if (name->kind() != plist_kind::string) {
            error = "Capture value must be string";
            return;
        }
        out[static_cast<size_t>(number)] = std::get<substring>(name->payload);
    });
    if (!error.empty())
        throw ParseException(error);
}

// Appends in array order. An element that convert_grammar_rule cannot classify is skipped and its
// neighbours are still converted, while a malformed rule of a known kind throws out through all
// nesting levels. A missing patterns key adds nothing, which lets a begin rule have no nested
// rules.
void read_grammar_patterns(const plist_dict& dict, substring path, std::vector<grammar_rule_ref>& out) {
    const plist_value* member = find_member(dict, plist_keys::patterns);
    if (member == nullptr)
        return;
    if (member->kind() != plist_kind::array)
        throw ParseException("Patterns must be an array");
    for (const plist_value& element : std::get<std::vector<plist_value>>(member->payload)) {
        std::optional<GrammarRule> rule = convert_grammar_rule(element, path);
        if (rule)
            out.push_back(std::make_shared<const GrammarRule>(std::move(*rule)));
    }
}

// The first key found decides the kind. begin has to be tested before patterns, because a begin
// rule keeps its nested rules under patterns and would otherwise lose its begin and end
// expressions.
std::optional<GrammarRule> convert_grammar_rule(const plist_value& value, substring path) {
    const plist_dict& dict = plist_as_dict(value);
    GrammarRule rule;
    rule.path = path;
    if (dict.find(plist_keys::match) != nullptr) {
        rule.kind = GrammarRule::match;
        rule.pattern = plist_required_string(dict, plist_keys::match);
        rule.name = optional_string(dict, plist_keys::name);
        read_grammar_captures(dict, plist_keys::captures, rule.captures);
        return rule;
    }
    if (dict.find(plist_keys::include) != nullptr) {
        rule.kind = GrammarRule::include;
        rule.pattern = plist_required_string(dict, plist_keys::include);
        return rule;
    }
    if (dict.find(plist_keys::begin) != nullptr) {
        rule.kind = GrammarRule::begin;
        rule.pattern = plist_required_string(dict, plist_keys::begin);
        rule.end_pattern = plist_required_string(dict, plist_keys::end);
        rule.name = optional_string(dict, plist_keys::name);
        rule.content_name = optional_string(dict, plist_keys::contentName);
        // captures serves both ends, so it is read into each list first and the specific
        // dictionary is laid over it. With captures {0: a, 1: b} and beginCaptures {1: c}, the
        // begin list becomes a, c; without endCaptures the end list stays a, b.
        read_grammar_captures(dict, plist_keys::captures, rule.captures);
        read_grammar_captures(dict, plist_keys::beginCaptures, rule.captures);
        read_grammar_captures(dict, plist_keys::captures, rule.end_captures);
        read_grammar_captures(dict, plist_keys::endCaptures, rule.end_captures);
        if (const plist_value* last = dict.find(plist_keys::applyEndPatternLast)) {
            if (last->kind() != plist_kind::integer)
                throw ParseException("applyEndPatternLast must be an integer");
            rule.apply_end_pattern_last = std::get<int32_t>(last->payload) == 1;
        }
        read_grammar_patterns(dict, path, rule.rules);
        return rule;
    }
    if (dict.find(plist_keys::patterns) != nullptr) {
        rule.kind = GrammarRule::patterns;
        read_grammar_patterns(dict, path, rule.rules);
        return rule;
    }
    log_stream log(__func__, __FILE__, __LINE__);
    log << "unexpected rule type, was expecting one of match, include, "
        << "begin or patterns, got: ";
    plist_write_log(log, value);
    return std::nullopt;
}

// The context reference stays in use across recursive calls that insert into syntax.contexts, so
// that container must not move its elements on insertion.
void append_grammar_rule(const GrammarRule& rule, ParsedSyntax& syntax, ParsedContext& context) {
    // The first rule to arrive sets the source, which is how an anonymous context gets one from
    // its nested rules; "main" already has its own.
    if (context.source.empty())
        context.source = rule.path.to_string();
    switch (rule.kind) {
    case GrammarRule::match: {
        ParsedRule out = match_rule(rule.path, rule.pattern, rule.captures);
        out.scope = located(rule.name);
        context.rules.push_back(std::move(out));
        break;
    }
    case GrammarRule::begin: {
        // The number is the count of contexts before this one is inserted, so it stays unique as
        // long as no context is removed during conversion. With only "main" present, a begin rule
        // gets "#anon_1" and a begin rule nested in it "#anon_2".
        const std::string anonymous = "#anon_" + std::to_string(syntax.contexts.size());
        ParsedRule push = match_rule(rule.path, rule.pattern, rule.captures);
        push.action = RuleAction::push;
        push.targets.push_back(LocatedString{anonymous, -1});
        context.rules.push_back(std::move(push));
        ParsedContext& inner = syntax.contexts[anonymous];
        inner.include_prototype = 0;
        inner.meta_scope = located(rule.name);
        inner.meta_content_scope = located(rule.content_name);
        ParsedRule pop = match_rule(rule.path, rule.end_pattern, rule.end_captures);
        pop.action = RuleAction::pop;
        pop.pop_count = 1;
        // TextMate grammars try the end pattern before the nested rules unless applyEndPatternLast
        // is set, and the pop rule's place in the list carries that choice.
        if (!rule.apply_end_pattern_last)
            inner.rules.push_back(pop);
        for (const grammar_rule_ref& nested : rule.rules)
            append_grammar_rule(*nested, syntax, inner);
        if (rule.apply_end_pattern_last)
            inner.rules.push_back(std::move(pop));
        break;
    }
    case GrammarRule::patterns:
        // A patterns group gets no context of its own; its rules are spliced into the enclosing
        // one at this point, in order.
        for (const grammar_rule_ref& nested : rule.rules)
            append_grammar_rule(*nested, syntax, context);
        break;
    case GrammarRule::include: {
        ParsedRule include;
        include.kind = ParsedRule::include_rule;
        include.source = rule.path.to_string();
        include.include = LocatedString{include_name(rule.pattern), -1};
        include.apply_prototype = false;
        context.rules.push_back(std::move(include));
        break;
    }
    }
}

void convert_tm_language_value(const plist_value& root_value, substring path, ParsedSyntax& out) {
    const plist_dict& root = plist_as_dict(root_value);
    out.name = located(plist_required_string(root, plist_keys::name));
    out.symbol_name = out.name;
    out.scope = located(optional_string(root, plist_keys::scopeName));
    out.first_line_match = located(optional_string(root, plist_keys::firstLineMatch));
    // Both results are dropped: the calls only make a folding marker of the wrong type throw.
    optional_string(root, plist_keys::foldingStartMarker);
    optional_string(root, plist_keys::foldingStopMarker);
    if (const plist_value* hidden = root.find(plist_keys::hidden)) {
        if (hidden->kind() != plist_kind::boolean)
            throw ParseException("Wrong type for key " + plist_keys::hidden->text().to_string() +
                                 " expected bool");
        out.hidden = std::get<bool>(hidden->payload);
    }
    if (const plist_value* types = root.find(plist_keys::fileTypes)) {
        for (const plist_value& type : plist_as_array(*types))
            out.file_extensions.push_back(located(plist_as_string(type)));
    }
    std::vector<grammar_rule_ref> top;
    read_grammar_patterns(root, path, top);
    // By key, so that the anonymous contexts are numbered the same at every conversion (the
    // dictionary's own order follows its keys' addresses).
    std::map<std::string, const plist_value*> entries;
    if (const plist_value* member = root.find(plist_keys::repository)) {
        plist_as_dict(*member).for_each([&](const interned_name* key, const plist_value& entry) {
            entries[key->text().to_string()] = &entry;
        });
    }
    std::vector<std::pair<std::string, grammar_rule_ref>> repository;
    for (const auto& [key, entry] : entries) {
        std::optional<GrammarRule> rule = convert_grammar_rule(*entry, path);
        if (rule)
            repository.emplace_back(key, std::make_shared<const GrammarRule>(std::move(*rule)));
    }
    // "main" is created and filled before the repository contexts, so it counts in the numbering
    // of anonymous contexts; another order would rename them.
    ParsedContext& main = out.contexts["main"];
    main.include_prototype = 0;
    main.source = path.to_string();
    for (const grammar_rule_ref& rule : top)
        append_grammar_rule(*rule, out, main);
    for (const auto& [key, rule] : repository) {
        ParsedContext& context = out.contexts[repository_context_name(key)];
        context.include_prototype = 0;
        append_grammar_rule(*rule, out, context);
    }
}

// The dependency is recorded before the read, so it stands even if the read throws. document must
// live until the conversion returns, because the intermediate rules view its text.
void convert_tm_language(definition_source& build, substring path, ParsedSyntax& out) {
    build.add_dependency(path);
    plist_document document;
    plist_value root;
    // Not through the value-tree cache: it would share its file name with the grammar's own
    // parsed-syntax cache, which already spares the next read.
    read_plist_file(build.loader(), path, root, document, false);
    convert_tm_language_value(root, path, out);
}
