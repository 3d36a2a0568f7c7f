// Key-binding files: key strings, the parsed table of a key map with refused bindings, replacement
// of bindings with the same keys and context, and the shortcut shown for a command.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/px_event.h"
#include "platform/support/json_values.h"
#include "platform/window/key_binding_table.h"
#include "support/log_capture.h"

namespace {

using test_support::log_capture;

// "ctrl+0x70", "'a'", "<any>": one keystroke the way a failure message can show it.
std::string describe(const keystroke& k) {
    // This test comes before the next one because -1 is also non-zero; the other way round, a
    // keystroke for any character would print as '-1'.
    if (k.character == -1)
        return "<any>";
    // Prints the code point in decimal, so the key j reads '106'. Key code and modifiers stay out
    // of the text, so comparisons by text do not see them for character keystrokes.
    if (k.character != 0)
        return "'" + std::to_string(k.character) + "'";
    std::ostringstream text;
    // Hex applies to both numbers: modifiers 0x60 with the key code of 'p' give "60+70".
    text << std::hex << k.modifiers << "+" << static_cast<uint32_t>(k.key_code);
    return text.str();
}

// Tests compare bindings through this text. The context operator prints as its enum number, as in
// [control 0 "text_control"], so reordering context_operator changes the expected texts below.
std::string describe(const key_binding& b) {
    std::string text;
    // key_count says how many entries of keys are in use; the loop must not go by the size of the
    // array.
    for (int32_t i = 0; i < b.key_count; ++i)
        text += (i ? " " : "") + describe(b.keys[i]);
    text += " -> " + b.command_text;
    for (const context_rule& rule : b.context) {
        text += " [" + rule.key + " " + std::to_string(static_cast<int>(rule.op)) + " " +
                json_text(rule.operand) + (rule.match_all ? " all" : "") + "]";
    }
    return text;
}

// Lines keep the table's order, so comparing two results checks the order of the bindings as well
// as their contents.
std::vector<std::string> describe(const key_binding_table& table) {
    std::vector<std::string> lines;
    for (const key_binding& b : table.bindings)
        lines.push_back(describe(b));
    return lines;
}

// Character 0 leads describe to its hex branch. Expected texts built here follow that format, so a
// change to it needs no edits in the tables that use chord.
std::string chord(uint32_t modifiers, int32_t key_code) {
    return describe(keystroke{key_code, modifiers, 0});
}

TEST(key_binding_table, keystroke_strings) {
    struct case_t {
        const char* text;
        keystroke expected;
    };
    // A lone character is matched as typed text, with key code 0, while the same kind of key after
    // a modifier becomes a key code. A plus at the end is the key itself: "ctrl+" is ctrl with
    // '+'. A modifier name standing alone is a key with no modifiers, and the two UTF-8 bytes C3
    // A9 make the single code point 0xE9.
    const case_t cases[] = {
        {"a", {0, 0, 'a'}},
        {"J", {0, 0, 'J'}},
        {"?", {0, 0, '?'}},
        {"\xC3\xA9", {0, 0, 0xE9}},
        {"+", {0, 0, '+'}},
        {"<character>", {0, 0, -1}},
        {"f5", {px_key_f1 + 4, 0, 0}},
        {"ctrl+shift+p", {'p', px_mod_ctrl | px_mod_shift, 0}},
        {"shift+ctrl+p", {'p', px_mod_ctrl | px_mod_shift, 0}},
        {"control+option+command+x", {'x', px_mod_ctrl | px_mod_alt | px_mod_super, 0}},
        {"primary+alt+super+left", {px_key_left, px_mod_ctrl | px_mod_alt | px_mod_super, 0}},
        {"ctrl+shift++", {'+', px_mod_ctrl | px_mod_shift, 0}},
        {"ctrl+", {'+', px_mod_ctrl, 0}},
        {"ctrl+keypad_plus", {px_key_keypad_plus, px_mod_ctrl, 0}},
        {"ctrl", {px_key_ctrl, 0, 0}},
        {"shift+space", {px_key_space, px_mod_shift, 0}},
    };
    for (const case_t& c : cases) {
        // An unparsable string gives an empty optional, so the ASSERT has to come before the
        // dereference.
        const std::optional<keystroke> parsed = parse_keystroke(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(describe(*parsed), describe(c.expected)) << c.text;
    }
    // Created before the refused strings so that their messages land in it.
    log_capture logged;
    EXPECT_FALSE(parse_keystroke("ctrl+foo"));
    EXPECT_FALSE(parse_keystroke("alt+pgup"));
    EXPECT_TRUE(logged.contains("Unknown key foo"));
}

TEST(key_binding_table, key_map_fixture_parses_to_its_table_and_refuses_bad_bindings) {
    log_capture logged;
    key_binding_table table;
    // The fixture mixes good and bad bindings. Parsing goes on after a refusal, so the table ends
    // up with the good ones in their order.
    parse_key_bindings(table, read_window_fixture("Default.velvane-keymap"));

    // The whole list is compared, so a refused binding that still left an entry would fail here.
    // Two keystrokes before the arrow are a sequence: '106' '106' is j pressed twice.
    const std::vector<std::string> expected = {
        chord(0x60, 'p') + " -> show_command_palette {\"mode\": \"again\"}",
        chord(0x40, 'k') + " " + chord(0x40, 'b') + " -> toggle_side_bar",
        chord(0x60, '+') + " -> zoom {\"by\": 1}",
        "'106' '106' -> leave_insert_mode [control 0 \"text_control\"]",
        "<any> -> insert_character {\"x\": 1}",
        chord(0, px_key_escape) + " -> hide_panel [panel_visible 1 false all]",
        chord(0, px_key_alt) + " -> reveal_menu",
        chord(0, px_key_f1 + 4) + " -> refresh {\"all\": true}",
    };
    EXPECT_EQ(describe(table), expected);

    EXPECT_TRUE(logged.contains("context must be an array"));
    EXPECT_TRUE(logged.contains("Unknown key foo"));
    // Six bindings are refused, with one such line for each; the reasons, like the two checked
    // above, are logged as separate text.
    EXPECT_EQ(logged.count_starting_with("Unable to parse binding "), 6);
    EXPECT_TRUE(
        logged.contains("Unable to parse binding {\"command\": \"unknown_key\", \"keys\": [\"ctrl+foo\"]}"));
}

TEST(key_binding_table, a_value_that_is_not_an_array_adds_nothing) {
    key_binding_table table;
    parse_key_bindings(table, parse_value(R"([{"keys": ["f1"], "command": "help"}])"));
    parse_key_bindings(table, parse_value(R"({"keys": ["f2"], "command": "other"})"));
    // The object in the second call has the members of a valid binding, but it is not inside an
    // array, so the count stays at 1.
    ASSERT_EQ(table.bindings.size(), 1u);
    // A second file appends to the first.
    parse_key_bindings(table, parse_value(R"([{"keys": ["f2"], "command": "other"}])"));
    EXPECT_EQ(table.bindings.size(), 2u);
    clear_key_bindings(table);
    EXPECT_TRUE(table.bindings.empty());
}

// Both the number of keys and the context take part in the comparison. A rule without an operand
// counts as operand true, which is why "in_panel_again" replaces "in_panel" while the rule with
// operand 2 stays.
TEST(key_binding_table, same_keys_replace_only_under_the_same_context) {
    key_binding_table table;
    parse_key_bindings(table, parse_value(R"([
        {"keys": ["ctrl+w"], "command": "first"},
        {"keys": ["ctrl+w"], "command": "in_panel", "context": [{"key": "panel"}]},
        {"keys": ["ctrl+w"], "command": "in_other_panel", "context": [{"key": "panel", "operand": 2}]},
        {"keys": ["ctrl+w", "ctrl+w"], "command": "longer"},
        {"keys": ["ctrl+w"], "command": "second"},
        {"keys": ["ctrl+w"], "command": "in_panel_again", "context": [{"key": "panel", "operand": true}]}
    ])"));
    std::vector<std::string> commands;
    for (const key_binding& b : table.bindings)
        commands.push_back(b.command_text);
    // A replacement goes to the end instead of taking the old place: "second" comes after
    // "longer", although "first" stood at the head of the table.
    EXPECT_EQ(commands, (std::vector<std::string>{"in_other_panel", "longer", "second", "in_panel_again"}));
}

TEST(key_binding_table, a_whole_file_replaces_bindings_as_adding_them_one_by_one_does) {
    // Few keys and contexts, so that most bindings replace an earlier one.
    std::mt19937 random(58);
    const char* const keys[] = {R"(["ctrl+w"])", R"(["ctrl+w", "ctrl+w"])", R"(["f1"])", R"(["a"])"};
    const char* const contexts[] = {"",
                                    R"(, "context": [{"key": "panel"}])",
                                    R"(, "context": [{"key": "panel", "operand": 2}])",
                                    R"(, "context": [{"key": "panel", "operand": true}])",
                                    R"(, "context": [{"key": "panel", "operand": "a"}])",
                                    R"(, "context": [{"key": "panel", "operand": "b"}])",
                                    R"(, "context": [{"key": "tab", "match_all": true}])"};
    // The seed is fixed, so a failure can be repeated. Each command carries its number i, which
    // shows in a mismatch which of the equal-keyed bindings survived.
    std::string file = "[";
    for (int i = 0; i < 400; ++i) {
        file += std::string(i ? "," : "") + R"({"keys": )" + keys[random() % 4] + R"(, "command": "c)" +
                std::to_string(i) + "\"" + contexts[random() % 7] + "}";
    }
    file += "]";
    const value parsed = parse_value(file);
    key_binding_table whole;
    // No generated binding uses 'z', so this one must survive in both tables. It also makes the
    // whole-file parse start from a table that already has an entry.
    add_key_binding(whole, key_binding{1, {keystroke{0, 0, 'z'}}, "before", {}});
    parse_key_bindings(whole, parsed);
    key_binding_table one_by_one;
    add_key_binding(one_by_one, key_binding{1, {keystroke{0, 0, 'z'}}, "before", {}});
    key_binding_table single;
    for (const value& element : parsed.elements()) {
        // Clearing first keeps the element from meeting earlier ones in single, so all replacing
        // on this side is done by add_key_binding.
        clear_key_bindings(single);
        parse_key_bindings(single, parse_value("[" + json_text(element) + "]"));
        ASSERT_EQ(single.bindings.size(), 1u);
        add_key_binding(one_by_one, single.bindings[0]);
    }
    EXPECT_EQ(describe(whole), describe(one_by_one));
    // Four key lists times seven contexts plus "before" make 29. Two of the contexts are equal, a
    // missing operand and true, so at most 25 can really remain.
    EXPECT_LE(whole.bindings.size(), 29u);
}

TEST(key_binding_table, shortcut_prefers_no_context_then_the_last_binding) {
    key_binding_table table;
    parse_key_bindings(table, parse_value(R"([
        {"keys": ["f1"], "command": "open", "args": {"what": "file"}},
        {"keys": ["f2"], "command": "open", "args": {"what": "file"}},
        {"keys": ["f3"], "command": "open", "args": {"what": "file"}, "context": [{"key": "x"}]},
        {"keys": ["f4"], "command": "close", "context": [{"key": "x"}]},
        {"keys": ["f5"], "command": "close", "context": [{"key": "y"}]}
    ])"));
    // f3 comes last but has a context, so it loses to the two without one; of those, the later f2
    // wins. For "close" both have a context, and the later f5 wins.
    const key_binding* open = find_key_binding_for_command(table, "open {\"what\": \"file\"}");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->keys[0].key_code, px_key_f1 + 1);
    const key_binding* close = find_key_binding_for_command(table, "close");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->keys[0].key_code, px_key_f1 + 4);
    // The lookup compares the complete command text: leaving out the arguments, or the space after
    // the colon, finds nothing.
    EXPECT_FALSE(find_key_binding_for_command(table, "open"));
    EXPECT_FALSE(find_key_binding_for_command(table, "open {\"what\":\"file\"}"));

    // A later binding added after the lookup was remembered is found by the next lookup.
    parse_key_bindings(table,
                       parse_value(R"([{"keys": ["f6"], "command": "open", "args": {"what": "file"}}])"));
    // Looked up again because the table has changed since the earlier pointer was returned. With
    // no further change, the repeated lookup below must give the same pointer.
    open = find_key_binding_for_command(table, "open {\"what\": \"file\"}");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->keys[0].key_code, px_key_f1 + 5);
    EXPECT_EQ(find_key_binding_for_command(table, "open {\"what\": \"file\"}"), open);
}

} // namespace

