/*
 * Runs a chain command against a fake process-wide menu delegate and checks which commands run,
 * with which arguments, and when the chain counts as enabled or visible. The fixture installs the
 * fake as the default delegate, and the chain finds its commands through it. Runs and lookups are
 * recorded as text, so tests compare whole sequences and clear the lists between steps.
 */
#include "corvane/palette/commands/chain_command.h"

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "corvane/palette/commands/enabled_command_finder.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/px_menu.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A command that records "<name> <compact args>" when it runs.
class recorded_command final : public command {
public:
    recorded_command(std::string name, std::vector<std::string>* runs)
        : name_(std::move(name)), runs_(runs) {}

    const char* name() const override { return name_.c_str(); }
    void run(const value& args, const context_variable_map& context) override {
        inline_buffer json;
        args.write_json(json);
        runs_->push_back(name_ + " " + json.str() + (context.count("k") ? " k=" + context.at("k") : ""));
    }
    bool is_enabled(const value&) const override { return enabled; }
    bool is_visible(const value&) const override { return visible; }

    bool enabled = true;
    bool visible = true;

private:
    std::string name_;
    std::vector<std::string>* runs_;
};

// The process-wide delegate as far as the chain sees it: commands by name, enabled ones only.
class fake_finder final : public px_menu_delegate, public enabled_command_finder {
public:
    void run(const char*, px_window_t*, void*, bool, bool) override {}
    void query(const char*, px_window_t*, void*, menu_item_state&, std::vector<keystroke>&) override {}
    command* find_enabled_command(substring name, const value& args, const context_variable_map& context,
                                  px_window_t*) override {
        lookups.push_back(name.to_string());
        auto found = commands.find(name.to_string());
        // A disabled command gives the same null as an unknown name, so the chain cannot tell the
        // two apart.
        if (found == commands.end() || !found->second->is_enabled_in_context(args, context))
            return nullptr;
        return found->second.get();
    }
    recorded_command& add(const std::string& name) {
        return *(commands[name] = std::make_unique<recorded_command>(name, &runs));
    }

    std::map<std::string, std::unique_ptr<recorded_command>> commands;
    std::vector<std::string> runs;
    std::vector<std::string> lookups;
};

value json(const char* text) {
    json_parse_result parsed = parse_json(text);
    // A parse failure marks the test as failed but does not stop it; the test goes on with
    // whatever document the parser left.
    EXPECT_TRUE(parsed.ok()) << text;
    return std::move(parsed.document);
}

class chain_command_test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = px_default_menu_delegate();
        // finder is a member of the fixture, so TearDown has to put the saved pointer back, or the
        // global would outlive the object it points to.
        px_set_default_menu_delegate(&finder);
        finder.add("a");
        finder.add("b");
        finder.add("c");
    }
    void TearDown() override { px_set_default_menu_delegate(saved_); }

    fake_finder finder;
    chain_command chain{nullptr};
    context_variable_map context{{"k", "v"}};

private:
    px_menu_delegate* saved_ = nullptr;
};

// An array element is a name with optional arguments in second place; with a third item, as for
// "c", the arguments are dropped and {} is passed. An object element names its fields, and a
// missing "args" also gives {}.
TEST_F(chain_command_test, elements_run_in_order_with_the_arguments_their_form_gives) {
    const value args = json(R"({"commands": [
        ["a"],
        ["b", {"x": 1}],
        ["c", {"y": 2}, "extra"],
        {"command": "a", "args": [3]},
        {"command": "b"}
    ]})");
    EXPECT_TRUE(chain.is_enabled_in_context(args, context));
    chain.run(args, context);
    EXPECT_EQ(finder.runs, (std::vector<std::string>{"a {} k=v", "b {\"x\": 1} k=v", "c {} k=v", "a [3] k=v",
                                                     "b {} k=v"}));
    // Without a context nothing runs.
    finder.runs.clear();
    static_cast<command&>(chain).run(args);
    EXPECT_TRUE(finder.runs.empty());
}

