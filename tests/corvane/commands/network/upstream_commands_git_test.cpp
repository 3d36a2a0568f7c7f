// Upstreams and remote URLs set through the palette's steps in a clone of a bare repository: git's
// own configuration and rev-parse agree with what the commands asked for.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::harness_for;
using commands_test::json;
using test_support::git_ok;

// A bare remote with main and topic, cloned; the clone's main tracks origin/main, and "loose" is a
// local branch without an upstream.
struct tracking_clone {
    // Members are built in the order of declaration, so this one is in place before the
    // constructor makes its first git call, and it is destroyed after the folder.
    commands_test::scoped_home home;
    test_support::temp_dir folder;
    // Uses folder, which must therefore stay declared above it; the same goes for work.
    std::string remote = folder / "remote.git";
    std::string work = folder / "work";

    // Fills the bare remote through a throwaway clone, seed, and makes the clone under test last,
    // so that it starts with the remote's branches already there.
    tracking_clone() {
        git_ok(folder.path(), {"init", "-q", "--bare", "-b", "main", remote});
        const std::string seed = folder / "seed";
        git_ok(folder.path(), {"clone", "-q", remote, seed});
        // Git refuses to commit without a name and an email, so both are set in seed before the
        // commit.
        for (const std::string& key : {"user.name", "user.email"})
            git_ok(seed, {"config", key, "t@example.com"});
        test_support::write_file(seed + "/a", "a\n");
        git_ok(seed, {"add", "a"});
        git_ok(seed, {"commit", "-q", "-m", "a"});
        // "main:topic" creates topic on the remote from the local main, so both branches point to
        // the same commit and seed needs no topic of its own.
        git_ok(seed, {"push", "-q", "origin", "main", "main:topic"});
        // Must come after the push: a clone of the still empty remote would have neither
        // origin/main nor origin/topic.
        git_ok(folder.path(), {"clone", "-q", remote, work});
        // Starts from the local main, and git by default sets up no tracking for a branch made
        // from a local one.
        git_ok(work, {"branch", "loose"});
    }

    // Asks git itself and not the page. rev-parse fails when the branch has no upstream, which
    // gives "" here; otherwise the answer is cut at the line end, so "origin/main\n" becomes
    // "origin/main".
    std::string upstream_of(const std::string& branch) const {
        const test_support::command_output out =
            test_support::git(work, {"rev-parse", "--abbrev-ref", branch + "@{upstream}"});
        return out.exit_code == 0 ? out.out.substr(0, out.out.find('\n')) : "";
    }
};

// Finds a row by its text, so a test does not depend on the order of the list. The first match
// counts, and -1 means there is none.
int32_t row_of(const input_items& items, const std::string& text) {
    for (size_t i = 0; i < items.items.size(); ++i)
        if (items.items[i].text == text)
            return static_cast<int32_t>(i);
    return -1;
}

std::vector<std::string> texts(const input_items& items) {
    std::vector<std::string> out;
    for (const input_item& item : items.items)
        out.push_back(item.text);
    return out;
}

TEST(upstream_commands, set_upstream_asks_for_the_branch_then_offers_remote_branches) {
    tracking_clone clone;
    git_page page(clone.work);
    auto palette = harness_for(page);
    palette.choose("set_upstream", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    // "loose" is offered although it has no upstream, unlike in the unset command, which leaves it
    // out.
    EXPECT_EQ(texts(palette.shown()), (std::vector<std::string>{"loose", "main"}));
    ASSERT_TRUE(palette.choose_row(row_of(palette.shown(), "main")));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "upstream");
    // The comparison is exact, so the origin/HEAD that git creates in a clone must not be among
    // the rows.
    EXPECT_EQ(texts(palette.shown()), (std::vector<std::string>{"origin/main", "origin/topic"}));
    // Must hold before the next line, where a selection of -1 would turn into a huge index.
    ASSERT_GE(palette.shown().selected, 0);
    // The list starts on origin/main, the branch that main tracks at this point.
    EXPECT_EQ(palette.shown().items[static_cast<size_t>(palette.shown().selected)].text, "origin/main");
    ASSERT_TRUE(palette.choose_row(row_of(palette.shown(), "origin/topic")));
    ASSERT_TRUE(palette.ran());
    // The palette has so far just posted the record. This carries it out in git, so the upstream
    // can be checked only afterwards.
    page.run_posted();
    EXPECT_EQ(clone.upstream_of("main"), "origin/topic");

    // With the arguments given, no step: the loose branch gets one.
    page.run_ok("set_upstream", json(R"({"branch": "loose", "upstream": "refs/remotes/origin/main"})"));
    EXPECT_EQ(clone.upstream_of("loose"), "origin/main");
}

