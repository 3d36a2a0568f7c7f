// Compiling resolved contexts into a lexer: numbering and registering them, then each context
// with its rules' paths, targets and tails, its pop list and its pattern set.
#include "text/syntax/lexer/compiled_lexer.h"

#include "core/base/log.h"
#include "text/regex/graph/regex_context.h"
#include "text/regex/parse/regex_parser.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/lexer/scope_paths.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace {

// Folds both spellings of "every scope", a negative value and anything from 255 up, into
// clear_all_scopes before the value is narrowed to a byte: -1 and 300 both give 255, 3 stays 3.
uint8_t clear_count(int32_t clear_scopes) {
    return clear_scopes < 0 || clear_scopes >= clear_all_scopes ? clear_all_scopes
                                                                : static_cast<uint8_t>(clear_scopes);
}

// Once the remainder is 255 it stays so. A counted remainder stops at 254, because a plain sum
// reaching 255 would turn into "every scope": 250 plus 10 gives 254.
uint8_t add_remainder(uint8_t remainder, uint32_t more) {
    if (remainder == clear_all_scopes)
        return remainder;
    return static_cast<uint8_t>(std::min<uint32_t>(remainder + more, clear_all_scopes - 1));
}

// A capture holds one interned name, without the trailing blank that intern_scope_path adds; a
// group without a scope gets null.
const scope_name* capture_scope(CompiledLexer& lexer, substring scope) {
    return scope.empty() ? nullptr : lexer.scope_names.intern(scope);
}

// The path prefix a rule starts from and how many scopes of it the context owns.
const scope_name* rule_prefix(const CompiledLexerContext& context, uint8_t kind) {
    // A pop, and a set from version 2 on, leave the content scope off the match text; the other
    // kinds keep it through combined_meta.
    if (kind == rule_pop || (kind == rule_set && context.version > 1))
        return context.meta;
    return context.combined_meta;
}

// Step by step through the targets of push, set and a local embed.
target_scopes apply_targets(CompiledLexer& lexer, const CompiledLexerContext& context, uint8_t kind,
                            const scope_name* prefix, CompiledLexerContext* const* targets, size_t count) {
    target_scopes at{prefix, 0};
    // Outside version 1 the targets chain: each clears from the path the one before it left, so a
    // later target can also clear meta scopes that an earlier target added.
    if (context.version != 1) {
        for (size_t i = 0; i < count; ++i)
            at = apply_target_scopes(lexer.paths, at.path, scope_path_count(at.path),
                                     targets[i]->clear_scopes, targets[i]->meta, at.remainder);
        return at;
    }
    // Version 1 adds up the clear counts of all targets and takes them off the starting path once,
    // before any meta path is added. Targets clearing 1 and 2 over a path of 2 scopes give sum 3:
    // the path becomes empty and the 1 left over goes to the remainder.
    uint32_t sum = 0;
    bool all = false;
    // A version 1 set leaves sum at 0, so its targets' clear counts have no effect on the match
    // path.
    if (kind != rule_set) {
        for (size_t i = 0; i < count; ++i) {
            all = all || targets[i]->clear_scopes == clear_all_scopes;
            sum += targets[i]->clear_scopes;
        }
    }
    const uint32_t n = scope_path_count(at.path);
    uint8_t first_clear = 0;
    // The test for a nonzero sum keeps an empty path with nothing to clear out of this branch.
    // When sum equals n the path is emptied and nothing is left over.
    if (all || (sum != 0 && sum >= n)) {
        at.path = lexer.paths.intern(substring("", size_t{0}));
        first_clear = all ? clear_all_scopes : static_cast<uint8_t>(std::min<uint32_t>(sum - n, 254));
    } else if (sum >= 1) {
        at.path = scope_path_clear(lexer.paths, at.path, static_cast<int32_t>(sum));
    }
    // Only the first target gets the leftover count; passing it to each would add it to the
    // remainder several times.
    for (size_t i = 0; i < count; ++i)
        at = apply_target_scopes(lexer.paths, at.path, scope_path_count(at.path), i == 0 ? first_clear : 0,
                                 targets[i]->meta, at.remainder);
    return at;
}

