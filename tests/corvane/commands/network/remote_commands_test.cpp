// Adding, renaming and deleting remotes: the name check on the real regex engine, the steps, the
// confirmation whose late answer outlives the command, and round trips through git.
#include "../support/git_page.h"
#include "../support/step_harness.h"
#include "corvane/commands/network/remote_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::json;
using commands_test::step_harness;

TEST(remote_name, forbidden_sequences_on_the_regex_engine) {
    struct row {
        // A std::string and not a const char*, because the last row holds a zero byte in the
        // middle and needs its length of 3 kept.
        std::string name;
        bool valid;
    };
    // Near pairs show where the limits lie: "a.b" passes but "a..b" and "a." do not, and "a@b"
    // passes while "a@{b" is refused for the two characters together.
    const row rows[] = {
        {"origin", true},
        {"my-fork", true},
        {"team/upstream", true},
        {"a.b", true},
        {"a@b", true},
        {"a..b", false},
        {"a/", false},
        {"/a", false},
        {"a b", false},
        {"a:b", false},
        {"a@{b", false},
        {"a.", false},
        {"a/.b", false},
        {"a//b", false},
        {"a\\b", false},
        {"a?", false},
        {"a*", false},
        {"a[b", false},
        {"a~b", false},
        {"a^b", false},
        {"a\tb", false},
        {"a\x7f", false},
        {std::string("a\0b", 3), false},
    };
    // Pins the length of the pattern, so an edit that changes it fails here even when the rows
    // below still pass.
    EXPECT_EQ(std::string(remote_name_pattern).size(), 71u);
    // One handler serves all rows, so an answer must not depend on the name checked before it.
    add_remote_command::remote_name_input_handler step;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(step.is_valid(value(r.name)), r.valid);
        // The preview must agree with is_valid for these names: no text for a valid one, the
        // message for a refused one.
        const input_preview preview = step.preview_in_context(value::make_object(), {}, value(r.name));
        EXPECT_EQ(preview.text, r.valid ? "" : "Invalid Remote Name");
    }
    // Empty is refused without a preview.
    EXPECT_FALSE(step.is_valid(value(std::string())));
    EXPECT_EQ(step.preview_in_context(value::make_object(), {}, value(std::string())).text, "");
}

