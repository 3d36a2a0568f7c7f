// Fetch, pull and push on a page made by hand: the records they post, their captions and
// visibility, and their palette steps walked as the palette walks them.
#include "../support/command_fixture.h"
#include "../support/step_harness.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::json;
using commands_test::step_harness;

// Keeps the order of the rows, so a comparison with the result checks their positions as well as
// their texts.
std::vector<std::string> rows_of(const input_items& items) {
    std::vector<std::string> out;
    for (const input_item& item : items.items)
        out.push_back(item.text);
    return out;
}

// Appends in the order given, which fixes the row numbers of a remote step: after {"origin",
// "fork"}, row 1 is "fork".
void add_remotes(browse_page& page, std::initializer_list<const char*> names) {
    for (const char* name : names)
        page.remotes.push_back(name);
}

// Takes the short name and builds the full ref from it: "main" gives "refs/heads/main". Both
// halves matter to push, which needs a local branch to be visible and a head on a branch to know
// its source without asking.
void check_out(browse_page& page, const std::string& branch) {
    page.local_branches.push_back({branch, {}});
    page.head_ref.symbolic = true;
    page.head_ref.target = "refs/heads/" + branch;
}

// Runs the commands directly, without the palette, so a remote left out stays empty in the record
// although the page has one. Filling in a single remote is the work of the steps, tested further
// down.
TEST(fetch_and_pull, mode_texts_map_to_records) {
    struct row {
        const char* command;
        const char* args;
        std::optional<fetch_mode> mode; // none: nothing posted
        const char* remote;
    };
    // The two commands differ in what they take: "fetch" refuses the text "pull", while "pull"
    // accepts "fetch --prune". Without a mode they fall back to a plain fetch and to pull_ff_only.
    const row rows[] = {
        {"fetch", R"({})", fetch_mode::fetch, ""},
        {"fetch", R"({"mode": "fetch --tags", "remote": "origin"})", fetch_mode::fetch_tags, "origin"},
        {"fetch", R"({"mode": "fetch --all --prune"})", fetch_mode::fetch_all_prune, ""},
        {"fetch", R"({"mode": "pull"})", std::nullopt, ""},
        {"fetch", R"({"mode": "fetch --bogus"})", std::nullopt, ""},
        {"pull", R"({})", fetch_mode::pull_ff_only, ""},
        {"pull", R"({"mode": "pull --rebase --autostash", "remote": "$remote"})",
         fetch_mode::pull_rebase_autostash, "fork"},
        {"pull", R"({"mode": "fetch --prune", "remote": "origin"})", fetch_mode::fetch_prune, "origin"},
        {"pull", R"({"mode": "merge"})", std::nullopt, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " " + r.args);
        command_fixture f;
        add_remotes(f.page, {"origin"});
        // "fork" is a variable here and not a remote of the page. The row with "$remote" therefore
        // shows that the variable is put in and that the result is not checked against the page's
        // remotes.
        f.run(r.command, json(r.args), {{"remote", "fork"}});
        // An unknown mode must post no record at all, not one with the default mode.
        if (!r.mode) {
            EXPECT_TRUE(f.posted.empty());
            continue;
        }
        // Stops this test before command_of reads a record that was not posted.
        ASSERT_EQ(f.posted.size(), 1u);
        EXPECT_EQ(f.command_of(), git_command::fetch(*r.mode, r.remote));
    }
}

