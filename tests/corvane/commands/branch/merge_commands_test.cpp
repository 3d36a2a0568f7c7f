// Merge and rebase: the merge helper or the merge with its flags, the branch step, captions and
// the rebase's visibility from the commit graph walk.
#include "../support/command_fixture.h"
#include "../support/git_page.h"
#include "../support/step_harness.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::id_of;
using commands_test::json;
using commands_test::step_harness;

// History 0x10 (HEAD, main) <- 0x11 <- 0x12; "topic" at 0x11, "origin/main" at 0x10, "far" at
// 0x50, which is not loaded.
void add_branches(browse_page& page) {
    commands_test::make_history(page, 3);
    page.head = id_of(0x10);
    page.head_ref = {true, "refs/heads/main", {}};
    // The branch topic is the parent of HEAD, so it is already contained in main, while nothing
    // can be said about the ancestry of far.
    page.local_branches = {{"main", id_of(0x10)}, {"topic", id_of(0x11)}, {"far", id_of(0x50)}};
    page.remote_branches = {{"origin/main", id_of(0x10)}};
}

// Options may come as an array or as JSON text holding one. Anything else still merges directly,
// just without flags, and does not fall back to the helper.
TEST(merge_branch, options_as_array_json_text_or_neither) {
    struct row {
        const char* args;
        merge_payload flags;
    };
    // The flags after the branch name stand for no-commit, no-ff, squash and
    // allow-unrelated-histories, in that order. In the first row the number 3 and the unknown
    // --bogus are skipped, which leaves false, true, true, false. A bare --no-ff is not JSON, so
    // it sets nothing.
    const row rows[] = {
        {R"({"branch": "topic", "options": ["--no-ff", "--squash", 3, "--bogus"]})",
         {"topic", false, true, true, false}},
        {R"({"branch": "$b", "options": "[\"--no-commit\",\"--allow-unrelated-histories\"]"})",
         {"topic", true, false, false, true}},
        {R"({"branch": "topic", "options": "$options"})", {"topic", false, true, false, false}},
        {R"({"branch": "topic", "options": "--no-ff"})", {"topic", false, false, false, false}},
        {R"({"branch": "topic", "options": "$missing"})", {"topic", false, false, false, false}},
        {R"({"branch": "topic", "options": {"a": "--no-ff"}})", {"topic", false, false, false, false}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        command_fixture f;
        add_branches(f.page);
        // The context supplies $b and $options; $missing has no entry in it, and that row must end
        // in a merge without flags.
        ASSERT_TRUE(f.run("merge_branch", json(r.args), {{"b", "topic"}, {"options", R"(["--no-ff"])"}}));
        // The overlay is hidden first, then the merge is sent.
        ASSERT_EQ(f.posted.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<browse_messages::hide_overlay>(f.posted[0].payload));
        EXPECT_EQ(f.command_of(1), (git_command{r.flags}));
    }
}

TEST(merge_branch, without_options_only_the_merge_helper_opens) {
    command_fixture f;
    add_branches(f.page);
    // Leaving the options key out is what opens the helper; a key with a useless value would have
    // merged at once.
    ASSERT_TRUE(f.run("merge_branch", json(R"({"branch": "origin/main"})")));
    ASSERT_EQ(f.posted.size(), 1u);
    const merge_target_record& target = f.payload<browse_messages::show_merge_helper>().target;
    EXPECT_TRUE(target.has_ref);
    EXPECT_EQ(target.ref_name, "origin/main");
    // The target is given by name alone, so its id stays zero.
    EXPECT_TRUE(ostrel::object_id_is_zero(target.id));
    // The escaped bytes are the UTF-8 form of the ellipsis character, which marks that the command
    // asks for more before it acts.
    EXPECT_EQ(commands_test::caption(f.find("merge_branch"), json(R"({"branch": "topic"})")),
              "Merge topic into main\xE2\x80\xA6");
}

