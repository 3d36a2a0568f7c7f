// Commands: the default caption and platform rule, a control's command map (the later name wins,
// nameless and replaced commands are deleted, disabled ones are not run), the application list
// behind a repository tab's fallback, and run_command messages along the focus chain.
#include "ui/controls/commands/command.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/commands/command_list.h"
#include "ui/controls/commands/input_command.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"

namespace {

// Goes through write_json, the form in which the log entries and failure messages show arguments:
// a default-constructed value comes out as "null", which is why the tests expect "ran null".
std::string json_text(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}

// A command that counts its runs and deletions.
class counted_command : public command {
public:
    // The command keeps the log's address and writes to it even while being deleted, so the log
    // must outlive the control or list that owns the command. The tests declare the log first for
    // that reason, as locals are destroyed in reverse order.
    counted_command(const char* name, std::string tag, std::vector<std::string>* log, bool enabled = true)
        : name_(name), tag_(std::move(tag)), log_(log), enabled_(enabled) {}
    ~counted_command() override { log_->push_back(tag_ + " deleted"); }
    const char* name() const override { return name_; }
    using command::run;
    // The suffix appears only when the context holds "where": value 7 with where set to here logs
    // "second fetch ran 7 in here", and an empty context stops after the arguments.
    void run(const value& args, const context_variable_map& context) override {
        log_->push_back(tag_ + " ran " + json_text(args) +
                        (context.count("where") ? " in " + context.at("where") : ""));
    }
    bool is_enabled_in_context(const value&, const context_variable_map&) const override { return enabled_; }

private:
    // Kept as a bare pointer, not a copy, so the name must outlive the command. The tests pass
    // string literals.
    const char* name_;
    std::string tag_;
    std::vector<std::string>* log_;
    bool enabled_;
};

// Offers the commands its factory makes each time it is asked.
class command_probe : public control {
public:
    std::function<void(std::vector<std::unique_ptr<command>>&)> factory;
    // Counts how often the list is asked for, which tells a cached command map from a rebuilt one.
    int creations = 0;
    // Base commands enter the list ahead of the factory's. As the later name wins in a control's
    // map, a factory command would replace a base command of the same name.
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        ++creations;
        control::create_commands(list);
        if (factory)
            factory(list);
    }
};

// What a repository tab does: its own commands first, then the application's.
class tab_probe : public command_probe {
public:
    fallback_command_lookup fallback;
    // Asks the base lookup by its qualified name, because an unqualified call would come back here
    // without end. run_command reaches the fallback through this override, so a command from the
    // application list counts as the tab's.
    command* find_command(substring name) override {
        if (command* own = control::find_command(name))
            return own;
        return fallback ? fallback(name) : nullptr;
    }
};

// The function is empty because nothing runs the command. The returned string is built before the
// local buffer goes out of scope.
std::string caption_of(const char* name) {
    bound_command c(name, [] {});
    inline_buffer buffer;
    return c.caption(value(), &buffer);
}

} // namespace

TEST(command, default_caption_is_the_name_in_title_case) {
    // An underscore turns into one space, so two give two spaces, and a letter at the start or
    // after a space is capitalised. A digit in that place uses up the word start: "2nd_step" keeps
    // its small n. Non-ASCII letters stay as they are, even after an underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"open_recent", "Open Recent"},
        {"show_about_window", "Show About Window"},
        {"open_url", "Open Url"},
        {"git_pull_rebase", "Git Pull Rebase"},
        {"a__b", "A  B"},
        {"2nd_step", "2nd Step"},
        {"x2y_z", "X2y Z"},
        {"_leading", " Leading"},
        {"already Up", "Already Up"},
        {"ümlaut_é", "ümlaut é"},
        {"", ""},
    };
    for (const auto& [name, caption] : cases)
        EXPECT_EQ(caption_of(name), caption) << name;
}

