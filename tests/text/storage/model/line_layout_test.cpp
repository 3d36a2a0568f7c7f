// The line accumulator: tab stops, wrapping, clusters, indented wrapping, fold markers, phantoms
// and indentation levels, fed with hand-made chunks and a fixed-advance font.
#include "text/storage/model/line_layout.h"
#include "text/storage/support/synthetic_chunks.h"
#include "text/storage/support/test_lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixed advance with a configurable line height; combining marks have no advance of their own.
struct sized_font : layout_font {
    explicit sized_font(float h = 16) : height(h) {}
    // The width depends only on the number of code points, so the tests can work out positions by
    // hand: "ab" ends at x 16.
    float measure(const char32_t* begin, const char32_t* end) override { return 8.0f * float(end - begin); }
    float measure(char32_t) override { return 8.0f; }
    float line_height() override { return height; }
    float height;
};

// Set params before calling start(), which builds the layout and its first state from them, and
// call start() before feed(), since there is no layout until then. params and chunks refer to the
// font inside the same object, so an accumulator is built in place and not moved.
struct accumulator {
    sized_font font;
    layout_params params;
    chunk_maker chunks{font};
    recording_sink sink;
    std::unique_ptr<line_layout> layout;

    explicit accumulator(float wrap = std::numeric_limits<float>::max(), float tab = 32, float height = 16)
        : font(height) {
        params.font = &font;
        params.tab_width = tab;
        params.wrap_width = wrap;
    }
    line_layout& start() {
        layout = std::make_unique<line_layout>(params, sink);
        layout->resume(origin_layout_state(params), 0, 0);
        return *layout;
    }
    void feed(const std::u32string& text, const char* scope = "source.test") {
        layout->add_chunk(chunks.make(text, scope));
    }
};

TEST(line_layout, tab_advance_reaches_the_next_stop) {
    struct row {
        double logical_x;
        double advance;
    };
    // A stop that is practically reached counts as reached: from 31.9995 the advance goes on to 64
    // instead of leaving a tab 0.0005 pixels wide. Exactly on a stop, the tab takes a full 32.
    for (const row& r : {row{0, 32}, row{32, 32}, row{31.9995, 32.0005}, row{10, 22}})
        EXPECT_NEAR(tab_advance(r.logical_x, 32), r.advance, 1e-9) << "at " << r.logical_x;
}

TEST(line_layout, tab_stops_after_a_soft_wrap_follow_the_logical_line) {
    // 64 + 48 pixels wrap at 100; the tab on the continuation line starts at logical x 112.
    accumulator a(100);
    line_layout& l = a.start();
    a.feed(U"abcdefgh");
    a.feed(U"ijklmn", "text.plain");
    // The logical line is 112 pixels long here, which is 3.5 tabs, so the next stop is 128 and the
    // tab is 16 wide. Its x continues from the 48 pixels of the wrapped run.
    a.feed(U"\t");
    ASSERT_EQ(a.sink.out.size(), 3u);
    EXPECT_EQ(a.sink.out[1].y, 16) << "the second run wrapped";
    EXPECT_EQ(a.sink.out[2].x, 48);
    EXPECT_EQ(a.sink.out[2].right - a.sink.out[2].x, 16) << "to the stop at logical 128, not at x 64";
    EXPECT_EQ(l.logical_x, 128);
}

TEST(line_layout, zero_tab_width_keeps_every_x_finite) {
    // With a tab width of 0 each tab still advances one pixel. Stops at multiples of zero would
    // give infinite or undefined coordinates, which would then carry over into everything placed
    // later.
    accumulator a(std::numeric_limits<float>::max(), 0);
    line_layout& l = a.start();
    a.feed(U"\t\t");
    a.feed(U"x");
    a.feed(U"\n");
    a.feed(U"\t");
    for (const placed& p : a.sink.out)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.right));
    EXPECT_TRUE(std::isfinite(l.x));
    EXPECT_EQ(a.sink.levels.front(), 1) << "two one-pixel stops: ceil((2 - 1) / 1)";
}

TEST(line_layout, a_run_reaching_the_wrap_width_wraps) {
    struct row {
        float wrap;
        double y_of_second;
    };
    // "a" then a run of 9 (72 px) ends exactly at 80.
    for (const row& r : {row{80, 16}, row{80.01f, 0}, row{79.9f, 16}}) {
        accumulator a(r.wrap);
        a.start();
        a.feed(U"a");
        a.feed(U"bcdefghij");
        EXPECT_EQ(a.sink.out.back().y, r.y_of_second) << "wrap width " << r.wrap;
    }
}

