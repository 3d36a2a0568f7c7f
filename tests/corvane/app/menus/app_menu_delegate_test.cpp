/*
 * Checks how the text of a menu entry, a name with optional JSON arguments, is turned into a
 * command, a caption, a state, a shortcut and a run. Fake controls offer fake commands, and an
 * application map answers names after the controls do. Commands must be offered before the window
 * opens, because creating them moves them out of the control. The delegate is then asked to
 * describe or run text, and the outcome is read from a shared list of run records, the delegate's
 * last context or the captured log.
 */
#include "corvane/app/menus/app_menu_delegate.h"

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "corvane/app/support/application_fixture.h"
#include "corvane/palette/commands/chain_command.h"
#include "platform/menu/px_menu.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/log_flags.h"
#include "support/log_capture.h"
#include "ui/controls/tree/focus.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A command whose caption, states and runs the test sets and reads.
class menu_test_command final : public command {
public:
    menu_test_command(std::string name, std::string owner, std::vector<std::string>* runs)
        : name_(std::move(name)), owner_(std::move(owner)), runs_(runs) {}

    const char* name() const override { return name_.c_str(); }
    const char* caption(const value&, inline_buffer* buffer) const override {
        // The caption carries the owner, not the name, so a described item shows whose command
        // supplied it when several share one name.
        buffer->append_format("%s caption", owner_.c_str());
        return buffer->c_str();
    }
    // A record is owner, name and arguments as JSON, such as "outer act {"n": 1}", so one string
    // proves both which candidate ran and what reached it. A null value is written as "null",
    // which keeps it apart from an empty object.
    void run(const value& args, const context_variable_map&) override {
        inline_buffer json;
        args.write_json(json);
        runs_->push_back(owner_ + " " + name_ + " " + json.str());
    }
    bool is_enabled(const value&) const override { return enabled; }
    bool is_visible(const value&) const override { return visible; }
    bool is_checked(const value&) const override { return checked; }

    bool enabled = true;
    bool visible = true;
    bool checked = false;

private:
    std::string name_;
    std::string owner_;
    // Borrowed from the fixture, which must keep the list alive as long as the command can run.
    std::vector<std::string>* runs_;
};

// A control offering the commands the test gives it, a context variable and an answer to "panel".
class command_offering_control final : public control {
public:
    command_offering_control(std::string owner, std::vector<std::string>* runs)
        : owner_(std::move(owner)), runs_(runs) {}

    menu_test_command& offer(const std::string& name) {
        auto made = std::make_unique<menu_test_command>(name, owner_, runs_);
        // The reference is taken before the pointer is moved away. Moving a unique_ptr leaves the
        // object where it is, so a test can still change the flags after the window has taken the
        // command over.
        menu_test_command& kept = *made;
        offered_.push_back(std::move(made));
        return kept;
    }
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        // Ownership passes to the list and null pointers stay behind in offered_, so a control can
        // hand out its commands just once.
        for (std::unique_ptr<menu_test_command>& c : offered_)
            list.push_back(std::move(c));
    }
    void add_context_variables(context_variable_map& map, const vec2*) override {
        // The key differs per control, so finding "inner_name" or "outer_name" in a context tells
        // which control contributed to it.
        map[owner_ + "_name"] = owner_ + " value";
    }
    bool query_context(const context_rule& query) override {
        // A "panel" rule holds only for a string operand equal to the field. The field starts
        // empty, so a rule asking for "console" fails until a test sets it.
        if (query.key == "panel")
            return query.operand.is_string() && query.operand.string_value() == panel;
        return control::query_context(query);
    }

    std::string panel;

private:
    std::string owner_;
    std::vector<std::string>* runs_;
    std::vector<std::unique_ptr<menu_test_command>> offered_;
};

value parsed(const char* text) {
    json_parse_result result = parse_json(text);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(result.ok()) << text;
    return std::move(result.document);
}

