// Mapping between text positions and layout points: round trips, the click cases, and a
// differential of incremental layout against a fresh storage after random edits.
#include "text/storage/layout/layout_walks.h"
#include "text/storage/model/line_layout.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/synthetic_chunks.h"
#include "text/storage/support/test_lexer.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct mapped : storage_fixture {
    fixed_advance_font font;
    layout_params params;
    SP<folds_list> folds = make_sp<folds_list>();
    int32_t k = 0;

    // The default width of 1e9 pixels is far beyond the longest line used here, so text wraps only
    // where a test passes its own width.
    explicit mapped(const std::u32string& text, float wrap = 1e9f, std::vector<text_region> folded = {})
        : storage_fixture(text) {
        folds->regions = std::move(folded);
        params.font = &font;
        params.tab_width = 32;
        params.wrap_width = wrap;
        params.pad_above = 2;
        params.pad_below = 1;
        params.indent_wrapped_lines = 1;
        params.folds = folds;
        k = storage.register_layout(params).index();
    }
    layout_point at(int64_t p) { return storage.text_to_layout(k, p); }
    int64_t hit(double x, double y, int32_t mode = 0) { return storage.layout_to_text(k, {x, y}, mode); }
};

// Both comparisons are strict because the ends of a fold are still visible positions, at the left
// and right edge of its marker. For {5, 40} the positions 6 to 39 are inside, while 5 and 40 are
// not.
bool inside_fold(const std::vector<text_region>& folds, int64_t p) {
    for (const text_region& f : folds)
        if (p > f.a && p < f.b)
            return true;
    return false;
}

void expect_round_trip(mapped& f) {
    // The end of the text is a position too, hence the loop runs up to and including size.
    for (int64_t p = 0; p <= f.storage.size(); ++p) {
        // Hidden text has no point that leads back to it: a hit on the marker gives the fold's
        // start or end, so a position between them cannot round trip.
        if (inside_fold(f.folds->regions, p))
            continue;
        const layout_point pt = f.at(p);
        EXPECT_EQ(f.hit(pt.x, pt.y), p) << "position " << p << " at (" << pt.x << ", " << pt.y << ")";
    }
}

TEST(position_mapping, positions_round_trip_through_points) {
    const std::u32string wrapped = U"int main() { return some_long_function_name(argument, other); }\n"
                                   U"\tx = 1;\n\t\tif (y) call_something_longer(a, b, c, d, e, f);\nend";
    {
        SCOPED_TRACE("wrapped and tabbed");
        mapped f(wrapped, 200);
        expect_round_trip(f);
    }
    {
        SCOPED_TRACE("folded");
        // The first line is 64 characters long with its line feed. The first fold stays within
        // that line, while the second hides the line feed at 71 and ends in the third line.
        mapped f(wrapped, 1e9f, {{5, 40}, {70, 90}});
        expect_round_trip(f);
    }
    {
        SCOPED_TRACE("phantoms");
        // A width of 200 holds fewer than 25 characters of 8 pixels, so the phantoms are tested
        // together with soft wraps.
        mapped f(wrapped, 200);
        f.storage.add_phantom(&f, 1, {10, 10}, std::make_unique<sized_phantom>(30, 10),
                              phantom_kind::inline_object);
        f.storage.add_phantom(&f, 2, {20, 20}, std::make_unique<sized_phantom>(30, 10),
                              phantom_kind::caret_preview);
        // Position 64 is the very start of the second line, and 75 below lies between the two
        // letters of "if", so one phantom stands at a line start and the other inside a word.
        f.storage.add_phantom(&f, 3, {64, 64}, std::make_unique<sized_phantom>(30, 10),
                              phantom_kind::block_above);
        f.storage.add_phantom(&f, 4, {75, 75}, std::make_unique<sized_phantom>(30, 12),
                              phantom_kind::under_line);
        expect_round_trip(f);
        // Only the character at 19 lies between the two positions, hence 8 pixels. If position 20
        // mapped behind the 30-pixel preview, the difference would be 38.
        const layout_point before = f.at(19);
        EXPECT_EQ(f.at(20).x, before.x + 8) << "the caret preview keeps the position after it in front of it";
    }
}

