// One-line HTML: the segments, flags and links a fragment yields, and what malformed input leaves.
#include "support/log_capture.h"
#include "ui/html/parse/html_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarirevu;

// Each segment as text|flags|href, the way the table below spells it.
std::string describe(const line_segment_list& list) {
    std::string out;
    for (const line_segment& segment : list.segments) {
        out += "[" + std::string(segment.text.begin, segment.text.end) + "|" + std::to_string(segment.flags);
        // A link without an href prints its flags alone, [here|16], so an empty href and an absent
        // one look the same here.
        if (!segment.href.empty())
            out += "|" + std::string(segment.href.begin, segment.href.end);
        out += "]";
    }
    return out;
}

// An empty log means that nothing may be logged; otherwise the lines must match in number and
// order.
struct line_case {
    const char* name;
    std::string input;
    std::string segments;
    std::vector<std::string> log;
};

// Flags are bits gathered from the open elements: b gives 1, code and tt 4, a 16, and i with u
// together 10, so text inside a, i and u carries 26. Outside monospace a run of spaces collapses
// to its first, even across a segment border. A wrong end tag drops the rest silently, while a
// stray less-than sign logs and ends the segments.
TEST(html_line, segment_table) {
    const line_case cases[] = {
        {"four segments",
         "first <b>bold</b> mid <code>a  b</code>",
         "[first |0][bold|1][ mid |0][a  b|4]",
         {}},
        {"link with href", "see <a href=\"velv://x\">here</a>", "[see |0][here|16|velv://x]", {}},
        {"link without href", "<a>here</a>", "[here|16]", {}},
        {"href joined around a reference", "<a href=\"a&amp;b\">x</a>", "[x|16|a&b]", {}},
        {"only an exact href is kept", "<a HREF=\"y\">x</a>", "[x|16]", {}},
        {"href on another element dropped", "<b href=\"y\">x</b>", "[x|1]", {}},
        {"nested flags", "<a href=\"h\"><i><u>x</u></i></a> y", "[x|26|h][ y|0]", {}},
        {"upper-case end tag closes", "<b>x</B> y", "[x|1][ y|0]", {}},
        {"mismatched end tag stops silently", "<b>x</i> y", "[x|1]", {}},
        {"end tag at the root stops", "x</b> y", "[x|0]", {}},
        {"unknown element keeps its text", "<span>x</span>", "[x|0]", {}},
        {"void element holds nothing", "a<br>b", "[a|0][b|0]", {}},
        {"outer spaces go", "   word   ", "[word|0]", {}},
        {"tab becomes a space", "one\ttwo", "[one|0][ |0][two|0]", {}},
        {"runs of spaces collapse", "a    b", "[a |0][b|0]", {}},
        {"space after bold collapses", "<b>x </b> y", "[x |1][y|0]", {}},
        {"monospace keeps its spaces", "<tt>  x  </tt>", "[  x  |4]", {}},
        {"line feed is kept", "a\nb", "[a\nb|0]", {}},
        {"unknown reference stays as written", "a &nosuch; b", "[a |0][&nosuch;|0][ b|0]", {}},
        {"error logs and stops",
         "kept < lost <b>x</b>",
         "[kept|0]",
         {"Parse Error:  lost <b>x</b> code: Unexpected character"}},
        {"later errors still logged",
         "a < b < c",
         "[a|0]",
         {"Parse Error:  b < c code: Unexpected character", "Parse Error:  c code: Unexpected character"}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, set up before parsing, keeps one case's log lines out of
        // the next.
        test_support::log_capture capture;
        line_segment_list list;
        parse_html_line(substring(c.input), list);
        EXPECT_EQ(describe(list), c.segments);
        EXPECT_EQ(capture.lines(), c.log);
    }
}

TEST(html_line, error_line_is_bounded) {
    // More than 5,000 bytes follow the bad character, and the log line may quote only a small part
    // of them.
    const std::string input = "x < " + std::string(5000, 'y');
    test_support::log_capture capture;
    line_segment_list list;
    parse_html_line(substring(input), list);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_LT(capture.lines()[0].size(), 200u);
    EXPECT_EQ(describe(list), "[x|0]");
}

TEST(html_line, clear_empties_list_and_arena) {
    line_segment_list list;
    parse_html_line(substring("<a href=\"a&amp;b\">&#65;</a>"), list);
    EXPECT_EQ(describe(list), "[A|16|a&b]");
    list.clear();
    EXPECT_TRUE(list.segments.empty());
    // Reusing the cleared list must give one plain segment, with no trace of the old link flag or
    // href.
    parse_html_line(substring("again"), list);
    EXPECT_EQ(describe(list), "[again|0]");
}

TEST(html_line, deep_nesting_does_not_recurse) {
    std::string input;
    // None of these is closed, so 100,000 elements are open when the x arrives, and a parser that
    // called itself for each level could exhaust the stack. Bold is a bit and not a count, so the
    // flags stay 1.
    for (int i = 0; i < 100000; ++i)
        input += "<b>";
    input += "x";
    line_segment_list list;
    parse_html_line(substring(input), list);
    EXPECT_EQ(describe(list), "[x|1]");
}

} // namespace
