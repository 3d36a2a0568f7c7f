// What one cell of the blame gutter draws: the clock and label at a block's start only, the line
// number on every line, the colour bar with its gap between blocks, the clock's opacity by age,
// and the fading of other commits while one is highlighted (alpha products truncated).
#include "corvane/diff/blame/blame_gutter_renderer.h"
#include "corvane/operations/graph/locked_graph.h"
#include "platform/pixel_snap.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes every operation as one line: "rect x0 y0 x1 y1 #rrggbbaa", "text x y 'text' #rrggbbaa",
// "icon x0 y0 x1 y1 #rrggbbaa".
std::string hex(rgba8 c) {
    char out[16];
    std::snprintf(out, sizeof out, "#%02x%02x%02x%02x", c.red(), c.green(), c.blue(), c.alpha());
    return out;
}

struct recording_canvas : Canvas {
    std::vector<std::string> ops;
    void fill_rect(rect r, rgba8 color) override {
        std::ostringstream s;
        s << "rect " << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1 << " " << hex(color);
        ops.push_back(s.str());
    }
    void draw_line(vec2, vec2, rgba8) override {}
    void draw_stippled_line(vec2, vec2, rgba8, float, float) override {}
    void draw_squiggle(vec2&, vec2&, rgba8) override {}
    void draw_polyline(const vec2*, std::uint32_t, rgba8, float) override {}
    void draw_polygon(const vec2*, std::uint32_t, rgba8, rgba8, float, float, corner_kind) override {}
    double device_scale() const override { return 1; }
};

// Advances of 10, with the clock emoji's as wide as two characters.
struct recording_font : NullFont {
    float advance(std::uint32_t code_point) override { return code_point == 0x1F550 ? 20 : 10; }
    void draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) override {
        std::ostringstream s;
        s << "text " << position.x << " " << position.y << " '";
        for (const char32_t* c = text.begin; c != text.end; ++c)
            s << char(*c);
        s << "' " << hex(style.color);
        static_cast<recording_canvas&>(canvas).ops.push_back(s.str());
    }
};

struct gutter_fixture : testing::Test {
    commit_graph graph;
    std::vector<blame_line> entries;
    blame_palette colors = default_blame_colors();
    recording_font font;
    recording_canvas canvas;

    void SetUp() override {
        ui_scale = 1;
        // Rows 0-1 of commit 0a0a..., row 2 of commit 0b0b....
        const locked_graph held(graph);
        for (const auto& [byte, author, age, palette] : {std::tuple{0x0a, "ada lovelace", 1.0, 0},
                                                         {0x0a, "ada lovelace", 1.0, 0},
                                                         {0x0b, "Bo", 0.5, 1}}) {
            ostrel::object_id id;
            id.bytes.fill(uint8_t(byte));
            blame_line e;
            e.commit = held.get_or_add_commit(id);
            e.author_name = author;
            e.age = age;
            e.palette_index = uint16_t(palette);
            entries.push_back(e);
        }
    }
    std::vector<std::string> cell(int64_t row, const ostrel::object_id& highlighted = {}) {
        blame_gutter_renderer::inputs in;
        in.colors = &colors;
        in.entries = &entries;
        in.highlighted_commit = highlighted;
        in.width = 200;
        in.margin = 6;
        in.text_color = rgba8{0xC8336699}; // alpha 200
        in.icon_color = rgba8{0xFF102030};
        in.font = &font;
        in.icon = 7;
        in.draw_texture = [](Canvas& c, int32_t texture, rect box, rgba8 tint) {
            std::ostringstream s;
            s << "icon " << texture << " " << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1 << " "
              << hex(tint);
            static_cast<recording_canvas&>(c).ops.push_back(s.str());
        };
        blame_gutter_renderer painter(std::move(in));
        canvas.ops.clear();
        painter.draw_line(canvas, 115, 100, 121, row, false, false, 0);
        return canvas.ops;
    }
};

TEST_F(gutter_fixture, cells_draw_the_block_start_number_and_bar) {
    // Row height 21 and icon height 18: the offset 1.5 rounds towards zero. The label starts after
    // a space and the clock's advance; colour0 is [128, 62, 117], colour1 [166, 189, 215].
    EXPECT_EQ(cell(0), (std::vector<std::string>{
                           "icon 7 4 101 24 119 #302010ff",
                           "text 30 115 '0a0a0a AL' #996633c8",
                           "text 175 115 '1' #996633c8",
                           "rect 190 100 195 121 #803e75ff",
                       }));
    EXPECT_EQ(cell(1), (std::vector<std::string>{
                           "text 175 115 '2' #996633c8",
                           "rect 190 100 195 121 #803e75ff",
                       }))
        << "inside a block: no clock and no label";
    // Age 0.5: 255 x 0.65 = 165.75 gives alpha 165; the bar starts one pixel lower at a new block.
    EXPECT_EQ(cell(2), (std::vector<std::string>{
                           "icon 7 4 101 24 119 #302010a5",
                           "text 30 115 '0b0b0b BO' #996633c8",
                           "text 175 115 '3' #996633c8",
                           "rect 190 101 195 121 #a6bdd7ff",
                       }));
    EXPECT_EQ(cell(12), (std::vector<std::string>{"text 165 115 '13' #996633c8"}))
        << "a line without an entry shows its number only";
}

TEST_F(gutter_fixture, other_commits_fade_while_one_is_highlighted) {
    ostrel::object_id highlighted;
    highlighted.bytes.fill(0x0b);
    // One fifth of the alpha for the clock (51), label and number (40), one tenth for the bar (25).
    EXPECT_EQ(cell(0, highlighted), (std::vector<std::string>{
                                        "icon 7 4 101 24 119 #30201033",
                                        "text 30 115 '0a0a0a AL' #99663328",
                                        "text 175 115 '1' #99663328",
                                        "rect 190 100 195 121 #803e7519",
                                    }));
    EXPECT_EQ(cell(2, highlighted)[3], "rect 190 101 195 121 #a6bdd7ff")
        << "the highlighted commit keeps its colour";
}

} // namespace
