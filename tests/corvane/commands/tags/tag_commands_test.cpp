// The tag commands' steps and records: the name rule and its previews, the target commit, the
// confirmations that outlive the command set, and the push by full name to an expanded remote.
#include "../support/command_fixture.h"
#include "../support/git_page.h"
#include "../support/step_harness.h"
#include "corvane/commands/tags/tag_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::caption;
using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::id_of;
using commands_test::json;
using commands_test::step_harness;

// Checks the tag commands by what they post, mostly without running git: command_fixture collects
// the messages, and command_of reads the git command out of one of them. The palette tests go
// through step_harness, which accepts entries as a user would and then runs the command on the
// same fixture. Tests that run several commands on one fixture clear the posted messages in
// between, because the checks go by position. A command that prompts posts its dialog first and
// its git command only from on_confirm.
TEST(tag_name, validity_table) {
    const struct {
        const char* name;
        bool valid;
    } rows[] = {{"1.0.2", true},      {"release/2", true}, {"v1..2", true}, {"my tag", false},
                {"tab\there", false}, {"-x", false},       {"..x", false},  {"", false}};
    for (const auto& row : rows)
        EXPECT_EQ(is_valid_tag_name(row.name), row.valid) << row.name;
}

// HEAD's commit in the graph, with a summary that is not HTML.
void head_with_summary(command_fixture& f, const char* summary) {
    f.page.head = id_of(1);
    const locked_graph graph = f.page.lock_graph();
    // The commit gets no parents and just a subject, which is the text the create_tag preview
    // quotes.
    commit_summary* node = graph.get_or_add_commit(id_of(1));
    const substring subject(summary);
    graph.fill_commit(node, commit_fields{}, nullptr, 0, &subject);
}

TEST(create_tag, steps_preview_the_target_with_the_texts_escaped) {
    command_fixture f;
    head_with_summary(f, "Fix <a> & b");
    step_harness palette = harness_for(f);
    palette.choose("create_tag", value::make_object());
    ASSERT_FALSE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Tag Name");
    const std::string target = "Create tag at HEAD commit <em>\"Fix &lt;a&gt; &amp; b\"</em>";
    // An empty name previews the target like a valid one and not as an error, although entering it
    // is refused below.
    EXPECT_EQ(palette.preview(value("")).text, target);
    EXPECT_FALSE(palette.preview(value("")).plain);
    EXPECT_EQ(palette.preview(value("v1")).text, target);
    EXPECT_EQ(palette.preview(value("<b> x")).text, "Invalid tag name <em>\"&lt;b&gt; x\"</em>");
    // A refused entry leaves the step open, so the valid name can follow on the same step.
    EXPECT_FALSE(palette.enter_text("my tag"));
    EXPECT_FALSE(palette.enter_text(""));
    ASSERT_TRUE(palette.enter_text("v1"));
    EXPECT_EQ(palette.shown().caption, "Tag Message");
    EXPECT_EQ(palette.preview(value("")).text, target);
    ASSERT_TRUE(palette.enter_text("")); // an empty message is accepted
    ASSERT_TRUE(palette.ran());
    EXPECT_EQ(f.command_of(), (git_command{create_tag_payload{id_of(1), "v1", "", false}}));
}

TEST(create_tag, targets_the_commit_argument_else_the_selection_else_head) {
    command_fixture f;
    // The commits used here run from 0x10 to 0x12, and row 1 is 0x11.
    commands_test::make_history(f.page, 3);
    f.page.head = id_of(0x10);
    const value named =
        json(R"({"commit": ")" + ostrel::to_hex(id_of(0x12)) + R"(", "name": "a", "message": ""})");
    // One digit short of a full 40 digit id. The target is then the null id; neither the selection
    // nor HEAD takes its place.
    const value short_id =
        json(R"({"commit": ")" + std::string(39, 'a') + R"(", "name": "a", "message": ""})");
    const value none = json(R"({"name": "a", "message": "m"})");
    const auto target = [&](const value& args) {
        f.posted.clear();
        EXPECT_TRUE(f.run("create_tag", args));
        return f.command_of().get<create_tag_payload>().target;
    };
    EXPECT_EQ(target(named), id_of(0x12));
    EXPECT_EQ(target(short_id), ostrel::object_id{});
    EXPECT_EQ(target(none), id_of(0x10));
    // The same arguments gave HEAD, 0x10, a moment ago; with a row selected they give 0x11, so the
    // selection goes before HEAD.
    select_row(f.page, 1);
    EXPECT_EQ(target(none), id_of(0x11));
    // The empty message still has its place in the caption, which therefore ends in a blank.
    EXPECT_EQ(caption(f.find("create_tag"), named),
              "Create Tag at commit " + ostrel::to_hex(id_of(0x12)) + " with Name a and Message ");

    // With neither a head nor a history there is nothing to tag, so a name and a message alone do
    // not enable the command.
    command_fixture empty;
    EXPECT_FALSE(empty.find("create_tag")->is_enabled_in_context(none, {}));
}