TEST(position_mapping, points_of_positions) {
    mapped f(U"ab\tc\nxyz");
    EXPECT_EQ(f.at(0), (layout_point{0, 2})) << "pad above is added";
    // "ab" ends at 16 and the tab fills up to the stop at 32, so the "c" behind it starts there
    // and the line feed follows at 40.
    EXPECT_EQ(f.at(3), (layout_point{32, 2})) << "after the tab";
    EXPECT_EQ(f.at(4), (layout_point{40, 2})) << "the line feed";
    EXPECT_EQ(f.at(5), (layout_point{0, 21}));
    EXPECT_EQ(f.at(8), (layout_point{24, 21})) << "the end";
    // A position past the end is answered as the end itself, at 8.
    EXPECT_EQ(f.at(100), (layout_point{24, 21}));
    // The width includes 8 pixels for the line feed after x 40, and the height is two lines of 19.
    // The extent carries no separate padding, since each line's height already contains its own.
    EXPECT_EQ(f.storage.layout_extent(f.k), (layout_point{48, 38}));
    mapped empty({});
    EXPECT_EQ(empty.at(0), (layout_point{0, 2}));
    EXPECT_EQ(empty.storage.layout_extent(empty.k), (layout_point{0, 19})) << "one line high";
}

TEST(position_mapping, clicks_find_the_nearest_boundary) {
    // The final line feed opens a third, empty line at y 38 to 57, which holds only position 10,
    // the end of the text.
    mapped f(U"abcd\nefgh\n");
    struct row {
        double x, y;
        int32_t mode;
        int64_t position;
        const char* what;
    };
    const row rows[] = {
        {500, 5, 0, 4, "right of a line end: before its line feed"},
        {20, 500, 0, 10, "below the last line: the end"},
        {20, 500, 1, 10, "below the last line, upward"},
        {17, -40, 0, 2, "above the first line: on the first line"},
        {13, 5, 0, 2, "halfway between 8 and 16 after the one-pixel shift: the later"},
        {12.5, 5, 0, 1, "just left of halfway"},
        {3, 25, 0, 5, "second line"},
        {0, 45, 0, 10, "the empty last line"},
        {3, 20, 2, 5, "downward: the line whose middle lies below"},
    };
    for (const row& r : rows)
        EXPECT_EQ(f.hit(r.x, r.y, r.mode), r.position) << r.what;
}

TEST(position_mapping, fold_marker_halves) {
    // The fold hides ten characters behind a 22-pixel marker that starts at x 16, so position 12
    // lands at 38 instead of 96. The marker's middle is 11 pixels in, and the two hits at 5 and 18
    // fall on either side of it.
    mapped f(U"ab0123456789cd\n", 1e9f, {{2, 12}});
    EXPECT_EQ(f.at(12).x, 16 + 22);
    EXPECT_EQ(f.hit(16 + 5, 5), 2) << "left half: the fold's start";
    EXPECT_EQ(f.hit(16 + 18, 5), 12) << "right half: the fold's end";
}

TEST(position_mapping, a_soft_wrap_has_two_points) {
    // "aaaa " is 40 px; the number after it does not fit in 72 and wraps whole to the indent 0.
    mapped g(U"aaaa 123456", 72);
    // Position 5 is both the end of the upper line and the start of the lower one. Without a hint
    // the mapping gives the upper point, while position 6 has only the lower line to be on.
    const layout_point upper = g.at(5);
    EXPECT_EQ(upper, (layout_point{40, 2})) << "the end of the upper line";
    EXPECT_EQ(g.at(6), (layout_point{8, 21}));
    // The x passed in picks the nearer of the two points: 2 is closer to 0 than to 40, and 38 is
    // closer to 40.
    EXPECT_EQ(g.storage.text_to_layout_near(g.k, 5, 2), (layout_point{0, 21})) << "near the left edge";
    EXPECT_EQ(g.storage.text_to_layout_near(g.k, 5, 38), upper);
    // A negative x expresses no preference. By distance -1 would choose the lower point at 0, yet
    // the answer is the same as without a hint.
    EXPECT_EQ(g.storage.text_to_layout_near(g.k, 5, -1.0), upper);
    EXPECT_EQ(g.storage.text_to_layout_near(g.k, 6, 2), g.at(6)) << "not at a wrap";
}

// Folds follow the text as the buffer moves them: [a, b) replaced by n characters.
void move_folds(std::vector<text_region>& folds, int64_t a, int64_t b, int64_t n) {
    // An end at or before a stays, one at or after b shifts by the change in length, and one
    // inside the replaced text goes behind the new text. Deleting [40, 60) turns {50, 120} into
    // {40, 100}. For an insertion a equals b, and testing e <= a first makes a fold starting there
    // grow over the new text, while one ending there does not.
    auto move = [&](int64_t e) { return e <= a ? e : (e >= b ? e - (b - a) + n : a + n); };
    std::vector<text_region> moved;
    for (const text_region& f : folds) {
        const text_region m{move(f.a), move(f.b)};
        // A fold whose whole text was deleted collapses to equal ends and is dropped: deleting
        // [698, 710) moves both ends of {700, 705} to 698.
        if (m.a < m.b)
            moved.push_back(m);
    }
    folds = moved;
}