// What the passes of one compile_contexts call share. It holds references, so it must not outlive
// that call's arguments.
struct compile_state {
    CompiledLexer& lexer;
    const std::string& prefix;
    std::vector<LexerContextSpec>& specs;
    // Description i belongs to lexer.contexts[first_index + i]; the later passes pair them this
    // way.
    size_t first_index;
    // The largest branch id before this compile. Adding it to a syntax's own branch numbers, which
    // start at 1, keeps them apart from those already in the lexer: with base 4, branch point 2
    // becomes id 6.
    uint32_t branch_base;
    bool any_embed = false;
};

// Fills one rule's record and appends exactly one pattern, so that entries[i] always belongs to
// rule i. Every context must already be numbered and prepared, since the paths read the targets'
// index, clear count and meta path, whichever context comes first.
void compile_rule(compile_state& state, CompiledLexerContext& context, const LexerPatternSpec& spec,
                  size_t rule, std::vector<pattern_entry>& entries) {
    CompiledLexer& lexer = state.lexer;
    CompiledLexerContext::MatchData& entry = context.entries[rule];
    // An action number beyond rule_fail is compiled as a plain match.
    const uint8_t kind = spec.action <= rule_fail ? spec.action : uint8_t{rule_match};
    entry.kind = kind;
    // Entry 0 is the scope of the whole match and goes into the path below, so group g + 1 lands
    // in action->captures[g]. Counts are capped at 255 to fit their byte fields.
    const size_t captures = spec.captures.empty() ? 0 : spec.captures.size() - 1;
    entry.capture_count = static_cast<uint8_t>(std::min<size_t>(captures, 255));
    entry.target_count = static_cast<uint8_t>(std::min<size_t>(spec.targets.size(), 255));

    pattern_entry pattern;
    pattern.text = spec.pattern.to_string();
    pattern.flags = kind == rule_match ? 1 : 0;
    pattern.group_hint = kind == rule_match ? static_cast<int32_t>(captures) : -1;
    // The returned name is not needed here; the call puts the text into the table whose size
    // compile_syntax records.
    lexer.regex_texts.intern(spec.pattern);
    entries.push_back(pattern);

    lexer_action* action = lexer_arena_array<lexer_action>(lexer.arena, 1);
    entry.action = action;
    action->captures = lexer_arena_array<const scope_name*>(lexer.arena, entry.capture_count);
    for (size_t g = 0; g < entry.capture_count; ++g)
        action->captures[g] = capture_scope(lexer, spec.captures[g + 1]);
    // With no targets this stays null, which resolve_named_target takes as the sign that it must
    // allocate the slot itself.
    action->targets = lexer_arena_array<CompiledLexerContext*>(lexer.arena, entry.target_count);
    // The specs point at each other; the index written during registration turns each pointer into
    // the compiled context. A target that was never registered still has index -1, and at() throws
    // for it.
    for (size_t t = 0; t < entry.target_count; ++t)
        action->targets[t] = lexer.contexts.at(static_cast<size_t>(spec.targets[t]->index));
    // Push, pop, set, embed and branch carry a pop count; match and fail keep 0.
    if (kind >= rule_push && kind <= rule_branch) {
        const int32_t pops = spec.pop_count;
        action->pop_count = static_cast<uint16_t>(std::clamp(pops, 0, 0xFFFF));
    }
    if (kind == rule_branch || kind == rule_fail) {
        // An id of 0 means no branch point, so the base is not added to it.
        action->branch_id =
            spec.branch_point > 0 ? static_cast<uint32_t>(spec.branch_point) + state.branch_base : 0;
        lexer.largest_branch_id = std::max(lexer.largest_branch_id, action->branch_id);
    }
    if (kind == rule_embed) {
        // Makes compile_contexts add the "__blank__" context when this is the lexer's first
        // syntax.
        state.any_embed = true;
        lexer_embed* embed = lexer_arena_array<lexer_embed>(lexer.arena, 1);
        action->embed = embed;
        if (!spec.embed_reference.empty())
            embed->target_name = lexer.regex_texts.intern(spec.embed_reference);
        embed->escape = lexer.regex_texts.intern(spec.escape);
        embed->embed_scope = intern_scope_path(lexer.paths, spec.embed_scope);
        const substring escape_whole = spec.escape_captures.empty() ? substring() : spec.escape_captures[0];
        const scope_name* escape_scope = intern_scope_path(lexer.paths, escape_whole);
        // In version 1 the escape match gets only its own scope; other versions put the embedding
        // context's combined meta path before it.
        embed->escape_path = context.version == 1
                                 ? escape_scope
                                 : scope_path_concat(lexer.paths, context.combined_meta, escape_scope);
        const size_t escape_groups = spec.escape_captures.empty() ? 0 : spec.escape_captures.size() - 1;
        embed->escape_capture_count = static_cast<uint8_t>(std::min<size_t>(escape_groups, 255));
        embed->escape_captures =
            lexer_arena_array<const scope_name*>(lexer.arena, embed->escape_capture_count);
        for (size_t g = 0; g < embed->escape_capture_count; ++g)
            embed->escape_captures[g] = capture_scope(lexer, spec.escape_captures[g + 1]);
    }

    const scope_name* prefix = rule_prefix(context, kind);
    target_scopes at{prefix, 0};
    // An embed written as a reference to another syntax. Its target's clear count and meta path
    // are unknown here, so they are left to resolve_named_target.
    const bool named_embed = kind == rule_embed && entry.target_count == 0;
    if ((kind == rule_push || kind == rule_set || kind == rule_embed) && !named_embed) {
        at = apply_targets(lexer, context, kind, prefix, action->targets, entry.target_count);
    } else if (kind == rule_branch || named_embed) {
        // Until the target is known, the remainder byte holds how many leading scopes of the path
        // come from the context. With a prefix of 2 scopes and rule scope "c" the path has 3
        // scopes and the byte is 2, so a target's meta path can later go in just before "c". 254
        // is the cap because 255 means every scope.
        at.remainder = static_cast<uint8_t>(std::min<uint32_t>(scope_path_count(prefix), 254));
    }
    entry.clear_remainder = at.remainder;
    const substring whole = spec.captures.empty() ? substring() : spec.captures[0];
    // The order is outermost first: what the context and targets leave, then the rule's scope,
    // then the scope of capture 0.
    entry.path = scope_path_concat(
        lexer.paths, scope_path_concat(lexer.paths, at.path, intern_scope_path(lexer.paths, spec.scope)),
        intern_scope_path(lexer.paths, whole));
    if (named_embed) {
        // Resolving overwrites the entry's path and remainder, so the unresolved form is kept
        // beside them.
        action->embed->unresolved_path = entry.path;
        action->embed->unresolved_remainder = entry.clear_remainder;
    }
}

