// Side-by-side panes scrolled through one shared position: the two mappings on seeded chunk lists,
// three panes whose chunk boundaries stay level while the viewport moves, the limits at both ends,
// and scroll requests from a pane mapped back to the shared position.
#include "ui/builders/scrolling/fluid_scroll_handler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr double line = 10;

// A text control of fixed lines that remembers what it was shown and who scrolls it.
class fake_text final : public control, public scroll_target {
public:
    explicit fake_text(uint64_t lines) : lines_(lines) {}
    void set_scroller(scroller* s) override { scroller_ = s; }
    void set_visible_rect(const rect& visible, const rect&) override { shown = visible; }
    // Like a text view, the anchor is a line: lines inserted above it move it down.
    void set_scroll_position(vec2 p) override { anchor_line = p.y / line; }
    vec2 scroll_position() override { return {0, anchor_line * line}; }
    bool scrolls_horizontally() override { return false; }
    measure_result measure(vec2) override { return {{}, {}, {100, double(lines_) * line}}; }

    scroller* scroller_ = nullptr;
    rect shown;
    double anchor_line = 0;

private:
    uint64_t lines_;
};

// The outer area's scroller: it writes down every request.
class recording_scroller final : public scroller {
public:
    std::vector<std::string> log;
    void scroll_to(vec2 p, bool animate, bool) override { note("to", p, animate); }
    void scroll_by(vec2 p, bool animate, bool) override { note("by", p, animate); }
    void scroll_rect_into_view(rect r, int32_t, bool, bool) override {
        log.push_back("rect " + std::to_string(int(r.y0)) + " " + std::to_string(int(r.y1)));
    }
    void scroll_point_into_view(vec2 p, int32_t, bool animate, bool) override { note("point", p, animate); }
    void refresh_bar_style() override { log.push_back("style"); }
    void animate_target_size(const target_size_keyframe*, size_t) override {}
    void cancel_target_size_animation() override {}
    void set_scroll_marks(std::vector<scroll_mark> marks) override {
        for (const scroll_mark& m : marks)
            log.push_back("mark " + std::to_string(int(m.start)) + " " + std::to_string(int(m.end)));
    }

private:
    void note(const char* what, vec2 p, bool animate) {
        log.push_back(std::string(what) + " " + std::to_string(int(p.y)) + (animate ? " animated" : ""));
    }
};

struct pane {
    SP<fake_text> text;
    SP<fluid_scroll_handler> handler;
};

uint64_t pane_lines(const std::vector<fluid_chunk>& chunks, uint32_t index) {
    uint64_t n = 0;
    for (const fluid_chunk& c : chunks)
        n += c.lines[index];
    return n;
}

pane make_pane(const std::vector<fluid_chunk>& chunks, uint32_t index) {
    pane p;
    p.text = SP<fake_text>(new fake_text(pane_lines(chunks, index)));
    p.handler = SP<fluid_scroll_handler>(new fluid_scroll_handler(*p.text, *p.text, chunks, index, line, 2));
    return p;
}

std::vector<fluid_chunk> seeded_chunks(uint32_t seed, bool equal) {
    std::mt19937 random(seed);
    std::vector<fluid_chunk> chunks(12);
    for (fluid_chunk& c : chunks) {
        const uint64_t shared = random() % 6;
        for (uint64_t& n : c.lines)
            n = equal ? shared : random() % 6;
    }
    return chunks;
}

TEST(fluid_scroll_handler, mappings_are_monotone_inverse_and_the_identity_for_equal_counts) {
    for (uint32_t seed : {1u, 7u, 42u, 1234u}) {
        const std::vector<fluid_chunk> chunks = seeded_chunks(seed, false);
        for (uint32_t index = 0; index < 4; ++index) {
            const pane p = make_pane(chunks, index);
            double last_pane = -1, last_fluid = -1;
            for (double y = 0; y < 600; y += 2.5) {
                const double to_pane = p.handler->fluid_to_pane({0, y}).y;
                const double to_fluid = p.handler->pane_to_fluid({0, y}).y;
                EXPECT_GE(to_pane, last_pane) << seed << " pane " << index << " at " << y;
                EXPECT_GE(to_fluid, last_fluid) << seed << " pane " << index << " at " << y;
                EXPECT_NEAR(p.handler->fluid_to_pane({0, to_fluid}).y, y, 1e-6) << seed << " at " << y;
                last_pane = to_pane;
                last_fluid = to_fluid;
            }
        }
        const pane same = make_pane(seeded_chunks(seed, true), 2);
        for (double y = 0; y < 600; y += 3.5) {
            EXPECT_NEAR(same.handler->fluid_to_pane({5, y}).y, y, 1e-9);
            EXPECT_NEAR(same.handler->pane_to_fluid({5, y}).y, y, 1e-9);
        }
        same.handler->set_visible_rect({0, 100, 100, 160}, {0, 100, 100, 160});
        EXPECT_EQ(same.handler->pane_offset(), 0);
    }
}