// Everything that depends on how the text is cut into nodes must not show in the answers.
void expect_same_layout(mapped& incremental, mapped& fresh) {
    ASSERT_EQ(incremental.text(), fresh.text());
    EXPECT_EQ(incremental.storage.layout_extent(0), fresh.storage.layout_extent(0));
    const int64_t size = incremental.storage.size();
    // Samples positions to save time: from 0 the steps visit 1, 3, 7, 10, 11, 13, 17, 20 and so
    // on, so line starts, tabs and wraps are met at varying offsets.
    for (int64_t p = 0; p <= size; p += 1 + p % 5)
        if (!inside_fold(incremental.folds->regions, p))
            ASSERT_EQ(incremental.at(p), fresh.at(p)) << "position " << p;
    // The kept records equal a layout from scratch of the same nodes.
    TokenStorage& s = incremental.storage;
    std::vector<layout_record> kept;
    for (chunk_node* n = s.tree().first(); n; n = n->next) {
        kept.push_back(n->layouts[0]);
        // Each record is saved and then marked unknown before the new layout begins. Otherwise the
        // comparison below could pass by comparing old records with themselves.
        n->layouts[0] = unknown_layout_record(incremental.params);
    }
    s.lay_out_from(s.tree().first(), 0);
    // The index pairs the saved records with the nodes by list order, which holds because no edit
    // happens between the two loops.
    size_t i = 0;
    for (chunk_node* n = s.tree().first(); n; n = n->next, ++i) {
        // Closed-block counts are compared only up to the level when states are handed on, so
        // their absolute values may differ from a fresh layout; the rest must not.
        const layout_state& a = kept[i].end;
        const layout_state& b = n->layouts[0].end;
        EXPECT_TRUE(a.x == b.x && a.logical_x == b.logical_x && a.wrap_indent == b.wrap_indent &&
                    a.line_height == b.line_height && a.content_started == b.content_started &&
                    a.level == b.level)
            << "node " << i;
        EXPECT_EQ(kept[i].height, n->layouts[0].height) << "node " << i;
        EXPECT_EQ(kept[i].width, n->layouts[0].width) << "node " << i;
    }
}

// Records where a walk puts the first position of each piece that did not open a visual line.
struct piece_points : walk_sink {
    void text(const line_layout& l, const char32_t*, uint32_t, int64_t position, double x, double) override {
        // The position after an inline phantom maps in front of it.
        if (l.y == last_y && position != after_inline)
            points.push_back({position, {x, l.y}});
        last_y = l.y;
    }
    void object(const line_layout&, const phantom_chunk& phantom, int64_t position, double, double, double,
                double, double) override {
        if (phantom.kind == phantom_kind::inline_object || phantom.kind == phantom_kind::caret_preview)
            after_inline = position;
    }
    int64_t after_inline = -1;
    void line_feed(const line_layout& l, int64_t, double, double) override { last_y = l.y; }
    // Line tops start at 0, so -1 equals none of them and the first piece of each node counts as
    // opening a line, even if the node begins in the middle of one.
    void node_entered(const line_layout&, int64_t begin, int64_t end) override {
        nodes.push_back({begin, end});
        last_y = -1;
    }
    struct point {
        int64_t position;
        layout_point at;
    };
    std::vector<point> points;
    std::vector<std::pair<int64_t, int64_t>> nodes;
    double last_y = -1;
};

// The band walk places every visible piece where the position mapping says it is.
void expect_walk_agrees(mapped& f) {
    const double height = f.storage.layout_extent(f.k).y;
    piece_points walk;
    // The middle third forces the walk to start and stop within the layout rather than at its
    // ends.
    band_walk(f.storage, f.k, {height / 3, height * 2 / 3}, walk);
    ASSERT_FALSE(walk.nodes.empty());
    for (const piece_points::point& p : walk.points) {
        if (inside_fold(f.folds->regions, p.position))
            continue;
        // The walk reports the top of the line, while the mapping adds pad_above, hence the 2.
        ASSERT_EQ(f.at(p.position), (layout_point{p.at.x, p.at.y + 2})) << "position " << p.position;
    }
}

