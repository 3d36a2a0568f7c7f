// Key bindings through a whole window on the manual clock: sequences and their reset after 1.5 s,
// provisional characters in a text control, the any-character entry, which key events reach the
// bindings, lone modifier taps, context rules, and the input log with hidden secrets.
#include "ui/window/support/window_test_support.h"

#include "platform/support/json_values.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/log_flags.h"
#include "ui/window/impl/window_input_automata_aspect.h"

namespace {

// A text control as the bindings see it: it answers the context rule {"key": "control", "operand":
// "text_control"}, shows characters provisionally (message kinds 2 to 4) and types the rest.
class text_probe : public test_control {
public:
    explicit text_probe(std::vector<std::string>* log) : test_control("text", log) {
        takes_commands = true;
        handler_takes = {px_event_char};
    }

    std::string text;
    std::string provisional;
    bool showing = false;

    bool query_context(const context_rule& rule) override {
        if (rule.key == "control" && rule.operand.is_string())
            return rule.operand.string_value() == "text_control";
        return test_control::query_context(rule);
    }
    bool begin_composition(control_message&) override {
        note("begin");
        showing = true;
        return true;
    }
    bool commit_composition(control_message&) override {
        note("commit");
        text += provisional;
        provisional.clear();
        showing = false;
        return true;
    }
    bool cancel_composition(control_message&) override {
        note("revert");
        provisional.clear();
        showing = false;
        return true;
    }
    bool handle_event(const px_event_t& event) override {
        if (event.kind != px_event_char)
            return test_control::handle_event(event);
        (showing ? provisional : text) += static_cast<char>(event.character.code_point);
        note(std::string(showing ? "shows " : "types ") + static_cast<char>(event.character.code_point));
        return true;
    }
};

class input_automata_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        root = SP<test_control>(new test_control("root", &notes));
        field = SP<text_probe>(new text_probe(&notes));
        root->add_child(field.get());
        root->set_focused_child(field.get());
        w = open(root.get(), 200, 100);
        ASSERT_NE(w, nullptr);
        w->set_key_bindings(&table);
        notes.clear();
    }
    void TearDown() override {
        log_input = false;
        log_commands = false;
        secret_input = false;
        window_test::TearDown();
    }

    void bind(const std::string& json) { parse_key_bindings(table, parse_value(json)); }

    bool key(int32_t code, uint32_t modifiers = 0, bool down = true) {
        px_event_t e(px_event_key, w->native_window());
        e.key = {down, code, modifiers};
        return w->handle_event(&e);
    }
    // A press and its release, as a keyboard sends them; answers whether the press was consumed.
    bool stroke(int32_t code, uint32_t modifiers = 0) {
        const bool consumed = key(code, modifiers, true);
        key(code, modifiers, false);
        return consumed;
    }
    bool type(char32_t c) {
        px_event_t e(px_event_char, w->native_window());
        e.character.code_point = c;
        return w->handle_event(&e);
    }

    key_binding_table table;
    SP<test_control> root;
    SP<text_probe> field;
    window_impl* w = nullptr;
};

TEST_F(input_automata_test, a_shorter_binding_waits_for_a_longer_later_one) {
    bind(R"([{"keys": ["ctrl+k"], "command": "first"},
             {"keys": ["ctrl+k", "ctrl+b"], "command": "second"}])");
    // ctrl+k waits; ctrl+b completes the longer binding.
    EXPECT_TRUE(stroke('k', px_mod_ctrl));
    EXPECT_TRUE(field->commands.empty());
    EXPECT_TRUE(stroke('b', px_mod_ctrl));
    EXPECT_EQ(field->commands, (std::vector<std::string>{"second"}));

    // ctrl+x instead: the shorter binding runs, then ctrl+x reaches the focus chain on its own.
    field->commands.clear();
    stroke('k', px_mod_ctrl);
    notes.clear();
    stroke('x', px_mod_ctrl);
    EXPECT_EQ(field->commands, (std::vector<std::string>{"first"}));
    EXPECT_EQ(notes, (std::vector<std::string>{"text command first", "text key", "root key",
                                               // The release goes the ordinary way.
                                               "text key", "root key"}));
}

TEST_F(input_automata_test, a_command_that_replaces_the_root_leaves_later_outputs_a_live_tree) {
    bind(R"([{"keys": ["ctrl+k"], "command": "first"},
             {"keys": ["ctrl+k", "ctrl+b"], "command": "second"}])");
    SP<test_control> next(new test_control("next", &notes));
    SP<test_control> old(new test_control("old", &notes));
    old->takes_commands = true;
    old->on_command = [&] { w->set_root_control(next.get()); };
    w->set_root_control(old.get());
    old = nullptr; // the window holds the only reference
    stroke('k', px_mod_ctrl);
    notes.clear();
    // ctrl+x breaks the sequence: "first" runs and swaps the root, then ctrl+x is still delivered.
    key('x', px_mod_ctrl);
    EXPECT_EQ(w->get_root_control(), next.get());
    EXPECT_EQ(notes, (std::vector<std::string>{"old command first", "old key"}));
}