// What the rules of other contexts read of this one: its meta paths and clear count.
void prepare_context(compile_state& state, const LexerContextSpec& spec, CompiledLexerContext& context) {
    CompiledLexer& lexer = state.lexer;
    context.has_entry_scope = spec.entry;
    context.clear_scopes = clear_count(spec.clear_scopes);
    context.version = spec.version;
    context.meta = intern_scope_path(lexer.paths, spec.meta_scope);
    const scope_name* content = intern_scope_path(lexer.paths, spec.meta_content_scope);
    // An entry scope is kept apart from the meta path, so the paths built from combined_meta do
    // not contain it.
    if (context.has_entry_scope) {
        context.combined_meta = context.meta;
        context.entry_scope = content;
    } else {
        context.combined_meta = scope_path_concat(lexer.paths, context.meta, content);
    }
}

// A pattern our engine parses but cannot hold in a program (more steps in a row than a program
// may nest) works through Oniguruma, more slowly: say which syntax and pattern, so that the
// syntax's author can split it. Patterns it does not parse (back-references and the like) are
// Oniguruma's by design and go unmentioned.
void report_too_large_patterns(const compile_state& state, const LexerContextSpec& spec,
                               const pattern_set& patterns, const std::vector<pattern_entry>& entries) {
    if (!patterns.own() || patterns.all_own() || patterns.oniguruma_only())
        return;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (patterns.own()->supports(i))
            continue;
        // The parse runs into throwaway storage; only its success matters, as it separates a
        // pattern that is too large from one the engine cannot parse at all.
        regex_context scratch;
        uint32_t captures = 0;
        const regex_parse_options options{entries[i].flags & 1, no_capture_limit};
        if (!parse_regex(substring(entries[i].text), options, captures, scratch.sets, scratch.arena, nullptr))
            continue;
        // Names the syntax by the best label at hand: its definition file, else the name prefix,
        // else its base scope.
        const std::string syntax = !spec.source.empty()    ? spec.source.to_string()
                                   : !state.prefix.empty() ? state.prefix
                                                           : spec.scope.to_string();
        log_stream() << "Pattern too long for the syntax engine in " << syntax << " (context "
                     << spec.name.to_string() << "), searched with Oniguruma instead: " << entries[i].text;
    }
}

