// repo_probe diff and merge-file beside git on a corpus of real, whitespace-only, CRLF, unterminated,
// empty, large and pathological texts.
//
// The probe prints the program's patch text, which differs from `git diff -U3` in two deliberate
// ways: changes up to 9 unchanged lines apart share a hunk (3 lines of inter-hunk context; git -U3
// joins up to 6), and hunk headers carry no function name. So the hunks are compared with git run
// with --inter-hunk-context=3 and function names taken off its headers, and, independently, the
// probe's patch must make `git apply` turn the old file into the new one exactly.
#include "support/diff_test_text.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Runs repo_probe as a separate process on files in a temporary directory and compares its output
// with git's on the same texts. corpus builds the pairs of old and new texts, from real source
// files and from one seeded generator, and the diff test checks each pair twice, by the hunks and
// by applying them. The merge test takes git's output as the expected text only for clean merges;
// a conflict has its expected text written out. Results depend on the order of the random draws,
// so a new entry that draws changes the entries after it.
struct corpus_entry {
    std::string name;
    std::string old_text;
    std::string new_text;
};

// A file that is missing or empty is reported by its path, but the caller goes on with the empty
// text because EXPECT does not return.
std::string source_file(const char* relative) {
    const std::string text = test_support::read_file(std::string(CORVANE_SOURCE_DIR) + "/" + relative);
    EXPECT_FALSE(text.empty()) << relative;
    return text;
}

// Puts a CR before each LF without looking at what precedes it, so the input should have plain LF
// ends; "a\r\n" would become "a\r\r\n". A last line without LF stays unterminated.
std::string to_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::vector<corpus_entry> corpus(std::mt19937& random) {
    std::vector<corpus_entry> entries;
    const std::string real = source_file("src/core/diff/line_diff_compare.cpp");
    const std::string other_real = source_file("src/core/diff/line_diff_prepare.cpp");
    const std::vector<std::string> real_lines = diff_test::split_lines(real);

    entries.push_back({"real file with edits", real,
                       diff_test::join_lines(diff_test::edit_lines(real_lines, random, 12, "// "))});
    entries.push_back({"two different real files", real, other_real});
    const auto generated = diff_test::source_like_lines(random, 60);
    entries.push_back({"generated source with edits", diff_test::join_lines(generated),
                       diff_test::join_lines(diff_test::edit_lines(generated, random, 25, "    x = "))});

    std::vector<std::string> respaced = real_lines;
    for (size_t i = 0; i < respaced.size(); i += 3)
        respaced[i] = i % 2 ? respaced[i] + "  " : "\t" + respaced[i];
    entries.push_back({"white-space-only changes", real, diff_test::join_lines(respaced)});

    std::vector<std::string> crlf_edited = diff_test::edit_lines(real_lines, random, 8, "/* crlf */ ");
    entries.push_back({"CRLF files", to_crlf(real), to_crlf(diff_test::join_lines(crlf_edited))});
    // The first 40 lines differ from the old side by their CR alone and the rest are identical.
    // The source file must have at least 40 lines for these iterators to be valid.
    entries.push_back({"LF file becomes CRLF in part", real,
                       to_crlf(diff_test::join_lines({real_lines.begin(), real_lines.begin() + 40})) +
                           diff_test::join_lines({real_lines.begin() + 40, real_lines.end()})});

    // The old "c" has no line feed and the new one has, so that line counts as changed too,
    // besides the added "d".
    entries.push_back({"old side without final newline", "a\nb\nc", "a\nb\nc\nd\n"});
    entries.push_back({"both without final newline, last line changed", "a\nb\nc", "a\nb\nC"});
    entries.push_back({"new side loses its final newline", real, real.substr(0, real.size() - 1)});
    entries.push_back({"empty to text", "", "one\ntwo\n"});
    entries.push_back({"text to empty", "one\ntwo\n", ""});
    entries.push_back({"empty to empty", "", ""});

    // 100,000 lines with scattered edits.
    std::vector<std::string> large;
    // Drawing 100,000 lines from 50,000 possible numbers makes many lines occur more than once, so
    // a line's text alone does not settle which old line it matches.
    for (int i = 0; i < 100000; ++i)
        large.push_back("line " + std::to_string(random() % 50000) + " of the large file");
    entries.push_back({"100,000 lines with scattered edits", diff_test::join_lines(large),
                       diff_test::join_lines(diff_test::edit_lines(large, random, 300, "edited "))});

    // Pathological inputs: one repeated line, and long runs of duplicates among unique lines.
    std::vector<std::string> same(20000, "same");
    std::vector<std::string> same_edited = same;
    for (int i = 0; i < 40; ++i)
        same_edited.insert(same_edited.begin() + long(random() % same_edited.size()),
                           random() % 2 ? "same" : "other");
    // Takes out 80 lines after the 40 insertions, leaving 19,960. Which of the equal lines went
    // cannot be told from the text, so many different diffs would be correct and the probe has to
    // choose the one git chooses.
    same_edited.erase(same_edited.begin() + 100, same_edited.begin() + 180);
    entries.push_back({"all lines equal", diff_test::join_lines(same), diff_test::join_lines(same_edited)});

    std::vector<std::string> runs;
    for (int block = 0; block < 40; ++block) {
        // Each block is 200 equal lines, blank in even blocks and a brace in odd ones, closed by a
        // line that occurs once and can anchor the match; 40 blocks make 8,040 lines.
        runs.insert(runs.end(), 200, block % 2 ? "}" : "");
        runs.push_back("unique " + std::to_string(block));
    }
    entries.push_back({"long runs of duplicates", diff_test::join_lines(runs),
                       diff_test::join_lines(diff_test::edit_lines(runs, random, 30, "u"))});
    return entries;
}

