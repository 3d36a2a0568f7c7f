// Key bindings in a real window: key sequences typed through XTest on a private Xvfb server run
// the bound commands of the focused control, and a key that breaks a sequence still arrives.
#include "ui/window/support/window_test_support.h"

#include "platform/support/json_values.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/key_binding_table.h"
#include "support/loop_pump.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

// Records the key presses it is handed.
class key_recorder : public test_control {
public:
    key_recorder() : test_control("field") { takes_commands = true; }

    std::vector<std::pair<int32_t, uint32_t>> presses;

    bool handle_event(const px_event_t& event) override {
        if (event.kind == px_event_key && event.key.down)
            presses.emplace_back(event.key.key_code, event.key.modifiers);
        return false;
    }
};

// Types the keys of a chord: the modifiers go down first and come up last.
void chord(Display* peer, std::initializer_list<KeySym> held, KeySym key) {
    for (KeySym m : held)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, m), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), False, CurrentTime);
    for (KeySym m : held)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, m), False, CurrentTime);
    XSync(peer, False);
}

TEST(xvfb_key_bindings, a_typed_sequence_runs_its_command_and_a_breaking_key_still_arrives) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    key_binding_table table;
    parse_key_bindings(table, parse_value(R"([
        {"keys": ["ctrl+k"], "command": "one_key"},
        {"keys": ["ctrl+k", "ctrl+b"], "command": "two_keys", "args": {"panel": "side"}}
    ])"));
    recording_owner owner;
    default_window_factory factory(&table, nullptr, nullptr);
    // Declared after the factory and the owner: the session's end destroys the window first.
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();

    SP<test_control> root(new test_control("root"));
    SP<key_recorder> field(new key_recorder);
    root->add_child(field.get());
    root->set_focused_child(field.get());
    window* w = factory.create_window(nullptr, 300, 200, "Corvane keys", 0, root.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
    px_activate_window(w->native_window());
    ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));

    Display* peer = session.peer;
    chord(peer, {XK_Control_L}, XK_k);
    chord(peer, {XK_Control_L}, XK_b);
    ASSERT_TRUE(pump_until([&] { return !field->commands.empty(); }));
    EXPECT_EQ(field->commands, (std::vector<std::string>{"two_keys {\"panel\": \"side\"}"}));

    // ctrl+x breaks the sequence: the one-key binding runs, then ctrl+x reaches the control.
    field->commands.clear();
    field->presses.clear();
    chord(peer, {XK_Control_L}, XK_k);
    chord(peer, {XK_Control_L}, XK_x);
    ASSERT_TRUE(pump_until([&] {
        return !field->commands.empty() && !field->presses.empty() && field->presses.back().first == 'x';
    }));
    EXPECT_EQ(field->commands, (std::vector<std::string>{"one_key"}));
    // Only the modifier presses and ctrl+x came through as keys; ctrl+k went to the bindings.
    std::vector<std::pair<int32_t, uint32_t>> keys;
    for (const auto& press : field->presses) {
        if (press.first != px_key_ctrl)
            keys.push_back(press);
    }
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, uint32_t>>{{'x', px_mod_ctrl}}));
}

} // namespace
