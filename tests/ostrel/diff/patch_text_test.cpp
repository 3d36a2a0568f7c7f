// The patch text between two versions of a file: exact layouts for the header and hunk cases, and
// for seeded random edits the hunks the probe prints and a patch git's apply accepts and follows.
#include "ostrel/diff/patch_text.h"
#include "support/diff_test_text.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Lines count from 1, so the default of -1 matches none and leaves the text unchanged. With count
// 20 and changed 10, only the tenth line differs from the plain text; three lines of context on
// each side then give the hunk "-7,7 +7,7" that the table expects.
std::string patch_numbered_lines(int count, int changed = -1, const std::string& change = "changed") {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i == changed ? change : "line " + std::to_string(i)) + "\n";
    return text;
}

std::string patch_two_changes_apart(int gap, bool changed) {
    std::string text = changed ? "first changed\n" : "first\n";
    for (int i = 0; i < gap; ++i)
        text += "same " + std::to_string(i) + "\n";
    return text + (changed ? "last changed\n" : "last\n");
}

// The search resumes one character after the last match, so overlapping matches count too. Callers
// start the pattern with a line feed to count hunk headers only at the start of a line; the first
// header qualifies because the "+++" line ends before it.
size_t patch_hunk_marks(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// An empty path marks the side that does not exist and comes out as /dev/null with a 0,0 range.
// Equal texts give an empty patch even when the paths differ, and a line whose only change is its
// final line feed is written as removed and added.
TEST(patch_text, writes_headers_hunks_and_no_newline_markers_exactly) {
    struct patch_case {
        const char* name;
        std::string old_path, new_path, old_text, new_text;
        std::string expected;
    } const cases[] = {
        {"equal texts, other paths", "a.txt", "b.txt", "same\n", "same\n", ""},
        {"added file", "", "x", "", "one\n", "--- /dev/null\n+++ b/x\n@@ -0,0 +1 @@\n+one\n"},
        {"deleted file", "x", "", "one\ntwo\n", "", "--- a/x\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-one\n-two\n"},
        {"line 10 of 20", "f", "f", patch_numbered_lines(20), patch_numbered_lines(20, 10),
         "--- a/f\n+++ b/f\n@@ -7,7 +7,7 @@\n line 7\n line 8\n line 9\n-line 10\n+changed\n line 11\n line "
         "12\n"
         " line 13\n"},
        {"last line changed, both without LF", "f", "f", "a\nb", "a\nc",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
         "\\ No newline at end of file\n"},
        {"only the old side without LF", "f", "f", "a\nb", "a\nb\n",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        {"path with spaces", "my dir/a file.txt", "my dir/a file.txt", "x\n", "y\n",
         "--- a/my dir/a file.txt\n+++ b/my dir/a file.txt\n@@ -1 +1 @@\n-x\n+y\n"},
        {"CRLF lines stay CRLF", "f", "f", "a\r\nb\r\n", "a\r\nc\r\n",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\r\n"},
    };
    for (const patch_case& c : cases)
        EXPECT_EQ(ostrel::build_patch(c.old_path, c.new_path, c.old_text, c.new_text), c.expected) << c.name;
}

TEST(patch_text, changes_up_to_nine_lines_apart_share_a_hunk) {
    const std::string nine =
        ostrel::build_patch("f", "f", patch_two_changes_apart(9, false), patch_two_changes_apart(9, true));
    const std::string ten =
        ostrel::build_patch("f", "f", patch_two_changes_apart(10, false), patch_two_changes_apart(10, true));
    EXPECT_EQ(patch_hunk_marks(nine, "\n@@ "), 1u) << nine;
    EXPECT_EQ(patch_hunk_marks(ten, "\n@@ "), 2u) << ten;
}

TEST(patch_text, random_edits_give_the_probe_hunks_and_patches_git_applies) {
    // The seed is fixed, so a failing round comes back on the next run.
    const unsigned seed = 7511;
    std::mt19937 random(seed);
    test_support::temp_dir dir;
    test_support::git_ok(dir.path(), {"init", "-q"});
    const std::string path = "sub dir/file.c";
    for (int round = 0; round < 8; ++round) {
        const auto lines = diff_test::source_like_lines(random, 8 + int(random() % 20));
        // The two flags run on different cycles: the old text gets false in rounds 0, 3 and 6, the
        // new one in rounds 0 and 4. Eight rounds therefore cover both false, each one alone, and
        // both true.
        const std::string old_text = diff_test::join_lines(lines, round % 3 != 0);
        const std::string new_text = diff_test::join_lines(
            diff_test::edit_lines(lines, random, 1 + int(random() % 12), "edit "), round % 4 != 0);
        const std::string patch = ostrel::build_patch(path, path, old_text, new_text);
        // This has to stop the test: an empty patch has no "@@", and substr would throw on the
        // position find returns.
        ASSERT_FALSE(patch.empty()) << "seed " << seed << ", round " << round;

        test_support::write_file(dir / "old", old_text);
        test_support::write_file(dir / "new", new_text);
        const auto probe = test_support::run_command(
            {test_support::test_binary("repo_probe"), "diff", "old", "new"}, dir.path());
        ASSERT_EQ(probe.exit_code, 0) << probe.err;
        // The probe prints hunks without file headers, so the patch is compared from its first
        // "@@". The path holds no such characters, so that is the first hunk header.
        EXPECT_EQ(patch.substr(patch.find("@@")), probe.out) << "seed " << seed << ", round " << round;

        // Each round must put the old text back, because the apply of the round before left its
        // own new text in this file.
        test_support::write_file(dir / path, old_text);
        test_support::write_file(dir / "change.patch", patch);
        // The check changes no file, so the real apply below still starts from the old text.
        const auto check = test_support::git(dir.path(), {"apply", "--check", "change.patch"});
        EXPECT_EQ(check.exit_code, 0) << check.err << "seed " << seed << ", round " << round;
        test_support::git_ok(dir.path(), {"apply", "change.patch"});
        EXPECT_EQ(test_support::read_file(dir / path), new_text) << "seed " << seed << ", round " << round;
    }
}

TEST(patch_text, added_and_deleted_files_pass_git_apply_check) {
    test_support::temp_dir dir;
    test_support::git_ok(dir.path(), {"init", "-q"});
    // The added text lacks its final line feed, so this patch also carries the marker line. The
    // file itself must not exist yet, or git would refuse to add it.
    test_support::write_file(dir / "added.patch", ostrel::build_patch("", "new file", "", "one\ntwo"));
    EXPECT_EQ(test_support::git(dir.path(), {"apply", "--check", "added.patch"}).exit_code, 0);
    // A deletion applies only if the file is there with exactly the removed lines.
    test_support::write_file(dir / "gone", "one\ntwo\n");
    test_support::write_file(dir / "deleted.patch", ostrel::build_patch("gone", "", "one\ntwo\n", ""));
    EXPECT_EQ(test_support::git(dir.path(), {"apply", "--check", "deleted.patch"}).exit_code, 0);
}

} // namespace