TEST(diff_probe, hunks_equal_git_and_apply_to_the_new_file_exactly) {
    const unsigned seed = 90210;
    std::mt19937 random(seed);
    test_support::temp_dir dir;
    for (const corpus_entry& entry : corpus(random)) {
        test_support::write_file(dir / "old", entry.old_text);
        test_support::write_file(dir / "new", entry.new_text);
        const auto probe = test_support::run_command(
            {test_support::test_binary("repo_probe"), "diff", "old", "new"}, dir.path());
        // The probe exits with 0 whether or not the files differ, so any other code is a failure,
        // and the ASSERT then ends the whole corpus run.
        ASSERT_EQ(probe.exit_code, 0) << entry.name << ": " << probe.err;
        EXPECT_EQ(probe.out,
                  diff_test::git_unified(entry.old_text, entry.new_text, {"-U3", "--inter-hunk-context=3"}))
            << entry.name << ", seed " << seed;
        // git apply rejects an empty patch, so equal texts are checked for empty output instead.
        if (entry.old_text != entry.new_text) {
            EXPECT_EQ(diff_test::git_apply(entry.old_text, probe.out), entry.new_text)
                << entry.name << ", seed " << seed;
        } else {
            EXPECT_EQ(probe.out, "") << entry.name;
        }
    }
}

TEST(diff_probe, reports_unreadable_files) {
    test_support::temp_dir dir;
    const auto probe = test_support::run_command(
        {test_support::test_binary("repo_probe"), "diff", dir / "missing", dir / "missing"});
    EXPECT_EQ(probe.exit_code, 1);
    EXPECT_NE(probe.err.find("cannot open"), std::string::npos);
}

TEST(merge_file_probe, clean_merges_equal_git_and_conflicts_use_the_engine_markers) {
    test_support::temp_dir dir;
    const std::string real = source_file("src/core/diff/line_diff_compare.cpp");
    // The edits below reach up to index 154, so the source file needs at least 155 lines. Ours
    // changes index 10 and inserts before 60, theirs changes 100 and removes 150 to 154; the wide
    // gaps keep the two sides from touching, which would be a conflict.
    std::vector<std::string> base = diff_test::split_lines(real);
    std::vector<std::string> ours = base, theirs = base;
    ours[10] = "// ours changed this line";
    ours.insert(ours.begin() + 60, "// ours added this line");
    theirs[100] = "// theirs changed this line";
    theirs.erase(theirs.begin() + 150, theirs.begin() + 155);
    struct case_files {
        const char* name;
        std::string ours, base, theirs;
        // Empty means the merge is expected to be clean, and this alone decides which branch below
        // runs.
        std::string expected_when_conflicting;
    } const cases[] = {
        {"real file, separate changes", diff_test::join_lines(ours), real, diff_test::join_lines(theirs), ""},
        {"CRLF real file, separate changes", to_crlf(diff_test::join_lines(ours)), to_crlf(real),
         to_crlf(diff_test::join_lines(theirs)), ""},
        {"same change on both sides", diff_test::join_lines(ours), real, diff_test::join_lines(ours), ""},
        {"empty base", "a\n", "", "a\n", ""},
        {"no final newline", "X\n1\n2\n3\nz", "x\n1\n2\n3\nz", "x\n1\n2\n3\nZ", ""},
        {"conflict", "a\nours\nc\n", "a\nb\nc\n", "a\ntheirs\nc\n",
         "a\n<<<<<<< ours\nours\n||||||| base\nb\n=======\ntheirs\n>>>>>>> theirs\nc\n"},
    };
    for (const case_files& c : cases) {
        test_support::write_file(dir / "ours", c.ours);
        test_support::write_file(dir / "base", c.base);
        test_support::write_file(dir / "theirs", c.theirs);
        const auto probe = test_support::run_command(
            {test_support::test_binary("repo_probe"), "merge-file", "ours", "base", "theirs"}, dir.path());
        ASSERT_EQ(probe.exit_code, 0) << c.name << ": " << probe.err;
        const auto git = test_support::git(dir.path(), {"merge-file", "-p", "ours", "base", "theirs"});
        if (c.expected_when_conflicting.empty()) {
            EXPECT_EQ(git.exit_code, 0) << c.name;
            EXPECT_EQ(probe.out, git.out) << c.name;
        } else {
            // git merge-file exits with a positive code on conflicts while the probe exits with 0,
            // so the two codes are not compared. The texts are not compared either, since git's
            // default markers leave out the base section.
            EXPECT_GT(git.exit_code, 0) << c.name;
            EXPECT_EQ(probe.out, c.expected_when_conflicting) << c.name;
        }
    }
}

} // namespace
