// Commits from the page on repositories git made: the commit git records and the next snapshot's
// HEAD, a commit a hook refuses, the comments-only refusal, the template in the box, rewriting and
// squashing messages, and writing the user's identity.
#include "corvane/browse/support/running_page.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gk = git_command_kind;
using browse_test::running_page;

TEST(commit_updates, a_commit_runs_git_with_the_cleaned_message_and_reaches_the_next_snapshot) {
    running_page p;
    p.page.commit_template = "TEMPLATE";
    p.repo.write("f", "two\n");
    p.repo.git({"add", "f"});
    // The message has a leading blank line, a comment at each end and trailing blanks, all of
    // which must be gone from what git records.
    p.update(browse_messages::set_commit_message{"\n# a comment\nSecond commit\n\n# trailing\n", false});
    p.update(browse_messages::commit{commit_mode::plain, false});
    // The box goes back to the template as soon as the commit is requested, before git has run.
    EXPECT_EQ(p.page.commit_message, "TEMPLATE");
    // The message history keeps the cleaned text, without the comment lines.
    EXPECT_EQ(p.page.previous_commit_messages.back().find('#'), std::string::npos);
    p.run_requested();

    // The %B format prints the message with its own final newline and git log adds another, hence
    // two.
    EXPECT_EQ(p.repo.git({"log", "-1", "--format=%B"}), "Second commit\n\n");
    EXPECT_EQ(p.page.command_history.newest().status, command_status::succeeded);
    // The page learns of the new HEAD from the next snapshot, so the rescan has to come before the
    // check.
    p.rescan();
    EXPECT_EQ(p.page.head, p.id("HEAD"));
    EXPECT_EQ(p.page.commit_message, "TEMPLATE");
}

TEST(commit_updates, a_commit_the_hook_refuses_brings_the_message_back_into_an_untouched_box) {
    // The second pass types a new message between the request and the failure, and that text must
    // not be overwritten.
    for (const bool typed_meanwhile : {false, true}) {
        running_page p;
        const std::string hook = p.repo / ".git/hooks/pre-commit";
        p.repo.write(".git/hooks/pre-commit", "#!/bin/sh\necho refused >&2\nexit 1\n");
        // Git skips a hook that is not executable, and then the commit would succeed.
        ASSERT_EQ(chmod(hook.c_str(), 0755), 0);
        p.repo.write("f", "two\n");
        p.repo.git({"add", "f"});
        const std::string head = p.repo.git({"rev-parse", "HEAD"});

        p.update(browse_messages::set_commit_message{"Keep me", false});
        p.update(browse_messages::commit{commit_mode::plain, false});
        // With no template set, requesting the commit leaves the box empty; the text is restored
        // only after git reports the failure.
        EXPECT_EQ(p.page.commit_message, "");
        if (typed_meanwhile)
            p.update(browse_messages::set_commit_message{"Something new", false});
        p.run_requested();

        // The unchanged HEAD shows that the hook really stopped the commit, so the restored
        // message belongs to a commit that was never made.
        EXPECT_EQ(p.repo.git({"rev-parse", "HEAD"}), head);
        EXPECT_EQ(p.page.command_history.newest().status, command_status::failed);
        EXPECT_EQ(p.page.commit_message, typed_meanwhile ? "Something new" : "Keep me");
    }
}

TEST(commit_updates, a_box_of_comments_only_is_refused_by_the_configured_comment_character) {
    struct refusal_case {
        const char* comment_char; // null: git's default
        const char* box;
        commit_mode mode;
        bool refused;
    };
    // The same "#" text is refused under git's default but accepted once ";" is the comment
    // character, because the line then counts as real message text.
    const refusal_case cases[] = {
        {nullptr, "# only a comment", commit_mode::plain, true},
        {";", "# only a comment", commit_mode::plain, false},
        {";", "; only a comment", commit_mode::plain, true},
        {nullptr, "# only a comment", commit_mode::allow_empty,
         false}, // an empty commit may have an empty message
    };
    for (const refusal_case& c : cases) {
        running_page p;
        if (c.comment_char) {
            // The setting is written to the repository's config, and the rescan lets the page pick
            // it up before the commit.
            p.repo.git({"config", "core.commentChar", c.comment_char});
            p.rescan();
        }
        p.update(browse_messages::set_commit_message{c.box, false});
        p.update(browse_messages::commit{c.mode, false});
        EXPECT_EQ(p.shows_comment_refusal(), c.refused)
            << c.box << " " << (c.comment_char ? c.comment_char : "");
        // A refusal must also leave git alone: no command when refused, exactly one otherwise.
        EXPECT_EQ(p.requested().size(), c.refused ? 0u : 1u);
    }
}

