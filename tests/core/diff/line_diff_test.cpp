// The line-diff engine: exact output on small cases, sink and callback contracts, and agreement
// with git on seeded random texts under every flag.
#include "core/diff/line_diff.h"
#include "support/diff_test_text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using diff_test::unified;

// Drives the line-diff engine in two ways: through unified(), which returns the diff as text, and
// through compute_line_diff with small sinks and callbacks that record what they receive. Tables
// pin down headers, white-space flags and missing final line feeds, while the random test takes
// its expected text from git. Sinks and callbacks get their state as an untyped pointer, so the
// cast inside must match the object whose address the test passed. They return 0 to continue, and
// -1 from a sink ends the run.
struct output_case {
    const char* name;
    std::string old_text;
    std::string new_text;
    uint32_t flags;
    // Passed to unified twice, as the context and as the inter-hunk context.
    int context;
    std::string expected;
};

TEST(line_diff, writes_the_expected_hunks_for_each_case) {
    const uint32_t all_ws = line_diff_flags::whitespace_mask;
    const output_case cases[] = {
        {"two empty texts", "", "", 0, 3, ""},
        {"identical texts", "a\nb\n", "a\nb\n", 0, 3, ""},
        {"empty old text", "", "a\n", 0, 3, "@@ -0,0 +1 @@\n+a\n"},
        {"empty new text", "a\nb\n", "", 0, 3, "@@ -1,2 +0,0 @@\n-a\n-b\n"},
        {"one line removed without context", "1\n2\n3\n4\n5\n6\n", "1\n2\n3\n4\n6\n", 0, 0,
         "@@ -5 +4,0 @@\n-5\n"},
        {"missing final line feed is a change", "a", "a\n", 0, 3,
         "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n"},
        {"missing final line feed under a white-space flag", "a", "a\n",
         line_diff_flags::ignore_whitespace_at_eol, 3, ""},
        {"context line without final line feed", "a\nb\nc", "x\nb\nc", 0, 3,
         "@@ -1,3 +1,3 @@\n-a\n+x\n b\n c\n\\ No newline at end of file\n"},
        {"all white space: inner run and CR", "a b\n", "a  b\r\n", all_ws, 3, ""},
        {"all white space: removed space", "a b\n", "ab\n", all_ws, 3, ""},
        {"at end of line: trailing space", "a \n", "a\n", line_diff_flags::ignore_whitespace_at_eol, 3, ""},
        {"at end of line: inner space counts", "a b\n", "ab\n", line_diff_flags::ignore_whitespace_at_eol, 0,
         "@@ -1 +1 @@\n-a b\n+ab\n"},
        {"change of amount: longer run", "a b\n", "a   b\n", line_diff_flags::ignore_whitespace_change, 3,
         ""},
        {"change of amount: removed run counts", "a b\n", "ab\n", line_diff_flags::ignore_whitespace_change,
         0, "@@ -1 +1 @@\n-a b\n+ab\n"},
        {"context comes from the new text", "a\nb \nc\n", "a\nb\nC\n",
         line_diff_flags::ignore_whitespace_change, 3, "@@ -1,3 +1,3 @@\n a\n b\n-c\n+C\n"},
        {"added copy of the line above goes low", "x\ny\nz\n", "x\ny\ny\nz\n", 0, 0, "@@ -2,0 +3 @@\n+y\n"},
        {"CRLF lines keep their CR", "a\r\nb\r\n", "a\r\nc\r\n", 0, 0, "@@ -2 +2 @@\n-b\r\n+c\r\n"},
    };
    for (const output_case& c : cases) {
        // Starts at a value other than the expected 0, so a status that was not written fails the
        // check below.
        int status = 1;
        EXPECT_EQ(unified(c.old_text, c.new_text, c.flags, c.context, c.context, &status), c.expected)
            << c.name;
        EXPECT_EQ(status, 0) << c.name;
    }
}

// Both ends are included and every line ends with a line feed, the last one too. If from is
// greater than to, the text is empty.
std::string numbered_lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

// The first header opens the text and has no line feed before it; later ones are searched with
// that line feed, so "@@ -" in the middle of a line is not counted as another hunk. Starting at at
// + 1 keeps the search from finding the same header again.
size_t hunk_count(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("@@ -"); at != std::string::npos; at = text.find("\n@@ -", at + 1))
        ++n;
    return n;
}

