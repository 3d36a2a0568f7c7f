// Hiding and showing refs on a page over a repository git made: each command's caption and
// visibility as the page stands, and after its message the history rows are the commits git
// lists for HEAD and the branches still shown.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/repo_client_context.h"
#include "ui/controls/commands/input_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using commands_test::caption;
using commands_test::git_page;
using commands_test::json;
using commands_test::moving_repository;

// main: a - b; feature/x and feature/y branch off b; side and twin point at one commit off a;
// HEAD detached on main.
struct visibility_repository {
    moving_repository r;

    visibility_repository() {
        r.commit("a");
        r.git({"branch", "side"});
        r.commit("b");
        for (const char* name : {"feature/x", "feature/y"}) {
            r.git({"checkout", "-q", "-b", name, "main"});
            r.commit(std::string("on-") + (name + 8));
        }
        r.git({"checkout", "-q", "side"});
        r.commit("side");
        r.git({"branch", "twin"});
        // A detached HEAD is always one of the history's tips, whatever is hidden.
        r.git({"checkout", "-q", "--detach", "main"});
    }
};

// The page with its graph loaded and the visibility messages handled by the page itself.
struct visibility_page : git_page {
    repo_client_context context;

    explicit visibility_page(const test_support::git_repository& repo) : git_page(repo) {
        load_graph();
        // Every commit in the order the graph loader delivers them: children before parents.
        std::istringstream log(test_support::git_ok(path, {"log", "--all", "--topo-order", "--format=%H"}));
        const locked_graph graph = page.lock_graph();
        for (std::string hex; std::getline(log, hex);)
            page.history.all_commits.push_back(
                graph.get_or_add_commit(ostrel::object_id_from_hex(hex.data(), hex.data() + 40)));
    }

    // Handles what the commands posted, through the page's own update.
    void update_posted() {
        std::vector<browse_page_message> pending = std::move(posted);
        posted.clear();
        browse_page_changes changes;
        std::vector<app_effect> effects;
        if (pending.empty()) {
            // Lay the history out from the refs as they stand.
            relayout_history_keeping_selection(page, changes);
            return;
        }
        for (browse_page_message& message : pending)
            page.update(
                &changes, &effects, [](browse_page_message&&) {}, std::move(message));
    }

