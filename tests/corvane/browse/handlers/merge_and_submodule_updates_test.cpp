// Submodules opened from the page, refused when their path leaves the working directory or their
// working directory is not initialised, and the merge helper's counts against git's own.
#include "corvane/browse/support/running_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends single messages to a page built over a temporary git repository and checks the effects,
// page state or git commands that result. The submodule cases need no history: they fill the
// page's fields by hand and read the queued effect. The merge helper test loads the graph first
// and again after HEAD moves, since its counts are compared with git's current ones. The gitflow
// tests go one step further: they run the requested commands and read the outcome back from the
// repository.
ostrel::submodule_state submodule(const std::string& path, bool initialised) {
    ostrel::submodule_state s;
    s.path = path;
    s.loaded = initialised;
    return s;
}

TEST(merge_and_submodule_updates, a_submodule_opens_inside_the_working_directory_only) {
    struct submodule_case {
        const char* path;
        const char* opened; // null: refused with a message
    };
    // Being listed is no condition for opening: a/../b matches no entry and still opens, with its
    // dots kept in the joined path. It goes down one level and back up, so it stays inside, while
    // a/../../x ends one level above.
    const submodule_case cases[] = {
        {"lib", "/srv/repo/lib"},
        {"deep/mod", "/srv/repo/deep/mod"},
        {"a/../b", "/srv/repo/a/../b"},
        {"off", nullptr},  // not initialised
        {"../x", nullptr}, // leaves the working directory
        {"a/../../x", nullptr},
        {"/etc", nullptr},
        {"..", nullptr},
        {".", nullptr},
        {"Lib", "/srv/repo/Lib"}, // matches "lib" only without regard to case: no exact entry
    };
    for (const submodule_case& c : cases) {
        browse_test::git_page p;
        p.page.working_dir = "/srv/repo";
        p.page.submodules = {submodule("deep/mod", true), submodule("lib", true), submodule("off", false)};
        p.update(browse_messages::open_submodule{c.path});
        ASSERT_EQ(p.effects.size(), 1u) << c.path;
        if (c.opened) {
            // The assertion has to come before std::get, which throws when the variant holds
            // another effect.
            ASSERT_TRUE(std::holds_alternative<open_repository_at_effect>(p.effects[0].payload)) << c.path;
            EXPECT_EQ(std::get<open_repository_at_effect>(p.effects[0].payload).path, c.opened);
        } else {
            EXPECT_TRUE(std::holds_alternative<dialog_effect>(p.effects[0].payload)) << c.path;
        }
    }
}

TEST(merge_and_submodule_updates, the_merge_helper_counts_what_git_counts) {
    browse_test::git_page p;
    p.repo.write("f", "1\n");
    p.repo.commit_all("base");
    p.repo.git({"checkout", "-q", "-b", "topic"});
    for (const char* name : {"t1", "t2", "t3"}) {
        p.repo.write(name, "x\n");
        p.repo.commit_all(name);
    }
    p.repo.git({"checkout", "-q", "main"});
    p.load_graph();
    p.page.local_branches = {{"main", p.id("main")}, {"topic", p.id("topic")}};

    // With topic...HEAD the left number counts commits on topic alone and the right one those on
    // HEAD alone. For "3\t0\n" the first stoull stops at the tab and gives 3, the second starts
    // after it and gives 0.
    auto counts = [&] {
        std::string out = p.repo.git({"rev-list", "--left-right", "--count", "topic...HEAD"});
        return std::pair<uint64_t, uint64_t>{std::stoull(out), std::stoull(out.substr(out.find('\t') + 1))};
    };
    p.update(browse_messages::show_merge_helper{{true, "refs/heads/topic", {}}});
    EXPECT_EQ(p.page.overlay, page_overlay::merge_helper);
    EXPECT_EQ(p.page.merge_base_result, (merge_base_record{true, counts().first, counts().second == 0}));
    EXPECT_TRUE(p.page.merge_base_result.fast_forward);

    // HEAD with a commit of its own: no fast-forward.
    p.repo.write("m", "x\n");
    p.repo.commit_all("own");
    p.load_graph();
    // This time topic is given by id instead of by ref name. Both sides now have commits of their
    // own, so git counts 3 and 1.
    p.update(browse_messages::show_merge_helper{{false, "", p.id("topic")}});
    EXPECT_EQ(p.page.merge_base_result, (merge_base_record{true, counts().first, false}));
    EXPECT_EQ(counts().second, 1u);

    p.update(browse_messages::set_merge_options{uint8_t{5}});
    EXPECT_EQ(p.page.merge_options, 5);
}

} // namespace

namespace {

// Git prints matches in the order they stand in the config and fails when there are none, so the
// expected text also fixes the order of the keys.
std::string config_keys(const test_support::git_repository& repo) {
    return repo.git({"config", "--get-regexp", "^gitflow\\."});
}

TEST(gitflow_set_up, an_empty_repository_gets_master_with_a_first_commit_then_develop) {
    browse_test::running_page p(false);
    p.update(browse_messages::set_gitflow_config{gitflow::default_config()});
    p.run_requested();
    EXPECT_EQ(p.repo.git({"log", "-1", "--format=%s", "master"}), "Initial commit\n");
    EXPECT_EQ(p.repo.git({"rev-parse", "develop"}), p.repo.git({"rev-parse", "master"}));
    EXPECT_EQ(p.repo.git({"branch", "--show-current"}), "develop\n");
    EXPECT_EQ(
        config_keys(p.repo),
        "gitflow.branch.master master\ngitflow.branch.develop develop\ngitflow.prefix.feature feature/\n"
        "gitflow.prefix.bugfix bugfix/\ngitflow.prefix.release release/\ngitflow.prefix.hotfix hotfix/\n"
        "gitflow.prefix.support support/\ngitflow.prefix.versiontag \ngitflow.path.hooks .git/hooks\n");

    // Changing one prefix writes that key alone and makes no branch.
    p.rescan();
    gitflow::config changed = gitflow::default_config();
    changed.feature_prefix = "feat/";
    p.update(browse_messages::set_gitflow_config{changed});
    // One command means that unchanged keys are not written again and that the commands of the
    // first set-up are no longer listed.
    ASSERT_EQ(p.requested().size(), 1u);
    EXPECT_EQ(p.requested()[0], git_command::config_set("gitflow.prefix.feature", "feat/", false));
}

TEST(gitflow_set_up, develop_comes_from_origin_when_it_holds_one) {
    test_support::git_repository origin;
    origin.write("f", "1\n");
    origin.commit_all("base");
    origin.git({"branch", "develop"});
    origin.git({"branch", "-m", "main", "master"});
    origin.write("f", "2\n");
    // Puts origin's master one commit ahead of its develop. A develop started from master instead
    // of origin/develop would then have the wrong id below.
    origin.commit_all("on master");

    browse_test::running_page p(false);
    p.repo.git({"remote", "add", "origin", origin.path()});
    p.repo.git({"fetch", "-q", "origin"});
    p.repo.git({"checkout", "-q", "-b", "master", "origin/master"});
    p.rescan();
    p.update(browse_messages::set_gitflow_config{gitflow::default_config()});
    p.run_requested();
    EXPECT_EQ(p.repo.git({"rev-parse", "develop"}), origin.git({"rev-parse", "develop"}));
    // The @{upstream} form resolves only if develop was set to track a branch.
    EXPECT_EQ(p.repo.git({"rev-parse", "develop@{upstream}"}), origin.git({"rev-parse", "develop"}));
    EXPECT_EQ(p.repo.git({"rev-parse", "master"}), origin.git({"rev-parse", "master"}));
}

} // namespace
