// Pointer-binding files: the parsed table of a pointer map with refused bindings, and the lookup by
// button, click count and held keys and buttons.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/px_event.h"
#include "platform/support/json_values.h"
#include "platform/window/pointer_binding.h"
#include "support/log_capture.h"

namespace {

using test_support::log_capture;

// Flattens a binding to one line, so a whole table can be compared as a list of strings and a
// failure prints readable rows. A missing command shows as "-", with the normal command before the
// slash and the press command after it. std::hex is set after the button and the count have been
// written, so only the modifiers are hexadecimal: "mods 60" is 0x60.
std::string describe(const pointer_binding& b) {
    std::ostringstream text;
    text << b.button << " x" << b.count << " mods " << std::hex << b.modifiers << ": "
         << b.command_text.value_or("-") << " / " << b.press_command_text.value_or("-");
    return text.str();
}

// The table starts with an entry for button 7. Its absence from the expected rows is what shows
// that a successful parse replaces the table and does not append to it.
TEST(pointer_binding, mouse_map_fixture_parses_to_its_table_and_refuses_bad_bindings) {
    log_capture logged;
    pointer_binding_table table;
    // A reload replaces what was there.
    table.bindings.push_back(pointer_binding{7, 0, 0, "stale", std::nullopt});
    parse_pointer_bindings(table, read_window_fixture("Default.velvane-mousemap"));

    std::vector<std::string> lines;
    for (const pointer_binding& b : table.bindings)
        lines.push_back(describe(b));
    const std::vector<std::string> expected = {
        "1 x1 mods 0: - / drag_select",
        "1 x2 mods 0: - / select_word {\"by\": \"word\"}",
        "1 x3 mods 0: - / select_line",
        "1 x0 mods 60: add_cursor / -",
        "2 x0 mods 0: context_menu / -",
        "3 x0 mods 1: chord [1] / -",
        "18 x0 mods 80: scroll_lines {\"amount\": 3} / -",
        "16 x0 mods 0: no_modifiers_wanted / -",
    };
    EXPECT_EQ(lines, expected);
    // Each refused binding logs one line and the rest of the map still loads, so five bad entries
    // leave the eight good rows in place.
    EXPECT_EQ(logged.count_starting_with("Unable to parse binding "), 5);
    // The message ends with the refused binding written out as JSON, so a change to the JSON
    // writer also changes this text.
    EXPECT_TRUE(logged.contains("Unable to parse binding {\"button\": \"button1\", \"command\": \"nope\", "
                                "\"modifiers\": [\"hyper\"]}"));
    EXPECT_TRUE(logged.contains("Unable to parse binding \"not an object\""));

    // A value that is not an array keeps the table.
    parse_pointer_bindings(table, parse_value(R"({"button": "button1"})"));
    EXPECT_EQ(table.bindings.size(), expected.size());
}

TEST(pointer_binding, lookup_by_button_count_and_exact_modifiers) {
    pointer_binding_table table;
    // The order of the entries matters. The binding without a count comes first, so a press with
    // count 2 matches both "any_count" and "double", and the later entry is the one expected.
    parse_pointer_bindings(table, parse_value(R"([
        {"button": "button1", "command": "any_count"},
        {"button": "button1", "count": 2, "command": "double"},
        {"button": "button1", "count": 1, "command": "single_first"},
        {"button": "button1", "count": 1, "command": "single_second"},
        {"button": "button1", "count": 1, "modifiers": ["shift"], "command": "shift_click"},
        {"button": "button3", "modifiers": ["button1"], "command": "chord"},
        {"button": "scroll_down", "command": "scroll"}
    ])"));
    struct case_t {
        int32_t button, count;
        uint32_t modifiers;
        const char* command; // null: no binding
    };
    // For button 3 with left and middle held, the middle bit is the pressed button's own. Dropping
    // it leaves the left bit, which is what "button1" in the chord asks for. With nothing held,
    // the chord does not match.
    const case_t cases[] = {
        // The later of two equal bindings wins; a count of 0 matches any.
        {1, 1, 0, "single_second"},
        {1, 2, 0, "double"},
        {1, 3, 0, "any_count"},
        // The pressed button's own held bit does not count; other held bits must match exactly.
        {1, 1, px_mod_left_button, "single_second"},
        {1, 1, px_mod_shift, "shift_click"},
        {1, 1, px_mod_shift | px_mod_ctrl, nullptr},
        {1, 1, px_mod_right_button, nullptr},
        {3, 1, px_mod_left_button, "chord"},
        {3, 1, px_mod_left_button | px_mod_middle_button, "chord"},
        {3, 1, 0, nullptr},
        {18, 1, 0, "scroll"},
        {18, 1, px_mod_shift, nullptr},
        {2, 1, 0, nullptr},
    };
    for (const case_t& c : cases) {
        const pointer_binding* found = find_pointer_binding(table, c.button, c.count, c.modifiers);
        // "none" means that no binding matched, while "-" would mean a binding without a normal
        // command. Making this a std::string also compares the text with the expected value and
        // not two pointers.
        const std::string got = found ? found->command_text.value_or("-") : "none";
        EXPECT_EQ(got, c.command ? c.command : "none")
            << "button " << c.button << " count " << c.count << " modifiers " << c.modifiers;
    }
}

TEST(pointer_binding, button_names) {
    pointer_binding_table table;
    log_capture logged;
    // Of these nine entries five load. Number 0, a leading zero, a capital letter and a button
    // given as a number are refused. A count given as a string is not refused: it loads as 0,
    // which matches any count.
    parse_pointer_bindings(table, parse_value(R"([
        {"button": "button9", "command": "a"}, {"button": "button10", "command": "b"},
        {"button": "scroll_right", "command": "c"}, {"button": "button0", "command": "x"},
        {"button": "button01", "command": "x"}, {"button": "Button1", "command": "x"},
        {"button": 1, "command": "x"}, {"button": "button1", "count": "2", "command": "d"},
        {"button": "button4", "command": ""}
    ])"));
    std::vector<std::string> lines;
    for (const pointer_binding& b : table.bindings)
        lines.push_back(describe(b));
    // The last row shows that an empty command loads as no command at all, while the binding
    // itself stays in the table.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"9 x0 mods 0: a / -", "10 x0 mods 0: b / -", "20 x0 mods 0: c / -",
                                        "1 x0 mods 0: d / -", "4 x0 mods 0: - / -"}));
    EXPECT_EQ(logged.count_starting_with("Unable to parse binding "), 4);
}

} // namespace