    // The history rows' ids, sorted.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        const locked_graph graph = page.lock_graph();
        for (const commit_summary* row : page.history.rows)
            if (row)
                out.push_back(ostrel::to_hex(row->id));
        std::sort(out.begin(), out.end());
        return out;
    }

    // What git lists for HEAD and the shown branches, sorted.
    std::vector<std::string> git_rows() const {
        std::vector<std::string> arguments = {"rev-list", "HEAD"};
        for (const page_ref& ref : page.shown_local_branches)
            arguments.push_back("refs/heads/" + ref.name);
        std::istringstream listing(test_support::git_ok(path, arguments));
        std::vector<std::string> out;
        for (std::string line; std::getline(listing, line);)
            out.push_back(line);
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct visibility_step {
    const char* command;
    const char* args;               // "$twin" stands for the commit of side and twin
    const char* caption;            // before running
    bool visible;                   // before running
    std::vector<std::string> shown; // local branches shown afterwards
};

std::string with_commit(std::string text, const std::string& commit) {
    const size_t at = text.find("$twin");
    if (at != std::string::npos)
        text.replace(at, 5, commit);
    return text;
}

TEST(ref_visibility_commands, captions_visibility_and_history_follow_each_message) {
    visibility_repository repo;
    visibility_page f(repo.r.repo);
    const std::string twin = repo.r.rev("twin");
    const std::vector<std::string> all = {"feature/x", "feature/y", "main", "side", "twin"};
    const visibility_step steps[] = {
        // A folder and a ref inside it.
        {"hide_ref",
         R"({"ref": "refs/heads/feature/"})",
         "Hide Branches in feature/",
         true,
         {"main", "side", "twin"}},
        {"hide_ref", R"({"ref": "refs/heads/feature/x"})", "Hide feature/x", false, {"main", "side", "twin"}},
        {"show_ref",
         R"({"ref": "refs/heads/feature/x"})",
         "Show feature/x",
         true,
         {"feature/x", "main", "side", "twin"}},
        {"show_ref", R"({"ref": "refs/heads/feature/"})", "Show Branches in feature/", true, all},
        // Two branches on one commit, then one of them hidden.
        {"hide_all_commit_refs",
         R"({"commit": "$twin"})",
         "Hide All Branches on Commit",
         true,
         {"feature/x", "feature/y", "main"}},
        {"show_ref",
         R"({"ref": "refs/heads/twin"})",
         "Show twin",
         true,
         {"feature/x", "feature/y", "main", "twin"}},
        {"hide_all_commit_refs",
         R"({"commit": "$twin"})",
         "Hide twin",
         true,
         {"feature/x", "feature/y", "main"}},
        {"hide_all_refs_except_refs_at_commit",
         R"({"commit": "$twin"})",
         "Hide All Branches Except Branches on Commit",
         true,
         {"side", "twin"}},
        {"show_all_refs", R"({"ref": ""})", "Show All Hidden Branches", true, all},
        {"show_all_refs", R"({"ref": ""})", "Show All Hidden Branches", false, all},
        // The focused ref, one ref and a folder.
        {"toggle_focus_ref",
         R"({"ref": "refs/heads/feature/x"})",
         "Hide All Branches Except feature/x",
         true,
         {"feature/x"}},
        {"hide_all_refs_except",
         R"({"ref": "refs/heads/feature/x"})",
         "Hide All Branches Except feature/x",
         false,
         {"feature/x"}},
        {"toggle_focus_ref", R"({"ref": "refs/heads/feature/x"})", "Show All Branches", true, all},
        {"hide_all_refs_except",
         R"({"ref": "refs/heads/feature/"})",
         "Hide All Branches Except in feature/",
         true,
         {"feature/x", "feature/y"}},
        {"toggle_focus_ref", R"({"ref": "refs/heads/feature/"})", "Show All Branches", true, all},
    };
    for (const visibility_step& step : steps) {
        const std::string args_text = with_commit(step.args, twin);
        SCOPED_TRACE(std::string(step.command) + " " + args_text);
        const value args = json(args_text);
        command* c = f.find(step.command);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(caption(c, args), step.caption);
        EXPECT_EQ(c->is_visible_in_context(args, {}), step.visible);
        EXPECT_TRUE(c->is_enabled_in_context(args, {}));
        f.run(step.command, args);
        f.update_posted();
        std::vector<std::string> shown;
        for (const page_ref& ref : f.page.shown_local_branches)
            shown.push_back(ref.name);
        EXPECT_EQ(shown, step.shown);
        EXPECT_EQ(f.rows(), f.git_rows());
    }
}

TEST(ref_visibility_commands, commands_on_a_commit_without_branches_are_hidden) {
    visibility_repository repo;
    visibility_page f(repo.r.repo);
    const value bare = json(R"({"commit": ")" + repo.r.rev("main~1") + R"("})");
    EXPECT_FALSE(f.find("hide_all_commit_refs")->is_visible_in_context(bare, {}));
    EXPECT_FALSE(f.find("hide_all_refs_except_refs_at_commit")->is_visible_in_context(bare, {}));
}

TEST(ref_visibility_commands, a_repository_without_branches_hides_the_ref_commands) {
    commands_test::scoped_home home;
    test_support::git_repository empty;
    git_page f(empty);
    for (const char* name :
         {"hide_ref", "show_ref", "hide_all_refs_except", "toggle_focus_ref", "show_all_refs"})
        EXPECT_FALSE(f.find(name)->is_visible_in_context(value::make_object(), {})) << name;
    EXPECT_FALSE(f.find("show_all_refs")->is_visible_in_context(json(R"({"ref": ""})"), {}));
}

TEST(ref_visibility_commands, the_ref_step_asks_for_a_ref_and_stores_its_full_name) {
    visibility_repository repo;
    visibility_page f(repo.r.repo);
    commands_test::step_harness palette = commands_test::harness_for(f);
    palette.choose("hide_ref", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "ref");
    ASSERT_TRUE(palette.choose_row(0));
    EXPECT_TRUE(palette.ran());
    ASSERT_EQ(f.posted.size(), 1u);
    const auto& hidden = f.payload<browse_messages::set_ref_hidden>();
    EXPECT_EQ(hidden.ref.full_name(), "refs/heads/feature/x");
    EXPECT_TRUE(hidden.hidden);
    // show_all_refs never asks.
    EXPECT_EQ(as_input_command(f.find("show_all_refs"))->input_in_context(value::make_object(), {}), nullptr);
}

TEST(ref_visibility_commands, the_focused_stash_is_refs_stash) {
    visibility_repository repo;
    visibility_page f(repo.r.repo);
    // The page's focus on the stash, as it names it.
    f.page.solo_ref = ostrel::owning_parsed_ref{ostrel::ref_kind::stash, ""};
    EXPECT_EQ(caption(f.find("toggle_focus_ref"), json(R"({"ref": "refs/stash"})")), "Show All Branches");
    EXPECT_FALSE(f.find("hide_all_refs_except")->is_visible_in_context(json(R"({"ref": "refs/stash"})"), {}));
}

} // namespace