TEST(line_layout, a_word_wider_than_the_line_breaks_between_clusters) {
    accumulator a(40);
    a.start();
    // e + combining acute, a flag pair, a joined pair: each is one cluster.
    const std::u32string word = U"ae\u0301\U0001F1E9\U0001F1EAb\u200Dcdefghij";
    a.feed(word);
    std::vector<uint32_t> counts;
    for (const placed& p : a.sink.out)
        counts.push_back(p.count);
    // The 15 code points form 11 clusters, and the counts show that a break never separates a mark
    // from its letter, the halves of the flag or the joined pair.
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 2, 3, 1, 1, 1, 1, 1, 1, 1}));
    for (const placed& p : a.sink.out)
        if (p.x > 0)
            EXPECT_LT(p.right, 40) << "a cluster past the line start never reaches the wrap width";
    EXPECT_GT(a.sink.out.back().y, 0);
}

TEST(line_layout, wrapped_lines_keep_their_indentation) {
    struct row {
        const char* scope;
        double indent;
    };
    // Two tabs (64), eight characters to x 128, then a 96-pixel word that does not fit in 220.
    for (const row& r : {row{"source.test", 96}, row{"comment.block.test", 64}, row{"text.plain", 64}}) {
        // The last word would end at 128 + 96 = 224 and wraps. Plain text and comments continue
        // under the 64 pixels of leading tabs, while source code gets one more tab of 32.
        accumulator a(220);
        a.params.indent_wrapped_lines = 1;
        a.start();
        a.feed(U"\t\t", r.scope);
        a.feed(U"abcdefgh", r.scope);
        a.feed(U"ijklmnopqrst", r.scope);
        EXPECT_EQ(a.sink.out.back().y, 16) << r.scope;
        EXPECT_EQ(a.sink.out.back().x, r.indent) << r.scope;
    }
}

TEST(line_layout, leading_blank_chunks_add_up_to_the_wrap_indent) {
    accumulator a(100);
    a.params.indent_wrapped_lines = 1;
    line_layout& l = a.start();
    a.feed(U"  ", "text.plain");
    a.feed(U"\t", "text.plain");
    a.feed(U"abc", "text.plain");
    EXPECT_EQ(l.wrap_indent, 32) << "16 of spaces then a tab to the stop at 32";
    EXPECT_EQ(a.sink.levels, (std::vector<uint16_t>{1}));
}

TEST(line_layout, a_fold_takes_one_marker_whatever_its_length) {
    struct row {
        float height;
        double marker;
    };
    // The pairs 27 and 28, 43 and 44, 69 and 70 stand on either side of the heights at which the
    // marker gets wider.
    for (const row& r : {row{20, 22}, row{27, 22}, row{28, 30}, row{43, 30}, row{44, 44}, row{69, 44},
                         row{70, 58}, row{72, 58}}) {
        EXPECT_EQ(fold_marker_width(r.height), r.marker) << r.height;
        for (int64_t length : {1, 5, 40}) {
            accumulator a(std::numeric_limits<float>::max(), 32, r.height);
            auto folds = make_sp<folds_list>();
            folds->regions = {{2, 2 + length}};
            a.params.folds = folds;
            line_layout& l = a.start();
            const std::u32string text = U"ab" + std::u32string(size_t(length), U'x') + U"cd";
            // Cut across chunks so that a fold ends inside one and begins at another's start.
            a.feed(text.substr(0, 2));
            // The cuts at 2 and 5 put the fold's start on a chunk boundary. With length 5 the fold
            // covers the whole second chunk and ends inside the third, and must still yield a
            // single marker. With length 1 the text has 5 characters, so the last chunk is empty.
            a.feed(text.substr(2, 3));
            a.feed(text.substr(5));
            EXPECT_EQ(l.x, 16 + r.marker + 16) << r.height << " " << length;
            // The position counts hidden characters as well, although they add nothing to x beyond
            // the marker.
            EXPECT_EQ(l.position, int64_t(text.size()));
            int markers = 0;
            for (const placed& p : a.sink.out) {
                markers += p.kind == 'f';
                if (p.kind == 't')
                    EXPECT_TRUE(p.position + p.count <= 2 || p.position >= 2 + length)
                        << "folded text placed";
            }
            EXPECT_EQ(markers, 1);
        }
    }
}

TEST(line_layout, phantoms_take_room_by_kind) {
    struct row {
        uint8_t kind;
        double x_after;
        double line_height_after;
        double y_after;
        double box_x0, box_y0, box_x1;
        double offered;
    };
    // Pen at x 16 on a 16-pixel line, wrap width 200, a phantom measuring 40 x 30.
    const row rows[] = {
        {0, 56, 30, 0, 16, 0, 56, 200},  {4, 56, 30, 0, 16, 0, 56, 200},   {1, 16, 46, 0, 16, 16, 56, 184},
        {2, 16, 46, 0, 0, 16, 200, 200}, {3, 16, 16, 30, 16, 0, 216, 200}, {9, 16, 46, 0, 16, 16, 216, 184},
    };
    for (const row& r : rows) {
        accumulator a(200);
        line_layout& l = a.start();
        a.feed(U"ab");
        auto object = std::make_unique<sized_phantom>(40, 30);
        // The raw pointer is taken before the object moves into the chunk, because the width it
        // was offered is read after the layout.
        sized_phantom* seen = object.get();
        l.add_chunk(a.chunks.phantom(r.kind, std::move(object)));
        SCOPED_TRACE(int(r.kind));
        EXPECT_EQ(l.x, r.x_after);
        EXPECT_EQ(l.line_height, r.line_height_after);
        EXPECT_EQ(l.y, r.y_after);
        EXPECT_EQ(l.block_height, r.kind == 3 ? 30 : 0);
        EXPECT_EQ(seen->offered, r.offered);
        const placed& box = a.sink.out.back();
        EXPECT_EQ(box.kind, 'o');
        EXPECT_EQ(box.x, r.box_x0);
        EXPECT_EQ(box.y, r.box_y0);
        EXPECT_EQ(box.right, r.box_x1);
    }
}