TEST(command, visible_unless_the_arguments_name_another_platform) {
    struct platform_case {
        value args;
        bool visible;
    };
    // The table expects to run on Linux. A string must match the platform name exactly, so "linux"
    // and the empty string hide the command. A number, a missing key, a null value or an array
    // sets no restriction.
    const platform_case cases[] = {
        {value(value::object{{"platform", value("Linux")}}), true},
        {value(value::object{{"platform", value("linux")}}), false},
        {value(value::object{{"platform", value("Windows")}}), false},
        {value(value::object{{"platform", value("")}}), false},
        {value(value::object{{"platform", value(3)}}), true},
        {value(value::object{{"other", value("Windows")}}), true},
        {value(), true},
        {value(value::array{value("platform"), value("Windows")}), true},
    };
    bound_command c("x", [] {});
    for (const platform_case& p : cases) {
        EXPECT_EQ(c.is_visible_in_context(p.args, {}), p.visible) << json_text(p.args);
    }
}

TEST(command, bound_commands_run_their_functions_and_test_enabled_only_when_given_a_test) {
    int runs = 0;
    // Captured by reference, so flipping it later shows that the enabled test is asked on each
    // call and not once at construction.
    bool enabled = false;
    bound_command plain("plain", [&] { ++runs; });
    bound_command tested(
        "tested", [&] { ++runs; }, [&] { return enabled; });
    EXPECT_TRUE(plain.is_enabled_in_context(value(1), {}));
    EXPECT_FALSE(tested.is_enabled_in_context(value(), {}));
    enabled = true;
    EXPECT_TRUE(tested.is_enabled_in_context(value(), {}));
    plain.run(value(), {});
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(plain.is_checked(value()));
    EXPECT_EQ(as_input_command(&plain), nullptr);

    // Starts as null, so the is_object check below passes only if the function ran and received
    // the arguments.
    value seen;
    bound_command_with_args with_args("with_args", [&](const value& args) { seen = args; });
    with_args.run(value(value::object{{"mode", value("all")}}), {});
    EXPECT_TRUE(seen.is_object());
}

TEST(command_map, the_later_command_wins_and_nameless_or_replaced_ones_are_deleted) {
    std::vector<std::string> log;
    SP<command_probe> c(new command_probe);
    // Offers 14 commands: two named fetch, one without a name, a disabled push and ten single
    // letters. Two are dropped while the map is built, which leaves 12.
    c->factory = [&](std::vector<std::unique_ptr<command>>& list) {
        list.emplace_back(new counted_command("fetch", "first fetch", &log));
        list.emplace_back(new counted_command("", "nameless", &log));
        list.emplace_back(new counted_command("fetch", "second fetch", &log));
        list.emplace_back(new counted_command("push", "push", &log, false));
        static const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        for (const char* name : names)
            list.emplace_back(new counted_command(name, name, &log));
    };
    // The first lookup builds the map, so the deletions checked next have already happened.
    command* fetch = c->find_command("fetch");
    ASSERT_NE(fetch, nullptr);
    // The order follows the list: the nameless command is dropped when its turn comes, and the
    // first fetch goes only when the second one takes its place.
    EXPECT_EQ(log, (std::vector<std::string>{"nameless deleted", "first fetch deleted"}));
    EXPECT_EQ(c->find_command(""), nullptr);
    EXPECT_EQ(c->find_command("Fetch"), nullptr) << "names compare case-sensitively";
    EXPECT_NE(c->find_command("j"), nullptr);
    EXPECT_EQ(c->creations, 1) << "built once";

    // Cleared so that the deletions from building the map don't mix with the runs.
    log.clear();
    EXPECT_TRUE(c->run_command("fetch", value(7), {{"where", "here"}}));
    EXPECT_FALSE(c->run_command("push", value(), {})) << "disabled";
    EXPECT_FALSE(c->run_command("pull", value(), {})) << "missing";
    EXPECT_EQ(log, (std::vector<std::string>{"second fetch ran 7 in here"}));

    log.clear();
    c->discard_commands();
    // 14 offered less the 2 dropped during the build: fetch, push and the ten letters.
    EXPECT_EQ(log.size(), 12u) << "every command went";
    EXPECT_NE(c->find_command("fetch"), nullptr);
    EXPECT_EQ(c->creations, 2) << "the next lookup builds the map again";
}