TEST(delete_tag, confirms_through_copies_that_outlive_the_command_set) {
    command_fixture f;
    f.page.tags.push_back({"v1", id_of(1)});
    const value args = json(R"({"ref": "refs/tags/v1"})");
    EXPECT_EQ(caption(f.find("delete_tag"), args), "Delete v1");
    // The command set is gone before the dialog is confirmed, so on_confirm can only rely on what
    // it holds itself.
    f.run_from_a_dropped_set("delete_tag", args, {});
    ASSERT_EQ(f.posted.size(), 1u);
    // Taken by value: on_confirm posts another message, and a reference into the posted ones might
    // not survive that.
    const dialog_confirm confirm =
        std::get<dialog_confirm>(f.payload<browse_messages::show_dialog>().dialog.payload);
    EXPECT_EQ(confirm.message, "Delete tag v1?");
    EXPECT_EQ(confirm.title, "Confirm Delete");
    EXPECT_EQ(confirm.button_caption, "Delete");
    confirm.on_confirm();
    // Message 0 is the dialog, so the git command is at 1.
    EXPECT_EQ(f.command_of(1), (git_command{delete_tag_payload{"refs/tags/v1"}}));

    f.posted.clear();
    // The variable is given to this run alone, so the remote has to be expanded before the dialog
    // goes up. Both the question and the later payload then hold "origin" and not "$r".
    f.run_from_a_dropped_set("delete_tag_on_remote", json(R"({"ref": "refs/tags/v1", "remote": "$r"})"),
                             {{"r", "origin"}});
    const dialog_confirm remote =
        std::get<dialog_confirm>(f.payload<browse_messages::show_dialog>().dialog.payload);
    EXPECT_EQ(remote.message, "Delete v1 from origin?");
    remote.on_confirm();
    EXPECT_EQ(f.command_of(1), (git_command{remote_ref_payload{"refs/tags/v1", "origin"}}));

    // Without a prompt: at once.
    f.posted.clear();
    ASSERT_TRUE(f.run("delete_tag", json(R"({"ref": "refs/tags/v1", "prompt": false})")));
    // The run command is the only message, with no dialog before it.
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::run_git_command>}));
}

TEST(push_tag, pushes_the_full_name_to_the_expanded_remote_and_nothing_without_one) {
    command_fixture f;
    f.page.tags.push_back({"v1", id_of(1)});
    ASSERT_TRUE(
        f.run("push_tag", json(R"({"ref": "refs/tags/v1", "remote": "$remote"})"), {{"remote", "origin"}}));
    EXPECT_EQ(f.command_of(), git_command::push(push_mode::plain, "origin", "refs/tags/v1", false));
    f.posted.clear();
    // An empty remote and a variable the context does not have come to the same: the run succeeds
    // but posts nothing.
    for (const char* args : {R"({"ref": "v1", "remote": ""})", R"({"ref": "v1", "remote": "$remote"})"})
        EXPECT_TRUE(f.run("push_tag", json(args), {}));
    EXPECT_TRUE(f.posted.empty());
    // Without tags in the page push_tag is disabled and delete_tag is not even visible.
    command_fixture no_tags;
    EXPECT_FALSE(no_tags.find("push_tag")->is_enabled(value::make_object()));
    EXPECT_FALSE(no_tags.find("delete_tag")->is_visible(value::make_object()));
}

TEST(push_tag, steps_ask_the_tag_then_enter_the_only_remote) {
    command_fixture f;
    f.page.tags.push_back({"v1", id_of(1)});
    // With a single remote its step is answered for the user. Choosing the tag row below therefore
    // carries the palette through the remote step to the run, with no second choice.
    f.page.remotes = {"origin"};
    step_harness palette = harness_for(f);
    palette.choose("push_tag", value::make_object());
    ASSERT_TRUE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Tag Name");
    ASSERT_TRUE(palette.choose_row(0));
    ASSERT_TRUE(palette.ran());
    EXPECT_EQ(f.command_of(), git_command::push(push_mode::plain, "origin", "refs/tags/v1", false));
}

} // namespace
