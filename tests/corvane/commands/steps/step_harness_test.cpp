// The palette's walk over input steps: values entered for the user, step backs, refused entries,
// the flag pickers, and commands completed step by step into what they post.
#include "../support/step_harness.h"

#include "../support/command_fixture.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/commands/steps/ref_steps.h"
#include "ui/controls/commands/command_builder_input_handler.h"
#include "ui/controls/commands/input_command.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::json;
using commands_test::step_harness;

// Drives whole commands through step_harness, which plays the palette: choose starts a command
// with its arguments, choose_row and enter_text answer the current step, and ran tells whether the
// command was run. An accepted answer joins the arguments under the step's name, or is appended to
// the options by a flag picker. next_input then sees those arguments and supplies another step,
// goes back or ends the walk. The small commands defined here keep what run received, so a test
// can compare the merged arguments. They are handed out by address and must outlive their palette.
TEST(step_harness, commit_through_its_mode_step_posts_amend_without_hooks) {
    command_fixture f;
    f.page.staged_files.push_back({});
    step_harness palette = harness_for(f);
    palette.choose("commit", json(R"({"options": ["--no-verify"]})"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_TRUE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Commit Options");
    ASSERT_EQ(palette.shown().items.size(), 2u);
    EXPECT_EQ(palette.shown().items[1].text, "commit --amend");
    ASSERT_TRUE(palette.choose_row(1));
    EXPECT_TRUE(palette.ran());
    ASSERT_EQ(f.posted.size(), 1u);
    EXPECT_EQ(f.payload<browse_messages::commit>().mode, commit_mode::amend);
    // The flag was given to choose, before the step was shown, so this checks that the picked mode
    // is merged into the arguments and does not replace them.
    EXPECT_TRUE(f.payload<browse_messages::commit>().no_verify);

    // With a mode in the arguments there is no step: the command runs at once.
    command_fixture bound;
    step_harness key = harness_for(bound);
    key.choose("commit", json(R"({"mode": "commit"})"));
    EXPECT_TRUE(key.ran());
    EXPECT_EQ(bound.payload<browse_messages::commit>().mode, commit_mode::plain);
}

// A branch picked from the refs, then a typed name: what a create-branch command records.
class branch_from_ref_command : public command, public input_command {
public:
    explicit branch_from_ref_command(std::optional<command_reads> page) : page_(page) {}
    const char* name() const override { return "branch_from_ref"; }
    using command::run;
    // Both keys are read without a check, so run relies on the two steps, or the caller, having
    // supplied them.
    void run(const value& args) override {
        const value::object& members = args.members();
        recorded = git_command::checkout_new_branch(members.at("name").string_value(),
                                                    members.at("branch").string_value());
    }
    // Only the first step comes from the command; the name step is handed on by start_point_step
    // once a branch is picked. Null means there is nothing to ask.
    std::unique_ptr<command_input_handler> input(const value& args) override {
        if (args.members().count("branch"))
            return nullptr;
        return std::make_unique<start_point_step>(page_);
    }
    git_command recorded;

private:
    class start_point_step : public select_branch_input_handler {
    public:
        explicit start_point_step(std::optional<command_reads> page)
            : select_branch_input_handler(page, "branch") {}
        next_step next_input(const value& args) override {
            // A name that was already in the arguments ends the walk here and saves the user the
            // second step.
            if (args.members().count("name"))
                return next_step::done();
            return next_step::to(std::make_unique<branch_name_input_handler>("topic/", 0));
        }
    };
    std::optional<command_reads> page_;
};

TEST(step_harness, a_ref_step_then_a_name_step_record_the_new_branch) {
    command_fixture f;
    f.page.local_branches = {{"main", {}}};
    f.page.remote_branches = {{"origin/dev", {}}};
    branch_from_ref_command command(command_reads(f.page));
    // The lookup ignores the name and returns the local command, so it needs no registration on a
    // control.
    step_harness palette([&](const std::string&) { return &command; }, {});
    palette.choose("branch_from_ref", value::make_object());
    // Row 1 is the first remote branch, behind the single local one.
    ASSERT_TRUE(palette.choose_row(1));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_FALSE(palette.shown_as_list());
    EXPECT_EQ(palette.input_text(), "topic/");
    // The caret sits behind the prefix: "topic/" is 6 characters long.
    EXPECT_EQ(palette.shown().caret, std::optional<uint32_t>(6));
    EXPECT_FALSE(palette.enter_text("")) << "an empty name is refused";
    EXPECT_EQ(palette.current()->name(), "name");
    ASSERT_TRUE(palette.enter_text("topic/x"));
    EXPECT_TRUE(palette.ran());
    EXPECT_EQ(command.recorded, git_command::checkout_new_branch("topic/x", "refs/remotes/origin/dev"));
    // The trail shows the row's text, "origin/dev", while the command above received the full ref
    // that item_value made of it.
    EXPECT_EQ(palette.trail(), (std::vector<std::string>{"origin/dev", "topic/x"}));
}

// A step that offers its value, and a second step whose test refuses all but "ok" and that may ask
// to go back.
class offered_step : public command_input_handler {
public:
    std::string name() const override { return "first"; }
    int32_t items(const value&, const context_variable_map&, input_items& out) override {
        out.caption = "First";
        return 0;
    }
    // Defined below checked_step, because it creates one and needs the complete type.
    next_step next_input(const value&) override;
    value initial_value(const value&, const context_variable_map&) override { return value("offered"); }
};

class checked_step : public command_input_handler {
public:
    std::string name() const override { return "second"; }
    int32_t items(const value&, const context_variable_map&, input_items& out) override {
        out.caption = "Second";
        return 0;
    }
    // Everything but "bad" passes, as long as it is a string. "back" has to pass too, since
    // next_input sees only accepted entries.
    bool is_valid(const value& entry) override { return entry.is_string() && entry.string_value() != "bad"; }
    next_step next_input(const value& args) override {
        // The entry is already in args under this step's own name when next_input is called, so at
        // finds it.
        return args.members().at("second").string_value() == "back" ? next_step::back() : next_step::done();
    }
};

next_step offered_step::next_input(const value&) {
    return next_step::to(std::make_unique<checked_step>());
}

class two_step_command : public command, public input_command {
public:
    const char* name() const override { return "two_steps"; }
    using command::run;
    void run(const value& args) override { ran_with = args; }
    // The arguments are ignored, so each walk starts at the offering step.
    std::unique_ptr<command_input_handler> input(const value&) override {
        return std::make_unique<offered_step>();
    }
    value ran_with;
};

TEST(step_harness, offered_values_refusals_and_step_backs) {
    two_step_command command;
    step_harness palette([&](const std::string&) { return &command; }, {});
    palette.choose("two_steps", value::make_object());
    // The first step's value was entered for the user.
    ASSERT_NE(palette.current(), nullptr);
    // choose has already gone through the first step: its initial value was accepted and
    // next_input supplied this one.
    EXPECT_EQ(palette.current()->name(), "second");
    EXPECT_EQ(palette.trail(), std::vector<std::string>{"offered"});

    EXPECT_FALSE(palette.enter_text("bad"));
    EXPECT_EQ(palette.current()->name(), "second");
    EXPECT_EQ(palette.input_text(), "bad") << "the refused text stays";

    // The marker steps back: the first step is shown again with its value only in the input.
    EXPECT_TRUE(palette.enter_text("back"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "first");
    // After a step back the offered value is not entered again by itself. If it were, the walk
    // would jump straight forward and the user could never change the first answer.
    EXPECT_EQ(palette.input_text(), "offered");
    // Going back takes the first answer off the trail again, and the step that was left is noted
    // in left.
    EXPECT_TRUE(palette.trail().empty());
    EXPECT_EQ(palette.left(), std::vector<std::string>{"second"});

    ASSERT_TRUE(palette.enter_text("typed"));
    ASSERT_TRUE(palette.enter_text("ok"));
    EXPECT_TRUE(palette.ran());
    // "typed" has replaced the earlier "offered", and neither "bad" nor "back" remains in the
    // arguments.
    EXPECT_TRUE(command.ran_with.equals(json(R"({"first": "typed", "second": "ok"})")));
}

// "--include-untracked" and "--staged" exclude each other; one action item above the flags.
class stash_flags : public command_builder_input_handler {
public:
    using command_builder_input_handler::command_builder_input_handler;
    // The third member lists the flags ruled out by choosing this one. The two that conflict name
    // each other, so the order of choosing does not matter.
    std::vector<command_flag> flags() const override {
        return {{"--include-untracked", "Include untracked files in the stash", {"--staged"}},
                {"--keep-index", "Keep the index", {}},
                {"--staged", "Stash only staged changes", {"--include-untracked"}}};
    }
    // Each further picker is again a stash_flags, so the same flags and action item apply on every
    // round; only the picker number changes.
    std::unique_ptr<command_input_handler> next_picker(int32_t picker) override {
        return std::make_unique<stash_flags>(picker);
    }
    void add_action_items(const value&, std::vector<input_item>& items) override {
        items.push_back({"stash\tSelect to run command", "quick_panel_label command"});
    }
    // The index counts action items, not rows of flags. This text is what the trail shows for the
    // chosen item.
    std::string action_item_text(int32_t index) override { return index == 0 ? "stash" : ""; }
};

class stash_like_command : public command, public input_command {
public:
    const char* name() const override { return "stash_like"; }
    using command::run;
    void run(const value& args) override { ran_with = args; }
    std::unique_ptr<command_input_handler> input(const value&) override {
        return std::make_unique<stash_flags>();
    }
    value ran_with;
};

std::vector<std::string> row_texts(const input_items& items) {
    std::vector<std::string> out;
    // Cuts the hint behind the tab. Without a tab find gives npos, and substr then keeps the whole
    // text.
    for (const input_item& item : items.items)
        out.push_back(item.text.substr(0, item.text.find('\t')));
    return out;
}

TEST(step_harness, flag_pickers_exclude_chosen_and_conflicting_flags_until_an_action_item) {
    stash_like_command command;
    step_harness palette([&](const std::string&) { return &command; }, {});
    palette.choose("stash_like", value::make_object());
    EXPECT_EQ(palette.shown().caption, "Choose flags");
    EXPECT_EQ(palette.shown().selected, 0);
    EXPECT_EQ(row_texts(palette.shown()),
              (std::vector<std::string>{"stash", "--include-untracked", "--keep-index", "--staged"}));
    ASSERT_TRUE(palette.choose_row(1));
    // Two flags are gone after one choice: the chosen "--include-untracked" and "--staged", which
    // it excludes.
    EXPECT_EQ(row_texts(palette.shown()), (std::vector<std::string>{"stash", "--keep-index"}));
    // The action item ends the pickers though a flag is left.
    ASSERT_TRUE(palette.choose_row(0));
    EXPECT_TRUE(palette.ran());
    // An action item is stored as its index, the number 0, so run can tell it from a flag, which
    // is stored as text.
    EXPECT_TRUE(command.ran_with.equals(json(R"({"options": ["--include-untracked", 0]})")));
    EXPECT_EQ(palette.trail(), (std::vector<std::string>{"--include-untracked", "stash"}));

    // Choosing every flag that is left ends the pickers too.
    stash_like_command all;
    step_harness flags([&](const std::string&) { return &all; }, {});
    flags.choose("stash_like", value::make_object());
    // Row 0 is the action item, so row 2 is the second flag. Once it is gone the rows are stash,
    // "--include-untracked" and "--staged", which puts "--staged" at row 2 as well.
    ASSERT_TRUE(flags.choose_row(2)); // --keep-index
    ASSERT_TRUE(flags.choose_row(2)); // --staged
    // Choosing "--staged" ruled out "--include-untracked", so no flag was left and the command ran
    // without the action item.
    EXPECT_TRUE(flags.ran());
    EXPECT_TRUE(all.ran_with.equals(json(R"({"options": ["--keep-index", "--staged"]})")));
}

} // namespace
