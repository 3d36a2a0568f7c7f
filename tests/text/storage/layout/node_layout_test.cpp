// Per-node layout records: what an edit lays out again, what it leaves alone, and that the kept
// records always equal a layout from scratch.
#include "text/storage/model/line_layout.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/test_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u32string indented_lines(int count) {
    std::u32string text;
    for (int i = 0; i < count; ++i) {
        text.append(size_t(i % 4), U'\t');
        text += U"line " + std::u32string(size_t(i % 7), U'x') + U"\n";
    }
    return text;
}

// Once constructed, the whole text is tokenised and laid out under layout 0 with nothing left
// dirty, so work counted afterwards belongs to the edit a test makes. The default wrap width is
// too large for these lines to wrap.
struct laid_out : storage_fixture {
    fixed_advance_font font;
    layout_params params;

    explicit laid_out(const std::u32string& text, float wrap = 1e9f) : storage_fixture(text) {
        params.font = &font;
        params.tab_width = 32;
        params.wrap_width = wrap;
        storage.register_layout(params);
        storage.tokenise_to(storage.size());
        storage.lay_out_dirty();
    }
    size_t node_count() {
        size_t n = 0;
        for (chunk_node* node = storage.tree().first(); node; node = node->next)
            ++n;
        return n;
    }
    // Records are returned by value, so a list taken before an edit or a registration keeps the
    // old state for comparison.
    std::vector<layout_record> records(size_t k) {
        std::vector<layout_record> out;
        for (chunk_node* node = storage.tree().first(); node; node = node->next)
            out.push_back(node->layouts[k]);
        return out;
    }
};

// Sizes are compared without tolerance: a record that was left alone has to be identical, not
// merely close.
void expect_same(const layout_record& a, const layout_record& b, const std::string& where) {
    EXPECT_TRUE(a.start == b.start) << where;
    EXPECT_TRUE(a.end == b.end) << where;
    EXPECT_EQ(a.height, b.height) << where;
    EXPECT_EQ(a.trailing_height, b.trailing_height) << where;
    EXPECT_EQ(a.width, b.width) << where;
}

TEST(node_layout, an_empty_storage_lays_out_to_the_origin) {
    laid_out f({});
    const layout_record& r = f.storage.tree().first()->layouts[0];
    EXPECT_TRUE(r.start == origin_layout_state(f.params));
    EXPECT_TRUE(r.end == origin_layout_state(f.params));
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(r.width, 0);
    // Even with no text there is one node, and the row of the unfinished last line is held in
    // trailing_height instead of height.
    EXPECT_EQ(r.trailing_height, 16);
}

TEST(node_layout, typing_on_the_last_line_lays_out_one_node) {
    laid_out f(indented_lines(3000));
    // With only a node or two, laying out a single one would prove little.
    ASSERT_GT(f.node_count(), 5u);
    // The counter is a running total, so each test takes its value before the edit and checks the
    // difference.
    const uint64_t before = f.storage.nodes_laid_out;
    f.insert(f.storage.size(), U"z");
    f.storage.lay_out_dirty();
    EXPECT_EQ(f.storage.nodes_laid_out - before, 1u);
}

TEST(node_layout, a_line_feed_early_leaves_later_records_alone) {
    laid_out f(indented_lines(3000));
    // Brings the summaries up to date so that the extent read next is a sound baseline for the 16
    // added by the new row.
    f.storage.update_layout_aggregates(f.storage.tree().root());
    const layout_point extent = f.storage.layout_extent(0);
    // This has to be a copy; a reference would compare the record with itself after the edit.
    const layout_record last = f.storage.tree().last()->layouts[0];
    const uint64_t before = f.storage.nodes_laid_out;
    f.insert(3, U"\n");
    f.storage.lay_out_dirty();
    EXPECT_LE(f.storage.nodes_laid_out - before, 2u) << "the node and a split-off neighbour at most";
    expect_same(f.storage.tree().last()->layouts[0], last, "last node");
    EXPECT_EQ(f.storage.layout_extent(0).y, extent.y + 16) << "the summaries carry the new line";
}

TEST(node_layout, a_changed_start_state_travels_on) {
    // Deepening the first line changes the level counters handed on; every node's start state
    // must still be its predecessor's end state.
    laid_out f(indented_lines(3000));
    const uint64_t before = f.storage.nodes_laid_out;
    f.insert(0, U"\t\t\t\t\t\t");
    f.storage.lay_out_dirty();
    EXPECT_GT(f.storage.nodes_laid_out - before, 1u);
    // Stops at the last node, which has no successor to hand its end state to.
    for (chunk_node* n = f.storage.tree().first(); n->next; n = n->next)
        EXPECT_TRUE(n->next->layouts[0].start == n->layouts[0].end);
    // Widening the first line past the wrap width changes nothing handed on.
    laid_out g(indented_lines(3000), 200);
    const uint64_t wrapped = g.storage.nodes_laid_out;
    // The extra rows add height to the first node, but the state after its line feed is unchanged,
    // so the nodes that follow need no new layout.
    g.insert(2, std::u32string(60, U'w'));
    g.storage.lay_out_dirty();
    EXPECT_LE(g.storage.nodes_laid_out - wrapped, 2u);
}

TEST(node_layout, a_second_layout_leaves_the_first_alone) {
    laid_out f(indented_lines(2000));
    const std::vector<layout_record> first = f.records(0);
    layout_params narrow = f.params;
    narrow.wrap_width = 40;
    f.storage.register_layout(narrow);
    const std::vector<layout_record> again = f.records(0);
    // The loop indexes both lists together, so a differing node count has to stop the test here.
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        expect_same(again[i], first[i], "node " + std::to_string(i));
    double wrapped = 0;
    double unwrapped = 0;
    for (const layout_record& r : f.records(1))
        wrapped += r.height;
    for (const layout_record& r : first)
        unwrapped += r.height;
    EXPECT_GT(wrapped, unwrapped) << "the narrow layout wraps";
}

TEST(node_layout, removing_the_first_node_restarts_from_the_origin) {
    laid_out f(indented_lines(3000));
    chunk_node* second = f.storage.tree().first()->next;
    const int64_t cut = chunk_tree_offset(f.storage.tree(), second);
    // If the second node already started from the origin state, the final check would pass even
    // without a restart. This has to be read before the edit changes the nodes.
    ASSERT_FALSE(second->layouts[0].start == origin_layout_state(f.params));
    // Removing two characters beyond the first node makes the edit reach into the second as well.
    // Whichever node ends up first must start from the origin, not from the state its former
    // predecessor handed on.
    f.replace(0, cut + 2, U"");
    f.storage.lay_out_dirty();
    EXPECT_TRUE(f.storage.tree().first()->layouts[0].start == origin_layout_state(f.params));
}

} // namespace
