// Submodules added from a local repository through the URL and name steps, then updated,
// initialised and synced: git submodule status and .gitmodules agree. The file protocol is allowed
// in the test's own global configuration only.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::harness_for;
using commands_test::json;
using test_support::git_ok;

// A repository with a commit, and a second one ("repo.git", non-bare) to add as a submodule.
struct submodule_setup {
    // The repository the submodules are added to. Its home also holds the global configuration
    // that the constructor changes.
    commands_test::moving_repository main;
    test_support::temp_dir folder;
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of declaration.
    std::string origin = folder / "repo.git";

    submodule_setup() {
        // git refuses the file transport for submodule clones by default. The setting has to be
        // global, since such a clone does not read the local configuration of the repository
        // around it.
        git_ok(main.home.folder().path(),
               {"config", "--file", main.home.global_config(), "protocol.file.allow", "always"});
        git_ok(folder.path(), {"init", "-q", "-b", "main", origin});
        // Committing needs both a name and an email; set in the repository itself, they do not
        // depend on the machine's configuration.
        for (const std::string& key : {"user.name", "user.email"})
            git_ok(origin, {"config", key, "t@example.com"});
        test_support::write_file(origin + "/inner", "inner\n");
        git_ok(origin, {"add", "inner"});
        git_ok(origin, {"commit", "-q", "-m", "inner"});
        main.commit("a");
    }

    // The first character of a line carries the state: a space when the checked out commit matches
    // the index, "-" when the submodule is not initialised.
    std::string status() const { return git_ok(main.repo.path(), {"submodule", "status"}); }
};

TEST(submodule_commands, add_asks_for_the_url_then_the_name_from_it) {
    submodule_setup s;
    git_page page(s.main.repo);
    auto palette = harness_for(page);
    palette.choose("add_submodule", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "repository_path");
    EXPECT_EQ(palette.shown().caption, "Repository URL");
    EXPECT_EQ(palette.preview(value("x")).text, "The URL to the submodule origin repository");
    // An empty URL is refused and the step stays, so the next entry still answers the URL step.
    EXPECT_FALSE(palette.enter_text(""));
    ASSERT_TRUE(palette.enter_text(s.origin));
    ASSERT_NE(palette.current(), nullptr);
    EXPECT_EQ(palette.current()->name(), "submodule_name");
    // The suggested name is the last part of the URL with ".git" kept, whereas the folder git
    // creates is called "repo".
    EXPECT_EQ(palette.input_text(), "repo.git");
    EXPECT_EQ(palette.shown().caption, "Submodule Name");
    EXPECT_EQ(palette.preview(value("x")).text, "The name that will be stored in the .gitmodules file");
    EXPECT_FALSE(palette.enter_text(""));
    ASSERT_TRUE(palette.enter_text("inner-module"));
    // ran means only that the command has posted its message; git does its work in run_posted
    // below.
    ASSERT_TRUE(palette.ran());
    for (const operation_result& result : page.run_posted())
        EXPECT_TRUE(result.success) << result.message;
    // git names the folder after the URL without ".git".
    EXPECT_NE(s.status().find(" repo (heads/main)"), std::string::npos) << s.status();
    // The key contains the typed name, so this shows that the name reached git and was not
    // replaced by the path "repo".
    EXPECT_EQ(git_ok(s.main.repo.path(), {"config", "--file", ".gitmodules", "submodule.inner-module.url"}),
              s.origin + "\n");
    ASSERT_EQ(page.page.submodules.size(), 1u);
    EXPECT_EQ(page.page.submodules[0].path, "repo");
    EXPECT_TRUE(page.find("open_submodule")->is_enabled_in_context(value::make_object(), {}));
}

TEST(submodule_commands, add_without_a_name_passes_no_name) {
    submodule_setup s;
    git_page page(s.main.repo);
    // Both arguments are given, so no step is shown. The empty name is accepted here although the
    // name step refuses one when typed.
    page.run_ok("add_submodule", json(R"({"repository_path": ")" + s.origin + R"(", "submodule_name": ""})"));
    EXPECT_EQ(page.command_of().get<add_submodule_payload>().name, "");
    // Left to itself git names the submodule after its path, which makes the key
    // submodule.repo.path.
    EXPECT_EQ(git_ok(s.main.repo.path(), {"config", "--file", ".gitmodules", "--get-regexp", "path"}),
              "submodule.repo.path repo\n");
}