class app_menu_delegate_test : public app_window_test {
protected:
    void SetUp() override {
        app_window_test::SetUp();
        outer = SP<command_offering_control>(new command_offering_control("outer", &runs));
        inner = SP<command_offering_control>(new command_offering_control("inner", &runs));
        // The nesting gives the lookup its order: from the focused inner control out to the outer
        // one, then to the application.
        outer->add_child(inner.get());
        app_commands["app_only"] = std::make_unique<menu_test_command>("app_only", "app", &runs);
        app_commands["shared"] = std::make_unique<menu_test_command>("shared", "app", &runs);
    }
    void TearDown() override {
        // A test that never opened a window leaves w null. The close is pumped through before the
        // control references are dropped.
        if (w)
            w->close();
        pump();
        inner = nullptr;
        outer = nullptr;
        // The flag is global, so it is reset here to keep one test's logging out of the next.
        log_commands = false;
        app_window_test::TearDown();
    }
    // Opens the window once the controls offer their commands, the inner one focused.
    px_window_t* open_window() {
        w = open(outer.get(), 300, 200);
        focus(*inner, outer.get());
        return w->native_window();
    }
    // Describes into a fresh item, so no state carries over between calls. Before a window is open
    // the delegate gets null for it, and keystrokes are thrown away unless the caller passes a
    // vector.
    menu_item_state describe(const char* text, std::string caption = "",
                             std::vector<keystroke>* keys = nullptr) {
        menu_item_state item;
        item.caption = std::move(caption);
        std::vector<keystroke> ignored;
        delegate.describe_menu_item(text, w ? w->native_window() : nullptr, nullptr, item,
                                    keys ? *keys : ignored);
        return item;
    }

    std::vector<std::string> runs;
    std::map<std::string, std::unique_ptr<menu_test_command>> app_commands;
    key_binding_table bindings;
    // The lookup lends out a pointer the map still owns, or null for an unknown name. The delegate
    // also keeps the address of the binding table, so both are declared before it and outlive it.
    app_menu_delegate delegate{[this](substring name) -> command* {
                                   auto found = app_commands.find(name.to_string());
                                   return found == app_commands.end() ? nullptr : found->second.get();
                               },
                               &bindings};
    SP<command_offering_control> outer;
    SP<command_offering_control> inner;
    window_impl* w = nullptr;
};

TEST_F(app_menu_delegate_test, an_outer_enabled_command_beats_an_inner_disabled_one) {
    inner->offer("act").enabled = false;
    // Checked is set on the outer command alone, so a checked item shows that the state comes from
    // the same command as the caption.
    outer->offer("act").checked = true;
    px_window_t* native = open_window();

    const menu_item_state item = describe("act");
    EXPECT_TRUE(item.enabled);
    EXPECT_TRUE(item.visible);
    EXPECT_TRUE(item.checked);
    EXPECT_EQ(item.caption, "outer caption");
    delegate.run_menu_command("act {\"n\": 1}", native, nullptr, true, false);
    EXPECT_EQ(runs, (std::vector<std::string>{"outer act {\"n\": 1}"}));
    // The outer command ran, yet the context holds the inner control's variable: it is gathered
    // along the whole focus path, not just from the command's owner.
    EXPECT_EQ(delegate.last_context().at("inner_name"), "inner value");

    command* found = delegate.find_enabled_command("act", value(), {}, native);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name(), "act");
    runs.clear();
    found->run(value(), {});
    EXPECT_EQ(runs, (std::vector<std::string>{"outer act null"}));
}