// Sizes the context's arrays first, then compiles its rules in order, and last builds the pattern
// set, unless the context has to stay as text.
void compile_context(compile_state& state, LexerContextSpec& spec, CompiledLexerContext& context) {
    CompiledLexer& lexer = state.lexer;
    uint32_t pops = 0;
    bool back_references = false;
    for (const LexerPatternSpec& pattern : spec.patterns) {
        if (pattern.action == rule_pop)
            ++pops;
        // Back-references count only in rules that pop, including a push or set with a pop count.
        // One such rule keeps the whole context as text, since all its patterns are compiled
        // together.
        if (pattern.pop_count > 0 && has_back_reference(pattern.pattern))
            back_references = true;
    }
    context.rule_count = static_cast<uint16_t>(std::min<size_t>(spec.patterns.size(), 0xFFFF));
    context.pop_rule_count = static_cast<uint16_t>(std::min<uint32_t>(pops, 0xFFFF));
    context.back_references = back_references;
    context.entries = lexer_arena_array<CompiledLexerContext::MatchData>(lexer.arena, context.rule_count);
    context.pops = lexer_arena_array<CompiledLexerContext::pop_entry>(lexer.arena, context.pop_rule_count);
    if (back_references)
        context.texts =
            lexer_arena_array<CompiledLexerContext::pattern_text>(lexer.arena, context.rule_count);

    std::vector<pattern_entry> entries;
    uint16_t pop_slot = 0;
    for (size_t rule = 0; rule < context.rule_count; ++rule) {
        compile_rule(state, context, spec.patterns[rule], rule, entries);
        // The list keeps rule order and each pop's count, so pops can be gone through without
        // scanning all rules.
        if (context.entries[rule].kind == rule_pop)
            context.pops[pop_slot++] = {static_cast<uint16_t>(rule), context.entries[rule].action->pop_count};
        if (back_references)
            context.texts[rule] = {lexer.regex_texts.intern(spec.patterns[rule].pattern),
                                   entries.back().flags, entries.back().group_hint};
    }
    // The pattern set stays uncompiled: the referenced text is known only once a match has entered
    // the context.
    if (back_references)
        return;
    try {
        context.patterns.compile(entries, false, lexer.caches);
    } catch (const oniguruma::regex_error& error) {
        // Callers are promised a ParseException, so the regex library's own error type must not
        // get past this point.
        throw ParseException(std::string("Error in regex: ") + error.what());
    }
    report_too_large_patterns(state, spec, context.patterns, entries);
}

// Appends a context whose index is its position in lexer.contexts. Indexes are stored in the name
// maps and specs, so contexts must not be reordered or removed afterwards.
CompiledLexerContext* new_context(CompiledLexer& lexer) {
    auto* context = static_cast<CompiledLexerContext*>(
        lexer.arena.allocate_aligned(alignof(CompiledLexerContext), sizeof(CompiledLexerContext)));
    // The object lives in arena memory, which is released without running destructors;
    // ~CompiledLexer runs this one by hand.
    new (context) CompiledLexerContext();
    context->owner = &lexer;
    context->index = static_cast<int32_t>(lexer.contexts.size());
    lexer.contexts.push_back(context);
    return context;
}

} // namespace

bool is_anonymous_context_name(std::string_view name) {
    return name.find("#anon_") != std::string_view::npos;
}

bool is_prototype_copy_name(std::string_view name) {
    const size_t colons = name.find("::");
    if (colons == std::string_view::npos)
        return false;
    // The hash starts the name, so its 32 characters occupy positions 0 to 31.
    if (colons == 32)
        return true;
    const size_t hash = name.find('#');
    // The hash follows a '#': with '#' at 10 it fills 11 to 42 and "::" sits at 43. Only these
    // distances are compared, not the characters themselves.
    return hash != std::string_view::npos && colons == hash + 33;
}

bool is_imported_context_name(std::string_view name) {
    return name.starts_with("Packages/") && name.find('#') != std::string_view::npos;
}

bool is_generated_context_name(std::string_view name) {
    return is_anonymous_context_name(name) || is_prototype_copy_name(name) || is_imported_context_name(name);
}

bool has_back_reference(substring pattern) {
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\\')
            continue;
        if (pattern[i + 1] >= '0' && pattern[i + 1] <= '9')
            return true;
        // Steps over the escaped character, so that in two backslashes followed by 1 the second
        // backslash does not start a reference.
        ++i;
    }
    return false;
}

