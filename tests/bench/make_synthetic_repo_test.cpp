// The bench's fixture scripts make their repositories only in folders of their own: a folder
// the user named that holds anything else is refused and left as it was.
#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using test_support::run_command;
using test_support::temp_dir;

const std::string synthetic_script = CORVANE_SOURCE_DIR "/bench/make_synthetic_repo.sh";
const std::string status_script = CORVANE_SOURCE_DIR "/bench/make_status_tree.sh";

// Exit code 2 together with a message naming the target tells a refusal from a script that merely
// broke. The contents are checked only after all the runs, so damage done by any one of them is
// still seen.
TEST(make_synthetic_repo, refuses_folders_it_did_not_make_and_leaves_them_alone) {
    temp_dir folder;
    test_support::git_repository work;
    work.write("keep", "user's work\n");
    work.commit_all("user's commit");
    test_support::git_repository bare{{"--bare"}};
    test_support::write_file(folder / "files/keep", "user's file\n");
    std::filesystem::create_directory(folder / "empty");

    // Four kinds of folder with two scripts make eight runs. The empty folder is among them:
    // having nothing to lose is not enough for a folder to be accepted.
    for (const std::string& target : {work.path(), bare.path(), folder / "files", folder / "empty"}) {
        for (const std::string& script : {synthetic_script, status_script}) {
            const auto made = run_command({"sh", script, target, "5"});
            EXPECT_EQ(made.exit_code, 2) << script << " " << target << "\n" << made.err;
            EXPECT_NE(made.err.find("refusing to use " + target), std::string::npos) << made.err;
        }
    }
    EXPECT_EQ(test_support::read_file(work.path() + "/keep"), "user's work\n");
    // A single subject line shows that no commit was added on top of the user's and that theirs
    // was not replaced.
    EXPECT_EQ(work.git({"log", "--format=%s"}), "user's commit\n");
    EXPECT_TRUE(std::filesystem::exists(bare.path() + "/HEAD"));
    EXPECT_EQ(test_support::read_file(folder / "files/keep"), "user's file\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "empty"));
}

TEST(make_synthetic_repo, makes_a_new_folder_and_remakes_its_own) {
    temp_dir folder;
    // The parent folder "made" does not exist yet either, so the script has to create both levels.
    const std::string target = folder / "made/synthetic.git";
    std::string first_head;
    // The first run starts from nothing; the second finds the first one's repository at the same
    // path and must accept it.
    for (int run = 0; run < 2; ++run) {
        const auto made = run_command({"sh", synthetic_script, target, "20", "5", "1"});
        ASSERT_EQ(made.exit_code, 0) << made.err;
        EXPECT_EQ(test_support::git_ok(target, {"rev-parse", "--is-bare-repository"}), "true\n");
        const std::string head = test_support::git_ok(target, {"rev-parse", "main"});
        if (run == 0)
            first_head = head;
        // Trivially true on the first run. On the second it requires the same commit id, and since
        // an id covers content, parents, authors and dates, the script must produce all of these
        // identically each time.
        EXPECT_EQ(head, first_head);
    }
}

} // namespace
