// The git config command: the scope question and its answers, the global set that leaves no
// repository value behind and reports no failure, and the checked state.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "corvane/commands/config/git_config_command.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::git_page;
using commands_test::json;
using commands_test::moving_repository;

std::string config_in(const std::string& file, const std::string& key) {
    return test_support::git("/", {"config", "--file", file, "--get", key}).out;
}

TEST(git_config, asks_where_and_sets_only_for_an_answer) {
    moving_repository r;
    r.repo.git({"config", "demo.key", "local"});
    git_page page(r.repo);
    const value args = json(R"({"key": "demo.key", "value": "on"})");
    const std::string repository_file = r.repo / ".git/config";
    // Cancel (no answer): nothing is set.
    page.run_from_a_dropped_set("git_config", args, {});
    ASSERT_EQ(page.posted.size(), 1u);
    const dialog_question question =
        std::get<dialog_question>(page.payload<browse_messages::show_dialog>().dialog.payload);
    EXPECT_EQ(question.title, "Git Config Location");
    EXPECT_EQ(question.message,
              "You are setting \"demo.key\" to \"on\".\n\nDo you want this to apply this globally, "
              "or to this repository only?");
    EXPECT_EQ(question.yes_caption, "Globally");
    EXPECT_EQ(question.no_caption, "This Repository Only");

    question.on_answer(false);
    for (const operation_result& result : page.run_posted())
        EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(config_in(repository_file, "demo.key"), "on\n");
    EXPECT_EQ(config_in(r.home.global_config(), "demo.key"), "");

    // Globally: the repository's own value goes, so that the global one counts.
    page.posted.clear();
    page.run_from_a_dropped_set("git_config", args, {});
    std::get<dialog_question>(page.payload<browse_messages::show_dialog>().dialog.payload).on_answer(true);
    const std::vector<operation_result> results = page.run_posted();
    ASSERT_EQ(results.size(), 2u);
    for (const operation_result& result : results)
        EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(config_in(repository_file, "demo.key"), "");
    EXPECT_EQ(config_in(r.home.global_config(), "demo.key"), "on\n");
}

// Git refuses to unset a key that is not set: a global set must not try, or it reports a failure.
TEST(git_config, a_global_set_without_a_repository_value_is_one_command_that_succeeds) {
    moving_repository r;
    git_page page(r.repo);
    const std::vector<operation_result> results =
        page.run_all("git_config", json(R"({"key": "demo.key", "value": "on", "is_global": true})"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].success) << results[0].message;
    EXPECT_EQ(config_in(r.home.global_config(), "demo.key"), "on\n");
}

TEST(git_config, checked_when_the_value_matches_exactly_or_is_the_default) {
    moving_repository r;
    r.repo.git({"config", "demo.set", "Input"});
    git_page page(r.repo);
    const struct {
        const char* args;
        bool checked;
    } rows[] = {
        {R"({"key": "demo.set", "value": "Input"})", true},
        {R"({"key": "demo.set", "value": "input"})", false},
        {R"({"key": "demo.set", "value": "Input", "is_default_value": false})", true},
        {R"({"key": "demo.unset", "value": "x", "is_default_value": true})", true},
        {R"({"key": "demo.unset", "value": "x"})", false},
        {R"({"key": "DEMO.SET", "value": "Input"})", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(page.find("git_config")->is_checked(json(row.args)), row.checked) << row.args;
    // Before the first snapshot there is no configuration to hold anything.
    command_fixture f;
    f.page.repository_config = nullptr;
    EXPECT_FALSE(
        f.find("git_config")->is_checked(json(R"({"key": "a.b", "value": "x", "is_default_value": true})")));
}

} // namespace