TEST(fluid_scroll_handler, three_panes_keep_their_chunk_boundaries_level_and_stay_within_the_viewport) {
    // Chunks such as (1, 5, 0): one pane has a line where another has five and the third none.
    const std::vector<fluid_chunk> chunks = {
        {{3, 3, 3, 0}}, {{1, 5, 0, 0}}, {{4, 4, 4, 0}}, {{0, 2, 6, 0}},
        {{5, 5, 5, 0}}, {{2, 0, 1, 0}}, {{6, 6, 6, 0}},
    };
    std::vector<double> boundaries{0};
    for (const fluid_chunk& c : chunks)
        boundaries.push_back(boundaries.back() +
                             line * double(std::max({c.lines[0], c.lines[1], c.lines[2]})));
    const pane panes[] = {make_pane(chunks, 0), make_pane(chunks, 1), make_pane(chunks, 2)};
    const double viewport = 60;
    const double document = panes[0].handler->measure({100, 0}).preferred.y;
    for (const pane& p : panes)
        p.handler->set_bounds({0, 0, 100, document});
    for (double top = 0; top + viewport <= document; top += 5) {
        const rect v{0, top, 100, top + viewport};
        const double centre = top + viewport / 2;
        for (uint32_t i = 0; i < 3; ++i) {
            fluid_scroll_handler& h = *panes[i].handler;
            h.set_visible_rect(v, v);
            const double offset = h.pane_offset();
            const double pane_end = double(pane_lines(chunks, i)) * line;
            EXPECT_LE(offset, v.y0) << "pane " << i << " starts below the top at " << top;
            const bool held_at_bottom = offset + pane_end <= v.y1 + 1e-9 && offset < v.y0;
            // The pane line at the middle is the one the chunks map the middle to, unless an end
            // holds the pane.
            if (offset + h.fluid_to_pane({0, document}).y > v.y1 && offset < v.y0 && !held_at_bottom)
                EXPECT_NEAR(centre - offset, h.fluid_to_pane({0, centre}).y, 0.5)
                    << "pane " << i << " at " << top;
            // A chunk boundary at the middle is level in every pane.
            for (size_t k = 0; k < boundaries.size(); ++k) {
                if (boundaries[k] != centre || offset == v.y0)
                    continue;
                double q = 0;
                for (size_t j = 0; j < k; ++j)
                    q += double(chunks[j].lines[i]) * line;
                EXPECT_EQ(q + offset, centre) << "boundary " << k << " in pane " << i;
            }
            EXPECT_EQ(panes[i].text->shown.y0, v.y0 - offset);
        }
    }
    // At the very end each pane's end (its last line and the room after it) is held at the
    // viewport's bottom.
    const rect last{0, document - viewport, 100, document};
    for (uint32_t i = 0; i < 3; ++i) {
        fluid_scroll_handler& h = *panes[i].handler;
        h.set_visible_rect(last, last);
        EXPECT_EQ(h.pane_offset() + h.fluid_to_pane({0, document}).y, last.y1) << i;
    }
}

TEST(fluid_scroll_handler, requests_from_the_text_reach_the_area_in_shared_positions) {
    // Pane 0 has 2 lines where the document has 6.
    const std::vector<fluid_chunk> chunks = {{{2, 6, 0, 0}}, {{10, 10, 0, 0}}};
    const pane p = make_pane(chunks, 0);
    recording_scroller area;
    p.handler->scroll_to({0, 50}, false, true);
    EXPECT_TRUE(area.log.empty()) << "no area, no request";
    p.handler->set_scroller(&area);
    EXPECT_EQ(p.text->scroller_, p.handler.get());
    p.handler->set_bounds({0, 0, 100, 200});
    p.handler->set_visible_rect({0, 60, 100, 100}, {0, 60, 100, 100});
    const double offset = p.handler->pane_offset();

    p.handler->scroll_to({0, 0}, false, true);
    p.handler->scroll_to({0, 30}, false, true);
    p.handler->scroll_to({0, 110}, false, true);
    p.handler->scroll_point_into_view({0, 10}, 0, false, true);
    p.handler->scroll_rect_into_view({0, 10, 10, 30}, 0, false, true);
    p.handler->set_scroll_marks({{0, 20, rgba8{1}}});
    p.handler->refresh_bar_style();
    EXPECT_EQ(area.log, (std::vector<std::string>{
                            "to 0 animated",
                            "to " + std::to_string(int(30 + offset)),
                            "to 150",
                            "point 30",
                            "rect 30 50",
                            "mark 0 60",
                            "style",
                        }));
}

TEST(fluid_scroll_handler, the_scroll_anchor_is_kept_by_the_text_so_it_follows_edits_above_it) {
    // Pane 0 has 2 lines where the document has 6, then 10 lines in both.
    const std::vector<fluid_chunk> chunks = {{{2, 6, 0, 0}}, {{10, 10, 0, 0}}};
    const pane p = make_pane(chunks, 0);
    // Shared 80 is pane line 4 (2 lines for the first chunk's 60, then 2 more).
    p.handler->set_scroll_position({0, 80});
    EXPECT_DOUBLE_EQ(p.text->anchor_line, 4);
    EXPECT_DOUBLE_EQ(p.handler->scroll_position().y, 80);
    // Inside the stretched first chunk the mapping is proportional both ways.
    p.handler->set_scroll_position({0, 30});
    EXPECT_DOUBLE_EQ(p.text->anchor_line, 1);
    EXPECT_DOUBLE_EQ(p.handler->scroll_position().y, 30);
    // Three lines typed above the anchored line: the pane moves its anchor, and the shared
    // position the area reads follows it instead of staying where it was saved.
    p.handler->set_scroll_position({0, 80});
    p.text->anchor_line += 3;
    EXPECT_DOUBLE_EQ(p.handler->scroll_position().y, 110);
}

} // namespace
