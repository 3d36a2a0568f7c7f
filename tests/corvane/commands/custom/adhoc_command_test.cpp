// The custom "git" command: one key per placeholder occurrence counted per kind, the steps in
// "argv" order, previews, substitution and the enabled test; then real git runs what was picked.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"
#include "corvane/commands/custom/adhoc_command.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::git_page;
using commands_test::harness_for;
using commands_test::json;

// Index 0 is the first command the fixture holds, so a test that runs several commands must clear
// f.posted between them.
std::vector<std::string> posted_arguments(const command_fixture& f, size_t index = 0) {
    return f.command_of(index).get<custom_payload>().arguments;
}

// A page with two remotes' worth of refs, tags and a stash, without a repository.
void fill_page(browse_page& page) {
    // The order matters to the tests: row 1 of the remote list is "fork", which shows that the
    // picked row is used and not the first one.
    page.remotes = {"origin", "fork"};
    // One branch of each kind, under different names, lets a test tell from a single row whether
    // the local or the remote list is shown.
    page.local_branches = {{"main", commands_test::id_of(1)}};
    page.remote_branches = {{"origin/main", commands_test::id_of(1)}};
    page.tags = {{"v1", commands_test::id_of(1)}};
    page.stashes.resize(2);
    page.stashes[0].message = "older";
    page.stashes[1].message = "newer";
    commands_test::make_history(page, 2);
}

// The key is the kind plus a counter from zero. Local and remote branches share the "branch"
// counter, so here the keys run remote0, branch0, branch1, tag0: the remote branch gets 1 although
// it is the first of its own kind.
TEST(adhoc_command, steps_follow_argv_with_one_counter_for_every_branch_kind) {
    command_fixture f;
    fill_page(f.page);
    auto palette = harness_for(f);
    palette.choose("git", json(R"({"argv": ["push", "$select_remote", "$select_local_branch",
                                             "$select_remote_branch", "$select_tag"]})"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "remote0");
    ASSERT_TRUE(palette.choose_row(1));
    EXPECT_EQ(palette.current()->name(), "branch0");
    // A single row proves that "origin/main" is kept out of the list for a local branch.
    EXPECT_EQ(palette.shown().items.size(), 1u);
    EXPECT_EQ(palette.shown().items[0].text, "main");
    ASSERT_TRUE(palette.choose_row(0));
    EXPECT_EQ(palette.current()->name(), "branch1");
    EXPECT_EQ(palette.shown().items[0].text, "origin/main");
    // Answered steps appear with their values. The step being asked and the ones after it keep
    // their placeholders, even though "x" is offered as the current value. Each word is followed
    // by a space, the last one too.
    EXPECT_EQ(palette.preview(value("x")).text, "git push fork main $select_remote_branch $select_tag ");
    ASSERT_TRUE(palette.choose_row(0));
    EXPECT_EQ(palette.current()->name(), "tag0");
    ASSERT_TRUE(palette.choose_row(0));
    ASSERT_TRUE(palette.ran());
    // The list shows "origin/main" and "v1", but the command gets the full ref names under
    // refs/remotes/ and refs/tags/. The local branch stays the short "main".
    EXPECT_EQ(posted_arguments(f),
              (std::vector<std::string>{"push", "fork", "main", "refs/remotes/origin/main", "refs/tags/v1"}));
}

TEST(adhoc_command, text_previews_keep_the_placeholder_and_runs_substitute) {
    command_fixture f;
    fill_page(f.page);
    auto palette = harness_for(f);
    palette.choose("git", json(R"({"argv": ["commit", "-m", "$text"]})"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "text0");
    EXPECT_FALSE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "");
    // The typed "fix" does not enter the preview; the first row below shows that the run does
    // substitute it.
    EXPECT_EQ(palette.preview(value("fix")).text, "git commit -m $text ");

    struct row {
        const char* args;
        std::vector<std::string> argv;
    };
    // These rows run with their keys already in the arguments, so no step is asked. A missing
    // text0 gives an empty argument, the number 1 becomes "1", and an unset variable expands to
    // nothing, which turns "x$unset" into "x". An element that is not a string ends the list with
    // an empty argument, so "b" is dropped after 5. An "argv" that is not an array gives no
    // arguments.
    const row rows[] = {
        {R"({"argv": ["commit", "-m", "$text"], "text0": "fix"})", {"commit", "-m", "fix"}},
        {R"({"argv": ["commit", "-m", "$text"]})", {"commit", "-m", ""}},
        {R"({"argv": ["stash", "show", "$select_stash"], "stash0": 1})", {"stash", "show", "1"}},
        {R"({"argv": ["log", "$working_dir", "x$unset"]})", {"log", "/w", "x"}},
        {R"({"argv": ["a", 5, "b"]})", {"a", ""}},
        {R"({"argv": "log"})", {}},
        // Only a whole element is a placeholder; "--$select_commit" is expanded as a variable.
        {R"({"argv": ["--$select_commit", "$select_commit"], "commit0": "abc"})", {"--", "abc"}},
    };
    context_variable_map context;
    context["working_dir"] = "/w";
    for (const row& r : rows) {
        // The check below reads index 0, so a command left over from the previous row would be
        // compared instead.
        f.posted.clear();
        ASSERT_TRUE(f.run("git", json(r.args), context)) << r.args;
        EXPECT_EQ(posted_arguments(f), r.argv) << r.args;
    }
}