// Splits at runs of blanks, tabs and newlines and rejoins with one blank after each scope, so
// texts that differ only in spacing share one interned path. Text of nothing but whitespace gives
// null, as empty text does.
const scope_name* intern_scope_path(scope_name_table& paths, substring text) {
    std::string path;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n')
            ++i;
        if (i > start) {
            path.append(text.begin + start, i - start);
            path.push_back(' ');
        }
    }
    return path.empty() ? nullptr : paths.intern(path);
}

// Cuts the path after its leading scopes, clears from that head only, and puts the target's meta
// path between head and tail. With 3 scopes, leading 2 and 3 to clear, the head vanishes, the
// remainder grows by 1, and the result is the meta path followed by the third scope.
target_scopes apply_target_scopes(scope_name_table& paths, const scope_name* path, uint32_t leading,
                                  uint8_t clear_scopes, const scope_name* target_meta, uint8_t remainder) {
    const uint32_t count = scope_path_count(path);
    leading = std::min(leading, count);
    const scope_name* head = scope_path_prefix(paths, path, static_cast<int32_t>(leading) - 1);
    const scope_name* tail = scope_path_remove(paths, path, 0, static_cast<int32_t>(leading));
    if (clear_scopes == clear_all_scopes) {
        head = nullptr;
        remainder = clear_all_scopes;
    } else if (leading < clear_scopes) {
        head = nullptr;
        remainder = add_remainder(remainder, clear_scopes - leading);
    } else if (clear_scopes != 0) {
        head = scope_path_clear(paths, head, clear_scopes);
    }
    const scope_name* joined = scope_path_concat(paths, scope_path_concat(paths, head, target_meta), tail);
    // The returned path is never null: an empty result becomes the interned empty path.
    return {joined != nullptr ? joined : paths.intern(substring("", size_t{0})), remainder};
}

// Works in three passes over all the contexts: number and register, prepare, compile. Rules may
// name contexts that come later or each other, so every index must exist before any rule is
// compiled, and every meta path too.
void compile_contexts(CompiledLexer& lexer, std::vector<LexerContextSpec>& specs, const std::string& prefix,
                      substring base_scope) {
    // Both starting values are taken before anything is added, since the passes below change the
    // context count and the largest branch id.
    compile_state state{lexer, prefix, specs, lexer.contexts.size(), lexer.largest_branch_id};
    lexer.contexts.reserve(lexer.contexts.size() + specs.size());
    for (LexerContextSpec& spec : specs) {
        CompiledLexerContext* context = new_context(lexer);
        spec.index = context->index;
        const std::string name = spec.name.to_string();
        // Every context goes in here, generated ones included, and equal names pile up. In
        // context_names a later context with the same full name replaces the earlier one.
        lexer.plain_names[name].emplace_back(context->index, spec.value);
        if (!is_anonymous_context_name(name) && !is_prototype_copy_name(name))
            lexer.context_names[prefix + name] = context->index;
        if (!spec.source.empty())
            lexer.sources[spec.source.to_string()].push_back({context->index, spec.position});
    }
    for (size_t i = 0; i < specs.size(); ++i)
        prepare_context(state, specs[i], *lexer.contexts[state.first_index + i]);
    for (size_t i = 0; i < specs.size(); ++i)
        compile_context(state, specs[i], *lexer.contexts[state.first_index + i]);
    // Contexts already present mean that this syntax joins another. The extra contexts are added
    // after all the described ones, so they do not shift the numbering.
    if (state.first_index > 0 && !specs.empty()) {
        finish_joined_syntax(lexer, static_cast<int32_t>(state.first_index), prefix, base_scope);
    } else if (state.any_embed) {
        lexer.blank_context = add_named_context(lexer, prefix, "__blank__", substring());
    }
}

// The order matters: the root frame needs the first context's combined meta path and interns paths
// of its own, so the counts are taken after it. last_context therefore also covers a "__blank__"
// context.
void compile_syntax(CompiledLexer& lexer, std::vector<LexerContextSpec>& specs) {
    compile_contexts(lexer, specs, std::string(), substring());
    build_root_frame(lexer, specs.empty() ? substring() : specs.front().scope);
    lexer.last_context = static_cast<int32_t>(lexer.contexts.size()) - 1;
    lexer.last_regex_id = lexer.regex_texts.count();
    lexer.last_path_id = lexer.paths.count();
    lexer.last_scope_id = lexer.scope_names.count();
}