TEST(line_diff, joins_changes_up_to_twice_the_context_plus_the_inter_hunk_context_apart) {
    const std::string old_text = numbered_lines(1, 30);
    // Lines 5 and 15 changed: 9 unchanged lines between; lines 5 and 16: 10.
    std::string nine = old_text, ten = old_text;
    nine.replace(nine.find("\n5\n") + 1, 1, "five");
    nine.replace(nine.find("\n15\n") + 1, 2, "fifteen");
    ten.replace(ten.find("\n5\n") + 1, 1, "five");
    ten.replace(ten.find("\n16\n") + 1, 2, "sixteen");
    // With 3 and 3 the limit is 2 * 3 + 3 = 9 unchanged lines, so nine still join and ten do not.
    // With 0 and 0 the limit is 0, and the nine-line gap splits as well.
    EXPECT_EQ(hunk_count(unified(old_text, nine, 0, 3, 3)), 1u);
    EXPECT_EQ(hunk_count(unified(old_text, ten, 0, 3, 3)), 2u);
    EXPECT_EQ(hunk_count(unified(old_text, nine, 0, 0, 0)), 2u);
    EXPECT_EQ(unified(old_text, ten, 0, 3, 3).substr(0, 20), "@@ -2,7 +2,7 @@\n 2\n ");
}

struct sink_calls {
    std::vector<int> buffer_counts;
    // Zero-based index of the call to refuse. The default of -1 matches no call, because the index
    // is computed after the call has been logged.
    int fail_at = -1;
};

// Logs before it decides, so a refused call is counted too.
int log_and_maybe_fail(void* data, const text_span*, int count) {
    auto& log = *static_cast<sink_calls*>(data);
    log.buffer_counts.push_back(count);
    return int(log.buffer_counts.size()) - 1 == log.fail_at ? -1 : 0;
}

TEST(line_diff, sends_headers_as_one_buffer_and_lines_as_two_or_three) {
    sink_calls log;
    line_diff_emit_config config;
    const std::string old_text = "a\nb", new_text = "a\nc";
    EXPECT_EQ(
        compute_line_diff({old_text.data(), 3}, {new_text.data(), 3}, 0, config, {&log, log_and_maybe_fail}),
        0);
    // One header, then the removed b and the added c. Both are last lines without a line feed,
    // which makes three buffers instead of two. No entry stands for the unchanged a, so a default
    // config writes no context.
    EXPECT_EQ(log.buffer_counts, (std::vector<int>{1, 3, 3}));
}

TEST(line_diff, stops_at_once_when_the_sink_refuses) {
    sink_calls log;
    // Accepts the header and refuses the first line after it. The texts differ in their first and
    // last lines, so more output would follow if the engine did not stop.
    log.fail_at = 1;
    line_diff_emit_config config;
    const std::string old_text = numbered_lines(1, 40), new_text = "x\n" + numbered_lines(2, 39) + "y\n";
    EXPECT_EQ(compute_line_diff({old_text.data(), int64_t(old_text.size())},
                                {new_text.data(), int64_t(new_text.size())}, 0, config,
                                {&log, log_and_maybe_fail}),
              -1);
    EXPECT_EQ(log.buffer_counts.size(), 2u);
}

struct reported_hunk {
    int64_t old_start, old_count, new_start, new_count;
    bool operator==(const reported_hunk&) const = default;
};

TEST(line_diff, reports_grouped_hunks_through_the_callback_instead_of_the_sink) {
    std::vector<reported_hunk> hunks;
    line_diff_emit_config config;
    // Without captures the lambda converts to a plain function pointer, so the vector has to
    // arrive through data, which is the sink's own data pointer.
    config.hunk_callback = [](int64_t a, int64_t b, int64_t c, int64_t d, void* data) {
        static_cast<std::vector<reported_hunk>*>(data)->push_back({a, b, c, d});
        return 0;
    };
    sink_calls log;
    const std::string old_text = numbered_lines(1, 20);
    std::string new_text = old_text;
    new_text.replace(new_text.find("\n3\n") + 1, 1, "three\nextra");
    // This sink refuses every call, so a result of 0 also shows that nothing was written to it.
    const line_diff_sink sink{&hunks, [](void*, const text_span*, int) { return -1; }};
    EXPECT_EQ(compute_line_diff({old_text.data(), int64_t(old_text.size())},
                                {new_text.data(), int64_t(new_text.size())}, 0, config, sink),
              0);
    EXPECT_EQ(hunks, (std::vector<reported_hunk>{{2, 1, 2, 2}}));
}

TEST(line_diff, common_lines_mode_writes_only_the_unchanged_new_lines) {
    std::string out;
    line_diff_emit_config config;
    config.emit_flags = line_diff_emit_flags::emit_common_lines;
    const std::string old_text = "a\nb\nc\n", new_text = "a\nB\nc\n";
    const line_diff_sink sink{&out, [](void* data, const text_span* buffers, int count) {
                                  for (int i = 0; i < count; ++i)
                                      static_cast<std::string*>(data)->append(buffers[i].data,
                                                                              size_t(buffers[i].size));
                                  return 0;
                              }};
    EXPECT_EQ(compute_line_diff({old_text.data(), 6}, {new_text.data(), 6}, 0, config, sink), 0);
    // Neither headers nor line prefixes may appear in this mode, and the changed B is left out.
    EXPECT_EQ(out, "a\nc\n");
}