TEST_F(app_menu_delegate_test, controls_come_before_the_application_and_a_disabled_one_describes_the_first) {
    inner->offer("shared").enabled = false;
    px_window_t* native = open_window();
    // The application's command is the enabled candidate.
    EXPECT_TRUE(describe("shared").enabled);
    EXPECT_EQ(describe("shared").caption, "app caption");
    // With both candidates disabled the description falls back to the nearest one, hence the inner
    // caption on a disabled item, while the search for an enabled command finds nothing.
    app_commands["shared"]->enabled = false;
    const menu_item_state none_enabled = describe("shared");
    EXPECT_FALSE(none_enabled.enabled);
    EXPECT_EQ(none_enabled.caption, "inner caption");
    EXPECT_EQ(delegate.find_enabled_command("shared", value(), {}, native), nullptr);

    delegate.run_menu_command("app_only", native, nullptr, true, false);
    // Both "shared" commands are disabled by now, so this leaves no record, and neither does
    // "app_only" once it is disabled. One record remains of the three runs.
    delegate.run_menu_command("shared", native, nullptr, true, false);
    app_commands["app_only"]->enabled = false;
    delegate.run_menu_command("app_only", native, nullptr, true, false);
    EXPECT_EQ(runs, (std::vector<std::string>{"app app_only null"}));
    // Without a window only the application answers.
    app_commands["app_only"]->enabled = true;
    delegate.run_menu_command("app_only", nullptr, nullptr, true, false);
    EXPECT_EQ(runs.back(), "app app_only null");
}

TEST_F(app_menu_delegate_test, captions_expand_context_variables_or_come_from_the_command) {
    outer->offer("act");
    open_window();
    struct caption_case {
        const char* given;
        const char* shown;
    };
    // Both the bare and the braced form of a variable expand, a lone dollar sign stays as it is,
    // and an empty caption is replaced by the command's own.
    const caption_case cases[] = {
        {"Use $inner_name and ${outer_name}", "Use inner value and outer value"},
        {"Plain caption", "Plain caption"},
        {"", "outer caption"},
        {"Costs $", "Costs $"},
    };
    for (const caption_case& c : cases)
        EXPECT_EQ(describe("act", c.given).caption, c.shown) << c.given;
}

TEST_F(app_menu_delegate_test, unknown_commands_show_disabled_in_title_case_and_hide_with_an_index) {
    open_window();
    struct unknown_case {
        const char* text;
        const char* caption;
        bool visible;
        const char* shown;
    };
    // A numeric "index" hides the unknown entry, even 2.5, while the string "2" does not. Text
    // that fails to parse is hidden too and shows itself in place of the given caption.
    const unknown_case cases[] = {
        {"open_recent_thing", "", true, "Open Recent Thing"},
        {"open_recent_thing", "Kept", true, "Kept"},
        {"open_recent {\"index\": 2}", "", false, "Open Recent"},
        {"open_recent {\"index\": 2.5}", "", false, "Open Recent"},
        {"open_recent {\"index\": \"2\"}", "", true, "Open Recent"},
        {"broken {", "Caption", false, "broken {"},
    };
    for (const unknown_case& c : cases) {
        const menu_item_state item = describe(c.text, c.caption);
        EXPECT_FALSE(item.enabled) << c.text;
        EXPECT_EQ(item.visible, c.visible) << c.text;
        EXPECT_EQ(item.caption, c.shown) << c.text;
    }
}

