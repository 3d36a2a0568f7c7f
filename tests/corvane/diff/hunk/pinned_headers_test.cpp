// Three files of tall hunks scrolled in a headless window: each file's header holds the top of the
// view until its file's bottom pushes it away, each hunk's header sits just below it, and a scroll
// step that moves no header lays nothing out again. Read from the window's pixels.
#include "corvane/diff/file/file_diff_control.h"
#include "corvane/diff/hunk/hunk_container.h"

#include "corvane/diff/support/diff_test_controls.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using diff_test::block_control;
using diff_test::counting_file_diff;
using diff_test::scroll_column;
using diff_test::stack_control;

// Packed colours as the window's pixels read them (0xRRGGBB).
uint32_t pixel_of(rgba8 c) {
    const uint32_t v = c.value;
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

const rgba8 file_colors[3] = {rgba8{0xFF0000E0}, rgba8{0xFF00C000}, rgba8{0xFF3080C0}};
const rgba8 hunk_header_color{0xFFE00000};
const rgba8 hunk_body_color{0xFFC0C0C0};

// File f spans 450 f to 450 (f + 1): a header 20 high over two hunks of a 15-high header and a
// 200-high body, which start 20 and 235 below the file's top. The window is 300 by 200.
class pinned_headers : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        // Every change painted at once, without waiting for a compositor's frame.
        px_headless_config config;
        config.composition = false;
        start(config);
        install_raster_renderer();
        column = new scroll_column;
        for (int f = 0; f < 3; ++f) {
            SP<counting_file_diff> diff(new counting_file_diff(
                "f", [](bool) {}, false));
            SP<block_control> header(new block_control({300, 20}, file_colors[f]));
            header->set_layer(-1);
            diff->set_header(header.get());
            SP<stack_control> hunks(new stack_control);
            for (int h = 0; h < 2; ++h) {
                SP<block_control> hunk_header(new block_control({300, 15}, hunk_header_color));
                SP<hunk_container> hunk(new hunk_container(hunk_header.get(), 0, nullptr));
                SP<block_control> body(new block_control({300, 200}, hunk_body_color));
                hunk->set_body(body.get());
                hunks->add_child(hunk.get());
                blocks.push_back(hunk_header.get());
                blocks.push_back(body.get());
            }
            diff->set_body(hunks.get());
            column->add_child(diff.get());
            files.push_back(diff.get());
            blocks.push_back(header.get());
        }
        area = new scroll_area_control(column.get(), column.get());
        area->smooth_scrolling = false;
        area->show_bars = false;
        w = open(area.get(), 300, 200);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        if (w)
            w->close();
        pump();
        window_test::TearDown();
    }

    void scroll(double y) {
        area->scroll_to({0, y}, false, true);
        pump();
    }
    uint32_t pixel(int x, int y) {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &width, &height);
        if (x >= width || y >= height)
            return 0xFFFFFFFF;
        return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
    }
    int layouts() {
        int total = 0;
        for (counting_file_diff* f : files)
            total += f->layouts;
        for (block_control* b : blocks)
            total += b->layouts;
        return total;
    }

    window_impl* w = nullptr;
    SP<scroll_column> column;
    SP<scroll_area_control> area;
    std::vector<counting_file_diff*> files;
    std::vector<block_control*> blocks;
};

TEST_F(pinned_headers, file_headers_hold_the_top_and_hunk_headers_sit_below_them) {
    struct step {
        double offset;
        int file_at_top;    // whose header colours the top row
        int file_below;     // whose header shows at y 21 (-1: a hunk header does)
        double file_header; // the top file header's y in the window
    };
    const step steps[] = {
        {0, 0, -1, 0},    {100, 0, -1, 0}, {200, 0, -1, 0},  {230, 0, -1, 0},
        {440, 0, 1, -10}, {460, 1, -1, 0}, {1150, 2, -1, 0}, {50, 0, -1, 0},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.offset);
        scroll(s.offset);
        ASSERT_EQ(area->scroll_offset(true).y, s.offset);
        EXPECT_EQ(files[size_t(s.file_at_top)]->header()->bounds_in_window().y0, s.file_header);
        EXPECT_EQ(pixel(150, 1), pixel_of(file_colors[s.file_at_top]));
        EXPECT_EQ(pixel(150, 21),
                  s.file_below < 0 ? pixel_of(hunk_header_color) : pixel_of(file_colors[s.file_below]));
        EXPECT_EQ(pixel(150, 60), pixel_of(hunk_body_color));
    }
}

TEST_F(pinned_headers, a_step_that_moves_no_header_lays_nothing_out) {
    scroll(440);
    const int before = layouts();
    const int second = files[1]->layouts;
    scroll(441); // the first file's header rests at its bottom, the second's is not reached
    EXPECT_EQ(layouts(), before);
    scroll(470);
    EXPECT_EQ(layouts(), before + 1) << "only the second file, whose header now pins";
    EXPECT_EQ(files[1]->layouts, second + 1);
}

} // namespace