// The page starts with no remotes and no branches and is filled step by step, so the order of the
// checks matters: each visibility check depends on what was added before it.
TEST(fetch_and_pull, captions_and_visibility) {
    command_fixture f;
    // Without arguments the caption names the default mode, the same one that a run without
    // arguments posts.
    EXPECT_EQ(commands_test::caption(f.find("fetch")), "fetch");
    EXPECT_EQ(commands_test::caption(f.find("fetch"), json(R"({"mode": "fetch --prune"})")), "fetch --prune");
    EXPECT_EQ(commands_test::caption(f.find("pull")), "pull --ff-only");
    EXPECT_EQ(commands_test::caption(f.find("pull"), json(R"({"mode": "pull --rebase"})")), "pull --rebase");
    for (const char* name : {"fetch", "pull", "push"})
        EXPECT_FALSE(f.find(name)->is_visible_in_context(value::make_object(), {})) << name;
    add_remotes(f.page, {"origin"});
    EXPECT_TRUE(f.find("fetch")->is_visible_in_context(value::make_object(), {}));
    EXPECT_TRUE(f.find("pull")->is_visible_in_context(value::make_object(), {}));
    // Push also needs a local branch.
    EXPECT_FALSE(f.find("push")->is_visible_in_context(value::make_object(), {}));
    // Adds the branch and puts the head on it in one go, so the next check covers the two
    // together.
    check_out(f.page, "main");
    EXPECT_TRUE(f.find("push")->is_visible_in_context(value::make_object(), {}));
    // "$b" is replaced from the variables before the caption is built. The target reads as
    // remote/branch, here origin/main.
    EXPECT_EQ(commands_test::caption(f.find("push"),
                                     json(R"({"mode": "push --force", "branch": "$b", "remote": "origin"})"),
                                     {{"b", "main"}}),
              "push --force main to origin/main");
}

TEST(fetch_steps, one_remote_is_entered_for_the_user_and_shown_again_on_a_step_back) {
    command_fixture f;
    add_remotes(f.page, {"origin"});
    step_harness palette = harness_for(f);
    palette.choose("fetch", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.shown().caption, "Fetch Options");
    // One remote gives three rows; the test below gets six with two remotes.
    EXPECT_EQ(rows_of(palette.shown()), (std::vector<std::string>{"fetch", "fetch --prune", "fetch --tags"}));
    // -1 means that no row is selected at the start, unlike the pull list, which starts on row 1.
    EXPECT_EQ(palette.shown().selected, -1);
    // Row 2 is "fetch --tags". This one choice finishes the command, because the remote step takes
    // the single remote by itself.
    ASSERT_TRUE(palette.choose_row(2));
    EXPECT_TRUE(palette.ran());
    EXPECT_EQ(f.command_of(), git_command::fetch(fetch_mode::fetch_tags, "origin"));
    // The trail holds the remote too, although the user did not choose it.
    EXPECT_EQ(palette.trail(), (std::vector<std::string>{"fetch --tags", "origin"}));
}

TEST(fetch_steps, a_given_mode_goes_on_alone_and_two_remotes_leave_the_choice) {
    command_fixture f;
    add_remotes(f.page, {"origin"});
    step_harness palette = harness_for(f);
    // The mode is given and the single remote is filled in, so the command runs with no row
    // chosen. The record names "origin", whereas a direct run without a remote leaves it empty.
    palette.choose("fetch", json(R"({"mode": "fetch --prune"})"));
    EXPECT_TRUE(palette.ran());
    EXPECT_EQ(f.command_of(), git_command::fetch(fetch_mode::fetch_prune, "origin"));
    // With two remotes the user chooses; "fetch --all" asks for no remote.
    command_fixture two;
    add_remotes(two.page, {"origin", "fork"});
    step_harness list = harness_for(two);
    list.choose("fetch", value::make_object());
    EXPECT_EQ(rows_of(list.shown()).size(), 6u);
    // A mode that works on one remote leads on to the remote step, and with two remotes nothing is
    // entered or selected there.
    ASSERT_TRUE(list.choose_row(0));
    ASSERT_NE(list.current(), nullptr);
    EXPECT_EQ(list.shown().caption, "Remote");
    EXPECT_EQ(list.shown().selected, -1);
    // Goes back to the mode list, so the row number that follows counts in the six modes and not
    // in the two remotes.
    list.step_back();
    ASSERT_TRUE(list.choose_row(3));
    EXPECT_TRUE(list.ran());
    // The remote is empty because this mode skips the remote step.
    EXPECT_EQ(two.command_of(), git_command::fetch(fetch_mode::fetch_all, ""));
}