TEST(upstream_commands, unset_upstream_offers_only_tracking_branches_and_clears_it) {
    tracking_clone clone;
    git_page page(clone.work);
    command* unset = page.find("unset_upstream");
    // With a branch given, visibility depends on that branch having an upstream. Without one, a
    // single tracking branch in the repository, here main, is enough.
    EXPECT_TRUE(unset->is_visible_in_context(json(R"({"branch": "main"})"), {}));
    EXPECT_FALSE(unset->is_visible_in_context(json(R"({"branch": "loose"})"), {}));
    EXPECT_TRUE(unset->is_visible_in_context(value::make_object(), {}));

    auto palette = harness_for(page);
    palette.choose("unset_upstream", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(texts(palette.shown()), (std::vector<std::string>{"main"}));
    // Row 0 is main, the single row. The step still waits for the user and does not take it by
    // itself.
    ASSERT_TRUE(palette.choose_row(0));
    ASSERT_TRUE(palette.ran());
    for (const operation_result& result : page.run_posted())
        EXPECT_TRUE(result.success) << result.message;
    // Empty because rev-parse now fails for main, which is how upstream_of reports a missing
    // upstream.
    EXPECT_EQ(clone.upstream_of("main"), "");
    // The command is looked up again and not reached through unset, so the check does not rely on
    // that pointer outliving the run.
    EXPECT_FALSE(page.find("unset_upstream")->is_visible_in_context(json(R"({"branch": "main"})"), {}));
}

TEST(upstream_commands, without_remote_branches_both_upstream_commands_are_hidden) {
    commands_test::moving_repository r;
    r.commit("a");
    git_page page(r.repo);
    EXPECT_FALSE(page.find("set_upstream")->is_visible_in_context(value::make_object(), {}));
    // The same empty arguments show this command in the clone above, where main tracks a branch.
    EXPECT_FALSE(page.find("unset_upstream")->is_visible_in_context(value::make_object(), {}));
}

TEST(upstream_commands, update_remote_url_prefills_refuses_empty_and_sets_the_url) {
    tracking_clone clone;
    git_page page(clone.work);
    auto palette = harness_for(page);
    palette.choose("update_remote_url", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "remote");
    // The clone has just origin, yet this command lets the user pick it, whereas rename_remote
    // enters a single remote by itself.
    ASSERT_TRUE(palette.choose_row(0));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "url");
    EXPECT_EQ(palette.input_text(), clone.remote);
    EXPECT_EQ(palette.shown().caption, "Repository URL");
    EXPECT_FALSE(palette.enter_text(""));
    // Nothing is created at this path; git stores a new URL without trying to reach it.
    const std::string moved = clone.folder / "moved.git";
    ASSERT_TRUE(palette.enter_text(moved));
    ASSERT_TRUE(palette.ran());
    page.run_posted();
    EXPECT_EQ(git_ok(clone.work, {"remote", "get-url", "origin"}), moved + "\n");

    // "remote" given: the URL step comes first, pre-filled with the new URL.
    auto again = harness_for(page);
    // A new palette run on the same page. That it starts with the moved URL shows the page has
    // taken up the change made in git.
    again.choose("update_remote_url", json(R"({"remote": "origin"})"));
    ASSERT_NE(again.current(), nullptr);
    EXPECT_EQ(again.current()->name(), "url");
    EXPECT_EQ(again.input_text(), moved);
    EXPECT_STREQ(commands_test::caption(page.find("update_remote_url")).c_str(), "Update Remote Url");
}

} // namespace