TEST_F(input_automata_test, a_pending_sequence_is_dropped_after_one_and_a_half_seconds) {
    bind(R"([{"keys": ["ctrl+k"], "command": "first"},
             {"keys": ["ctrl+k", "ctrl+b"], "command": "second"}])");
    // Exactly 1500 ms between the keys still completes the sequence.
    stroke('k', px_mod_ctrl);
    clock.advance(1500);
    stroke('b', px_mod_ctrl);
    EXPECT_EQ(field->commands, (std::vector<std::string>{"second"}));

    // A key release restarts the gap too; the next key after a longer pause starts afresh, and the
    // dropped ctrl+k neither runs nor reaches a control.
    field->commands.clear();
    key('k', px_mod_ctrl, true);
    clock.advance(1000);
    key('k', px_mod_ctrl, false);
    clock.advance(1000);
    EXPECT_TRUE(stroke('b', px_mod_ctrl));
    EXPECT_EQ(field->commands, (std::vector<std::string>{"second"}));
    field->commands.clear();
    stroke('k', px_mod_ctrl);
    clock.advance(1501);
    notes.clear();
    EXPECT_FALSE(stroke('b', px_mod_ctrl));
    EXPECT_TRUE(field->commands.empty());
    EXPECT_EQ(notes, (std::vector<std::string>{"text key", "root key", "text key", "root key"}));
}

TEST_F(input_automata_test, a_later_shorter_binding_runs_at_once) {
    bind(R"([{"keys": ["ctrl+k", "ctrl+b"], "command": "longer"},
             {"keys": ["ctrl+k"], "command": "shorter"}])");
    stroke('k', px_mod_ctrl);
    stroke('b', px_mod_ctrl);
    EXPECT_EQ(field->commands, (std::vector<std::string>{"shorter"}));
}

TEST_F(input_automata_test, characters_of_a_sequence_are_shown_provisionally) {
    bind(R"([{"keys": ["j", "j"], "command": "leave_insert_mode",
              "context": [{"key": "control", "operand": "text_control"}]}])");
    // The first j is shown; the second reverts it and runs the command.
    EXPECT_TRUE(type('j'));
    EXPECT_EQ(field->provisional, "j");
    EXPECT_TRUE(type('j'));
    EXPECT_EQ(notes, (std::vector<std::string>{"text begin", "text shows j", "text revert",
                                               "text command leave_insert_mode"}));
    EXPECT_EQ(field->text, "");

    // Another character commits the shown j and is typed after it.
    notes.clear();
    type('j');
    EXPECT_TRUE(type('k'));
    EXPECT_EQ(notes, (std::vector<std::string>{"text begin", "text shows j", "text commit", "text types k"}));
    EXPECT_EQ(field->text, "jk");

    // j, k, j: after settling, the new j is pending and shown again.
    notes.clear();
    type('j');
    type('x');
    type('j');
    EXPECT_EQ(field->text, "jkjx");
    EXPECT_EQ(field->provisional, "j");

    // A pause keeps what is shown: the reset commits it, and the next j starts a new sequence.
    clock.advance(2000);
    notes.clear();
    type('j');
    EXPECT_EQ(field->text, "jkjxj");
    EXPECT_EQ(field->provisional, "j");
    EXPECT_EQ(notes, (std::vector<std::string>{"text commit", "text begin", "text shows j"}));
}

TEST_F(input_automata_test, a_sequence_whose_context_fails_leaves_characters_alone) {
    bind(R"([{"keys": ["j", "j"], "command": "leave_insert_mode",
              "context": [{"key": "control", "operand": "other_control"}]}])");
    EXPECT_TRUE(type('j'));
    EXPECT_TRUE(type('j'));
    EXPECT_EQ(field->text, "jj");
    EXPECT_TRUE(field->commands.empty());
    EXPECT_EQ(notes, (std::vector<std::string>{"text types j", "text types j"}));
}

TEST_F(input_automata_test, the_any_character_entry_passes_the_character) {
    bind(R"([{"keys": ["<character>"], "command": "insert", "args": {"x": 1}},
             {"keys": ["q"], "command": "quote", "args": [1]},
             {"keys": ["ctrl+k", "<character>"], "command": "chord"}])");
    type('z');
    type('q');
    stroke('k', px_mod_ctrl);
    type(U'\u00e9');
    EXPECT_EQ(field->commands,
              (std::vector<std::string>{"insert {\"character\": \"z\", \"x\": 1}", "quote [1]",
                                        "chord {\"character\": \"\xC3\xA9\"}"}));
}