TEST(commit_updates, an_empty_box_and_a_missing_identity_stop_the_commit) {
    running_page p;
    // The box is still empty, so a plain commit only raises the warning and requests nothing.
    p.update(browse_messages::commit{commit_mode::plain, false});
    EXPECT_TRUE(p.page.empty_message_warning);
    EXPECT_TRUE(p.requested().empty());
    // Amending keeps the message when the box is empty.
    p.update(browse_messages::commit{commit_mode::amend, false});
    ASSERT_EQ(p.requested().size(), 1u);
    EXPECT_EQ(p.requested()[0].get<commit_payload>().mode, commit_mode::amend);

    // The amend request is still among the effects and would be counted by the checks that follow.
    p.effects.clear();
    // A missing email alone is enough to stop the commit, even with a message in the box; the
    // identity dialog comes up in its place and is told that a commit was waiting.
    p.page.user_email.reset();
    p.update(browse_messages::set_commit_message{"Message", false});
    p.update(browse_messages::commit{commit_mode::plain, false});
    EXPECT_TRUE(p.requested().empty());
    ASSERT_EQ(p.effects.size(), 1u);
    EXPECT_TRUE(std::get<git_user_dialog_effect>(p.effects[0].payload).before_commit);
}

TEST(commit_updates, a_template_replaces_only_an_untouched_box) {
    struct template_case {
        const char* box;
        const char* expected;
    };
    // A box counts as untouched when it is empty or still equals the previous template; the text
    // "typed" is neither and stays.
    const template_case cases[] = {{"", "new"}, {"old", "new"}, {"typed", "typed"}};
    for (const template_case& c : cases) {
        running_page p;
        p.page.commit_template = "old";
        p.page.commit_message = c.box;
        p.update(browse_messages::commit_template{"new"});
        EXPECT_EQ(p.page.commit_message, c.expected);
        // The new template is remembered even when the box keeps its text.
        EXPECT_EQ(p.page.commit_template, "new");
    }
}

TEST(commit_updates, saving_an_edited_message_rewrites_only_a_real_change) {
    running_page p;
    p.repo.write("f", "two\n");
    p.repo.commit_all("second");
    p.repo.write("f", "three\n");
    p.repo.commit_all("third");
    p.rescan();
    p.load_graph();
    p.load_commit("HEAD~1");
    // The id is taken now because after the rewrite HEAD~1 names a different commit, while the
    // edit is stored under the old id.
    const ostrel::object_id edited = p.id("HEAD~1");

    // Once the comment line is stripped this equals the message the commit already has, so saving
    // runs nothing and drops the edit.
    p.update(browse_messages::edit_commit_message{"second\n# comment\n", edited});
    p.update(browse_messages::save_commit_message{edited});
    EXPECT_TRUE(p.requested().empty());
    EXPECT_TRUE(p.page.edited_commit_messages.empty());

    p.update(browse_messages::edit_commit_message{"reworded", edited});
    p.update(browse_messages::save_commit_message{edited});
    // The edit stays shown until git has rewritten the commit.
    EXPECT_EQ(p.page.edited_commit_messages.count(edited), 1u);
    p.run_requested();
    EXPECT_EQ(p.page.command_history.newest().error, "");
    // The middle commit has the new subject and the commit on top of it keeps its own, so the
    // later history was carried over.
    EXPECT_EQ(p.repo.git({"log", "-1", "--format=%s", "HEAD~1"}), "reworded\n");
    EXPECT_EQ(p.repo.git({"log", "-1", "--format=%s"}), "third\n");
    // The edit is dropped once the rewrite has succeeded.
    EXPECT_TRUE(p.page.edited_commit_messages.empty());
}