// Six of the seven elements are malformed, so only ["a"] runs. The bare string "b" is refused even
// though a command of that name exists.
TEST_F(chain_command_test, malformed_elements_are_logged_and_skipped_each_time) {
    const value args = json(R"({"commands": [7, ["a"], [], [5, {}], {"args": {}}, {"command": 3}, "b"]})");
    test_support::log_capture log;
    chain.run(args, context);
    EXPECT_EQ(finder.runs, (std::vector<std::string>{"a {} k=v"}));
    EXPECT_TRUE(log.contains("Skipping invalid command: 7"));
    EXPECT_TRUE(log.contains("Skipping invalid command: b"));
    EXPECT_EQ(log.count_starting_with("Skipping invalid command: "), 6);
    // Malformed elements neither disable nor hide the chain. Each walk logs them anew, so run,
    // enabled and visible give 3 * 6 = 18 lines.
    EXPECT_TRUE(chain.is_enabled_in_context(args, context));
    EXPECT_TRUE(chain.is_visible_in_context(args, context));
    EXPECT_EQ(log.count_starting_with("Skipping invalid command: "), 18);
}

TEST_F(chain_command_test, a_missing_or_disabled_command_ends_the_chain_and_disables_it) {
    const value missing = json(R"({"commands": [["a"], ["nowhere"], ["b"]]})");
    // The chain is not checked as a whole before it starts: "a" has already run when "nowhere"
    // turns out to be missing, and "b" is then not run.
    chain.run(missing, context);
    EXPECT_EQ(finder.runs, (std::vector<std::string>{"a {} k=v"}));
    EXPECT_FALSE(chain.is_enabled_in_context(missing, context));

    finder.runs.clear();
    finder.commands["b"]->enabled = false;
    const value disabled = json(R"({"commands": [["a"], ["b"], ["c"]]})");
    chain.run(disabled, context);
    EXPECT_EQ(finder.runs, (std::vector<std::string>{"a {} k=v"}));
    EXPECT_FALSE(chain.is_enabled_in_context(disabled, context));
    // The enabled walk stops at the first miss; the visible one looks at every element.
    finder.lookups.clear();
    EXPECT_FALSE(chain.is_enabled_in_context(disabled, context));
    EXPECT_EQ(finder.lookups, (std::vector<std::string>{"a", "b"}));
    finder.lookups.clear();
    // The visible flag of "b" is still true; the chain is hidden because the finder returns no
    // command for a disabled one.
    EXPECT_FALSE(chain.is_visible_in_context(disabled, context));
    EXPECT_EQ(finder.lookups, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(chain_command_test, visible_only_when_every_found_command_is) {
    const value args = json(R"({"commands": [["a"], ["c"]]})");
    EXPECT_TRUE(chain.is_visible_in_context(args, context));
    finder.commands["c"]->visible = false;
    EXPECT_FALSE(chain.is_visible_in_context(args, context));
    EXPECT_TRUE(chain.is_enabled_in_context(args, context));
}

TEST_F(chain_command_test, captions_count_every_element_and_no_list_is_always_allowed) {
    struct caption_case {
        const char* args;
        const char* caption;
    };
    // The caption counts raw elements without checking them: a valid one, the number 7 and an
    // unknown name make 3. Arguments without a "commands" array count as 0, and 1 gets no singular
    // form.
    const caption_case cases[] = {
        {"null", "Run 0 commands"},
        {R"({"commands": 5})", "Run 0 commands"},
        {R"({"commands": [["a"]]})", "Run 1 commands"},
        {R"({"commands": [["a"], 7, ["nowhere"]]})", "Run 3 commands"},
    };
    for (const caption_case& c : cases) {
        inline_buffer buffer;
        EXPECT_STREQ(chain.caption_in_context(json(c.args), context, &buffer), c.caption) << c.args;
    }
    EXPECT_TRUE(chain.is_enabled_in_context(value(), context));
    EXPECT_TRUE(chain.is_visible_in_context(json(R"({"commands": {}})"), context));
    // Without a delegate that can find commands, nothing runs and nothing is refused.
    px_set_default_menu_delegate(nullptr);
    const value args = json(R"({"commands": [["nowhere"]]})");
    // With the fake installed this lookup would fail and disable the chain; without a delegate the
    // same unknown name is accepted.
    EXPECT_TRUE(chain.is_enabled_in_context(args, context));
    chain.run(json(R"({"commands": [["a"]]})"), context);
    EXPECT_TRUE(finder.runs.empty());
    EXPECT_STREQ(chain.name(), "chain");
}

} // namespace
