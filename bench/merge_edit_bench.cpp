// The merge tool on two 20,000-line versions of a file with 500 hunks, 200 of them conflicts:
// typing in the merged pane with the change handling (alignment, labels, bands, status) and the
// window's layout and paint after each edit; and the merge page's load of three 5 MB files (read,
// merged and lexed as plain text). Goal: under 2 ms an edit; the load time is reported.
#include "corvane/client/pages/merge_page.h"
#include "corvane/diff/merge/merge_container.h"
#include "corvane/diff/merge/merge_panes.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/lexed/merge/merge_lines.h"
#include "platform/px_window.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "support/text_view_services.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/render/token_renderer.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int lines = 20000;
constexpr int hunks = 500;
constexpr int conflicts = 200;

// Base, left and right: every 40th line changed; the first 200 changes on both sides (conflicts),
// the others on one side only.
void make_texts(int line_count, size_t line_width, std::string& base, std::string& left, std::string& right) {
    const int step = line_count / hunks;
    const std::string padding(line_width > 30 ? line_width - 30 : 0, 'x');
    for (int i = 0; i < line_count; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the file " + padding + "\n";
        base += line;
        const bool changed = i % step == step / 2;
        const int hunk = i / step;
        left += changed && (hunk < conflicts || hunk % 2 == 0) ? "left " + line : line;
        right += changed && (hunk < conflicts || hunk % 2 == 1) ? "right " + line : line;
    }
}

struct bench_setup : text_view_services {
    // Kept to the end of the process: the windows' parts hold its timers until the platform goes.
    default_window_factory& factory = *new default_window_factory(nullptr, nullptr, nullptr);

    bench_setup() : text_view_services("corvane_merge_edit_bench") {}
};

void edit_merged(benchmark::State& state, bench_setup& setup) {
    std::string base, left, right;
    make_texts(lines, 30, base, left, right);
    auto merge = std::make_shared<lexed_merge>();
    build_merge_lines(*merge, substring(base), substring(left), substring(right), encoding_utf8,
                      setup.environment->syntax_loader->plain_text());
    merge_tool_arguments arguments;
    arguments.merge = merge;
    arguments.environment = setup.environment.get();
    uint64_t reported = 0;
    arguments.on_status = [&](const merge_status&) { ++reported; };
    SP<control> tool = merge_container_builder(arguments).create();
    SP<filling_root> root(new filling_root);
    window* w = setup.factory.create_window(nullptr, 1920, 1080, "bench", 0, root.get());
    root->add_child(tool.get());
    w->show();
    px_pump_message_loop(0);
    auto& container = static_cast<merge_container_control&>(*tool);
    TextBuffer& buffer = container.pane_view(merge_pane::merged).buffer();
    int64_t at = 0, end = 0;
    container.hunk_region(hunks / 2, at, end);
    const std::u32string typed = U"y";
    // The window lays out its tree only once something asks for it; the panes get their widths
    // here, so that the edits are timed on the tool as it is shown (a pane without a width wraps
    // after every character).
    root->mark_layout_dirty();
    root->update_layout();
    for (auto _ : state) {
        buffer.begin_edit("insert");
        buffer.insertCharacters(at, u32_range(typed), true, false);
        buffer.end_edit();
        px_pump_message_loop(0);
    }
    state.counters["conflicts"] = double(container.status().conflicts);
    state.counters["statuses"] = double(reported);
    w->close();
    px_pump_message_loop(0);
}

void load_page(benchmark::State& state, bench_setup& setup) {
    const std::filesystem::path folder = std::filesystem::path(setup.packages) / "files";
    std::filesystem::create_directories(folder);
    std::string base, left, right;
    // About 5 MB each: 20,000 lines of 250 bytes.
    make_texts(lines, 250, base, left, right);
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    };
    const std::array<std::string, 4> paths{write("base", base), write("left", left), write("right", right),
                                           (folder / "out").string()};
    for (auto _ : state) {
        merge_page page(paths, setup.environment.get());
        benchmark::DoNotOptimize(page.merge());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        bench_setup setup;
        benchmark::RegisterBenchmark("merge_edit/type_in_merged_pane", edit_merged, std::ref(setup))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("merge_edit/page_load_3x5MB", load_page, std::ref(setup))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(smoke_or(1, 3));
        benchmark::RunSpecifiedBenchmarks();
        // The closed windows go before the factory they were made by.
        for (int i = 0; i < 10; ++i)
            px_pump_message_loop(5);
    }
    benchmark::Shutdown();
    px_shutdown();
    return 0;
}