TEST_F(input_automata_test, which_key_events_reach_the_bindings) {
    bind(R"([{"keys": ["shift+a"], "command": "shift_a"},
             {"keys": ["ctrl+shift+a"], "command": "ctrl_shift_a"},
             {"keys": ["space"], "command": "space"},
             {"keys": ["shift+space"], "command": "shift_space"},
             {"keys": ["escape"], "command": "escape"},
             {"keys": ["ctrl"], "command": "ctrl_tap"}])");
    struct case_t {
        int32_t code;
        uint32_t modifiers;
        const char* command; // null: nothing runs
    };
    const case_t cases[] = {
        // A printable key without control, alt or super comes as a character instead.
        {'a', px_mod_shift, nullptr}, {'a', px_mod_ctrl | px_mod_shift, "ctrl_shift_a"},
        {px_key_space, 0, nullptr},   {px_key_space, px_mod_shift, "shift_space"},
        {px_key_escape, 0, "escape"},
    };
    for (const case_t& c : cases) {
        field->commands.clear();
        stroke(c.code, c.modifiers);
        const std::vector<std::string> expected =
            c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{};
        EXPECT_EQ(field->commands, expected) << std::hex << c.code << " " << c.modifiers;
    }

    // A lone tap of ctrl runs its binding on the release; ctrl held for ctrl+c does not.
    field->commands.clear();
    EXPECT_FALSE(key(px_key_ctrl, px_mod_ctrl, true));
    EXPECT_TRUE(key(px_key_ctrl, 0, false));
    EXPECT_EQ(field->commands, (std::vector<std::string>{"ctrl_tap"}));
    field->commands.clear();
    key(px_key_ctrl, px_mod_ctrl, true);
    stroke('c', px_mod_ctrl);
    EXPECT_FALSE(key(px_key_ctrl, 0, false));
    EXPECT_TRUE(field->commands.empty());
}

TEST_F(input_automata_test, a_preview_that_takes_the_key_keeps_it_from_the_bindings) {
    bind(R"([{"keys": ["escape"], "command": "escape"}])");
    field->preview_takes = {px_event_key};
    EXPECT_TRUE(stroke(px_key_escape));
    EXPECT_TRUE(field->commands.empty());
}

TEST_F(input_automata_test, noop_is_handled_and_an_unrun_command_is_not) {
    bind(R"([{"keys": ["f1"], "command": "noop"}, {"keys": ["f2"], "command": "nobody_runs_this"},
             {"keys": ["f3"], "command": "bad {"}])");
    log_commands = true;
    log_capture logged;
    EXPECT_TRUE(stroke(px_key_f1));
    field->takes_commands = false;
    EXPECT_FALSE(stroke(px_key_f1 + 1));
    EXPECT_FALSE(stroke(px_key_f1 + 2));
    EXPECT_TRUE(logged.contains("noop command"));
    EXPECT_TRUE(logged.contains("command: nobody_runs_this"));
    EXPECT_TRUE(logged.contains("Unable to parse command: bad {"));
}

TEST_F(input_automata_test, a_click_focus_or_close_request_abandons_the_sequence) {
    bind(R"([{"keys": ["ctrl+k", "ctrl+b"], "command": "second"}, {"keys": ["j", "j"], "command": "jj"}])");
    px_event_t click(px_event_mouse_button, w->native_window());
    click.button.position = {10, 10};
    click.button.button = px_button_left;
    click.button.click_count = 1;
    px_event_t focus(px_event_focus_gained, w->native_window());
    for (px_event_t* interruption : {&click, &focus}) {
        stroke('k', px_mod_ctrl);
        w->handle_event(interruption);
        stroke('b', px_mod_ctrl);
        EXPECT_TRUE(field->commands.empty()) << interruption->kind;
    }
    stroke('k', px_mod_ctrl);
    w->close_request([](bool) {});
    stroke('b', px_mod_ctrl);
    EXPECT_TRUE(field->commands.empty());

    // The reset keeps a shown character.
    type('j');
    w->reset_key_sequence();
    EXPECT_EQ(field->text, "j");
    type('j');
    EXPECT_TRUE(field->commands.empty());
}

TEST_F(input_automata_test, the_input_log_hides_secret_characters) {
    bind(R"([{"keys": ["ctrl+k"], "command": "first"}])");
    log_capture logged;
    type('q');
    EXPECT_EQ(logged.count_starting_with("chr evt: "), 0);

    log_input = true;
    type('q');
    type(U'\u00e9');
    stroke('k', px_mod_ctrl | px_mod_alt);
    // Keys that come as characters are not logged as keys.
    stroke('k');
    secret_input = true;
    type('s');
    type('3');
    EXPECT_EQ(logged.count_starting_with("chr evt: "), 4);
    EXPECT_TRUE(logged.contains("chr evt: q (0x71)"));
    EXPECT_TRUE(logged.contains("chr evt: \xC3\xA9 (0xe9)"));
    EXPECT_EQ(logged.count_starting_with("chr evt: <hidden>"), 2);
    EXPECT_EQ(logged.count_starting_with("key evt: "), 1);
    EXPECT_TRUE(logged.contains("key evt: ctrl+alt+k"));
    for (const std::string& line : logged.lines()) {
        EXPECT_EQ(line.find("(0x73)"), std::string::npos) << line;
        EXPECT_EQ(line.find("(0x33)"), std::string::npos) << line;
    }
}

} // namespace