TEST(command_map, listeners_offer_commands_too) {
    struct offering_listener : control_listener {
        int runs = 0;
        void control_destroyed(control&) override {}
        void create_commands(std::vector<std::unique_ptr<command>>& list) override {
            list.emplace_back(new bound_command("from_listener", [this] { ++runs; }));
        }
    } listener;
    SP<command_probe> c(new command_probe);
    // Added before the first lookup, because a map that is already built is not built again until
    // it is discarded.
    c->add_listener(&listener);
    EXPECT_TRUE(c->run_command("from_listener", value(), {}));
    EXPECT_EQ(listener.runs, 1);
    c->remove_listener(&listener);
}

TEST(command_list, a_tab_falls_back_to_the_lazily_filled_application_list) {
    std::vector<std::string> log;
    int fills = 0;
    command_list application([&](std::vector<std::unique_ptr<command>>& list) {
        ++fills;
        list.emplace_back(new counted_command("new_window", "application new_window", &log));
        list.emplace_back(new counted_command("close_window", "application close_window", &log));
        // Unlike a control's map, this list lets the first of two equal names win, and it keeps
        // the later one instead of deleting it: size() is 3 below, and the log has no deletion.
        list.emplace_back(new counted_command("new_window", "shadowed new_window", &log));
    });
    SP<tab_probe> tab(new tab_probe);
    // Holds the list by reference, so the list is declared before the tab and outlives it.
    tab->fallback = [&](substring name) { return application.find(name); };
    tab->factory = [&](std::vector<std::unique_ptr<command>>& list) {
        list.emplace_back(new counted_command("close_window", "tab close_window", &log));
    };
    EXPECT_EQ(fills, 0) << "filled on first use";

    // The tab has no new_window, so the lookup falls through and fills the application list.
    // close_window is in both, and the tab's own runs. open_url is in neither, so nothing runs.
    EXPECT_TRUE(tab->run_command("new_window", value(), {}));
    EXPECT_TRUE(tab->run_command("close_window", value(), {}));
    EXPECT_FALSE(tab->run_command("open_url", value(), {}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"application new_window ran null", "tab close_window ran null"}));
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(application.size(), 3u);
}

TEST(command_list, run_command_messages_go_deepest_first_past_disabled_commands) {
    std::vector<std::string> log;
    SP<tab_probe> tab(new tab_probe);
    SP<command_probe> inner(new command_probe);
    tab->add_child(inner.get());
    // Makes the focus chain run from the tab to the inner control. It has to be set before the
    // context is taken from the chain and before any message is dispatched.
    tab->set_focused_child(inner.get());
    command_list application([&](std::vector<std::unique_ptr<command>>& list) {
        list.emplace_back(new counted_command("save", "application save", &log));
        list.emplace_back(new counted_command("refresh", "application refresh", &log));
    });
    tab->fallback = [&](substring name) { return application.find(name); };
    inner->factory = [&](std::vector<std::unique_ptr<command>>& list) {
        list.emplace_back(new counted_command("save", "inner save", &log));
        list.emplace_back(new counted_command("refresh", "inner refresh", &log, false));
    };

    const context_variable_map context = context_of_focus_chain(*tab);
    for (const char* name : {"save", "refresh", "unknown"}) {
        // The message holds pointers to the arguments and the context, so both must live until the
        // dispatch returns.
        const value args;
        control_message message;
        message.name = name;
        message.arguments = &args;
        message.context = &context;
        control* taker = dispatch_focus_message(message_kind::run_command, message, *tab);
        // The inner control takes save, so the application's save is never reached. Its refresh is
        // disabled, so the message moves up to the tab, which finds the application's; the taker
        // is then the tab, not the list. Nobody takes unknown, which gives null.
        EXPECT_EQ(taker, std::string(name) == "save"      ? inner.get()
                         : std::string(name) == "refresh" ? static_cast<control*>(tab.get())
                                                          : nullptr)
            << name;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"inner save ran null", "application refresh ran null"}));
}
