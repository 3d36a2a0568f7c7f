// The compiled form of syntaxes: lexer contexts with their pattern sets, one record per rule
// with its interned scope paths and targets, and the lexer that owns them and drives the token
// storage. Also the resolved-context descriptions the compile starts from.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "text/syntax/lexer/pattern_set.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class CompiledLexer;
struct CompiledLexerContext;

// Rule kinds, as RuleAction numbers them.
enum lexer_rule_kind : uint8_t {
    rule_match = 0,
    rule_push = 1,
    rule_pop = 2,
    rule_set = 3,
    rule_embed = 4,
    rule_branch = 5,
    rule_fail = 6
};

// 255 in clear counts and remainders: every scope.
inline constexpr uint8_t clear_all_scopes = 255;

struct LexerContextSpec;

// One resolved rule. Texts are views the caller keeps alive through the compile.
struct LexerPatternSpec {
    uint8_t action = rule_match;
    // Push, set and branch alternatives, and a local embed's context, in order.
    std::vector<LexerContextSpec*> targets;
    substring pattern;
    substring scope;
    // Scope per capture group; entry 0 is the whole match.
    std::vector<substring> captures;
    // An embed of another syntax: the reference as written (then there are no targets).
    substring embed_reference;
    substring embed_scope;
    substring escape;
    std::vector<substring> escape_captures;
    // Branch and fail: the branch point's number (from 1); else 0.
    int32_t branch_point = 0;
    int32_t pop_count = 0;
};

// One resolved context, in the order the lexer numbers them ("main" first).
struct LexerContextSpec {
    substring name;
    // Passed through to the plain-name map.
    uint32_t value = 0;
    substring source;
    int32_t position = -1;
    substring meta_scope;
    substring meta_content_scope;
    // The syntax's base scope (read from the first context).
    substring scope;
    // 0 none, 1-254 that many, 255 (or any negative value) all.
    int32_t clear_scopes = 0;
    uint8_t version = 1;
    // The meta content scope is entered apart from the context's meta path.
    bool entry = false;
    // Written by the compile: the context's place in the lexer.
    int32_t index = -1;
    std::vector<LexerPatternSpec> patterns;
};

// The texts of one construction of context descriptions: NUL-terminated copies in an arena,
// one copy per distinct text. Lives as long as the descriptions made with it.
class lexer_spec_strings {
public:
    substring intern(substring text);

private:
    memory_arena arena_{4096, 4096};
    std::unordered_map<std::string_view, const char*> copies_;
};

// A description with its texts interned in strings, no rules yet, version 1 and no entry flag.
void make_resolved_context(LexerContextSpec& out, lexer_spec_strings& strings, substring name, uint32_t value,
                           substring meta_scope, substring meta_content_scope, substring base_scope,
                           int32_t clear_scopes);

// What an embed rule carries besides its target.
struct lexer_embed {
    // The other syntax's reference, until resolved; null for a local embed.
    const scope_name* target_name = nullptr;
    const scope_name* escape = nullptr;
    const scope_name* embed_scope = nullptr;
    // The path of the whole escape match.
    const scope_name* escape_path = nullptr;
    const scope_name** escape_captures = nullptr;
    uint8_t escape_capture_count = 0;
    // An embed of another syntax: the entry's path and remainder before the reference was
    // resolved, which is the form the cache keeps.
    const scope_name* unresolved_path = nullptr;
    uint8_t unresolved_remainder = 0;
};

// The arena block behind a rule: capture scopes of groups 1..n, targets and the tail.
struct lexer_action {
    const scope_name** captures = nullptr;
    CompiledLexerContext** targets = nullptr;
    uint16_t pop_count = 0;
    uint32_t branch_id = 0;
    lexer_embed* embed = nullptr;
};

struct CompiledLexerContext {
    struct MatchData {
        // The path the match text gets.
        const scope_name* path = nullptr;
        lexer_action* action = nullptr;
        uint8_t kind = rule_match;
        uint8_t capture_count = 0;
        uint8_t target_count = 0;
        // Scopes still to clear from the frame path when the match is emitted (255 all); for a
        // branch, and an embed of another syntax until resolved, the scopes of the context's
        // combined meta path.
        uint8_t clear_remainder = 0;
    };
    struct pop_entry {
        uint16_t rule;
        uint16_t pop_count;
    };
    // A rule's regex kept as text, for contexts compiled per instance.
    struct pattern_text {
        const scope_name* text;
        uint32_t flags;
        int32_t group_hint;
    };

