// Selecting a commit that adds a minified script: one line of 3.4 MB (200,000 statements) shown by
// create_diff_builder in a scroll area of a 1920 x 1080 headless raster window, laid out and
// painted, as the main thread does it once the lexed diff has arrived. One row leaves the line
// unwrapped (a source file), the other wraps it (a text file). Goal: under 100 ms on the main
// thread for the selection.
#include "corvane/lexed/display/diff_lines.h"
#include "platform/px_window.h"
#include "support/diff_body.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "support/text_view_services.h"
#include "text/syntax/loading/syntax_loader.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
// A smoke run shows a line a hundredth as long.
const int statements = int(smoke_or(2000, 200000));

// Statements as a minifier writes them: short names, no spaces, no line feed.
std::string minified_line() {
    std::string text;
    text.reserve(size_t(statements) * 18);
    for (int i = 0; i < statements; ++i)
        text += "var a" + std::to_string(i) + "=b(c." + std::to_string(i % 997) + ");";
    return text;
}

// The text services over a package folder whose diff settings wrap or not.
struct long_line_setup : text_view_services {
    idle_timers timers;
    file_diff_key key;
    file_diff diff;

    static std::string packages_with(bool wrap) {
        const std::string name = wrap ? "corvane_long_line_bench_wrapped" : "corvane_long_line_bench";
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / name / "Default";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Diff.velvane-settings")
            << "{\"word_wrap\": " << (wrap ? "true" : "false") << "}\n";
        return name;
    }

    explicit long_line_setup(bool wrap) : text_view_services(packages_with(wrap)) {
        key.old_path = key.new_path = "app.min.js";
        key.new_id.bytes[19] = 1;
        diff.diff = std::make_shared<lexed_diff>();
        const std::string text = minified_line();
        build_file_diff(*diff.diff, substring(), encoding_utf8, substring(text), encoding_utf8,
                        environment->syntax_loader->plain_text(), ostrel::newline_normalisation::none, false,
                        0, 0, false, diff_limit_none);
    }
};

void select_added_file(benchmark::State& state, bool wrap) {
    long_line_setup setup(wrap);
    default_window_factory factory(nullptr, nullptr, nullptr);
    SP<filling_root> root(new filling_root);
    window* w = factory.create_window(nullptr, width, height, "bench", 0, root.get());
    w->show();
    px_pump_message_loop(0);
    for (auto _ : state) {
        SP<control> area = diff_body(*setup.environment, setup.timers, setup.key, setup.diff)->create();
        root->add_child(area.get());
        root->mark_layout_dirty();
        px_pump_message_loop(0);
        state.PauseTiming();
        root->remove_child(area.get());
        area = nullptr;
        px_pump_message_loop(0);
        state.ResumeTiming();
    }
    w->close();
    px_pump_message_loop(0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    benchmark::RegisterBenchmark("long_line_diff/select_added_3_4mb_line_unwrapped", select_added_file, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark("long_line_diff/select_added_3_4mb_line_wrapped", select_added_file, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 3));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    px_shutdown();
    return 0;
}