TEST_F(app_menu_delegate_test, shortcuts_leave_event_out_and_respect_panel_conditions) {
    outer->offer("act");
    outer->offer("side");
    open_window();
    parse_key_bindings(bindings, parsed(R"([
        {"keys": ["ctrl+k"], "command": "act", "args": {"a": 1}},
        {"keys": ["ctrl+j", "ctrl+l"], "command": "side", "context": [{"key": "panel", "operand": "console"}]}
    ])"));

    std::vector<keystroke> keys;
    // The "event" member is left out before arguments are compared, so {"a": 1} remains and
    // matches the first binding. In the next description nothing but {} remains, which lacks "a"
    // and matches none.
    describe("act {\"a\": 1, \"event\": {\"x\": 3}}", "", &keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keystroke_text(keys.data(), keys.data() + keys.size()), "Ctrl+K");
    keys.clear();
    describe("act {\"event\": {}}", "", &keys);
    EXPECT_TRUE(keys.empty());

    describe("side", "", &keys);
    EXPECT_TRUE(keys.empty());
    // Now the panel condition holds, and the two-step binding yields both of its keystrokes.
    inner->panel = "console";
    describe("side {\"event\": {}}", "", &keys);
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(app_menu_delegate_test, runs_log_their_text_first_and_event_arguments_get_the_modifier_keys) {
    outer->offer("act");
    px_window_t* native = open_window();
    log_commands = true;
    test_support::log_capture log;
    delegate.run_menu_command("act {", native, nullptr, true, true);
    // The text is logged before it is parsed, so even a command that cannot be parsed leaves its
    // trace, followed by the error.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"command: act {", "Unable to parse command: act {"}));
    EXPECT_TRUE(runs.empty());

    // The last argument asks for event data. Missing arguments and the array [1] both become an
    // object holding just the event, while an existing event keeps its "x" beside the added
    // modifier keys.
    delegate.run_menu_command("act", native, nullptr, true, true);
    delegate.run_menu_command("act [1]", native, nullptr, true, true);
    delegate.run_menu_command("act {\"event\": {\"x\": 2}}", native, nullptr, true, true);
    EXPECT_EQ(runs, (std::vector<std::string>{"outer act {\"event\": {\"modifier_keys\": {}}}",
                                              "outer act {\"event\": {\"modifier_keys\": {}}}",
                                              "outer act {\"event\": {\"modifier_keys\": {}, \"x\": 2}}"}));
    // The four are the unparsable text and the three runs after it.
    EXPECT_EQ(log.count_starting_with("command: "), 4);

    // A run without a fresh context keeps the one the last description gathered.
    describe("act");
    delegate.run_menu_command("act", nullptr, nullptr, false, false);
    EXPECT_EQ(delegate.last_context().count("inner_name"), 1u);
    // Asking for a fresh context without a window leaves no controls to gather from, so the
    // earlier variables are dropped.
    delegate.run_menu_command("act", nullptr, nullptr, true, false);
    EXPECT_TRUE(delegate.last_context().empty());
}

TEST_F(app_menu_delegate_test, a_chain_finds_its_commands_along_the_owners_window_through_the_delegate) {
    inner->offer("act").enabled = false;
    outer->offer("act");
    open_window();
    px_menu_delegate* saved = px_default_menu_delegate();
    // The chain finds its commands through the global default delegate, so the test's own is
    // installed for the run and the former one put back afterwards.
    px_set_default_menu_delegate(&delegate);
    chain_command chain(inner.get());
    const value args = parsed(R"({"commands": [["act", {"n": 1}], ["app_only"], ["nowhere"], ["act"]]})");
    EXPECT_FALSE(chain.is_enabled_in_context(args, {}));
    chain.run(args, {});
    px_set_default_menu_delegate(saved);
    // The chain stops at "nowhere", so the final "act" never runs although it could be found. An
    // entry without arguments runs with {} rather than null.
    EXPECT_EQ(runs, (std::vector<std::string>{"outer act {\"n\": 1}", "app app_only {}"}));
}

TEST_F(app_menu_delegate_test, a_context_menu_entry_takes_the_context_where_the_menu_opened) {
    outer->offer("act");
    px_window_t* native = open_window();
    // The inner control is focused but has no area: at a point only the outer one is under it.
    vec2 point{10, 10};
    menu_item_state item;
    std::vector<keystroke> keys;
    delegate.query("act", native, &point, item, keys);
    EXPECT_EQ(delegate.last_context().count("outer_name"), 1u);
    EXPECT_EQ(delegate.last_context().count("inner_name"), 0u);
    // Without a point the focus decides instead, which brings the inner control's variable back.
    delegate.query("act", native, nullptr, item, keys);
    EXPECT_EQ(delegate.last_context().count("inner_name"), 1u);
    // The run gathers its context anew at the point, replacing the one the focus query just left,
    // and the outer command is still found there.
    delegate.run("act", native, &point, true, false);
    EXPECT_EQ(delegate.last_context().count("inner_name"), 0u);
    EXPECT_EQ(runs, (std::vector<std::string>{"outer act null"}));
}

} // namespace
