// Commands named without an argument they need (a menu entry such as "Create Branch…", a binding
// that gives only the name) open the palette on themselves instead of running git with an empty
// value; what the user then enters there runs git with it.
#include "../support/command_fixture.h"
#include "../support/step_harness.h"
#include "corvane/commands/arguments/command_arguments.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::id_of;
using commands_test::json;
using commands_test::step_harness;

// Local main and topic, a remote origin with origin/main, tag v1, a stash, HEAD on main, and an
// identity for the stash.
void add_repository_state(browse_page& page) {
    page.local_branches = {{"main", id_of(0x10)}, {"topic", id_of(0x12)}};
    page.remote_branches = {{"origin/main", id_of(0x10)}};
    page.tags = {{"v1", id_of(0x10)}};
    page.remotes = {"origin"};
    page.head = id_of(0x10);
    page.head_ref = {true, "refs/heads/main", {}};
    page.user_name = "Someone";
    page.user_email = std::string("someone@example.com");
    page.stashes.push_back({});
    page.stashes.back().message = "WIP on main";
}

// Whether two argument objects hold the same members with the same text or flag values.
bool same_arguments(const value& a, const value& b) {
    if (!a.is_object() || !b.is_object() || a.members().size() != b.members().size())
        return false;
    for (const auto& [key, member] : a.members()) {
        const value* other = find_member(b, key);
        if (!other || member.is_string() != other->is_string() || member.is_boolean() != other->is_boolean())
            return false;
        if (member.is_string() && member.string_value() != other->string_value())
            return false;
        if (member.is_boolean() && member.boolean_value() != other->boolean_value())
            return false;
    }
    return true;
}

struct missing_case {
    const char* command;
    const char* args; // JSON
};

// Every command with palette steps, run with what a menu entry or a bare binding gives.
const missing_case missing_cases[] = {
    {"create_branch", "{}"},
    {"create_branch", R"({"from": "0123456789012345678901234567890123456789"})"},
    {"create_branch", R"({"prefix": "feature/"})"},
    {"checkout_branch", "{}"},
    {"checkout_branch", R"({"branch": "refs/remotes/origin/main", "create_branch": true})"},
    {"create_branch_from_remote_branch", "{}"},
    {"delete_branch", "{}"},
    {"rename_branch", "{}"},
    {"rename_branch", R"({"branch": "topic"})"},
    {"merge_branch", "{}"},
    {"rebase_branch", "{}"},
    {"create_tag", "{}"},
    {"create_tag", R"({"commit": "0123456789012345678901234567890123456789"})"},
    {"delete_tag", "{}"},
    {"delete_tag_on_remote", "{}"},
    {"push_tag", "{}"},
    {"stash", "{}"},
    {"drop_stash", "{}"},
    {"commit", "{}"},
    {"add_remote", "{}"},
    {"delete_remote", "{}"},
    {"rename_remote", "{}"},
    {"set_upstream", "{}"},
    {"update_remote_url", "{}"},
    {"add_submodule", "{}"},
    {"gitflow_start_feature", "{}"},
};

TEST(missing_arguments, a_command_without_its_argument_opens_the_palette_on_itself_and_runs_no_git) {
    for (const missing_case& c : missing_cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        command_fixture f;
        add_repository_state(f.page);
        command* found = f.find(c.command);
        ASSERT_NE(found, nullptr);
        found->run(json(c.args), {});
        ASSERT_EQ(f.posted.size(), 1u) << "posted " << f.posted.size() << " messages";
        const auto* palette = std::get_if<browse_messages::show_command_palette>(&f.posted[0].payload);
        ASSERT_NE(palette, nullptr) << "posted kind " << static_cast<int>(f.posted[0].kind());
        EXPECT_EQ(palette->command, c.command);
        EXPECT_TRUE(same_arguments(palette->arguments, json(c.args)));
    }
}

// The palette gets the variables of the menu that ran the command, for arguments that name them.
TEST(missing_arguments, the_palette_keeps_the_context_of_the_menu) {
    command_fixture f;
    add_repository_state(f.page);
    f.find("create_branch")->run(json(R"({"prefix": "$branch/"})"), {{"branch", "topic"}});
    ASSERT_EQ(f.posted.size(), 1u);
    EXPECT_EQ(f.payload<browse_messages::show_command_palette>().context.at("branch"), "topic");
}

// A step with nothing to pick would be answered by the palette at once with nothing, and the
// command would open the palette again: with nothing to offer, nothing is posted at all.
TEST(missing_arguments, nothing_to_pick_posts_nothing) {
    command_fixture f;
    f.page.user_name = "Someone";
    f.page.user_email = std::string("someone@example.com");
    for (const char* name : {"checkout_branch", "merge_branch", "delete_tag", "delete_remote"}) {
        SCOPED_TRACE(name);
        f.find(name)->run(value::make_object(), {});
        EXPECT_TRUE(f.posted.empty());
    }
    // A name given but empty offers no step either: git does not run with it.
    f.find("create_branch")->run(json(R"({"name": " "})"), {});
    f.find("create_tag")->run(json(R"({"name": "", "message": ""})"), {});
    EXPECT_TRUE(f.posted.empty());
}

// The palette the commands open asks for the name and runs git with what was typed.
TEST(missing_arguments, the_palette_steps_complete_the_command) {
    command_fixture f;
    add_repository_state(f.page);

    step_harness branch = harness_for(f);
    branch.choose("create_branch", value::make_object());
    ASSERT_NE(branch.current(), nullptr);
    EXPECT_FALSE(branch.enter_text("")) << "an empty name is refused";
    ASSERT_TRUE(branch.enter_text("new topic"));
    ASSERT_TRUE(branch.ran());
    EXPECT_EQ(f.command_of(), git_command::checkout_new_branch("new-topic", ""));

    f.posted.clear();
    step_harness tag = harness_for(f);
    tag.choose("create_tag", value::make_object());
    ASSERT_TRUE(tag.enter_text("v2"));
    ASSERT_TRUE(tag.enter_text(""));
    ASSERT_TRUE(tag.ran());
    EXPECT_EQ(f.command_of(), (git_command{create_tag_payload{id_of(0x10), "v2", "", false}}));

    f.posted.clear();
    step_harness merge = harness_for(f);
    merge.choose("merge_branch", value::make_object());
    ASSERT_NE(merge.current(), nullptr);
    ASSERT_TRUE(merge.choose_row(0)); // topic: main itself is not offered
    ASSERT_TRUE(merge.ran());
    ASSERT_EQ(f.posted.size(), 1u);
    const auto* helper = std::get_if<browse_messages::show_merge_helper>(&f.posted[0].payload);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->target.ref_name, "topic");

    f.posted.clear();
    step_harness stash = harness_for(f);
    stash.choose("stash", value::make_object());
    ASSERT_TRUE(stash.choose_row(0)); // "stash": no more flags
    ASSERT_TRUE(stash.enter_text("half done"));
    ASSERT_TRUE(stash.ran());
    EXPECT_EQ(f.command_of(), (git_command{stash_payload{false, false, false, "half done"}}));
}

} // namespace
