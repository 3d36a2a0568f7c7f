// Ten rows of a git-made history painted on a headless window and compared with their reviewed
// image (CORVANE_UPDATE_GOLDEN=1 rewrites it; look at it first), with probes that the lane
// segments of adjacent rows meet.
#include <gtest/gtest.h>

#include <vector>

#include "corvane/views/history/commit_edges_control.h"
#include "corvane/views/support/history_scene.h"
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

class history_rows_golden_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

bool lower_half(const history_row_lanes& l, int i) {
    const uint64_t bit = uint64_t(1) << i;
    return (l.passing & bit) || (l.branching & bit) || (i == l.node_lane && !l.root);
}

bool upper_half(const history_row_lanes& l, int i) {
    const uint64_t bit = uint64_t(1) << i;
    return (l.passing & bit) || (l.joining & bit) || (i == l.node_lane && (!l.new_lane || l.root));
}

TEST_F(history_rows_golden_test, ten_rows_match_their_reviewed_image_and_their_lanes_meet) {
    const std::unique_ptr<history_scene::scene> s = history_scene::make_scene();
    ASSERT_EQ(s->column->rows.size(), size_t(history_scene::row_count));
    window_impl* w = open(s->column.get(), history_scene::width, history_scene::height);
    ASSERT_NE(w, nullptr);
    pump();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &width, &height);
    ASSERT_EQ(width, history_scene::width);
    ASSERT_EQ(height, history_scene::height);

    // Where a row's lane goes on below and the next row's lane comes in from above, both rows
    // paint the lane's pixel column right at their shared edge (dashed pending lanes aside).
    int probes = 0;
    for (int r = 0; r + 1 < history_scene::row_count; ++r) {
        const history_row_lanes& above = s->lanes[r];
        const history_row_lanes& below = s->lanes[r + 1];
        commit_edges_control& edges = s->column->rows[r]->edges();
        for (int i = 0; i < 64; ++i) {
            const uint64_t bit = uint64_t(1) << i;
            if (!lower_half(above, i) || !upper_half(below, i) || ((above.pending | below.pending) & bit))
                continue;
            const double lane_x = edges.bounds().x0 + edges.lane_centre_x(i);
            if (lane_x >= edges.available_width())
                continue;
            const int x = int(lane_x);
            const int edge = (r + 1) * history_scene::row_height;
            for (int y : {edge - 1, edge}) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
                EXPECT_NE(p, 0xFFFFFFu) << "lane " << i << " at the edge below row " << r << ", y " << y;
            }
            ++probes;
        }
    }
    EXPECT_GT(probes, 8);
    test_support::check_against_golden("history_rows", pixels, width, height);
}

} // namespace