void finish_joined_syntax(CompiledLexer& lexer, int32_t first, const std::string& prefix,
                          substring base_scope) {
    lexer.contexts.at(static_cast<size_t>(first))->syntax_scope = intern_scope_path(lexer.paths, base_scope);
    add_named_context(lexer, prefix, "__missing_context__", base_scope);
}

void build_root_frame(CompiledLexer& lexer, substring base_scope) {
    auto root = std::make_unique<lexer_frame>();
    root->context = lexer.contexts.empty() ? nullptr : lexer.contexts.front();
    root->frame_path = intern_scope_path(lexer.paths, base_scope);
    // The root's frame path is the interned empty path rather than null when there is no base
    // scope.
    if (root->frame_path == nullptr)
        root->frame_path = lexer.paths.intern(substring("", size_t{0}));
    const scope_name* content = root->context != nullptr ? root->context->combined_meta : nullptr;
    root->scope = scope_path_concat(lexer.paths, root->frame_path, content);
    lexer.root = std::move(root);
}

// Only combined_meta is set. The meta path stays null and the clear count 0, so a match that
// enters this context gets no scopes from it and loses none.
int32_t add_named_context(CompiledLexer& lexer, const std::string& prefix, const std::string& name,
                          substring scope_text) {
    CompiledLexerContext* context = new_context(lexer);
    context->combined_meta = intern_scope_path(lexer.paths, scope_text);
    context->patterns.compile({}, false, lexer.caches);
    lexer.context_names[prefix + name] = context->index;
    return context->index;
}

// Looks up the name, then the placeholder. On failure the entry is left untouched, so the call can
// be repeated later.
bool resolve_named_target(CompiledLexerContext::MatchData& entry, CompiledLexer& lexer,
                          const std::string& prefix, const std::string& name) {
    int32_t index = lexer.find_context(prefix + name);
    if (index < 0)
        index = lexer.find_context(prefix + "__missing_context__");
    if (index < 0 || entry.action == nullptr)
        return false;
    CompiledLexerContext* target = lexer.contexts[static_cast<size_t>(index)];
    if (entry.action->targets == nullptr)
        entry.action->targets = lexer_arena_array<CompiledLexerContext*>(lexer.arena, 1);
    entry.action->targets[0] = target;
    entry.target_count = 1;
    // Here clear_remainder is the count of leading scopes that compile_rule stored, and it is then
    // replaced by a true remainder. Applying this twice to one entry would misread it, so the
    // unresolved path and remainder must be put back before linking again.
    const target_scopes at = apply_target_scopes(lexer.paths, entry.path, entry.clear_remainder,
                                                 target->clear_scopes, target->meta);
    entry.path = at.path;
    entry.clear_remainder = at.remainder;
    return true;
}

substring lexer_spec_strings::intern(substring text) {
    const auto found = copies_.find(text.view());
    if (found != copies_.end())
        return substring(found->second, text.size());
    const char* copy = arena_.copy_c_str(text);
    // The key views the arena copy, not the caller's text, which may be gone before the next
    // lookup.
    copies_.emplace(std::string_view(copy, text.size()), copy);
    return substring(copy, text.size());
}

void make_resolved_context(LexerContextSpec& out, lexer_spec_strings& strings, substring name, uint32_t value,
                           substring meta_scope, substring meta_content_scope, substring base_scope,
                           int32_t clear_scopes) {
    // Resetting first drops the rules, index and flags left in a description that is being reused.
    out = LexerContextSpec{};
    out.name = strings.intern(name);
    out.value = value;
    out.meta_scope = strings.intern(meta_scope);
    out.meta_content_scope = strings.intern(meta_content_scope);
    out.scope = strings.intern(base_scope);
    out.clear_scopes = clear_scopes;
}

CompiledLexer::CompiledLexer() = default;

// The contexts' memory belongs to the arena, a member that is still alive while this body runs, so
// they are only destroyed here and never deleted.
CompiledLexer::~CompiledLexer() {
    for (CompiledLexerContext* context : contexts)
        context->~CompiledLexerContext();
}

const scope_name* CompiledLexer::intern_path(substring text) {
    return intern_scope_path(paths, text);
}

int32_t CompiledLexer::find_context(const std::string& name) const {
    const auto found = context_names.find(name);
    return found == context_names.end() ? -1 : found->second;
}
