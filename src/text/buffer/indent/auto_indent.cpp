// Indentation rules looked up per scope, cached by scope id, compiled once per pattern text.
#include "text/buffer/indent/auto_indent.h"

#include "core/base/log.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/syntax/discovery/meta_info_manager.h"

namespace {

// Answers yes-or-no questions about a line or scope from rules found in meta info. The queries end
// in line_matches or scope_flag, where the first question for a scope id does the lookup and later
// ones read a slot indexed by that id. Regexes have a second cache keyed by pattern text, so rules
// and scopes with the same text share one compilation. A notice from the meta info empties the
// per-scope slots but not the compiled patterns, which depend on their text alone.
constexpr const char* never_matches = "a^";

// Indexed by the enum's value, so the order must follow indent_pattern: decrease is 2 and finds
// "decreaseIndentPattern". A missing entry would compile and leave a null key at the end.
constexpr std::array<const char*, indent_pattern_count> pattern_keys = {
    "increaseIndentPattern",        "batchIncreaseIndentPattern",
    "decreaseIndentPattern",        "batchDecreaseIndentPattern",
    "bracketIndentNextLinePattern", "disableIndentNextLinePattern",
    "unIndentedLinePattern",        "cancelCompletion",
};
constexpr std::array<const char*, indent_flag_count> flag_keys = {"preserveIndent", "indentParens",
                                                                  "indentSquareBrackets"};

} // namespace

const char* indent_pattern_key(indent_pattern pattern) {
    return pattern_keys[size_t(pattern)];
}

const char* indent_flag_key(indent_flag flag) {
    return flag_keys[size_t(flag)];
}

AutoIndent::AutoIndent(MetaInfoManager* meta) : meta_(meta), meta_observer_([this] { clear_caches(); }) {
    if (meta_)
        subscribe(*meta_, meta_observer_);
}

// Emptied vectors grow again on the next query, with new slots marked unresolved, so each rule is
// then looked up afresh.
void AutoIndent::clear_caches() {
    for (auto& cache : patterns_)
        cache.clear();
    for (auto& cache : flags_)
        cache.clear();
}

// The pointer leads into the table and may dangle after the next insertion, so the caller copies
// the regex at once. The key serves only the log message.
const oniguruma::regex* AutoIndent::compiled_pattern(const char* key, substring text) {
    if (const oniguruma::regex* known = compiled_.find(text))
        return known;
    oniguruma::regex expression;
    try {
        oniguruma::regex::compile(expression, text, 0);
    } catch (const oniguruma::regex_error& error) {
        log_printf("unable to parse %s: %s", key, error.what());
        // The substitute is stored under the faulty text, so later lookups find it and the error
        // is logged once per text rather than on every query.
        oniguruma::regex::compile(expression, substring(never_matches), 0);
    }
    return &compiled_.insert(text, std::move(expression)).value;
}

bool AutoIndent::line_matches(indent_pattern pattern, std::u32string_view line, const scope_name& scope) {
    if (!meta_)
        return false;
    std::vector<oniguruma::regex>& cache = patterns_[size_t(pattern)];
    if (cache.size() <= scope.id)
        cache.resize(size_t(scope.id) + 1);
    oniguruma::regex& slot = cache[scope.id];
    // An empty regex means unresolved. A scope without a rule therefore gets the compiled
    // never_matches pattern, or it would be looked up again for each line.
    if (slot.empty()) {
        const char* key = indent_pattern_key(pattern);
        const meta_info_value found = meta_->lookup(key, scope.text());
        substring text(never_matches);
        if (found && found->kind() == plist_kind::string) {
            // The text refers to the payload, so found has to stay alive until compiled_pattern
            // returns. An empty string is treated like a missing rule.
            const substring given = std::get<substring>(found->payload);
            if (!given.empty())
                text = given;
        }
        slot = *compiled_pattern(key, text);
    }
    // Only a match starting at the first character counts: the pattern "\}" accepts "} else" but
    // not an indented "  }", unless it also covers the leading spaces.
    return oniguruma::regex::match(line.data(), line.data(), line.data() + line.size(), slot);
}

bool AutoIndent::scope_flag(indent_flag flag, const scope_name& scope) {
    if (!meta_)
        return false;
    std::vector<uint8_t>& cache = flags_[size_t(flag)];
    // New slots are filled with 0xFF, because the default 0 would read as a resolved "false".
    if (cache.size() <= scope.id)
        cache.resize(size_t(scope.id) + 1, 0xFF);
    uint8_t& slot = cache[scope.id];
    if (slot == 0xFF) {
        const meta_info_value found = meta_->lookup(indent_flag_key(flag), scope.text());
        // Only a boolean true sets the flag; a missing value or another kind, such as a string
        // "true", is cached as 0.
        slot = found && found->kind() == plist_kind::boolean && std::get<bool>(found->payload) ? 1 : 0;
    }
    return slot == 1;
}

// The batch pattern can only add a match, never veto one, and with single set it is not even
// looked up.
bool AutoIndent::should_increase(std::u32string_view line, const scope_name& scope, bool single) {
    return line_matches(indent_pattern::increase, line, scope) ||
           (!single && line_matches(indent_pattern::batch_increase, line, scope));
}

bool AutoIndent::should_decrease(std::u32string_view line, const scope_name& scope, bool single) {
    return line_matches(indent_pattern::decrease, line, scope) ||
           (!single && line_matches(indent_pattern::batch_decrease, line, scope));
}

bool AutoIndent::indents_next_line(std::u32string_view line, const scope_name& scope) {
    return line_matches(indent_pattern::bracket_indent_next_line, line, scope);
}

bool AutoIndent::blocks_next_line_indent(std::u32string_view line, const scope_name& scope) {
    return line_matches(indent_pattern::disable_indent_next_line, line, scope);
}

bool AutoIndent::is_unindented(std::u32string_view line, const scope_name& scope) {
    return line_matches(indent_pattern::unindented_line, line, scope);
}

bool AutoIndent::cancels_completion(std::u32string_view line, const scope_name& scope) {
    return line_matches(indent_pattern::cancel_completion, line, scope);
}