TEST(add_remote, name_step_always_shows_then_the_url_when_missing) {
    command_fixture f;
    step_harness palette = harness_for(f);
    // Both values are given, yet the name step still opens, with "fork" already filled in for the
    // user to confirm or change.
    palette.choose("add_remote", json(R"({"name": "fork", "url": "/srv/fork.git"})"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.shown().caption, R"(Remote Name (e.g., "origin"))");
    EXPECT_EQ(palette.input_text(), "fork");
    // A refused text leaves the palette on the same step, which is why another name can be entered
    // right after it.
    EXPECT_FALSE(palette.enter_text("bad name"));
    // Accepting the name runs the command at once, since the URL came with the arguments and its
    // step is skipped.
    ASSERT_TRUE(palette.enter_text("fork"));
    ASSERT_TRUE(palette.ran());
    EXPECT_EQ(f.command_of(), (git_command{add_remote_payload{"fork", "/srv/fork.git"}}));
    EXPECT_EQ(
        commands_test::caption(f.find("add_remote"), json(R"({"name": "fork", "url": "/srv/fork.git"})")),
        "Add Remote fork:/srv/fork.git");

    command_fixture g;
    step_harness two = harness_for(g);
    // With nothing given, both steps appear, the name first and then the URL.
    two.choose("add_remote", value::make_object());
    ASSERT_TRUE(two.enter_text("up"));
    EXPECT_EQ(two.shown().caption, "Remote URL");
    EXPECT_FALSE(two.enter_text(""));
    ASSERT_TRUE(two.enter_text("/srv/up.git"));
    EXPECT_EQ(g.command_of(), (git_command{add_remote_payload{"up", "/srv/up.git"}}));
}

TEST(delete_remote, asks_unless_prompt_is_false_and_a_late_answer_outlives_the_commands) {
    command_fixture f;
    f.page.remotes = {"origin"};
    const git_command record{remote_name_payload{"origin"}};
    // With "prompt" false the record is posted directly, so it is the first message and no dialog
    // comes before it.
    ASSERT_TRUE(f.run("delete_remote", json(R"({"remote": "origin", "prompt": false})")));
    ASSERT_EQ(f.posted.size(), 1u);
    EXPECT_EQ(f.payload<browse_messages::run_git_command>().command, record);

    // The set is rebuilt before the user answers: the answer still posts the record.
    f.posted.clear();
    // The command object is gone when the answer comes, so on_confirm has to carry what it needs
    // by itself, including the remote already resolved from "$remote".
    f.run_from_a_dropped_set("delete_remote", json(R"({"remote": "$remote"})"), {{"remote", "origin"}});
    ASSERT_EQ(f.posted.size(), 1u);
    const auto& confirm = std::get<dialog_confirm>(f.payload<browse_messages::show_dialog>().dialog.payload);
    EXPECT_EQ(confirm.message, "Delete remote origin?");
    EXPECT_EQ(confirm.title, "Confirm Delete");
    EXPECT_EQ(confirm.button_caption, "Delete");
    confirm.on_confirm();
    ASSERT_EQ(f.posted.size(), 2u);
    // Index 1, because the dialog stays in the list as message 0. The record equals the one posted
    // without a prompt.
    EXPECT_EQ(f.command_of(1), record);
}

TEST(rename_remote, the_only_remote_is_entered_and_any_new_name_is_left_to_git) {
    command_fixture f;
    f.page.remotes = {"origin"};
    step_harness palette = harness_for(f);
    palette.choose("rename_remote", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    // The remote step took "origin" by itself, so the trail already holds it while the palette
    // waits at the new name.
    EXPECT_EQ(palette.trail(), std::vector<std::string>{"origin"});
    EXPECT_EQ(palette.shown().caption, R"(New Remote Name (e.g., "origin"))");
    EXPECT_FALSE(palette.enter_text(""));
    // The same text is refused by the name check of add_remote. Here the step turns away the empty
    // name but lets "a b" through into the record.
    ASSERT_TRUE(palette.enter_text("a b"));
    EXPECT_EQ(f.command_of(), (git_command{rename_remote_payload{"origin", "a b"}}));
    EXPECT_EQ(commands_test::caption(f.find("rename_remote"), json(R"({"remote": "origin"})")),
              "Rename origin");
}

TEST(remote_commands_in_git, add_rename_and_delete) {
    test_support::git_repository repository;
    repository.write("a", "a\n");
    repository.commit_all("a");
    test_support::temp_dir elsewhere;
    // No repository is created at this path. Adding a remote just writes it to the configuration,
    // so git does not need to reach it.
    const std::string url = elsewhere / "up.git";
    commands_test::git_page f(repository);
    // The path goes into the JSON text as it is, so one with a quote or a backslash would break
    // the arguments.
    f.run_ok("add_remote", json(R"({"name": "up", "url": ")" + url + "\"}"));
    EXPECT_EQ(repository.git({"remote", "-v"}), "up\t" + url + " (fetch)\nup\t" + url + " (push)\n");
    // The page's own list has followed the change in git, which the next commands rely on when
    // they name the remote.
    EXPECT_EQ(f.page.remotes, std::vector<std::string>{"up"});
    f.run_ok("rename_remote", json(R"({"remote": "up", "new_name": "team/up"})"));
    EXPECT_EQ(repository.git({"remote"}), "team/up\n");
    // No "prompt" is given, so this is the variant that asks; the remote is gone only once the
    // confirmation has been answered as well.
    f.run_ok("delete_remote", json(R"({"remote": "team/up"})"));
    EXPECT_EQ(repository.git({"remote"}), "");
}

} // namespace