TEST(position_mapping, walks_visit_only_the_nodes_they_need) {
    std::u32string text;
    for (int i = 0; i < 3000; ++i)
        text += U"line of text\n";
    // Each line is 13 characters with its line feed, so line n starts at position 13n and at y
    // 19n.
    mapped f(text);
    piece_points band;
    // Lines are 19 pixels high: lines 1000 to 1010.
    band_walk(f.storage, f.k, {19.0 * 1000, 19.0 * 1010}, band);
    ASSERT_FALSE(band.nodes.empty());
    // Two nodes are allowed because the band may straddle a node boundary. The two checks after
    // this one make sure the nodes entered still cover the band's text, from 13000 to 13130.
    EXPECT_LE(band.nodes.size(), 2u);
    EXPECT_LE(band.nodes.front().first, 13 * 1000);
    EXPECT_GE(band.nodes.back().second, 13 * 1010);
    piece_points range;
    range_walk(f.storage, f.k, 13 * 2000 + 5, 13 * 2000 + 7, range);
    ASSERT_EQ(range.nodes.size(), 1u);
    EXPECT_LE(range.points.back().position, 13 * 2000 + 7)
        << "placing stops after the chunk reaching the end";
    int64_t placed = 0;
    for (const auto& p : range.points)
        placed = std::max(placed, p.position);
    EXPECT_GE(placed, 13 * 2000) << "the range's own line is placed";
}

// The furthest a walk got: the last position it placed and the top of the lowest visual line.
struct furthest_piece : walk_sink {
    void text(const line_layout& l, const char32_t*, uint32_t count, int64_t position, double,
              double) override {
        // end is one past the last character placed, so it compares directly with a position
        // returned by a hit.
        end = std::max(end, position + count);
        lowest = std::max(lowest, l.y);
    }
    int64_t end = 0;
    double lowest = 0;
};

TEST(position_mapping, band_walks_stop_below_the_band_inside_one_long_line) {
    // 30,000 characters without a line feed, wrapped at 100 columns (800 pixels): 300 visual lines
    // of 19 pixels in one node (a node holds up to about 100,000 characters).
    std::u32string words;
    while (words.size() < 30000)
        words += U"word ";
    const struct {
        const char* what;
        std::u32string text;
    } cases[] = {{"no spaces", std::u32string(30000, U'x')}, {"words", words}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mapped f(c.text, 800);
        // The first two bands leave much text below them, so a walk that ran on to the end of the
        // line would exceed the limits. From row 0 the band ends at y 190, and no placed line may
        // have its top at 247 or lower.
        for (const int first_row : {0, 150, 295}) {
            SCOPED_TRACE("rows from " + std::to_string(first_row));
            const double top = 19.0 * first_row;
            const double bottom = top + 19.0 * 10;
            furthest_piece walk;
            band_walk(f.storage, f.k, {top, bottom}, walk);
            // Every row of the band is placed, and at most the chunk that starts the row below.
            EXPECT_GE(walk.end, std::min<int64_t>(f.storage.size(), f.hit(799, bottom - 1)));
            EXPECT_LT(walk.lowest, bottom + 19.0 * 3) << "placed rows far below the band";
            EXPECT_LE(walk.end, f.hit(0, bottom + 19.0 * 3)) << "placed text far below the band";
        }
    }
}

// What a region-filtered band walk reports: the nodes it enters and each covered part.
struct covered_parts : walk_sink {
    void node_entered(const line_layout&, int64_t begin, int64_t) override { nodes.push_back(begin); }
    void covered(const line_layout& l, size_t region, int64_t from, int64_t to, double x,
                 double right) override {
        parts.push_back({region, from, to, x, right, l.y});
    }
    struct part {
        // The index of the region in the list given to the walk.
        size_t region;
        int64_t from, to;
        double x, right, y;
        bool operator==(const part&) const = default;
    };
    std::vector<int64_t> nodes;
    std::vector<part> parts;
};

