// A buffer's indentation rules: per-scope patterns and flags read from meta info, each resolved
// once per scope id and each pattern text compiled once, matched anchored at a line's start.
#pragma once

#include "core/memory/hash.h"
#include "core/memory/open_hash_table.h"
#include "core/text/substring.h"
#include "text/syntax/oniguruma/oniguruma_regex.h"
#include "ui/controls/tree/observable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MetaInfoManager;
struct scope_name;

enum class indent_pattern : uint8_t {
    increase = 0,
    batch_increase,
    decrease,
    batch_decrease,
    bracket_indent_next_line,
    disable_indent_next_line,
    unindented_line,
    cancel_completion,
};
inline constexpr size_t indent_pattern_count = 8;

enum class indent_flag : uint8_t { preserve_indent = 0, indent_parens, indent_square_brackets };
inline constexpr size_t indent_flag_count = 3;

// The meta key of each rule.
const char* indent_pattern_key(indent_pattern pattern);
const char* indent_flag_key(indent_flag flag);

// Main thread only. Without a MetaInfoManager every answer is false.
class AutoIndent {
public:
    explicit AutoIndent(MetaInfoManager* meta);
    AutoIndent(const AutoIndent&) = delete;
    AutoIndent& operator=(const AutoIndent&) = delete;

    // single: only the patterns used while typing; otherwise the batch pattern decides when the
    // single one does not match.
    bool should_increase(std::u32string_view line, const scope_name& scope, bool single);
    bool should_decrease(std::u32string_view line, const scope_name& scope, bool single);
    bool indents_next_line(std::u32string_view line, const scope_name& scope);
    bool blocks_next_line_indent(std::u32string_view line, const scope_name& scope);
    bool is_unindented(std::u32string_view line, const scope_name& scope);
    bool cancels_completion(std::u32string_view line, const scope_name& scope);
    bool keeps_indent(const scope_name& scope) { return scope_flag(indent_flag::preserve_indent, scope); }
    bool counts_parens(const scope_name& scope) { return scope_flag(indent_flag::indent_parens, scope); }
    bool counts_square_brackets(const scope_name& scope) {
        return scope_flag(indent_flag::indent_square_brackets, scope);
    }

    // Whether the rule's pattern for the scope matches at the line's first character.
    bool line_matches(indent_pattern pattern, std::u32string_view line, const scope_name& scope);
    bool scope_flag(indent_flag flag, const scope_name& scope);
    // Distinct pattern texts compiled so far.
    uint32_t compiled_count() const { return compiled_.size(); }

private:
    // A stored pattern text; a value-initialised one marks an empty slot.
    struct pattern_key {
        pattern_key() = default;
        explicit pattern_key(substring text) : text(text.to_string()), used(true) {}
        std::string text;
        bool used = false;
    };
    struct pattern_key_traits {
        static uint64_t hash(substring key) { return substring_hash(key); }
        static uint64_t hash(const pattern_key& key) { return substring_hash(substring(key.text)); }
        static bool equal(const pattern_key& stored, substring key) { return substring(stored.text) == key; }
        static bool equal(const pattern_key& stored, const pattern_key& key) {
            return stored.text == key.text;
        }
        static bool is_empty(const pattern_key& key) { return !key.used; }
    };
    const oniguruma::regex* compiled_pattern(const char* key, substring text);
    void clear_caches();

    MetaInfoManager* meta_;
    open_hash_table<pattern_key, oniguruma::regex, pattern_key_traits> compiled_;
    // Per rule, by scope id: empty until resolved. Copies of compiled_'s values (which move when
    // the table grows) sharing their compiled handles.
    std::array<std::vector<oniguruma::regex>, indent_pattern_count> patterns_;
    // Per flag, by scope id: 0xFF unresolved, else 0 or 1.
    std::array<std::vector<uint8_t>, indent_flag_count> flags_;
    observer meta_observer_;
};