TEST(adhoc_command, enabled_only_when_every_placeholder_can_be_filled) {
    struct row {
        const char* element;
        bool on_empty_page;
    };
    // The "$select_" kinds need something on the page to pick from. "$text" is typed and
    // "$working_dir" comes from the context, so an empty page does not stop them; "$unset" is in
    // neither and stays disabled on both pages.
    const row rows[] = {
        {"$select_remote", false},
        {"$select_branch", false},
        {"$select_local_branch", false},
        {"$select_remote_branch", false},
        {"$select_commit", false},
        {"$select_tag", false},
        {"$select_stash", false},
        {"$text", true},
        {"$working_dir", true},
        {"$unset", false},
        {"plain", true},
    };
    context_variable_map context;
    context["working_dir"] = "/w";
    for (const row& r : rows) {
        // The two raw strings hold the JSON before and after the element: "$text" becomes {"argv":
        // ["$text"]}.
        const value args = json(std::string(R"({"argv": [")") + r.element + R"("]})");
        command_fixture empty;
        EXPECT_EQ(empty.find("git")->is_enabled_in_context(args, context), r.on_empty_page) << r.element;
        command_fixture full;
        fill_page(full.page);
        // The right side is a std::string so that the characters are compared; two plain character
        // pointers would compare addresses.
        EXPECT_EQ(full.find("git")->is_enabled_in_context(args, context), r.element != std::string("$unset"))
            << r.element;
    }
    // Remote branches alone are enough for "$select_branch" but not for a local one.
    command_fixture remote_only;
    remote_only.page.remote_branches = {{"origin/main", commands_test::id_of(1)}};
    EXPECT_TRUE(remote_only.find("git")->is_enabled_in_context(json(R"({"argv": ["$select_branch"]})"), {}));
    EXPECT_FALSE(
        remote_only.find("git")->is_enabled_in_context(json(R"({"argv": ["$select_local_branch"]})"), {}));
}

TEST(adhoc_command_in_git, a_picked_commit_and_stash_reach_git) {
    commands_test::moving_repository r;
    r.commit("first");
    r.commit("second");
    // A tracked file has to change, or the stash below would have nothing to save. Its name is
    // what "stash show" prints at the end.
    r.repo.write("first", "changed\n");
    r.git({"stash", "push", "-q", "-m", "one"});
    git_page page(r.repo);
    page.load_graph();
    {
        // The rows and the commits they point to are changed while this object lives; the inner
        // block ends it before the palette is used.
        const locked_graph graph = page.page.lock_graph();
        // Filling the rows by hand fixes their number and order: "main" is row 0 and "main~1" is
        // row 1.
        page.page.history.rows.clear();
        for (const std::string& revision : {"main", "main~1"}) {
            const std::string hex = r.rev(revision);
            commit_summary* node =
                graph.get_or_add_commit(ostrel::object_id_from_hex(hex.data(), hex.data() + 40));
            page.page.history.rows.push_back(node);
        }
    }
    auto palette = harness_for(page);
    // "%s" prints the subject of the one commit logged, so the output tells which commit reached
    // git.
    palette.choose("git", json(R"({"argv": ["log", "-1", "--format=%s", "$select_commit"]})"));
    ASSERT_NE(palette.current(), nullptr);
    ASSERT_EQ(palette.shown().items.size(), 2u);
    EXPECT_EQ(palette.shown().items[1].text.substr(0, 40), r.rev("main~1"));
    // A typed prefix must name one loaded commit.
    EXPECT_FALSE(palette.enter_text("zz"));
    // Empty text is refused too, although it is a prefix of both loaded ids.
    EXPECT_FALSE(palette.enter_text(""));
    ASSERT_TRUE(palette.choose_row(1));
    ASSERT_TRUE(palette.ran());
    page.run_posted();
    ASSERT_EQ(page.outputs.size(), 1u);
    EXPECT_EQ(page.outputs[0], "first\n");

    // Without clearing, the first command would run again and outputs[0] would still be the log's
    // output.
    page.posted.clear();
    page.outputs.clear();
    auto stash = harness_for(page);
    stash.choose("git", json(R"({"argv": ["stash", "show", "--name-only", "$select_stash"]})"));
    ASSERT_NE(stash.current(), nullptr);
    ASSERT_TRUE(stash.choose_row(0));
    ASSERT_TRUE(stash.ran());
    const std::vector<operation_result> results = page.run_posted();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].success) << results[0].message;
    EXPECT_EQ(page.outputs[0], "first\n");
}

} // namespace