    CompiledLexer* owner = nullptr;
    pattern_set patterns;
    // meta_scope + meta_content_scope (without the latter when it is the entry scope).
    const scope_name* combined_meta = nullptr;
    const scope_name* meta = nullptr;
    int32_t index = -1;
    uint16_t rule_count = 0;
    uint16_t pop_rule_count = 0;
    uint8_t clear_scopes = 0;
    // A popping rule refers back to groups of the match that entered the context: the patterns
    // stay text and are compiled per instance.
    bool back_references = false;
    bool instance = false;
    uint8_t version = 1;
    bool has_entry_scope = false;
    MatchData* entries = nullptr;
    pop_entry* pops = nullptr;
    pattern_text* texts = nullptr;
    const scope_name* entry_scope = nullptr;
    // The first context of a syntax that joined a lexer holding another one: that syntax's
    // scope, which the lexer puts before the paths of the context's frame.
    const scope_name* syntax_scope = nullptr;
};

// Where a context was defined: its id and its position in the definition file.
struct context_source {
    int32_t context = -1;
    int32_t position = -1;
};

// One embed's way out: its escape regex (back-references already filled in) and what the escape
// match and the embedded text get.
struct escape_entry {
    const scope_name* regex = nullptr;
    const scope_name* embed_scope = nullptr;
    const scope_name* escape_path = nullptr;
    const scope_name* const* captures = nullptr;
    uint8_t capture_count = 0;
    // The frame that was current when the embed matched; the escape's pieces are emitted there.
    const struct lexer_frame* embedding = nullptr;
};

// The escapes of every embed a frame lies in, innermost last, searched as one Oniguruma pattern
// list so that the earliest escape wins and, at one position, the outer one.
struct escape_set : ref_counted {
    std::vector<escape_entry> entries;
    pattern_set patterns;
};

// A frame of the lexer's state: the context, the path of the frame and of its content, and the
// paths already computed for capture pieces. Frames are interned per parent: the same push from
// the same frame gives the same frame, so equal states compare equal by address.
struct lexer_frame : lexer_state {
    struct child_key {
        int32_t context;
        int32_t escape;
        // The branch id, bit 31 for a branch alternative's own frame.
        uint32_t branch;
        bool alternative;
        bool operator==(const child_key&) const = default;
    };
    struct child_key_hash {
        size_t operator()(const child_key& k) const {
            return (size_t(uint32_t(k.context)) * 0x9E3779B97F4A7C15ull) ^
                   (size_t(uint32_t(k.escape)) << 17) ^ (size_t(k.branch) << 1) ^ size_t(k.alternative);
        }
    };

    const CompiledLexerContext* context = nullptr;
    const scope_name* frame_path = nullptr;
    // Keyed by a piece path's id, or by minus a clear count for pieces without a path.
    std::unordered_map<int64_t, const scope_name*> capture_paths;
    std::unordered_map<child_key, lexer_frame*, child_key_hash> children;
    // The escapes of the embeds this frame lies in, innermost last; null outside any embed.
    SP<escape_set> escapes;
    // Ancestors up to the root.
    uint32_t depth = 0;
    // The frame a branch alternative pushed itself.
    bool branch_root = false;
};

class CompiledLexer final : public Lexer {
public:
    CompiledLexer();
    ~CompiledLexer() override;
    CompiledLexer(const CompiledLexer&) = delete;
    CompiledLexer& operator=(const CompiledLexer&) = delete;

    const lexer_state* initial_state() const override { return root.get(); }
    const scope_name* intern_path(substring text) override;
    // One line through the compiled contexts (see line_lexer.h).
    const lexer_state* lex(lexer_scratch& scratch, const lexer_state* start, const char32_t* line,
                           size_t length, std::vector<token_run>& runs, int64_t position,
                           branch_record& branches, state_capture& capture) override;

    // The context registered under a full name, or -1.
    int32_t find_context(const std::string& name) const;

