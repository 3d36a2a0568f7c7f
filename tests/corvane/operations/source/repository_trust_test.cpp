// Filters named by a repository's configuration run only where git would trust the repository:
// a repository that belongs to another user (and is not listed as safe) is read unfiltered.
#include "corvane/operations/source/repository_trust.h"

#include "source_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using test_support::git_repository;
using test_support::source_harness;

// Builds real repositories whose configuration names a clean filter, varies their owner or the
// safe.directory list, and observes whether the filter ran. The evidence is either the text a
// working file read returns, upper case when the filter ran, or a marker file that the filter
// command touches during a rescan. This helper makes a new source on each call, so the source is
// created after any change of owner or configuration the test has made. A failed or empty read is
// recorded as a test failure and gives an empty string.
std::string read_through_source(const git_repository& repo) {
    source_harness harness(repo);
    harness.rescan();
    auto read = harness.source->read_working_file("file.txt", ostrel::size_limit::object);
    EXPECT_TRUE(read.ok() && read.value());
    return read.ok() && read.value() ? read.value()->bytes().to_string() : std::string();
}

class repository_trust_test : public ::testing::Test {
protected:
    void SetUp() override {
        // No machine or user configuration but the test's own.
        write_file(config / "global", "");
        setenv("GIT_CONFIG_GLOBAL", (config / "global").c_str(), 1);
        setenv("GIT_CONFIG_SYSTEM", "/dev/null", 1);
        // The attribute only names the filter; the command behind it comes from the repository's
        // own configuration, which is the part that needs trust.
        repo.git({"config", "filter.upper.clean", "tr a-z A-Z"});
        repo.write(".gitattributes", "*.txt filter=upper\n");
        repo.write("file.txt", "lower case\n");
    }
    // The variables are process-wide and would otherwise keep pointing later tests at this test's
    // configuration.
    void TearDown() override {
        unsetenv("GIT_CONFIG_GLOBAL");
        unsetenv("GIT_CONFIG_SYSTEM");
    }
    // A skip or a failed assertion returns from this helper only, so a caller that has not checked
    // for root itself must test IsSkipped() before going on.
    void give_to_another_user() {
        if (geteuid() != 0)
            GTEST_SKIP() << "changing a repository's owner needs root";
        const std::string command = "chown -R 65534 '" + repo.path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void write_file(const std::string& path, const std::string& text) {
        test_support::write_file(path, text);
    }

    test_support::temp_dir config;
    git_repository repo;
};

TEST_F(repository_trust_test, own_repository_runs_the_filter) {
    EXPECT_EQ(read_through_source(repo), "LOWER CASE\n");
}

TEST_F(repository_trust_test, another_users_repository_is_read_unfiltered) {
    give_to_another_user();
    if (IsSkipped())
        return;
    EXPECT_EQ(read_through_source(repo), "lower case\n");
}

// The scan of a rescan hashes changed working files through their clean filter: for another
// user's repository the command must not run at all, not merely have its output ignored.
TEST_F(repository_trust_test, status_scan_runs_no_filter_of_another_users_repository) {
    // Checked here, before the helper is called, so the skip leaves the whole test and no
    // IsSkipped() check is needed further down.
    if (geteuid() != 0)
        GTEST_SKIP() << "changing a repository's owner needs root";
    test_support::temp_dir marks;
    const std::string marker = marks / "ran";
    repo.git({"config", "filter.upper.clean", "touch '" + marker + "'; tr a-z A-Z"});
    repo.git({"add", "."});
    repo.git({"commit", "-q", "-m", "filtered"});
    const auto scan_runs_filter = [&] {
        // Git's own add has already run the filter and left the marker, as does the first call of
        // this lambda, so it must go before each scan.
        std::remove(marker.c_str());
        // The commit holds the filtered "LOWER CASE", so this text counts as a change in both
        // calls.
        repo.write("file.txt", "changed\n");
        source_harness harness(repo);
        harness.rescan();
        return access(marker.c_str(), F_OK) == 0;
    };
    EXPECT_TRUE(scan_runs_filter()) << "the scan must reach the filter in an owned repository";
    give_to_another_user();
    EXPECT_FALSE(scan_runs_filter());
}

// A submodule's own configuration is no more trusted than the superproject that holds it.
TEST_F(repository_trust_test, submodule_scan_runs_no_filter_of_another_users_repository) {
    if (geteuid() != 0)
        GTEST_SKIP() << "changing a repository's owner needs root";
    test_support::temp_dir marks;
    const std::string marker = marks / "ran";
    git_repository child;
    child.write(".gitattributes", "*.txt filter=mark\n");
    child.write("inner.txt", "inner\n");
    child.commit_all("child");
    // Git refuses local file transport for submodule clones by default, so it is allowed for this
    // one command.
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", child.path(), "sub"});
    repo.git({"commit", "-q", "-m", "submodule"});
    // A clone does not carry over the child's configuration, so the filter command is set inside
    // sub itself, after the commits, when no earlier step can run it.
    repo.git({"-C", "sub", "config", "filter.mark.clean", "touch '" + marker + "'; cat"});
    const auto scan_runs_filter = [&] {
        std::remove(marker.c_str());
        repo.write("sub/inner.txt", "changed\n");
        source_harness harness(repo);
        harness.rescan(3 | 16);
        return access(marker.c_str(), F_OK) == 0;
    };
    EXPECT_TRUE(scan_runs_filter()) << "the scan must reach the submodule's filter in an owned repository";
    // The recursive change of owner takes in sub too, since it lies under the superproject's path.
    give_to_another_user();
    EXPECT_FALSE(scan_runs_filter());
}

TEST_F(repository_trust_test, safe_directory_trusts_another_users_repository) {
    give_to_another_user();
    if (IsSkipped())
        return;
    // The matching entry comes second, so the lookup must go past one that does not match. Git
    // honours safe.directory from user or system configuration, not from the repository, hence the
    // global file.
    write_file(config / "global",
               "[safe]\n\tdirectory = /somewhere/else\n\tdirectory = " + repo.path() + "\n");
    EXPECT_EQ(read_through_source(repo), "LOWER CASE\n");
    // Order matters: the empty value clears the `*` before it, leaving no entry that trusts this
    // repository.
    write_file(config / "global", "[safe]\n\tdirectory = *\n\tdirectory =\n");
    EXPECT_EQ(read_through_source(repo), "lower case\n") << "an empty value resets the list";
    write_file(config / "global", "[safe]\n\tdirectory = *\n");
    EXPECT_EQ(read_through_source(repo), "LOWER CASE\n");
}

} // namespace
