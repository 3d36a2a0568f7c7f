// The many-refs fixture: git reads every ref the script packs, of each kind in its share, and a
// folder that exists is refused and left alone.
#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using test_support::run_command;
using test_support::temp_dir;

const std::string script = CORVANE_SOURCE_DIR "/bench/make_many_refs.py";

// Counts the lines that begin with prefix. A last line without a newline counts too, because a
// failed find is capped at the text's size: "refs/a\nrefs/b" with "refs/" gives 2.
size_t lines_starting(const std::string& text, const std::string& prefix) {
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        count += text.compare(at, prefix.size(), prefix) == 0;
        at = end + 1;
    }
    return count;
}

TEST(make_many_refs, git_reads_every_packed_ref_and_an_existing_folder_is_refused) {
    temp_dir folder;
    const std::string target = folder / "many";
    const auto made = run_command({"python3", script, target, "1000", "30"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string refs = test_support::git_ok(target, {"for-each-ref", "--format=%(refname)"});
    // The three kinds counted below make up 400 + 400 + 50 = 850 of the thousand; the other 150
    // are covered only by this total.
    EXPECT_EQ(lines_starting(refs, "refs/"), 1002u) << "the thousand, main and origin/main";
    EXPECT_EQ(lines_starting(refs, "refs/heads/feature/"), 400u);
    EXPECT_EQ(lines_starting(refs, "refs/remotes/origin/pr/"), 400u);
    EXPECT_EQ(lines_starting(refs, "refs/tags/"), 50u);
    EXPECT_EQ(test_support::git_ok(target, {"rev-list", "--count", "main"}), "30\n");
    EXPECT_EQ(test_support::git_ok(target, {"status", "--porcelain"}), "");

    // Asks for 10 refs, not 1000, so a script that rebuilt the folder in spite of its message
    // would leave a different ref list and fail the last comparison.
    const auto again = run_command({"python3", script, target, "10"});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_NE(again.err.find("refusing to use " + target), std::string::npos) << again.err;
    EXPECT_EQ(test_support::git_ok(target, {"for-each-ref", "--format=%(refname)"}), refs);
}

} // namespace
