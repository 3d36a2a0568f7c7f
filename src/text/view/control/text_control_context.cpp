// The text control's answers to the context rules of key bindings, menus and mouse bindings:
// the text, its selection, completion and popups, snippets, macros and the view's settings.
#include "core/base/log.h"
#include "core/text/unicode.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/commands/fold_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/snippets/regex/utf32_regex.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

namespace {

// Once query_context has looked up a rule's key, the key travels as one of these values:
// query_table_key picks a case by it, and text_test answers the three text keys. A new key needs
// an enumerator, a row in key_table with both array sizes raised, and a case in query_table_key,
// or its rules end at that method's final false.
enum class context_key {
    auto_complete_primed,
    auto_complete_visible,
    control,
    eol_selector,
    following_text,
    has_next_field,
    has_prev_field,
    has_snippet,
    is_javadoc,
    is_recording_macro,
    last_command,
    last_modifying_command,
    num_selections,
    popup_visible,
    preceding_text,
    read_only,
    selection_empty,
    selector,
    text,
};

using key_entry = std::pair<std::string_view, context_key>;

// Sorted by bytes, so a key is found by bisection.
const std::array<key_entry, 19>& key_table() {
    static const std::array<key_entry, 19> table = [] {
        std::array<key_entry, 19> t{{
            {"auto_complete_primed", context_key::auto_complete_primed},
            {"auto_complete_visible", context_key::auto_complete_visible},
            {"control", context_key::control},
            {"eol_selector", context_key::eol_selector},
            {"following_text", context_key::following_text},
            {"has_next_field", context_key::has_next_field},
            {"has_prev_field", context_key::has_prev_field},
            {"has_snippet", context_key::has_snippet},
            {"is_javadoc", context_key::is_javadoc},
            {"is_recording_macro", context_key::is_recording_macro},
            {"last_command", context_key::last_command},
            {"last_modifying_command", context_key::last_modifying_command},
            {"num_selections", context_key::num_selections},
            {"popup_visible", context_key::popup_visible},
            {"preceding_text", context_key::preceding_text},
            {"read_only", context_key::read_only},
            {"selection_empty", context_key::selection_empty},
            {"selector", context_key::selector},
            {"text", context_key::text},
        }};
        // Pairs compare by their first member, so this orders the rows by key, which the
        // lower_bound in query_context depends on. A row added out of place above is still found.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// Every region, or any region, passes.
template <typename Test>
bool aggregate(const region_set& regions, bool match_all, Test test) {
    // The loop stops at the first region that settles the answer: a failing one under match_all, a
    // passing one otherwise.
    for (const text_region& r : regions.regions) {
        const bool pass = test(r);
        if (match_all && !pass)
            return false;
        if (!match_all && pass)
            return true;
    }
    // Getting here under match_all means no region failed, and without it that none passed. An
    // empty region set gives false in both modes, so a caller wanting another answer for it must
    // decide before calling.
    return match_all && !regions.empty();
}

// Reduces a recorded command to its bare name for comparison with a rule's operand. Text the
// splitter refuses is cut at its first space, so "abc def" gives "abc"; without a space, find
// returns npos and the whole text is kept.
std::string command_name_of(const std::string& text) {
    std::string name;
    value args;
    if (text.empty() || !split_command_string(substring(text), name, args))
        return text.substr(0, text.find(' '));
    return name;
}

} // namespace

// Asks in a fixed order: the table's keys, then the "setting." prefix, then the handler, and the
// base control only when there is no handler. A handler is therefore not asked about a key that
// the table or the prefix already claims.
bool skyline_text_control::query_context(const context_rule& rule) {
    const auto& table = key_table();
    auto found = std::lower_bound(table.begin(), table.end(), std::string_view(rule.key),
                                  [](const key_entry& e, std::string_view k) { return e.first < k; });
    // lower_bound gives the first key not less than the one sought, so equality must still be
    // checked: "sel" lands on "selection_empty" and must not match it.
    if (found != table.end() && found->first == rule.key)
        return query_table_key(int(found->second), rule);
    constexpr std::string_view setting_prefix = "setting.";
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The key "setting.word_wrap" reads the setting "word_wrap".
    if (rule.key.rfind(setting_prefix, 0) == 0) {
        // Starts as false, so a view without attached settings is compared as if the setting were
        // off.
        bool on = false;
        if (const settings* values = view_->attached_settings().get())
            values->get_bool(substring(rule.key.substr(setting_prefix.size())), on);
        return context_rule_holds(rule, value(on));
    }
    if (handler_)
        return handler_->query_context(rule);
    return control::query_context(rule);
}

// context_key belongs to this file's unnamed namespace, so the key comes through the member's
// signature as an int and is cast back for the switch.
bool skyline_text_control::query_table_key(int key, const context_rule& rule) {
    TextBuffer& buffer = view_->buffer();
    const region_set& regions = view_->selection()->regions();
    switch (context_key(key)) {
    case context_key::auto_complete_primed:
        return context_rule_holds(rule, value(auto_complete_state() == 3));
    case context_key::auto_complete_visible: {
        const int state = auto_complete_state();
        // State 3 satisfies both completion keys, while state 2 is visible without being primed.
        return context_rule_holds(rule, value(state == 2 || state == 3));
    }
    case context_key::control: {
        // An operand that is not a string fails the rule whatever its operator, not_equal
        // included.
        if (!rule.operand.is_string())
            return false;
        const std::string& name = rule.operand.string_value();
        return context_operator_holds(rule.op, name == "text_control" || name == class_name());
    }
    case context_key::eol_selector:
    case context_key::selector: {
        // A selector either matches or does not, so the regex operators are refused before any
        // region is looked at.
        if (rule.op != context_operator::equal && rule.op != context_operator::not_equal)
            return false;
        const std::string selector = rule.operand.is_string() ? rule.operand.string_value() : std::string();
        const bool at_eol = context_key(key) == context_key::eol_selector;
        return aggregate(regions, rule.match_all, [&](const text_region& r) {
            // The two keys look at different ends. For a region with a = 10 and b = 4, selector
            // tests position 4, where the caret is, while eol_selector tests the end of the line
            // holding position 10.
            const int64_t pos = at_eol ? buffer.line_end(std::max(r.a, r.b)) : r.b;
            // The operator is applied to each region before the answers are combined: not_equal
            // under match_all asks that no region matches, and without it that at least one does
            // not.
            return context_operator_holds(rule.op, buffer.match_selector(pos, selector));
        });
    }
    case context_key::following_text:
    case context_key::preceding_text:
    case context_key::text:
        // text_test takes the key as a number: 0 for the region's own text, 1 for the text leading
        // up to its end, 2 for the text following from its start.
        return text_test(context_key(key) == context_key::text             ? 0
                         : context_key(key) == context_key::preceding_text ? 1
                                                                           : 2,
                         rule);
    case context_key::has_next_field:
        return context_rule_holds(rule, value(snippet_has_next_field()));
    case context_key::has_prev_field:
        return context_rule_holds(rule, value(snippet_has_prev_field()));
    case context_key::has_snippet:
        return context_rule_holds(rule, value(has_snippet_to_expand()));
    case context_key::is_javadoc: {
        bool last = false;
        // Each pass overwrites the answer, so the last region in the list decides and match_all
        // plays no part. With no regions the answer is false.
        for (const text_region& r : regions.regions)
            last = in_documentation_comment(std::min(r.a, r.b));
        return context_rule_holds(rule, value(last));
    }
    case context_key::is_recording_macro:
        return context_rule_holds(rule, value(buffer.is_recording_macro()));
    case context_key::last_command:
        return context_rule_holds(rule, value(command_name_of(buffer.top_undo_command().command)));
    case context_key::last_modifying_command:
        return context_rule_holds(rule, value(command_name_of(buffer.last_undo_edit_command().command)));
    case context_key::num_selections:
        return context_rule_holds(rule, value(int64_t(regions.size())));
    case context_key::popup_visible:
        return context_rule_holds(rule, value(has_popup()));
    case context_key::read_only:
        return context_operator_holds(rule.op, buffer.read_only);
    case context_key::selection_empty: {
        if (rule.op != context_operator::equal && rule.op != context_operator::not_equal)
            return false;
        // An operand that is not a boolean counts as true, so a rule without a usable one asks
        // whether the selection is empty.
        const bool operand = rule.operand.is_boolean() ? rule.operand.boolean_value() : true;
        // Decided here because aggregate would answer false for an empty set even under match_all.
        if (regions.empty())
            return rule.match_all;
        return aggregate(regions, rule.match_all, [&](const text_region& r) {
            // A caret with a = b = 7 matches operand true; with operand false the inner comparison
            // is false, and only then does the operator apply.
            return context_operator_holds(rule.op, (r.a == r.b) == operand);
        });
    }
    }
    return false;
}

// Compiles the rule's pattern once, then tests it against the stretch of text that each region
// yields for the chosen key.
bool skyline_text_control::text_test(int which, const context_rule& rule) {
    if (!rule.operand.is_string())
        return false;
    TextBuffer& buffer = view_->buffer();
    const region_set& regions = view_->selection()->regions();
    const context_operator op = rule.op;
    // Plain equality does not hold for the text keys: the test fails every region, and aggregate
    // then returns false in both modes, also for no regions.
    if (op == context_operator::equal || op == context_operator::not_equal)
        return aggregate(regions, rule.match_all, [](const text_region&) { return false; });
    // Compiling and matching both sit inside the try, so an exception from either is logged with
    // the pattern and the rule fails, instead of the exception reaching whoever asked about the
    // context.
    try {
        // The regex works on UTF-32, the form in which the buffer hands out its text, so the
        // pattern is converted to it too.
        const std::u32string pattern = utf8_to_utf32(substring(rule.operand.string_value()));
        const utf32_regex regex = utf32_regex::compile(u32_range(pattern), 0);
        return aggregate(regions, rule.match_all, [&](const text_region& r) {
            // A region may run backwards, with b before a, so its ends are put in order before a
            // range is built from them.
            const int64_t lo = std::min(r.a, r.b);
            const int64_t hi = std::max(r.a, r.b);
            text_region covered{lo, hi};
            if (which == 1)
                covered = {buffer.line_start(lo), hi};
            else if (which == 2)
                covered = {lo, buffer.line_end(hi)};
            const std::u32string text = buffer.substr(covered);
            const u32_range range(text);
            switch (op) {
            // A full match must span the whole covered text, so for preceding_text the pattern has
            // to account for everything from the line's start; the contains operators accept a
            // match anywhere in it.
            case context_operator::regex_match:
                return regex.full_match(range);
            case context_operator::not_regex_match:
                return !regex.full_match(range);
            case context_operator::regex_contains:
                return regex.search(range);
            case context_operator::not_regex_contains:
                return !regex.search(range);
            case context_operator::equal:
            case context_operator::not_equal:
                return false;
            }
            return false;
        });
    } catch (const std::exception& e) {
        log_stream() << e.what() << " in regular expression " << rule.operand.string_value();
        return false;
    }
}

bool skyline_text_control::in_documentation_comment(int64_t p) {
    return doc_comment_context(*view_, p);
}