TEST(line_diff, write_decimal_writes_digits_and_a_terminator) {
    char buffer[24];
    // The result counts the digits without the terminator, so seven digits occupy eight
    // characters.
    EXPECT_EQ(write_decimal(buffer, 0), 1);
    EXPECT_STREQ(buffer, "0");
    EXPECT_EQ(write_decimal(buffer, 1234567), 7);
    EXPECT_STREQ(buffer, "1234567");
}

// Lines built from few tokens and varied white space, so that every white-space flag matters.
std::vector<std::string> spaced_lines(std::mt19937& random, int count) {
    static const char* const tokens[] = {"a", "b", "if", "x", "{", "}"};
    static const char* const spaces[] = {" ", "  ", "\t", " \t"};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        // About one line in six is empty or holds nothing but spaces, which gives the blank-line
        // flag something to ignore.
        if (random() % 6 == 0) {
            line = random() % 2 ? "" : "  ";
        } else {
            const int words = 1 + int(random() % 3);
            for (int w = 0; w < words; ++w) {
                // Words are always separated, while the first word gets leading white space just
                // one time in four.
                if (w || random() % 4 == 0)
                    line += spaces[random() % 4];
                line += tokens[random() % 6];
            }
        }
        if (random() % 5 == 0)
            line += random() % 2 ? " " : "\r";
        lines.push_back(line);
    }
    return lines;
}

// Works on its own copy and alters about a quarter of the lines, in white space alone. Some of
// these edits count under one flag and not another: turning "a b" into "ab" is a change for -b but
// not for -w.
std::vector<std::string> respace(std::vector<std::string> lines, std::mt19937& random) {
    for (std::string& line : lines) {
        if (random() % 4)
            continue;
        switch (random() % 3) {
        case 0:
            line += " ";
            break;
        case 1:
            // A line without a space is left as it is, here and in the branch below.
            if (const size_t at = line.find(' '); at != std::string::npos)
                line.insert(at, "\t");
            break;
        default:
            if (const size_t at = line.find(' '); at != std::string::npos)
                line.erase(at, 1);
        }
    }
    return lines;
}

// The flags and the git options of a row must ask for the same thing, since the test compares the
// two outputs as they are.
struct flag_case {
    const char* name;
    uint32_t flags;
    std::vector<std::string> git_options;
};

TEST(line_diff, agrees_with_git_on_random_texts_under_every_flag) {
    const flag_case flag_cases[] = {
        {"none", 0, {}},
        {"minimal", line_diff_flags::need_minimal, {"--minimal"}},
        {"ignore white space", line_diff_flags::ignore_whitespace, {"-w"}},
        {"ignore white-space change", line_diff_flags::ignore_whitespace_change, {"-b"}},
        {"ignore white space at end of line",
         line_diff_flags::ignore_whitespace_at_eol,
         {"--ignore-space-at-eol"}},
        {"all three white-space flags",
         line_diff_flags::whitespace_mask,
         {"-w", "-b", "--ignore-space-at-eol"}},
        {"ignore blank lines", line_diff_flags::ignore_blank_lines, {"--ignore-blank-lines"}},
    };
    const unsigned seed = 20240611;
    // One generator serves all rows, so adding, removing or reordering rows changes the texts that
    // later rows get.
    std::mt19937 random(seed);
    for (const flag_case& f : flag_cases) {
        // Contexts repeat every three rounds and lengths every four, so twelve rounds cover each
        // pairing once: the long texts of rounds 3, 7 and 11 meet contexts 0, 1 and 3.
        for (int round = 0; round < 12; ++round) {
            const int context = round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 3;
            // Every fourth round is long enough for frequent lines to be discarded before the comparison.
            const int length = round % 4 == 3 ? 300 + int(random() % 300) : 5 + int(random() % 60);
            const std::vector<std::string> old_lines = spaced_lines(random, length);
            const std::vector<std::string> new_lines = respace(
                diff_test::edit_lines(old_lines, random, round % 4 == 3 ? 30 : int(random() % 6), "n"),
                random);
            const std::string old_text = diff_test::join_lines(old_lines, random() % 5 != 0);
            const std::string new_text = diff_test::join_lines(new_lines, random() % 5 != 0);
            std::vector<std::string> options = f.git_options;
            // Both numbers are given to git explicitly, matching the two context arguments of
            // unified; otherwise its own defaults would group the hunks differently.
            options.push_back("-U" + std::to_string(context));
            options.push_back("--inter-hunk-context=" + std::to_string(context));
            EXPECT_EQ(unified(old_text, new_text, f.flags, context, context),
                      diff_test::git_unified(old_text, new_text, options))
                << f.name << ", round " << round << ", seed " << seed << "\nold:\n"
                << old_text << "\nnew:\n"
                << new_text;
        }
    }
}

} // namespace
