// Git Flow: branch kinds and the keys a settings change writes, the commands' steps and
// visibility, and real git-flow starting and finishing branches in a temporary repository.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"
#include "corvane/commands/gitflow/gitflow_commands.h"
#include "corvane/operations/commands/gitflow.h"
#include "ostrel/config/config.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::harness_for;
using commands_test::json;

// Master and develop match by their whole name, the other kinds by a prefix that includes the
// slash and is case-sensitive. So "featurex" and "Feature/x" are other, while "feature/" counts as
// a feature although no name follows.
TEST(gitflow_config, branch_kind_classifies_by_names_and_prefixes) {
    gitflow::config defaults = gitflow::default_config();
    // Each string begins with the empty string, so an unset prefix has to be skipped and not
    // compared; otherwise it would claim names that belong to no kind.
    gitflow::config no_support = defaults;
    no_support.support_prefix.clear();
    struct row {
        // Points at one of the two configurations above, which outlive the table.
        const gitflow::config* settings;
        const char* name;
        gitflow_branch_kind kind;
    };
    const row rows[] = {
        {&defaults, "master", gitflow_branch_kind::master},
        {&defaults, "develop", gitflow_branch_kind::develop},
        {&defaults, "feature/x", gitflow_branch_kind::feature},
        {&defaults, "bugfix/y", gitflow_branch_kind::bugfix},
        {&defaults, "release/1.2", gitflow_branch_kind::release},
        {&defaults, "hotfix/1.2.1", gitflow_branch_kind::hotfix},
        {&defaults, "support/1.x", gitflow_branch_kind::support},
        {&defaults, "featurex", gitflow_branch_kind::other},
        {&defaults, "Feature/x", gitflow_branch_kind::other},
        {&defaults, "feature/", gitflow_branch_kind::feature},
        {&defaults, "main", gitflow_branch_kind::other},
        {&no_support, "support/1.x", gitflow_branch_kind::other},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.settings->branch_kind(r.name), r.kind) << r.name;
    EXPECT_EQ(defaults.prefix(gitflow_branch_kind::feature), "feature/");
    // Master has no prefix in the usual sense, so the answer is the branch's full name.
    EXPECT_EQ(defaults.prefix(gitflow_branch_kind::master), "master");
    EXPECT_EQ(defaults.prefix(gitflow_branch_kind::other), "");
    // A value outside the enumeration gets the same empty answer as other.
    EXPECT_EQ(defaults.prefix(static_cast<gitflow_branch_kind>(99)), "");
}

// The second argument of write_config is the configuration to compare with. An empty one stands
// for the first set-up and yields all nine keys; a filled one yields the keys whose values differ.
TEST(gitflow_config, write_config_writes_all_keys_on_set_up_and_changed_ones_after) {
    std::vector<std::string> keys;
    // Takes the place of the page: it checks that each record is a set_config for the repository
    // and not the global configuration, then keeps the key so that the order can be compared.
    const auto sink = [&](git_command command) {
        EXPECT_EQ(command.kind(), git_command_kind::set_config);
        EXPECT_FALSE(command.get<set_config_payload>().global);
        keys.push_back(command.get<set_config_payload>().key);
    };
    gitflow::write_config(gitflow::default_config(), gitflow::config{}, sink);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "gitflow.branch.master", "gitflow.branch.develop", "gitflow.prefix.feature",
                        "gitflow.prefix.bugfix", "gitflow.prefix.release", "gitflow.prefix.hotfix",
                        "gitflow.prefix.support", "gitflow.prefix.versiontag", "gitflow.path.hooks"}));
    // The sink appends, so the nine keys of the first call must go before the second is counted.
    keys.clear();
    gitflow::config edited = gitflow::default_config();
    // The one difference from the defaults, hence the one key expected below.
    edited.release_prefix = "rel/";
    gitflow::write_config(edited, gitflow::default_config(), sink);
    EXPECT_EQ(keys, (std::vector<std::string>{"gitflow.prefix.release"}));
}

TEST(gitflow_name, cuts_the_prefix_only_when_the_name_starts_with_it) {
    EXPECT_EQ(gitflow_name("feature/x", "feature/"), "x");
    // An empty result has two causes: nothing follows the prefix, as here, or the name does not
    // start with it, as with "main". Callers cannot tell them apart and can treat both as no name.
    EXPECT_EQ(gitflow_name("feature/", "feature/"), "");
    EXPECT_EQ(gitflow_name("main", "feature/"), "");
    EXPECT_EQ(gitflow_name("featurex", "feature/"), "");
    // An empty prefix cuts nothing, so the name comes back whole.
    EXPECT_EQ(gitflow_name("x", ""), "x");
}