TEST(position_mapping, region_filtered_walks_enter_only_nodes_with_pending_regions) {
    std::u32string text;
    for (int i = 0; i < 3000; ++i)
        text += U"line of text\n";
    mapped f(text);
    // One region inside line 1000, one from the end of line 1002 into line 1003 (across its
    // line feed), one empty, one below the band.
    const std::vector<text_region> regions = {{13 * 1000 + 5, 13 * 1000 + 7},
                                              {13 * 1002 + 10, 13 * 1003 + 2},
                                              {13 * 1004, 13 * 1004},
                                              {13 * 2500, 13 * 2501}};
    covered_parts walk;
    band_walk(f.storage, f.k, {19.0 * 1000, 19.0 * 1010, false, &regions}, walk);
    // A region is reported in parts, cut at the line feed and at the line end. Region 1 covers two
    // characters at x 80 to 96, then the line feed with its own 8 pixels, then two characters from
    // x 0 of the next line. The empty region 2 and region 3 below the band report nothing. The y
    // values are line tops without padding.
    const std::vector<covered_parts::part> expected = {
        {0, 13 * 1000 + 5, 13 * 1000 + 7, 40, 56, 19.0 * 1000},
        {1, 13 * 1002 + 10, 13 * 1002 + 12, 80, 96, 19.0 * 1002},
        {1, 13 * 1002 + 12, 13 * 1002 + 13, 96, 104, 19.0 * 1002},
        {1, 13 * 1003, 13 * 1003 + 2, 0, 16, 19.0 * 1003},
    };
    EXPECT_EQ(walk.parts, expected);
    EXPECT_LE(walk.nodes.size(), 2u);

    // Regions that start in no node of the band: nothing is laid out.
    const std::vector<text_region> elsewhere = {{13 * 10, 13 * 11}, {13 * 2500, 13 * 2501}};
    covered_parts none;
    band_walk(f.storage, f.k, {19.0 * 1000, 19.0 * 1010, false, &elsewhere}, none);
    EXPECT_TRUE(none.nodes.empty());
    EXPECT_TRUE(none.parts.empty());
}

TEST(position_mapping, incremental_layout_equals_a_fresh_one) {
    std::mt19937 rng(test_seed("layout differential"));
    // The mix has what makes layout depend on earlier text: tabs, line feeds, indentation,
    // comments and a run of 120 characters, which at 960 pixels has to break within the wrap width
    // of 300.
    const std::vector<std::u32string> pieces = {
        U"\t", U"\n", U"word ", U"x", U"// note\n", U"\t\tif (a) b;\n", U"  ", std::u32string(120, U'q')};
    std::u32string start;
    for (int i = 0; i < 250; ++i)
        start += pieces[rng() % pieces.size()];
    mapped incremental(start, 300, {{50, 120}, {700, 705}});
    for (int step = 0; step < 40; ++step) {
        const int64_t size = incremental.storage.size();
        // The modulus is size + 1, which lets an edit fall at the very end and stays above zero
        // for an empty text.
        const int64_t a = int64_t(rng() % uint64_t(size + 1));
        const int64_t b = std::min<int64_t>(size, a + int64_t(rng() % 20));
        if (rng() % 3 == 0) {
            incremental.replace(a, b, U"");
            // The folds are moved with a and b as they were before the edit, and must be moved
            // before the fresh storage below copies them.
            move_folds(incremental.folds->regions, a, b, 0);
        } else {
            const std::u32string& piece = pieces[rng() % pieces.size()];
            incremental.insert(a, piece);
            move_folds(incremental.folds->regions, a, a, int64_t(piece.size()));
        }
        // Steps 0, 10, 20 and 30 add a phantom each, with kinds 0 to 3, ids 1, 11, 21 and 31 and
        // growing widths. They stay in place for the later edits to move.
        if (step % 10 == 0) {
            const int64_t at = int64_t(rng() % uint64_t(incremental.storage.size() + 1));
            incremental.storage.add_phantom(&incremental, uint64_t(step) + 1, {at, at},
                                            std::make_unique<sized_phantom>(20 + step, 7),
                                            uint8_t(step / 10 % 5));
        }
        mapped fresh(incremental.text(), 300, incremental.folds->regions);
        for (const phantom_record& r : incremental.storage.phantoms()) {
            // The cast holds because this test adds sized_phantom objects only. The fresh storage
            // gets its own object of the same size at the current positions, since the incremental
            // one keeps owning the original.
            auto* object = static_cast<sized_phantom*>(r.owned->object.get());
            fresh.storage.add_phantom(&fresh, r.id, {r.start, r.end},
                                      std::make_unique<sized_phantom>(object->width, object->height),
                                      r.kind());
        }
        SCOPED_TRACE("step " + std::to_string(step));
        expect_same_layout(incremental, fresh);
        expect_walk_agrees(incremental);
        // A failed ASSERT in a helper leaves only that helper, so the test has to stop here
        // itself, at the first step that differs.
        if (HasFailure())
            return;
    }
}

} // namespace