TEST(pull_steps, mode_list_starts_on_fast_forward_and_fetch_modes_ask_for_the_remote) {
    command_fixture f;
    add_remotes(f.page, {"origin", "fork"});
    step_harness palette = harness_for(f);
    // The remote is given but the mode is not, so the mode list still comes first.
    palette.choose("pull", json(R"({"remote": "origin"})"));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.shown().caption, "Pull Options");
    EXPECT_EQ(palette.shown().selected, 1);
    EXPECT_EQ(rows_of(palette.shown()).size(), 10u);
    // A fetch mode asks for the remote even though the arguments name one.
    ASSERT_TRUE(palette.choose_row(5));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "remote");
    // Row 1 is "fork". The record below carries it, so the choice made in the step replaces the
    // "origin" of the arguments.
    ASSERT_TRUE(palette.choose_row(1));
    EXPECT_EQ(f.command_of(), git_command::fetch(fetch_mode::fetch_tags, "fork"));

    // With a mode, whatever its text, there is no step at all.
    command_fixture bound;
    add_remotes(bound.page, {"origin", "fork"});
    step_harness key = harness_for(bound);
    key.choose("pull", json(R"({"mode": "fetch"})"));
    EXPECT_TRUE(key.ran());
    // The remote stays empty even with two to choose from. The fetch command differs: given a
    // mode, it still goes through its remote step.
    EXPECT_EQ(bound.command_of(), git_command::fetch(fetch_mode::fetch, ""));
}

TEST(push_steps, detached_head_asks_for_the_source_branch) {
    command_fixture f;
    add_remotes(f.page, {"origin"});
    // The branches are set directly and not through check_out, which leaves the head on no branch.
    // Push then cannot tell its source and has to ask.
    f.page.local_branches = {{"main", {}}, {"topic", {}}};
    step_harness palette = harness_for(f);
    palette.choose("push", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.shown().caption, "Source Branch");
    EXPECT_EQ(rows_of(palette.shown()), (std::vector<std::string>{"main", "topic"}));
    ASSERT_TRUE(palette.choose_row(1));
    // The only remote needs no step; a new branch there is pushed with its upstream set.
    EXPECT_TRUE(palette.ran());
    // The last argument is the upstream flag. It is true although the arguments did not ask for
    // it.
    EXPECT_EQ(f.command_of(), git_command::push(push_mode::plain, "origin", "topic", true));
}

TEST(push_run, records_for_modes_and_an_unknown_mode) {
    struct row {
        const char* args;
        int32_t mode; // -1: nothing posted
        bool set_upstream;
    };
    // "push --set-upstream" gives the same number as a plain push, 0, since the request is carried
    // by the flag and not by a mode. The flag is true in the other posted rows too, because "main"
    // has no upstream.
    const row rows[] = {
        {R"({})", 0, true},
        {R"({"mode": "push --force-with-lease"})", 2, true},
        {R"({"mode": "push --no-verify", "remote": "fork"})", 3, true},
        {R"({"mode": "push --set-upstream"})", 0, true},
        {R"({"mode": "push --mirror"})", -1, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        command_fixture f;
        add_remotes(f.page, {"origin"});
        check_out(f.page, "main");
        f.run("push", json(r.args));
        // Leaves before the comparisons, so set_upstream in the refused row is a filler that is
        // not compared.
        if (r.mode < 0) {
            EXPECT_TRUE(f.posted.empty());
            continue;
        }
        ASSERT_EQ(f.posted.size(), 1u);
        const push_payload& push = f.command_of().get<push_payload>();
        // Compared by number, so a change in the order of push_mode breaks this table even when
        // the texts still map correctly.
        EXPECT_EQ(static_cast<int32_t>(push.mode), r.mode);
        // The source comes from the head set by check_out, shortened from "refs/heads/main" to
        // "main".
        EXPECT_EQ(push.refspec, "main");
        EXPECT_EQ(push.set_upstream, r.set_upstream);
    }
}

} // namespace