TEST(commit_updates, squashing_joins_the_messages_with_one_blank_line) {
    running_page p;
    p.repo.write("f", "two\n");
    p.repo.commit_all("second");
    p.repo.write("f", "three\n");
    p.repo.commit_all("third\n");
    p.load_graph();
    // The graph is given three rows with HEAD first, so selecting row 0 below picks HEAD, and its
    // parent is HEAD~1.
    p.update(browse_messages::commit_graph_loaded{
        true, false, {p.node("HEAD"), p.node("HEAD~1"), p.node("HEAD~2")}});
    // Both messages have to be loaded, since the squashed message is built from the two.
    p.load_commit("HEAD");
    p.load_commit("HEAD~1");
    select_row(p.page, 0);

    p.update(browse_messages::squash_with_parent{});
    // The squash waits for a confirmation, so the test looks for that dialog among the effects and
    // accepts it; the command is read only afterwards.
    bool confirmed = false;
    for (const app_effect& e : p.effects)
        if (auto* d = std::get_if<dialog_effect>(&e.payload))
            if (auto* c = std::get_if<dialog_confirm>(&d->payload)) {
                EXPECT_EQ(c->title, "Squash?");
                c->on_confirm();
                confirmed = true;
            }
    ASSERT_TRUE(confirmed);
    const std::vector<git_command> requested = p.requested();
    ASSERT_EQ(requested.size(), 1u);
    const edit_commit_payload& edit = requested[0].get<edit_commit_payload>();
    // The child's message comes first, then the parent's. The newline that already ends "third"
    // does not add a second blank line.
    EXPECT_EQ(edit.message, "third\n\nsecond\n");
    // The new commit sits on the grandparent and so takes the place of both squashed commits.
    EXPECT_EQ(edit.parents, std::vector<ostrel::object_id>{p.id("HEAD~2")});
}

TEST(commit_updates, writing_the_identity_runs_only_the_needed_config_commands) {
    const int32_t global = static_cast<int32_t>(ostrel::config_level::global);
    const int32_t local = static_cast<int32_t>(ostrel::config_level::repository);
    struct identity_case {
        const char* name;
        int32_t name_level;
        const char* email; // null: none configured
        int32_t email_level;
        browse_messages::set_git_user written;
        std::vector<git_command> expected;
    };
    // The flag at the end of each command chooses the global config. In turn: only the changed
    // email is set; an emptied name is unset; values moved from repository to global are first
    // unset locally, as git would otherwise keep preferring them; and with nothing configured both
    // are set in the repository.
    const identity_case cases[] = {
        {"Ann",
         global,
         "a@x",
         global,
         {"Ann", "b@x", true},
         {git_command::config_set("user.email", "b@x", true)}},
        {"Ann", global, "a@x", global, {"", "a@x", true}, {git_command::config_unset("user.name", true)}},
        {"Ann",
         local,
         "a@x",
         local,
         {"Ann", "a@x", true},
         {git_command::config_unset("user.name", false), git_command::config_set("user.name", "Ann", true),
          git_command::config_unset("user.email", false),
          git_command::config_set("user.email", "a@x", true)}},
        {"",
         global,
         nullptr,
         global,
         {"Ann", "a@x", false},
         {git_command::config_set("user.name", "Ann", false),
          git_command::config_set("user.email", "a@x", false)}},
    };
    for (const identity_case& c : cases) {
        // The commands are only collected and compared here, never run against git.
        browse_test::git_page p;
        p.page.user_name = c.name;
        p.page.user_name_level = c.name_level;
        if (c.email)
            p.page.user_email = c.email;
        p.page.user_email_level = c.email_level;
        std::vector<git_command> ran;
        // The case is const and its name is still needed for the failure message, so a copy is
        // moved into the update.
        browse_messages::set_git_user written = c.written;
        p.update(std::move(written));
        for (const app_effect& e : p.effects)
            ran.push_back(std::get<repository_run>(std::get<repository_effect>(e.payload).payload).command);
        // Comparing the vectors checks the order too, so each unset must come before its set.
        EXPECT_EQ(ran, c.expected) << c.name << " → " << c.written.name;
    }
}

} // namespace