// Every answer to a context key goes through one matcher: the operand decides with "equal" and
// "not_equal", by type as well as value, and a pattern operator never holds for a plain value.
TEST(context_rule_holds, operators_and_operands_against_one_answer) {
    // An integer 2 does not equal a double 2.0. The negated pattern operators are not opposites of
    // the plain ones: for "main", regex_contains and not_regex_contains both give false.
    const struct {
        context_operator op;
        value operand;
        value answer;
        bool holds;
    } cases[] = {
        {context_operator::equal, value(true), value(true), true},
        {context_operator::equal, value(false), value(true), false},
        {context_operator::not_equal, value(false), value(true), true},
        {context_operator::not_equal, value(true), value(true), false},
        {context_operator::equal, value(int64_t(2)), value(int64_t(2)), true},
        {context_operator::equal, value(2.0), value(int64_t(2)), false},
        {context_operator::not_equal, value("1"), value(true), true},
        {context_operator::equal, value("main"), value("main"), true},
        {context_operator::regex_match, value(true), value(true), false},
        {context_operator::not_regex_match, value(false), value(true), false},
        {context_operator::regex_contains, value("m"), value("main"), false},
        {context_operator::not_regex_contains, value("x"), value("main"), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        context_rule rule;
        rule.key = "k";
        rule.op = cases[i].op;
        rule.operand = cases[i].operand;
        EXPECT_EQ(context_rule_holds(rule, cases[i].answer), cases[i].holds) << "case " << i;
    }
}
