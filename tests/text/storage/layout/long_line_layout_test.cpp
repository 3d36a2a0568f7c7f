// One unwrapped line of hundreds of thousands of characters (a minified script): laying it out
// measures only what is shown, and what is shown is placed exactly where the caret and clicks
// put it.
#include "text/storage/layout/layout_walks.h"
#include "text/storage/model/line_layout.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/support/storage_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Narrow and wide letters, so that an estimate of so much per code point is never the truth; it
// counts every code point it is asked about.
class counting_font : public layout_font {
public:
    static float advance(char32_t c) { return 6.0f + float(c % 5); }
    float measure(const char32_t* begin, const char32_t* end) override {
        float width = 0;
        for (const char32_t* p = begin; p != end; ++p)
            width += measure(*p);
        return width;
    }
    float measure(char32_t c) override {
        ++measured;
        return advance(c);
    }
    float line_height() override { return 16.0f; }
    int64_t measured = 0;
};

// 200,000 characters of statements on the first line, then a short second line.
std::u32string minified_line() {
    std::u32string text;
    for (int i = 0; text.size() < 200000; ++i) {
        const std::string statement = "var a" + std::to_string(i) + "=b(c." + std::to_string(i % 97) + ");";
        text.append(statement.begin(), statement.end());
    }
    return text;
}

struct long_line : storage_fixture {
    counting_font font;
    layout_params params;
    int32_t k = 0;
    int64_t line_end = 0;
    // The exact x of every position of the first line.
    std::vector<double> exact_x;

    long_line() : storage_fixture(minified_line() + U"\nnext line\n") {
        const std::u32string all = text();
        line_end = int64_t(all.find(U'\n'));
        exact_x.push_back(0);
        for (int64_t p = 0; p < line_end; ++p)
            exact_x.push_back(exact_x.back() + counting_font::advance(all[size_t(p)]));
        params.font = &font;
        params.tab_width = 32;
        k = storage.register_layout(params).index();
    }
    layout_point at(int64_t p) { return storage.text_to_layout(k, p); }
    int64_t hit(double x, double y) { return storage.layout_to_text(k, {x, y}, 0); }
};

// What a paint of the first row between two columns places.
struct placed_pieces : walk_sink {
    void text(const line_layout& l, const char32_t*, uint32_t count, int64_t position, double x,
              double right) override {
        if (l.y == 0)
            pieces.push_back({position, count, x, right});
    }
    struct piece {
        int64_t position;
        uint32_t count;
        double x, right;
    };
    std::vector<piece> pieces;
};

placed_pieces paint_columns(long_line& f, double left, double right) {
    placed_pieces walk;
    layout_band band{0, 16, true};
    band.left = left;
    band.right = right;
    band_walk(f.storage, f.k, band, walk);
    return walk;
}

TEST(long_line_layout, laying_out_and_painting_measures_only_what_shows) {
    long_line f;
    // A node holds a few thousand characters of such text: a bound far above one screen's worth
    // and far below the line.
    const int64_t bound = 20000;
    EXPECT_LT(f.font.measured, bound) << "registering the layout measured the whole line";
    f.font.measured = 0;
    const placed_pieces first = paint_columns(f, 0, 1200);
    EXPECT_LT(f.font.measured, bound) << "painting the first screen measured the whole line";
    ASSERT_FALSE(first.pieces.empty());
    // The first screen is where an exact layout puts it. (The node that ends the line is placed
    // too, wherever it is: it holds the line feed.)
    double reached = 0;
    for (const placed_pieces::piece& p : first.pieces) {
        if (p.x > 1200)
            continue;
        ASSERT_EQ(p.x, f.exact_x[size_t(p.position)]) << "position " << p.position;
        reached = std::max(reached, p.right);
    }
    EXPECT_GE(reached, 1200);

    // The columns of the caret at the end of the line, as after End.
    f.font.measured = 0;
    const layout_point end = f.at(f.line_end);
    const placed_pieces last = paint_columns(f, end.x - 1200, end.x);
    EXPECT_LT(f.font.measured, bound) << "painting the end of the line measured the whole line";
    ASSERT_FALSE(last.pieces.empty());
    EXPECT_EQ(last.pieces.back().position + last.pieces.back().count, f.line_end);
    EXPECT_EQ(last.pieces.back().right, f.at(f.line_end).x) << "the caret sits right of the last character";
}

TEST(long_line_layout, carets_clicks_and_paints_agree_before_and_after_refining) {
    long_line f;
    // Points of positions across the line land back on their positions, and the painted pieces
    // of their columns stand where the points say; each mapping refines the nodes it reads.
    for (const int64_t p :
         {int64_t(0), int64_t(1), f.line_end / 3, f.line_end / 2 + 7, f.line_end - 1, f.line_end}) {
        SCOPED_TRACE("position " + std::to_string(p));
        const layout_point point = f.at(p);
        EXPECT_EQ(point.y, 0);
        EXPECT_EQ(f.hit(point.x, point.y + 8), p);
        const placed_pieces shown = paint_columns(f, point.x - 600, point.x + 600);
        ASSERT_FALSE(shown.pieces.empty());
        for (const placed_pieces::piece& piece : shown.pieces)
            ASSERT_EQ(piece.x, f.at(piece.position).x) << "piece at " << piece.position;
    }
    // Clicks beyond either end of the line.
    EXPECT_EQ(f.hit(-50, 8), 0);
    EXPECT_EQ(f.hit(1e12, 8), f.line_end);
    EXPECT_EQ(f.hit(1e12, 16 + 8), f.storage.size() - 1) << "the second line";

    // Once every column has been shown the layout is the exact one.
    paint_columns(f, 0, 1e12);
    for (int64_t p = 0; p <= f.line_end; p += 997)
        ASSERT_EQ(f.at(p).x, f.exact_x[size_t(p)]) << "position " << p;
    EXPECT_EQ(f.storage.layout_extent(f.k).x, f.exact_x.back() + 6.0 + double(U' ' % 5))
        << "the widest line is the first, with its line feed measured as a space";
}

TEST(long_line_layout, the_width_is_estimated_until_shown) {
    long_line f;
    const double estimate = f.storage.layout_extent(f.k).x;
    const double exact = f.exact_x.back();
    EXPECT_GT(estimate, exact * 0.5);
    EXPECT_LT(estimate, exact * 1.5);
    EXPECT_EQ(f.storage.layout_extent(f.k).y, 3 * 16.0) << "rows are never estimated";
}

TEST(long_line_layout, typing_into_the_long_line_keeps_paints_where_the_caret_is) {
    long_line f;
    const int64_t middle = f.line_end / 2;
    paint_columns(f, f.at(middle).x - 600, f.at(middle).x + 600);
    f.insert(middle, U"xyz");
    f.storage.lay_out_dirty();
    for (const int64_t p : {middle, middle + 3, f.line_end + 3}) {
        SCOPED_TRACE("position " + std::to_string(p));
        const layout_point point = f.at(p);
        EXPECT_EQ(f.hit(point.x, 8), p);
        const placed_pieces shown = paint_columns(f, point.x - 600, point.x + 600);
        for (const placed_pieces::piece& piece : shown.pieces)
            ASSERT_EQ(piece.x, f.at(piece.position).x) << "piece at " << piece.position;
    }
}

} // namespace