// A repository on "main" with Git Flow set up as the dialog's first apply sets it up: every key
// written, develop made from main.
struct flow_repository {
    commands_test::moving_repository r;

    flow_repository() {
        // Git cannot make a branch before there is a commit to point it at, so this comes before
        // develop is created.
        r.commit("a");
        gitflow::config settings = gitflow::default_config();
        // The default name is "master", which does not exist in this repository, so the settings
        // are matched to the real branch before they are written.
        settings.master_branch = "main";
        // Comparing with an empty configuration writes all the keys, and the sink runs git config
        // directly where the page would post a record.
        gitflow::write_config(settings, gitflow::config{}, [&](git_command command) {
            const set_config_payload& set = command.get<set_config_payload>();
            r.repo.git({"config", set.key, set.value});
        });
        // Creates develop without checking it out, so HEAD stays on main.
        r.git({"branch", "develop"});
    }
};

TEST(gitflow_commands, visibility_follows_the_set_up_and_the_branches) {
    // Bare here means without Git Flow settings.
    commands_test::moving_repository bare;
    bare.commit("a");
    git_page before(bare.repo);
    EXPECT_TRUE(before.find("init_gitflow")->is_visible_in_context(value::make_object(), {}));
    EXPECT_FALSE(before.find("edit_gitflow_config")->is_visible_in_context(value::make_object(), {}));
    EXPECT_FALSE(before.find("gitflow_start_feature")->is_visible_in_context(value::make_object(), {}));
    // The key now exists with an empty value, which still counts as not set up, so init_gitflow
    // stays on offer.
    bare.repo.git({"config", "gitflow.branch.master", ""});
    // The page works from what it last read, so a change made by git behind its back needs a
    // refresh before it is asked again.
    before.refresh();
    EXPECT_TRUE(before.find("init_gitflow")->is_visible_in_context(value::make_object(), {}));
    EXPECT_TRUE(before.run("init_gitflow"));
    EXPECT_EQ(before.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::edit_gitflow_config>}));

    flow_repository flow;
    git_page page(flow.r.repo);
    EXPECT_FALSE(page.find("init_gitflow")->is_visible_in_context(value::make_object(), {}));
    EXPECT_TRUE(page.find("edit_gitflow_config")->is_visible_in_context(value::make_object(), {}));
    // The command is looked up once and asked before and after the refresh, so the change in its
    // answer comes from the page's branches.
    command* publish = page.find("gitflow_publish_hotfix");
    EXPECT_FALSE(publish->is_visible_in_context(value::make_object(), {}));
    flow.r.git({"branch", "hotfix/1.0.1"});
    page.refresh();
    EXPECT_TRUE(publish->is_visible_in_context(value::make_object(), {}));
    // With a branch argument the name's prefix decides. The next line shows that a feature name
    // hides the hotfix command even though a hotfix branch exists.
    EXPECT_TRUE(publish->is_visible_in_context(json(R"({"branch": "hotfix/1.0.1"})"), {}));
    EXPECT_FALSE(publish->is_visible_in_context(json(R"({"branch": "feature/1.0.1"})"), {}));
}

TEST(gitflow_commands, steps_ask_for_a_name_a_base_and_a_tag_message) {
    flow_repository flow;
    // One release and one feature branch give each finish command exactly one row to offer.
    flow.r.git({"branch", "release/2.0"});
    flow.r.git({"branch", "feature/a"});
    git_page page(flow.r.repo);

    // A support branch asks for a base after its name, whereas the feature below runs as soon as
    // the name is entered and leaves its base empty.
    auto support = harness_for(page);
    support.choose("gitflow_start_support", value::make_object());
    ASSERT_NE(support.current(), nullptr);
    EXPECT_EQ(support.shown().caption, "Branch Name");
    EXPECT_EQ(support.input_text(), "");
    ASSERT_TRUE(support.enter_text("1.x"));
    ASSERT_NE(support.current(), nullptr);
    EXPECT_EQ(support.current()->name(), "base");
    EXPECT_EQ(support.shown().caption, "Branch or Tag Name");

    auto feature = harness_for(page);
    feature.choose("gitflow_start_feature", value::make_object());
    ASSERT_TRUE(feature.enter_text("b"));
    EXPECT_TRUE(feature.ran());
    EXPECT_EQ(page.command_of().get<gitflow_start_payload>(),
              (gitflow_start_payload{gitflow_branch_kind::feature, "b", ""}));

    // Drops the feature's record so that command_of() reads the one the release posts.
    page.posted.clear();
    auto release = harness_for(page);
    release.choose("gitflow_finish_release", value::make_object());
    ASSERT_NE(release.current(), nullptr);
    // Main, develop and feature/a exist as well, so a single row shows that the list is limited to
    // release branches.
    ASSERT_EQ(release.shown().items.size(), 1u);
    EXPECT_EQ(release.shown().items[0].text, "release/2.0");
    ASSERT_TRUE(release.choose_row(0));
    ASSERT_NE(release.current(), nullptr);
    EXPECT_EQ(release.shown().caption, "Optional Tag Message");
    EXPECT_EQ(release.preview(value("v")).text, "Create tag");
    // The message is optional, so empty text is accepted and completes the command. The record
    // holds "2.0", the chosen branch without its prefix.
    ASSERT_TRUE(release.enter_text(""));
    ASSERT_TRUE(release.ran());
    EXPECT_EQ(page.command_of().get<gitflow_finish_payload>(),
              (gitflow_finish_payload{gitflow_branch_kind::release, "2.0", ""}));

    // A feature finishes without a message step.
    page.posted.clear();
    auto finish = harness_for(page);
    finish.choose("gitflow_finish_feature", value::make_object());
    ASSERT_TRUE(finish.choose_row(0));
    EXPECT_TRUE(finish.ran());
}

