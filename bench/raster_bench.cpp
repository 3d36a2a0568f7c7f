// A full 1920 × 1080 frame on the raster context: 60 lines of text and 200 rectangles.
#include "platform/font/font_lookup.h"
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Times the drawing alone: the font lookup and the shaping happen before the loop, and the pixel
// buffer is allocated once and drawn over again by each iteration. The context is built inside the
// loop, so its setup and destruction count too.
void raster_frame(benchmark::State& state) {
    install_raster_renderer();
    px_font* font =
        px_get_font("DejaVu Sans", 13, font_option::directwrite | font_option::subpixel_antialias);
    const int width = 1920, height = 1080;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    const char* line =
        "    void skia_render_context::draw_rect(rect* r, const rect_style& style) { // 0123456789";
    std::vector<fx_layout_ptr> runs;
    // Cutting i % 20 bytes off the end gives 20 different run lengths, each shaped three times, so
    // the lines are not all equal.
    for (int i = 0; i < 60; ++i)
        runs.push_back(font->font->shape_utf8(line, std::strlen(line) - std::size_t(i % 20)));
    for (auto _ : state) {
        skia_render_context context(&global_texture_cache(),
                                    pixel_access{pixels.data(), width, height, width}, {0, 0, width, height},
                                    0, 1.0);
        rect background{0, 0, width, height};
        rect_style fill;
        fill.color = rgba8{0xFF202020u};
        context.draw_rect(&background, fill);
        for (int i = 0; i < 200; ++i) {
            // Twenty columns 96 wide and ten rows 108 high fill the frame; i = 37 is column 17,
            // row 1, so x runs from 1632 to 1722.
            rect r{double(i % 20) * 96, double(i / 20) * 108, double(i % 20) * 96 + 90,
                   double(i / 20) * 108 + 20};
            fill.color = rgba8{i % 2 ? 0xFF303840u : 0xC0406080u};
            context.draw_rect(&r, fill);
        }
        for (int i = 0; i < 60; ++i)
            context.draw_glyphs(font, {8, 18.0 * i}, rgba8{0xFFE0E0E0u}, runs[std::size_t(i)].get(), false);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(raster_frame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