TEST(submodule_commands, update_initialises_recursively_and_sync_rewrites_urls) {
    submodule_setup s;
    git_ok(s.main.repo.path(), {"submodule", "add", "-q", "--", s.origin, "sub"});
    // A clone takes over only what is committed, so .gitmodules and the submodule entry have to be
    // in a commit first.
    s.main.git({"commit", "-q", "-m", "sub"});
    // A fresh clone whose submodule is not initialised.
    const std::string clone = s.folder / "clone";
    git_ok(s.folder.path(), {"clone", "-q", s.main.repo.path(), clone});
    git_page page(clone);
    ASSERT_EQ(page.page.submodules.size(), 1u);
    // The submodule is listed from the start, but it counts as loaded only after the update has
    // checked it out.
    EXPECT_FALSE(page.page.submodules[0].loaded);
    EXPECT_EQ(git_ok(clone, {"submodule", "status"}).substr(0, 1), "-");
    EXPECT_TRUE(page.find("open_submodule")->is_enabled_in_context(value::make_object(), {}));

    // The pointer is used again after run_ok, so the page must keep its command objects alive
    // across an operation.
    command* update = page.find("update_submodule");
    const value init_all = json(R"({"initialize": true, "recursive": true})");
    const value init_one = json(R"({"initialize": true, "submodule_path": "sub"})");
    // With "initialize" the command shows only while there is something to initialise: all
    // submodules, or the named one, which must exist. Both forms disappear after the update below.
    EXPECT_TRUE(update->is_visible_in_context(init_all, {}));
    EXPECT_TRUE(update->is_visible_in_context(init_one, {}));
    EXPECT_FALSE(
        update->is_visible_in_context(json(R"({"initialize": true, "submodule_path": "nope"})"), {}));
    EXPECT_TRUE(update->is_visible_in_context(json(R"({"submodule_path": "sub"})"), {}));

    page.run_ok("update_submodule", init_all);
    EXPECT_EQ(git_ok(clone, {"submodule", "status"}).substr(0, 1), " ");
    EXPECT_TRUE(page.page.submodules[0].loaded);
    EXPECT_FALSE(update->is_visible_in_context(init_all, {}));
    EXPECT_FALSE(update->is_visible_in_context(init_one, {}));

    // Sync: the URL in .gitmodules changed, the submodule's own remote follows.
    const std::string moved = s.folder / "moved.git";
    // A bare clone has the same commits under another URL, so the submodule can switch its origin
    // without losing its checked out commit.
    git_ok(s.folder.path(), {"clone", "-q", "--bare", s.origin, moved});
    // The change stays uncommitted: git submodule sync reads .gitmodules from the working tree.
    git_ok(clone, {"config", "--file", ".gitmodules", "submodule.sub.url", moved});
    page.run_ok("sync_submodule", json(R"({"submodule_path": "sub"})"));
    EXPECT_EQ(git_ok(clone + "/sub", {"remote", "get-url", "origin"}), moved + "\n");
    EXPECT_EQ(page.command_of().get<sync_submodule_payload>().mode, submodule_reach::one_path);
    // Update of one path runs with -- and the path.
    page.run_ok("update_submodule", json(R"({"submodule_path": "sub"})"));
    EXPECT_EQ(page.command_of().get<update_submodule_payload>(),
              (update_submodule_payload{submodule_reach::one_path, false, "sub"}));
}

TEST(submodule_commands, open_asks_for_a_submodule_by_name_and_posts_its_path) {
    submodule_setup s;
    // Name and path differ, so the test can tell which of them the row shows and which one is
    // posted.
    git_ok(s.main.repo.path(), {"submodule", "add", "-q", "--name", "inner", "--", s.origin, "deep/sub"});
    s.main.git({"commit", "-q", "-m", "sub"});
    git_page page(s.main.repo);
    auto palette = harness_for(page);
    palette.choose("open_submodule", value::make_object());
    ASSERT_NE(palette.current(), nullptr);
    ASSERT_EQ(palette.shown().items.size(), 1u);
    EXPECT_EQ(palette.shown().items[0].text, "inner");
    ASSERT_TRUE(palette.choose_row(0));
    ASSERT_TRUE(palette.ran());
    // The row read "inner", but the message carries the path, which is what locates the submodule
    // on disk.
    EXPECT_EQ(page.payload<browse_messages::open_submodule>().path, "deep/sub");
}

TEST(submodule_commands, open_is_disabled_without_submodules) {
    commands_test::moving_repository r;
    r.commit("a");
    git_page page(r.repo);
    EXPECT_FALSE(page.find("open_submodule")->is_enabled_in_context(value::make_object(), {}));
    // The path is given, so no step is missing; the run is refused because the command is
    // disabled.
    EXPECT_FALSE(page.run("open_submodule", json(R"({"submodule_path": "x"})")));
}

} // namespace