TEST(line_layout, an_inline_phantom_wider_than_the_rest_moves_down) {
    accumulator a(100);
    line_layout& l = a.start();
    a.feed(U"abcdefgh");
    // 64 + 36 reaches the wrap width of 100 exactly, so the phantom moves to the next line, as a
    // run of text would.
    l.add_chunk(a.chunks.phantom(phantom_kind::inline_object, std::make_unique<sized_phantom>(36, 10)));
    EXPECT_EQ(a.sink.out.back().x, 0);
    EXPECT_EQ(a.sink.out.back().y, 16);
    EXPECT_EQ(l.x, 36);
    EXPECT_EQ(l.line_height, 16) << "the line keeps its height";
    // Without wrapping nothing moves.
    accumulator b;
    line_layout& m = b.start();
    b.feed(U"abcdefgh");
    // Even 1e30 pixels stay below the default wrap width, the largest float.
    m.add_chunk(b.chunks.phantom(phantom_kind::caret_preview, std::make_unique<sized_phantom>(1e30, 10)));
    EXPECT_EQ(b.sink.out.back().y, 0);
}

TEST(line_layout, a_folded_phantom_takes_no_room) {
    accumulator a(100);
    auto folds = make_sp<folds_list>();
    // The fold starts after the "a" and ends past the text, so the phantom at position 2 lies
    // inside it. The last thing placed is therefore the fold's marker and not the phantom.
    folds->regions = {{1, 4}};
    a.params.folds = folds;
    line_layout& l = a.start();
    a.feed(U"ab");
    l.add_chunk(a.chunks.phantom(phantom_kind::under_line, std::make_unique<sized_phantom>(10, 10)));
    EXPECT_EQ(l.line_height, 16);
    EXPECT_EQ(a.sink.out.back().kind, 'f');
}

TEST(line_layout, indentation_levels_count_closed_blocks) {
    accumulator a;
    line_layout& l = a.start();
    // Levels 0, 2, 3, 1, then an empty line and one of level 0.
    for (const char32_t* line : {U"a", U"\t\tb", U"\t\t\tc", U"\td"}) {
        std::u32string s = line;
        // The tabs go in as a chunk of their own ahead of the text, and a line without any skips
        // that chunk.
        const size_t lead = s.find_first_not_of(U'\t');
        if (lead > 0)
            a.feed(s.substr(0, lead));
        a.feed(s.substr(lead));
        a.feed(U"\n");
    }
    a.feed(U"\n");
    a.feed(U"e");
    // The empty line takes the level 1 of the line before it instead of 0, so a blank line does
    // not close a block.
    EXPECT_EQ(a.sink.levels, (std::vector<uint16_t>{0, 2, 3, 1, 1, 0}));
    EXPECT_EQ(l.level, 0);
    // A drop adds one to each counter from the old level down to the new one, both included. Going
    // from 3 to 1 counts levels 3, 2 and 1, and going from 1 to 0 counts 1 and 0, which leaves
    // level 1 with two. Rising levels count nothing.
    const std::vector<uint16_t> counters(l.closed_levels, l.closed_levels + 5);
    EXPECT_EQ(counters, (std::vector<uint16_t>{1, 2, 1, 1, 0})) << "3..1 closed, then 1..0";
}

TEST(line_layout, a_line_feed_resets_the_line) {
    accumulator a(64);
    a.params.indent_wrapped_lines = 1;
    a.params.pad_above = 2;
    a.params.pad_below = 3;
    line_layout& l = a.start();
    a.feed(U"\t");
    a.feed(U"abcdef");
    a.feed(U"\n");
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.logical_x, 0);
    // The indent has to go with the line, or the next one would wrap to an indentation it does not
    // have. Likewise content_started must be false again so that its leading blanks are measured
    // anew.
    EXPECT_EQ(l.wrap_indent, 0);
    // 2 above, 16 of text and 3 below. Each visual line gets the padding, so the wrapped line and
    // its continuation take 42.
    EXPECT_EQ(l.line_height, 21);
    EXPECT_EQ(l.y, 42) << "a wrapped line and its continuation";
    EXPECT_FALSE(l.content_started);
}

} // namespace
