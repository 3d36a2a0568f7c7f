// The merge view's lexed texts: merge scopes on the lines and characters each side changed, the
// merged text, and the line-end mode all three sides share.
#include "corvane/lexed/merge/merge_lines.h"
#include "corvane/lexed/support/lexed_dump.h"

#include <gtest/gtest.h>

namespace {

using lexed_test::dump_file;
using lexed_test::expect_golden;
using lexed_test::plain_environment;

// Merges three short texts with build_merge_lines and looks at the tokens of the resulting sides.
// line_scopes joins the scopes of one line's tokens, each followed by a bar and a missing scope
// left blank; line_has searches that string, and dump_file shows whole sides. One test follows the
// scopes and the merged text, the other the line-end mode that the sides have in common.
std::string line_scopes(const lexed_file& file, size_t line) {
    std::string scopes;
    for (uint64_t at = file.lines[line].first_token; at < file.lines[line].end_token; ++at)
        scopes += (file.tokens[at].scope ? file.tokens[at].scope->text().to_string() : "") + "|";
    return scopes;
}

// A plain substring search: "merge-left" finds every scope of that side, while
// "diff.inserted.merge-left" does not match the character scope "diff.inserted.char.merge-left".
bool line_has(const lexed_file& file, size_t line, const std::string& scope) {
    return line_scopes(file, line).find(scope) != std::string::npos;
}

TEST(merge_lines, each_side_carries_the_scopes_of_what_it_changed) {
    plain_environment environment;
    const std::string base = "a\nb\nc\nd\ne\nf\ng\nh\ni\n";
    const std::string ours = "a\nB\nc\nd\ne\nf\ng\nh\ni\n";
    const std::string theirs = "a\nb\nc\nd\ne\nf\ng\nh theirs\ni\n";
    lexed_merge merge;
    build_merge_lines(merge, base, ours, theirs, encoding_utf8, environment.syntax);
    expect_golden("merge.txt", "base:\n" + dump_file(merge.base) + "ours:\n" + dump_file(merge.ours) +
                                   "theirs:\n" + dump_file(merge.theirs) + "merged:\n" +
                                   dump_file(merge.merged));

    // The loop below indexes nine lines on each side.
    ASSERT_EQ(merge.ours.lines.size(), 9u);
    ASSERT_EQ(merge.theirs.lines.size(), 9u);
    for (size_t line = 0; line < 9; ++line) {
        EXPECT_EQ(line_has(merge.ours, line, "diff.inserted.merge-left"), line == 1) << line;
        EXPECT_EQ(line_has(merge.theirs, line, "diff.inserted.merge-right"), line == 7) << line;
        EXPECT_FALSE(line_has(merge.ours, line, "merge-right")) << line;
        EXPECT_FALSE(line_has(merge.theirs, line, "merge-left")) << line;
        // The base carries the deletions of both sides, so it is marked at both places.
        EXPECT_EQ(line_has(merge.base, line, "diff.deleted.merge-base"), line == 1 || line == 7) << line;
    }
    EXPECT_TRUE(line_has(merge.theirs, 7, "diff.inserted.char.merge-right"));
    EXPECT_TRUE(line_has(merge.ours, 1, "diff.inserted.char.merge-left"));
    EXPECT_EQ(dump_file(merge.merged), "a\\n\nB\\n\nc\\n\nd\\n\ne\\n\nf\\n\ng\\n\nh theirs\\n\ni\\n\n");
    for (const ostrel::merge_region& region : merge.regions)
        EXPECT_FALSE(region.conflict);
}

TEST(merge_lines, line_ends_are_converted_only_when_every_side_is_crlf) {
    plain_environment environment;
    lexed_merge merge;
    // Theirs adds a line at the top and ours changes the second one, so the merged text has to
    // take from both.
    build_merge_lines(merge, "a\r\nb\r\n", "a\r\nB\r\n", "x\r\na\r\nb\r\n", encoding_utf8,
                      environment.syntax);
    EXPECT_EQ(merge.ours.newline_mode, decoded_line_endings::normalised);
    EXPECT_EQ(dump_file(merge.merged), "x\\n\na\\n\nB\\n\n");
    // The same object is filled again, and the results of the first merge must not show. One side
    // with bare line feeds is enough to leave all three unconverted.
    build_merge_lines(merge, "a\r\nb\r\n", "a\nB\n", "x\r\na\r\nb\r\n", encoding_utf8, environment.syntax);
    EXPECT_EQ(merge.ours.newline_mode, decoded_line_endings::kept);
    EXPECT_EQ(merge.base.newline_mode, decoded_line_endings::kept);
    // The base still has its carriage returns, which the dump writes as a visible escape.
    EXPECT_NE(dump_file(merge.base).find("\\r"), std::string::npos);
}

} // namespace