    std::unique_ptr<lexer_frame> root;
    std::vector<CompiledLexerContext*> contexts;
    // Registered full names (prefix + name); generated names are never entered.
    std::unordered_map<std::string, int32_t> context_names;
    // Name without prefix -> (context, value) per compiled context of that name.
    std::unordered_map<std::string, std::vector<std::pair<int32_t, uint32_t>>> plain_names;
    // Definition file path -> the contexts defined there, in id order.
    std::map<std::string, std::vector<context_source>> sources;
    int32_t last_context = -1;
    int32_t blank_context = -1;
    memory_arena arena{4096, 16384};
    scope_name_table regex_texts{arena};
    scope_name_table paths{arena};
    scope_name_table scope_names{arena};
    uint32_t last_regex_id = 0;
    uint32_t last_path_id = 0;
    uint32_t last_scope_id = 0;
    pattern_caches caches;
    uint32_t largest_branch_id = 0;
    // Called by the lexer for an embed whose other syntax is not compiled yet.
    std::function<void(CompiledLexer&, CompiledLexerContext::MatchData&)> realise;
    bool loaded_from_cache = false;
    // Every frame below the root, created on first use and kept until the lexer goes.
    std::vector<std::unique_ptr<lexer_frame>> frames;
    // Per-instance copies of back-reference contexts, by context and the captured texts.
    std::unordered_map<std::u32string, CompiledLexerContext*> instances;
};

// count value-initialised items in the lexer's arena; null for none. Trivially destructible
// items only, since the arena never runs destructors.
template <class T>
T* lexer_arena_array(memory_arena& arena, size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (count == 0)
        return nullptr;
    auto* items = static_cast<T*>(arena.allocate_aligned(alignof(T), sizeof(T) * count));
    for (size_t i = 0; i < count; ++i)
        new (items + i) T();
    return items;
}

// Compiles contexts into the lexer under a name prefix. A syntax joining a lexer that holds
// another one compiles exactly as it would alone; its first context then carries the syntax's
// scope, and prefix + "__missing_context__" is added, so that a joined syntax read back from its
// cache is the same as one compiled here. Throws ParseException ("Error in regex: ").
void compile_contexts(CompiledLexer& lexer, std::vector<LexerContextSpec>& contexts,
                      const std::string& prefix, substring base_scope);
// The first syntax of a lexer: compiles without a prefix, builds the root frame, records the
// last context and the tables' sizes.
void compile_syntax(CompiledLexer& lexer, std::vector<LexerContextSpec>& contexts);
void build_root_frame(CompiledLexer& lexer, substring base_scope);
// What a joining syntax adds after its contexts: the scope of its first context (at `first`) and
// the placeholder under the prefix.
void finish_joined_syntax(CompiledLexer& lexer, int32_t first, const std::string& prefix,
                          substring base_scope);
// A context without rules under prefix + name whose meta path is scope_text (none when empty).
int32_t add_named_context(CompiledLexer& lexer, const std::string& prefix, const std::string& name,
                          substring scope_text);
// Links an embed of another syntax to prefix + name (else prefix + "__missing_context__") and
// fixes its path. False when neither is registered.
bool resolve_named_target(CompiledLexerContext::MatchData& entry, CompiledLexer& lexer,
                          const std::string& prefix, const std::string& name);

struct target_scopes {
    const scope_name* path;
    uint8_t remainder;
};
// Applies one target to path: of its first `leading` scopes, clear_scopes are cleared (what
// they lack adds to the remainder), and the target's meta path goes after them.
target_scopes apply_target_scopes(scope_name_table& paths, const scope_name* path, uint32_t leading,
                                  uint8_t clear_scopes, const scope_name* target_meta, uint8_t remainder = 0);
// The path of a scope text: each scope followed by one blank; null for an empty text.
const scope_name* intern_scope_path(scope_name_table& paths, substring text);
// Context names the definition file did not write. Anonymous contexts ("#anon_") and
// with_prototype copies (a 32-digit hash, then "::") are never registered by name; contexts
// imported from another file ("Packages/...#name") are, but are dropped when nothing pushes them.
bool is_anonymous_context_name(std::string_view name);
bool is_prototype_copy_name(std::string_view name);
bool is_imported_context_name(std::string_view name);
bool is_generated_context_name(std::string_view name);
// A backslash and a digit not escaped by a backslash before it.
bool has_back_reference(substring pattern);
