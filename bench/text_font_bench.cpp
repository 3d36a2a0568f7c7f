// A 60-line × 100-column screen of source text drawn through the platform Unicode font by the raster
// context: the first draw with an empty advance cache and new glyph caches, later draws, and
// measuring every line.
#include "platform/font/font_lookup.h"
#include "render/raster/skia_render_context.h"
#include "render/text/canvas.h"
#include "render/text/px_unicode_font.h"
#include "render/texture/texture_cache.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The 60 rows start at y = 4 and must fit in 1,080 pixels, so the font's line height may be at
// most about 17.9 for the last row to stay inside the buffer.
constexpr int width = 1000, height = 1080, line_count = 60, columns = 100;

std::vector<std::u32string> source_screen() {
    const char* const samples[] = {
        "    for (std::size_t i = 0; i < items.size(); ++i) { total += items[i].weight * scale; }",
        "// Returns the first entry whose key is not less than the given one (nullptr when none).",
        "        if (!found || found->value != expected) return error(error_kind::not_found, \"gone\");",
        "    const auto [begin, end] = arena.copy_u32(key.begin, key.end); // 4-byte aligned => fast",
        "template <class T> struct holder { T value; bool operator==(const holder&) const = default; };",
    };
    std::vector<std::u32string> lines;
    for (int i = 0; i < line_count; ++i) {
        std::u32string line;
        for (const char* c = samples[i % 5]; *c; ++c)
            line += char32_t(*c);
        line += U" /* " + std::u32string(std::size_t(i % 7), U'x') + U" */";
        line.resize(columns, U' ');
        lines.push_back(line);
    }
    return lines;
}

// A record of its own, so that its glyph caches start empty.
std::unique_ptr<px_font> fresh_record() {
    auto record = std::make_unique<px_font>();
    record->name = "DejaVu Sans Mono";
    record->size = 13;
    record->flags = font_option::directwrite | font_option::subpixel_antialias;
    record->use_count = 2;
    // The font is created from the record's size and flags, so both must be set before this call.
    record->font = create_direct_write_font("DejaVu Sans Mono", record->size, record->flags);
    return record;
}

// The buffer must hold width * height pixels, as the context gets only a pointer and a row stride
// of width. Context and canvas are built on each call, so a timed draw includes their setup.
void draw_screen(UnicodeFont& font, std::vector<std::uint32_t>& pixels,
                 const std::vector<std::u32string>& lines) {
    skia_render_context context(&global_texture_cache(), pixel_access{pixels.data(), width, height, width},
                                {0, 0, width, height}, 0, 1.0);
    px_canvas canvas(context, false);
    text_run_style style;
    style.color = rgba8{0xFFE0E0E0u};
    for (int i = 0; i < line_count; ++i)
        font.draw(canvas, {8, 4 + double(i) * font.line_height}, lines[std::size_t(i)], style);
}

void text_screen_first_draw(benchmark::State& state) {
    install_raster_renderer();
    const std::vector<std::u32string> lines = source_screen();
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<px_font> record = fresh_record();
        state.ResumeTiming();
        // Built with the clock running, so the cost of constructing the font counts towards the
        // first draw, while creating its record does not.
        auto font = std::make_unique<px_unicode_font>(*record, 0);
        draw_screen(*font, pixels, lines);
        benchmark::DoNotOptimize(pixels.data());
        state.PauseTiming();
        // The font goes before the record it was built from, and both are destroyed off the clock.
        font.reset();
        record.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(text_screen_first_draw)->Unit(benchmark::kMillisecond);

void text_screen_warm_draw(benchmark::State& state) {
    install_raster_renderer();
    const std::vector<std::u32string> lines = source_screen();
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::unique_ptr<px_font> record = fresh_record();
    px_unicode_font font(*record, 0);
    // An untimed draw of the same lines fills the caches, so the loop measures only repeat draws.
    draw_screen(font, pixels, lines);
    for (auto _ : state) {
        draw_screen(font, pixels, lines);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(text_screen_warm_draw)->Unit(benchmark::kMillisecond);

void text_screen_line_widths(benchmark::State& state) {
    install_raster_renderer();
    const std::vector<std::u32string> lines = source_screen();
    std::unique_ptr<px_font> record = fresh_record();
    px_unicode_font font(*record, 0);
    // Measures each line once beforehand, so the timed passes find the advances already looked up.
    for (const std::u32string& line : lines)
        font.text_width(line);
    for (auto _ : state) {
        // Summing the widths and handing over the total keeps the compiler from dropping the
        // measurements as unused.
        float total = 0;
        for (const std::u32string& line : lines)
            total += font.text_width(line);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(text_screen_line_widths)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
