// Repository creation: SHA-1 whatever git's default, and a git that cannot start.
#include "corvane/operations/operations/git_init.h"

#include "support/delivery_pump.h"
#include "support/git_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using test_support::temp_dir;

TEST(run_git_init, makes_sha1_repositories_even_when_git_defaults_to_sha256) {
    temp_dir folder;
    test_support::write_file(folder / "home/.gitconfig", "[init]\n\tdefaultObjectFormat = sha256\n");
    test_support::write_file(folder / "repo/.keep", "");
    git_process_settings settings;
    // A wrapper that asks git for SHA-256 by default, through the configuration later releases
    // read and the variable that 2.39 reads.
    test_support::write_script(
        folder / "git",
        "GIT_CONFIG_GLOBAL='" + folder.path() +
            "/home/.gitconfig' GIT_DEFAULT_HASH=sha256 GIT_CONFIG_NOSYSTEM=1 exec git \"$@\"\n");
    settings.git_binary = folder / "git";

    // The wrapper's default takes effect: a plain init there makes SHA-256.
    const test_support::command_output plain =
        test_support::run_command({settings.git_binary, "init", "-q", folder / "plain"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(test_support::git_ok(folder / "plain", {"rev-parse", "--show-object-format"}), "sha256\n");

    const operation_result result = run_git_init(settings, folder / "repo");
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(test_support::git_ok(folder / "repo", {"rev-parse", "--show-object-format"}), "sha1\n");
}

// As "git init DIR" does: the folder and those above it are made; a folder that cannot be made
// is named in the failure.
TEST(run_git_init, a_folder_that_does_not_exist_yet_is_made) {
    temp_dir folder;
    git_process_settings settings;
    const operation_result made = run_git_init(settings, folder / "new/repo");
    ASSERT_TRUE(made.success) << made.message;
    EXPECT_EQ(test_support::git_ok(folder / "new/repo", {"rev-parse", "--show-toplevel"}),
              folder / "new/repo\n");

    test_support::write_file(folder / "file", "");
    const operation_result refused = run_git_init(settings, folder / "file/repo");
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Unable to create the folder " + folder / "file/repo");
}

TEST(run_git_init, a_git_that_cannot_start_gives_the_start_failure) {
    temp_dir folder;
    git_process_settings settings;
    settings.git_binary = folder / "no-such-git";
    const operation_result result = run_git_init(settings, folder.path());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message.rfind("CreateProcess failed: ", 0), 0u) << result.message;
    EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
}

} // namespace
