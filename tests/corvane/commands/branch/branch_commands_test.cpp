// The branch commands on a page made by hand: checkout through the palette, the revert question,
// branch creation names, the deletion questions and their late answers.
#include "../support/command_fixture.h"
#include "../support/step_harness.h"
#include "corvane/commands/branch/branch_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::id_of;
using commands_test::json;
using commands_test::step_harness;

git_command checkout_of(const std::string& ref) {
    return {checkout_payload{ref}};
}

// Local main and feature/x, remote origin/main and origin/feature/x, tag release-1.
void add_refs(browse_page& page) {
    // The palette lists local branches, then remote ones, then tags, so the rows are 0 main, 1
    // feature/x, 2 origin/main, 3 origin/feature/x and 4 release-1. The tests choose by these
    // numbers, so a ref added in the middle shifts them.
    page.local_branches = {{"main", id_of(0x10)}, {"feature/x", id_of(0x12)}};
    page.remote_branches = {{"origin/main", id_of(0x10)}, {"origin/feature/x", id_of(0x11)}};
    page.tags = {{"release-1", id_of(0x13)}};
    page.head = id_of(0x10);
    page.head_ref = {true, "refs/heads/main", {}};
}

TEST(checkout_steps, local_branch_checks_out_by_short_name) {
    command_fixture f;
    add_refs(f.page);
    step_harness palette = harness_for(f);
    // An empty argument object leaves the branch open, which makes the palette ask for it.
    palette.choose("checkout_branch", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.shown().items.size(), 5u);
    ASSERT_TRUE(palette.choose_row(1));
    // A local branch needs no second step: the command has run as soon as the row is chosen.
    ASSERT_TRUE(palette.ran());
    EXPECT_EQ(f.command_of(), checkout_of("feature/x"));
}

TEST(checkout_steps, remote_branch_detached_or_as_a_new_local_branch) {
    command_fixture f;
    add_refs(f.page);
    step_harness detached = harness_for(f);
    detached.choose("checkout_branch", value::make_object());
    // Row 3 is a remote branch, which cannot be checked out as a branch directly, so a second step
    // asks how to go on.
    ASSERT_TRUE(detached.choose_row(3));
    ASSERT_NE(detached.current(), nullptr);
    EXPECT_EQ(detached.shown().items.at(0).text, "Checkout commit on remote branch\t(runs git checkout)");
    EXPECT_EQ(detached.shown().items.at(1).label_class, "quick_panel_label command");
    EXPECT_EQ(detached.shown().selected, 0);
    ASSERT_TRUE(detached.choose_row(0));
    // The full ref name is passed on, unlike the short name used for a local branch. Git detaches
    // HEAD at it.
    EXPECT_EQ(f.command_of(), checkout_of("refs/remotes/origin/feature/x"));

    // Drops the command of the first palette so that the next check reads the one from the second.
    f.posted.clear();
    step_harness create = harness_for(f);
    create.choose("checkout_branch", value::make_object());
    ASSERT_TRUE(create.choose_row(3));
    ASSERT_TRUE(create.choose_row(1));
    EXPECT_EQ(create.shown().caption, "New Branch Name");
    // The suggested name is the remote branch without its remote: origin/feature/x loses just the
    // first part and keeps its own slash.
    EXPECT_EQ(create.input_text(), "feature/x");
    // The preview shows the cleaned name, the same my-fix that the command below receives, but
    // names the base in its short form.
    EXPECT_EQ(create.preview(value(" my fix ")).text, "Create new branch my-fix based on origin/feature/x");
    ASSERT_TRUE(create.enter_text(" my fix "));
    EXPECT_EQ(f.command_of(), git_command::checkout_new_branch("my-fix", "refs/remotes/origin/feature/x"));

    // A tag offers no default name.
    step_harness tag = harness_for(f);
    tag.choose("checkout_branch", value::make_object());
    ASSERT_TRUE(tag.choose_row(4));
    EXPECT_EQ(tag.shown().items.at(0).text, "Checkout commit on tag\t(runs git checkout)");
    ASSERT_TRUE(tag.choose_row(1));
    EXPECT_EQ(tag.input_text(), "");
}

