// The blame popup's texts: a line of another commit links to it, a moved line links to where it
// came from, a line of the blamed commit has no link; every repository text arrives escaped.
#include "corvane/diff/blame/blame_popup_text.h"
#include "corvane/operations/graph/locked_graph.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ids built here differ in the first byte alone, so 0xaa, 0xbb and 0xcc give three distinct
// non-zero ids whose hex texts cannot be mistaken for one another.
ostrel::object_id id_with(uint8_t first) {
    ostrel::object_id id;
    id.bytes.fill(0x11);
    id.bytes[0] = first;
    return id;
}

struct popup_fixture : testing::Test {
    commit_graph graph;
    ostrel::object_id parent_id = id_with(0xaa);
    ostrel::object_id blamed_id = id_with(0xbb);
    ostrel::object_id other_id = id_with(0xcc);
    commit_summary* blamed = nullptr;
    commit_summary* other = nullptr;
    const ostrel::packed_time now = ostrel::pack_time(1700000000, 0);

    void SetUp() override {
        // The nodes are added and filled through this locked view, which ends with SetUp; the
        // tests then use the kept node pointers without it.
        const locked_graph held(graph);
        commit_summary* parent = held.get_or_add_commit(parent_id);
        commit_fields fields;
        fields.commit_time = ostrel::pack_time(1600000000, 0);
        held.fill_commit(parent, fields, nullptr, 0, nullptr);
        blamed = held.get_or_add_commit(blamed_id);
        const substring subject("Fix <script> & friends");
        // The parent recorded here is what a moved line's link must lead to, since the block was
        // still at its origin in that commit.
        held.fill_commit(blamed, fields, &parent_id, 1, &subject);
        other = held.get_or_add_commit(other_id);
        const substring plain("Plain subject");
        held.fill_commit(other, fields, nullptr, 0, &plain);
    }
    blame_line entry(commit_summary* node) {
        blame_line e;
        e.commit = node;
        e.author_name = "Ada";
        e.author_email = "ada@example.com";
        // Lines are counted from zero in an entry: 41 reaches the link unchanged, just as an
        // origin line of 6 stays 6 in the link but reads as 7 in the text.
        e.line_in_commit = 41;
        return e;
    }
    std::string date() {
        // The expected date comes from the formatter itself, with the same clock format and `now`
        // as the popup, so the tests pin where the date stands and not how it is worded.
        return format_age_and_date(blamed->commit_time, clock_format::twenty_four_hour, now);
    }
};

TEST_F(popup_fixture, the_first_line_links_to_the_commit_or_the_origin) {
    const blame_popup_text of_other =
        make_blame_popup(entry(other), blamed_id, clock_format::twenty_four_hour, now);
    EXPECT_NE(of_other.html.find("<a href=\".\">" + ostrel::to_hex(other_id) + "</a><br>"), std::string::npos)
        << of_other.html;
    ASSERT_TRUE(of_other.has_link);
    EXPECT_EQ(of_other.link.commit, other_id);
    EXPECT_EQ(of_other.link.path, "");
    EXPECT_EQ(of_other.link.line, 41u);

    blame_line moved = entry(blamed);
    // The angle brackets make the two uses of the path differ: the html must hold the escaped
    // form, the link the raw one, because the link's path is used to find the file and is not
    // shown.
    moved.origin_path = "src/old<name>.c";
    moved.origin_line = 6;
    const blame_popup_text of_moved = make_blame_popup(moved, blamed_id, clock_format::twenty_four_hour, now);
    EXPECT_NE(of_moved.html.find("Moved from <a href=\"o\">src/old&lt;name&gt;.c:7</a> in " +
                                 ostrel::to_short_hex(blamed_id) + "<br>"),
              std::string::npos)
        << of_moved.html;
    EXPECT_EQ(of_moved.link.commit, parent_id) << "the origin is read in the parent";
    EXPECT_EQ(of_moved.link.path, "src/old<name>.c") << "the link keeps the path itself";
    EXPECT_EQ(of_moved.link.line, 6u);

    // An entry of the blamed commit with no origin path is the third case: plain words in place of
    // a link.
    const blame_popup_text added =
        make_blame_popup(entry(blamed), blamed_id, clock_format::twenty_four_hour, now);
    EXPECT_FALSE(added.has_link);
    EXPECT_EQ(added.html.find("<a "), std::string::npos);
    // Starting the search at the closing style tag also pins that nothing stands between the style
    // block and the first line.
    EXPECT_NE(
        added.html.find("</style>Added in this commit<br>" + date() + "<br>Ada &lt;ada@example.com&gt;<br>"),
        std::string::npos)
        << added.html;
}

TEST_F(popup_fixture, repository_texts_are_escaped_and_kept_whole) {
    blame_line e = entry(blamed);
    e.author_name = "<b>&";
    // The quotation marks are expected back unchanged, while <, > and & become entities, so the
    // pasted anchor shows up as text and opens no element.
    e.author_email = "x\"><a href=\"velv:run_command\">y";
    e.origin_path = "";
    const blame_popup_text popup = make_blame_popup(e, blamed_id, clock_format::twenty_four_hour, now);
    EXPECT_NE(popup.html.find("<br>&lt;b&gt;&amp; &lt;x\"&gt;&lt;a href=\"velv:run_command\"&gt;y&gt;<br>"),
              std::string::npos)
        << popup.html;
    EXPECT_NE(popup.html.find("<br>Fix &lt;script&gt; &amp; friends"), std::string::npos) << popup.html;
    EXPECT_EQ(popup.html.find("<b>"), std::string::npos);

    // Long texts are not cut: a path of 3000 characters with a multi-byte character at the end.
    blame_line moved = entry(blamed);
    // The last two bytes are one UTF-8 character, so a cut by length, or one inside that
    // character, would make the search below fail.
    moved.origin_path = std::string(3000, 'p') + "\xc3\xa9";
    // The line number does not fit in 32 bits: 2^40 narrowed to 32 bits is 0 and would be shown as
    // 1 instead of 1099511627777.
    moved.origin_line = uint64_t(1) << 40;
    const blame_popup_text long_popup =
        make_blame_popup(moved, blamed_id, clock_format::twenty_four_hour, now);
    EXPECT_NE(
        long_popup.html.find(moved.origin_path + ":" + std::to_string((uint64_t(1) << 40) + 1) + "</a>"),
        std::string::npos);
    // The subject is looked for again because a text cut after the long path would lose it.
    EXPECT_NE(long_popup.html.find("Fix &lt;script&gt; &amp; friends"), std::string::npos);
}

} // namespace