// The record carries the name after the prefix, so a branch that yields an empty name must post
// nothing. The names cover a missing prefix, a prefix with no name, no branch at all, and a prefix
// that is not at the start.
TEST(gitflow_commands, a_branch_without_the_prefix_posts_nothing) {
    flow_repository flow;
    flow.r.git({"branch", "feature/a"});
    git_page page(flow.r.repo);
    for (const char* branch : {"main", "feature/", "", "xfeature/a"})
        for (const char* name :
             {"gitflow_finish_feature", "gitflow_publish_feature", "gitflow_rebase_feature"}) {
            page.posted.clear();
            // Calls run() on the command itself, so the refusal has to come from there and not
            // from the command being hidden.
            page.find(name)->run(json(std::string(R"({"branch": ")") + branch + R"("})"), {});
            EXPECT_TRUE(page.posted.empty()) << name << " " << branch;
        }
    // The same call with a proper branch does post, which shows that the silence above is due to
    // the names.
    page.find("gitflow_rebase_feature")->run(json(R"({"branch": "feature/a"})"), {});
    ASSERT_EQ(page.posted.size(), 1u);
    EXPECT_EQ(page.command_of().get<gitflow_rebase_payload>(),
              (gitflow_rebase_payload{gitflow_branch_kind::feature, "a"}));
}

TEST(gitflow_in_git, a_feature_starts_and_finishes_and_a_release_finishes_without_a_tag) {
    // git-flow is a separate program that plain git installations may lack, so its absence skips
    // the test.
    if (!test_support::on_path("git-flow"))
        GTEST_SKIP() << "git-flow is not installed";
    flow_repository flow;
    flow.r.git({"checkout", "-q", "develop"});
    git_page page(flow.r.repo);
    page.run_ok("gitflow_start_feature", json(R"({"name": "x"})"));
    EXPECT_EQ(flow.r.repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "feature/x\n");
    flow.r.commit("on-x");
    // Kept now because finishing deletes the branch, after which its name no longer leads to the
    // commit.
    const std::string tip = flow.r.rev("feature/x");
    page.refresh();
    page.run_ok("gitflow_finish_feature", json(R"({"branch": "feature/x"})"));
    // A failure is expected, so this uses the helper that returns the exit code; rev-parse gives 1
    // for a ref that is gone.
    EXPECT_EQ(test_support::git(flow.r.repo.path(), {"rev-parse", "--verify", "-q", "refs/heads/feature/x"})
                  .exit_code,
              1);
    // Exit code 0 means that the feature's commit is now part of develop, so the branch was merged
    // before it was deleted.
    EXPECT_EQ(
        test_support::git(flow.r.repo.path(), {"merge-base", "--is-ancestor", tip, "develop"}).exit_code, 0);

    page.run_ok("gitflow_start_release", json(R"({"name": "1.0"})"));
    page.run_ok("gitflow_finish_release", json(R"({"branch": "release/1.0"})"));
    EXPECT_EQ(page.command_of().get<gitflow_finish_payload>().message, "");
    // Finishing a release normally makes a tag; with an empty message none may appear.
    EXPECT_EQ(flow.r.repo.git({"tag", "--list"}), "");
    // The release started from develop, which already held the feature, so finishing it has to
    // bring the same commit to main.
    EXPECT_EQ(test_support::git(flow.r.repo.path(), {"merge-base", "--is-ancestor", tip, "main"}).exit_code,
              0);
}

} // namespace