// A branch that is already known skips its step but does not remove it: stepping back must show it
// filled in and selected. A remote branch stops at the name step, while a local one has nothing
// left to ask and runs.
TEST(checkout_steps, a_branch_from_the_context_is_entered_and_shown_again_on_a_step_back) {
    command_fixture f;
    add_refs(f.page);
    step_harness palette = harness_for(f, {{"branch", "origin/feature/x"}});
    // The $branch argument is looked up in the context given to the harness, which holds
    // origin/feature/x.
    palette.choose("checkout_branch", json(R"({"branch": "$branch"})"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "create_branch");
    palette.step_back();
    EXPECT_EQ(palette.current()->name(), "branch");
    // The skipped step holds the resolved ref and not the text from the context, so the short name
    // comes back as a full one, with row 3 selected.
    EXPECT_EQ(palette.input_text(), "refs/remotes/origin/feature/x");
    EXPECT_EQ(palette.shown().selected, 3);

    command_fixture local;
    add_refs(local.page);
    step_harness straight = harness_for(local, {{"branch", "feature/x"}});
    straight.choose("checkout_branch", json(R"({"branch": "$branch"})"));
    ASSERT_TRUE(straight.ran());
    EXPECT_EQ(local.command_of(), checkout_of("feature/x"));
}

TEST(checkout_and_create, ask_while_a_revert_is_under_way) {
    command_fixture f;
    add_refs(f.page);
    ASSERT_TRUE(f.run("checkout_branch", json(R"({"branch": "refs/heads/feature/x"})")));
    EXPECT_EQ(f.payload<browse_messages::run_git_command>().command, checkout_of("feature/x"));
    // This is the one difference from the checkout above, which ran without a question.
    f.page.revert_head = id_of(0x42);
    struct row {
        const char* name;
        const char* args;
        const char* title;
        const char* button;
    };
    // The wording follows what will happen and not the command's name: checkout_branch with
    // create_branch set asks as a creation, just like create_branch itself.
    const row rows[] = {
        {"checkout_branch", R"({"branch": "main"})", "Confirm Checkout Branch", "Checkout Branch"},
        {"checkout_branch", R"({"branch": "main", "create_branch": true, "new_name": "n"})",
         "Confirm Create Branch", "Create Branch"},
        {"create_branch", R"({"name": "n"})", "Confirm Create Branch", "Create Branch"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        // Each row must read its own question and not the one posted before it.
        f.posted.clear();
        ASSERT_TRUE(f.run(r.name, json(r.args)));
        const auto& confirm = f.payload<browse_messages::confirm_git_command>();
        EXPECT_EQ(confirm.message, "This will abort the in-progress revert and clear the revert "
                                   "message.\n\nAre you sure you want to "
                                   "continue?");
        EXPECT_EQ(confirm.title, r.title);
        EXPECT_EQ(confirm.button_caption, r.button);
    }
}

// Covers where a new branch gets its name, which of two related commands is offered, and which
// names are cleaned.
TEST(create_branch, names_from_remote_branches_and_visibility) {
    command_fixture f;
    add_refs(f.page);
    // A remote branch with no local counterpart yet; the visibility checks depend on that.
    f.page.remote_branches.push_back({"origin/topic", id_of(0x11)});
    const value from_topic = json(R"({"from": "origin/topic"})");
    ASSERT_TRUE(f.run("create_branch", from_topic));
    // With no name given, it is taken from the remote branch, so origin/topic gives topic. The
    // start point is passed on as it was written and is not expanded to refs/remotes.
    EXPECT_EQ(f.command_of(), git_command::checkout_new_branch("topic", "origin/topic"));
    EXPECT_EQ(commands_test::caption(f.find("create_branch"), from_topic),
              "Create Local Branch from origin/topic");
    // The two commands read the remote branch from different arguments, from and remote_branch, so
    // each needs its own object.
    const value remote_topic = json(R"({"remote_branch": "origin/topic"})");
    EXPECT_TRUE(f.find("create_branch")->is_visible_in_context(from_topic, {}));
    EXPECT_FALSE(f.find("checkout_local_branch")->is_visible_in_context(remote_topic, {}));
    // Once a local topic exists the two commands change places: creating it is no longer offered,
    // checking it out is.
    f.page.local_branches.push_back({"topic", id_of(0x11)});
    EXPECT_FALSE(f.find("create_branch")->is_visible_in_context(from_topic, {}));
    EXPECT_TRUE(f.find("checkout_local_branch")->is_visible_in_context(remote_topic, {}));
    f.posted.clear();
    ASSERT_TRUE(f.run("checkout_local_branch", remote_topic));
    // The remote branch only serves to find the local one; the checkout itself is of topic.
    EXPECT_EQ(f.command_of(), checkout_of("topic"));

    // The typed name is cleaned; the one from a remote branch is not.
    f.posted.clear();
    step_harness palette = harness_for(f, {{"prefix", "feature/"}});
    palette.choose("create_branch", json(R"({"prefix": "$prefix"})"));
    EXPECT_EQ(palette.input_text(), "feature/");
    // The prefix is just the starting text of the input. The text entered here replaces it, so the
    // name is my-fix and not feature/my-fix, and without a from argument the start point stays
    // empty.
    ASSERT_TRUE(palette.enter_text(" my fix "));
    EXPECT_EQ(f.command_of(), git_command::checkout_new_branch("my-fix", ""));
    f.posted.clear();
    ASSERT_TRUE(f.run("create_branch_from_remote_branch",
                      json(R"({"from": "refs/remotes/origin/topic", "name": "a b"})")));
    EXPECT_EQ(f.command_of(), git_command::checkout_new_branch("a b", "refs/remotes/origin/topic"));
    f.posted.clear();
    step_harness remote = harness_for(f);
    remote.choose("create_branch_from_remote_branch", value::make_object());
    // Only the remote branches are listed: origin/main, origin/feature/x and the added
    // origin/topic. Row 1 is therefore origin/feature/x here, not the local branch it is in the
    // checkout list.
    EXPECT_EQ(remote.shown().items.size(), 3u);
    ASSERT_TRUE(remote.choose_row(1));
    EXPECT_EQ(remote.input_text(), "feature/x");
    ASSERT_TRUE(remote.enter_text("fx"));
    EXPECT_EQ(f.command_of(), git_command::checkout_new_branch("fx", "refs/remotes/origin/feature/x"));
}

// A given branch leads straight to the name step, with the old name to edit; without one the
// branch is asked for first.
TEST(rename_branch, steps_and_record) {
    command_fixture f;
    add_refs(f.page);
    step_harness given = harness_for(f);
    given.choose("rename_branch", json(R"({"branch": "main"})"));
    EXPECT_EQ(given.input_text(), "main");
    EXPECT_EQ(given.preview(value("trunk")).text, "Rename main to trunk");
    // Cleaned like a name for a new branch, so the record holds new-trunk.
    ASSERT_TRUE(given.enter_text("new trunk"));
    EXPECT_EQ(f.command_of(), (git_command{rename_branch_payload{"main", "new-trunk"}}));

    step_harness listed = harness_for(f);
    listed.choose("rename_branch", value::make_object());
    EXPECT_EQ(listed.shown().caption, "Branch to Rename");
    // The two local branches; the remote ones and the tag cannot be renamed and are left out.
    EXPECT_EQ(listed.shown().items.size(), 2u);
}

// History 0x10 (HEAD) <- 0x11 <- 0x12 <- 0x13; 0x60 on a side branch from 0x12; 0x70 has a parent
// that is not loaded.
struct delete_fixture : command_fixture {
    delete_fixture() {
        commands_test::make_history(page, 4);
        const locked_graph graph = page.lock_graph();
        const ostrel::object_id side_parent = id_of(0x12);
        // Its parent is 0x12, so 0x60 is a descendant of loaded history, and a walk back from 0x10
        // through 0x11, 0x12 and 0x13 never meets it.
        graph.fill_commit(graph.get_or_add_commit(id_of(0x60)), commit_fields{}, &side_parent, 1, nullptr);
        const ostrel::object_id unknown = id_of(0x71);
        // The parent 0x71 is named but not added with fields of its own, so a walk that starts at
        // 0x70 runs out of known history at once.
        graph.fill_commit(graph.get_or_add_commit(id_of(0x70)), commit_fields{}, &unknown, 1, nullptr);
        page.head = id_of(0x10);
        page.head_ref = {true, "refs/heads/main", {}};
        // The branch merged is two commits behind HEAD, while side holds the commit that HEAD
        // cannot reach.
        page.local_branches = {{"main", id_of(0x10)}, {"merged", id_of(0x12)}, {"side", id_of(0x60)}};
        page.remote_branches = {{"origin/side", id_of(0x60)}, {"origin/merged", id_of(0x11)}};
    }
};

TEST(branch_not_fully_merged, walks_from_head_and_trusts_the_upstream) {
    delete_fixture f;
    // The branch is looked up by its parsed full name, so local and remote branches go through the
    // same check.
    const auto unmerged = [&](const std::string& ref) {
        return branch_not_fully_merged(ostrel::parse_ref(substring(ref)).to_owning(),
                                       {f.page, f.page, f.page});
    };
    EXPECT_FALSE(unmerged("refs/heads/merged"));
    EXPECT_TRUE(unmerged("refs/heads/side"));
    EXPECT_TRUE(unmerged("refs/remotes/origin/side"));
    EXPECT_FALSE(unmerged("refs/remotes/origin/merged"));
    // A ref that the page does not list has no commit to look for and counts as merged.
    EXPECT_FALSE(unmerged("refs/heads/absent"));
    // A walk that cannot decide answers false.
    f.page.local_branches.push_back({"far", id_of(0x70)});
    // HEAD moves to the commit with the unloaded parent, so the walk cannot rule out that 0x60
    // lies further back.
    f.page.head = id_of(0x70);
    // The branch must differ from HEAD, or the answer would be found at the first commit and the
    // undecided case not reached.
    f.page.local_branches.back().id = id_of(0x60);
    EXPECT_FALSE(unmerged("refs/heads/far"));
    // Back to the complete history, so that the answers below come from the upstream counts and
    // not from an undecided walk.
    f.page.head = id_of(0x10);
    // An upstream decides alone: ahead counts as unmerged even though HEAD holds the branch.
    string_hash_map<branch_upstream_counts> upstreams;
    // The first count is how far the branch is ahead. With 1 ahead merged turns into unmerged,
    // though the walk above found it in HEAD.
    upstreams.insert(std::string("merged"), branch_upstream_counts{"origin/merged", 1, 0});
    // Nothing ahead of its upstream, so side now counts as merged, though HEAD still does not
    // contain 0x60.
    upstreams.insert(std::string("side"), branch_upstream_counts{"origin/side", 0, 0});
    f.page.lock_graph().replace_upstreams(std::move(upstreams));
    EXPECT_TRUE(unmerged("refs/heads/merged"));
    EXPECT_FALSE(unmerged("refs/heads/side"));
}

// Each row gives the arguments, the question expected, if there is one, and the commands that must
// follow in that order.
TEST(delete_branch, questions_and_records) {
    struct row {
        const char* args;
        const char* message; // empty: no question
        const char* title;
        std::vector<git_command> records;
    };
    // The mode in the record comes from the merge check and not from the force argument: merged
    // stays merged_only even when force is true.
    const git_command delete_merged{
        delete_branch_payload{"refs/heads/merged", branch_delete_mode::merged_only}};
    const git_command delete_side{delete_branch_payload{"refs/heads/side", branch_delete_mode::force}};
    const git_command delete_remote{
        delete_branch_payload{"refs/remotes/origin/side", branch_delete_mode::force}};
    // A remote branch needs two commands: one removes the tracking ref here, and this one removes
    // side on origin, with the ref name split into remote and branch.
    const git_command on_server{remote_branch_payload{"origin", "side"}};
    // Setting prompt to false drops the plain question but not the one about unmerged local work,
    // so side is still asked about. Force drops that one for a local branch. For origin/side
    // prompt false is enough to run both commands unasked.
    const row rows[] = {
        {R"({"ref": "refs/heads/merged"})", "Delete branch merged?", "Confirm Delete", {delete_merged}},
        {R"({"ref": "merged", "prompt": false})", "", "", {delete_merged}},
        {R"({"ref": "refs/heads/side", "prompt": false})",
         "side isn't fully merged.\nDo you want to force the deletion?",
         "Confirm Force Delete",
         {delete_side}},
        {R"({"ref": "refs/heads/side", "force": true})", "", "", {delete_side}},
        {R"({"ref": "refs/heads/merged", "force": true})", "", "", {delete_merged}},
        // The server-side delete is asked before even with force, unless prompt is false.
        {R"({"ref": "refs/remotes/origin/side", "force": true})",
         "origin/side isn't fully merged.\nDo you want to force the deletion?\nThis will also delete the "
         "branch on the "
         "remote repository.",
         "Confirm Force Delete",
         {delete_remote, on_server}},
        {R"({"ref": "refs/remotes/origin/side", "prompt": false})", "", "", {delete_remote, on_server}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        // A new fixture per row, so no post or answer carries over into the next one.
        delete_fixture f;
        ASSERT_TRUE(f.run("delete_branch", json(r.args)));
        size_t first = 0;
        if (*r.message) {
            // Exactly one post at this point shows that no delete command was sent ahead of the
            // answer.
            ASSERT_EQ(f.posted.size(), 1u);
            const auto& confirm =
                std::get<dialog_confirm>(f.payload<browse_messages::show_dialog>().dialog.payload);
            EXPECT_EQ(confirm.message, r.message);
            EXPECT_EQ(confirm.title, r.title);
            // Runs the handler as the dialog's button would; it posts the delete commands after
            // the question.
            confirm.on_confirm();
            first = 1;
        }
        // The question takes post 0, so the records start at 1 after a question and at 0 without
        // one. The total also catches a command too many.
        ASSERT_EQ(f.posted.size(), first + r.records.size());
        for (size_t i = 0; i < r.records.size(); ++i)
            EXPECT_EQ(f.command_of(first + i), r.records[i]);
    }
}

TEST(delete_branch, a_late_answer_after_the_commands_are_rebuilt) {
    delete_fixture f;
    // The command that asked is gone before the answer comes, so the confirm handler must not
    // reach back into it. The $ref argument has to be resolved by then as well, since the record
    // must name refs/heads/merged.
    f.run_from_a_dropped_set("delete_branch", json(R"({"ref": "$ref"})"), {{"ref", "refs/heads/merged"}});
    ASSERT_EQ(f.posted.size(), 1u);
    std::get<dialog_confirm>(f.payload<browse_messages::show_dialog>().dialog.payload).on_confirm();
    ASSERT_EQ(f.posted.size(), 2u);
    EXPECT_EQ(f.command_of(1),
              (git_command{delete_branch_payload{"refs/heads/merged", branch_delete_mode::merged_only}}));
}

TEST(delete_branch, the_ref_step_lists_branches_only) {
    delete_fixture f;
    // The tag is there to be left out: three local and two remote branches make five rows, and v1
    // would be a sixth.
    f.page.tags = {{"v1", id_of(0x10)}};
    step_harness palette = harness_for(f);
    palette.choose("delete_branch", json(R"({"remote_refs": true})"));
    EXPECT_EQ(palette.shown().caption, "Branch Name");
    EXPECT_EQ(palette.shown().items.size(), 5u);
    EXPECT_EQ(commands_test::caption(f.find("delete_branch"), json(R"({"ref": "refs/remotes/origin/side"})")),
              "Delete origin/side");
}

} // namespace