TEST(merge_and_rebase, visibility_and_captions) {
    command_fixture f;
    add_branches(f.page);
    command* merge = f.find("merge_branch");
    command* rebase = f.find("rebase_branch");
    const auto visible = [](command* c, const char* args) {
        return c->is_visible_in_context(json(args), {});
    };
    EXPECT_TRUE(visible(merge, R"({"branch": "topic"})"));
    // The current branch cannot be merged into itself.
    EXPECT_FALSE(visible(merge, R"({"branch": "main"})"));
    // An ancestor of HEAD hides the rebase; a target the walk cannot decide shows it.
    EXPECT_FALSE(visible(rebase, R"({"branch": "topic"})"));
    // The commit of far is not loaded, so the walk cannot show that it is an ancestor; the command
    // is offered rather than wrongly hidden.
    EXPECT_TRUE(visible(rebase, R"({"branch": "far"})"));
    EXPECT_FALSE(visible(rebase, R"({"branch": "main"})"));
    // HEAD's own commit and its grandparent 0x12 are both contained in HEAD already, so a rebase
    // onto either would change nothing.
    EXPECT_FALSE(visible(rebase, (R"({"commit": ")" + ostrel::to_hex(id_of(0x10)) + "\"}").c_str()));
    EXPECT_FALSE(visible(rebase, (R"({"commit": ")" + ostrel::to_hex(id_of(0x12)) + "\"}").c_str()));

    const std::string commit = ostrel::to_hex(id_of(0x50));
    const value by_commit = json(R"({"commit": ")" + commit + "\"}");
    // A commit has no name to show, so the caption says this commit while the command carries the
    // full hex id.
    EXPECT_EQ(commands_test::caption(rebase, by_commit), "Rebase main onto this commit");
    ASSERT_TRUE(f.run("rebase_branch", by_commit));
    EXPECT_EQ(f.command_of(), (git_command{rebase_payload{commit, false}}));

    // Detached: no merge, and the rebase reads from HEAD.
    f.page.head_ref = {};
    // A merge needs a current branch to merge into, so it disappears even for a target that was
    // offered before.
    EXPECT_FALSE(visible(merge, R"({"branch": "topic"})"));
    EXPECT_EQ(commands_test::caption(rebase, json(R"({"branch": "topic"})")), "Rebase HEAD onto topic");
}

TEST(merge_and_rebase, branch_step_leaves_out_the_current_branch_and_starts_on_its_upstream) {
    test_support::git_repository repository;
    repository.write("a", "a\n");
    repository.commit_all("a");
    repository.git({"branch", "topic"});
    // Makes the tracking ref directly, with no remote to fetch from. Together with the two config
    // entries it gives main the upstream origin/main.
    repository.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    repository.git({"config", "branch.main.remote", "origin"});
    repository.git({"config", "branch.main.merge", "refs/heads/main"});
    commands_test::git_page f(repository);
    for (const char* name : {"merge_branch", "rebase_branch"}) {
        SCOPED_TRACE(name);
        step_harness palette = harness_for(f);
        palette.choose(name, value::make_object());
        ASSERT_NE(palette.current(), nullptr);
        std::vector<std::string> rows;
        for (const input_item& item : palette.shown().items)
            rows.push_back(item.text);
        EXPECT_EQ(rows, (std::vector<std::string>{"topic", "origin/main"}));
        // With main left out, topic is row 0 and origin/main row 1, so the list opens on the
        // upstream and not on its first row.
        EXPECT_EQ(palette.shown().selected, 1);
        EXPECT_TRUE(palette.shown().kinds.show);
        // The two commands name the branches in opposite order: a merge brings topic into main, a
        // rebase moves main onto topic.
        EXPECT_EQ(palette.preview(value("topic")).text,
                  std::string(name) == "merge_branch" ? "Merge topic into main" : "Rebase main onto topic");
    }
}

// The command and plain git run on two repositories built alike, and the results are compared
// instead of being written out here.
TEST(merge_with_git, no_ff_and_squash_leave_the_repository_as_git_does) {
    struct row {
        const char* options;
        std::vector<std::string> git;
    };
    const row rows[] = {
        {R"(["--no-ff"])", {"merge", "-q", "--no-ff", "--no-edit", "topic"}},
        {R"(["--squash"])", {"merge", "-q", "--squash", "topic"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.options);
        const auto make = [](test_support::git_repository& repository) {
            // A merge commit needs an author, so the identity is set in the repository and does
            // not depend on the machine's own settings.
            repository.git({"config", "user.name", "Test"});
            repository.git({"config", "user.email", "test@example.com"});
            repository.write("a", "a\n");
            repository.commit_all("a");
            repository.git({"checkout", "-q", "-b", "topic"});
            repository.write("t", "t\n");
            repository.commit_all("t");
            // No commit is made on main after topic branched off, so a plain merge would just
            // fast-forward. That is why --no-ff makes a visible difference.
            repository.git({"checkout", "-q", "main"});
        };
        test_support::git_repository ours;
        test_support::git_repository twin;
        make(ours);
        make(twin);
        commands_test::git_page f(ours);
        f.run_ok("merge_branch", json(R"({"branch": "topic", "options": )" + std::string(r.options) + "}"));
        twin.git(r.git);
        // This matters most for the squash, which stages t without committing: the log and the
        // HEAD tree stay as they were, and only the status shows the change.
        EXPECT_EQ(f.repository_status(), test_support::git_ok(twin.path(), {"status", "--porcelain"}));
        // Trees and subjects are compared because commit ids also depend on the time of each
        // commit. The graph shows whether a merge commit with two parents was made.
        EXPECT_EQ(ours.git({"log", "--format=%T %s", "--graph"}),
                  twin.git({"log", "--format=%T %s", "--graph"}));
        EXPECT_EQ(ours.git({"rev-parse", "HEAD^{tree}"}), twin.git({"rev-parse", "HEAD^{tree}"}));
    }
}

} // namespace
