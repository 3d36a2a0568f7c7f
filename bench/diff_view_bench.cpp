// A changed file of 5,000 hunks on screen: its body built by create_diff_builder in a scroll area of a
// 1920 x 1080 headless raster window, laid out and painted; and a render with the same key, diff and
// revision, which must keep every hunk box; and a render of a new revision, which makes them again.
// Goals: the build under 300 ms, the unchanged render under 1 ms.
#include "core/memory/hash.h"
#include "corvane/diff/container/diff_container.h"
#include "corvane/lexed/display/diff_lines.h"
#include "platform/px_window.h"
#include "support/diff_body.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "support/text_view_services.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/render/token_renderer.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int hunks = 5000;
// Far enough apart that the context of two changes never joins them into one box.
constexpr int lines_per_hunk = 12;

std::shared_ptr<lexed_diff> many_hunks(const SP<Syntax>& syntax) {
    std::string old_text, new_text;
    for (int i = 0; i < hunks * lines_per_hunk; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the file\n";
        old_text += line;
        new_text += i % lines_per_hunk == lines_per_hunk / 2 ? "changed " + line : line;
    }
    auto diff = std::make_shared<lexed_diff>();
    build_file_diff(*diff, old_text, encoding_utf8, new_text, encoding_utf8, syntax,
                    ostrel::newline_normalisation::none, false, 0, 0, false, diff_limit_none);
    return diff;
}

diff_container_control* hunk_column(control& area) {
    auto* column = static_cast<scroll_area_control&>(area).content();
    for (control* c = column ? column->first_child() : nullptr; c; c = c->next_sibling())
        if (auto* container = dynamic_cast<diff_container_control*>(c))
            return container;
    return nullptr;
}

// Every hunk holds a place in the column; only those near the view have a built box.
size_t hunk_boxes(control& area) {
    diff_container_control* container = hunk_column(area);
    return container ? container->ordered_children().size() : 0;
}

size_t built_boxes(control& area) {
    diff_container_control* container = hunk_column(area);
    return container ? container->built_hunk_count() : 0;
}

struct bench_setup : text_view_services {
    idle_timers timers;
    file_diff_key key;
    file_diff diff;

    bench_setup() : text_view_services("corvane_diff_view_bench") {
        key.old_path = key.new_path = "many.txt";
        key.old_id.bytes[19] = 1;
        key.new_id = working_directory_id();
        diff.diff = many_hunks(environment->syntax_loader->plain_text());
    }
};

// The body made, laid out and painted in a window already on screen.
void first_build(benchmark::State& state, bench_setup& setup) {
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
        state.counters["hunk_boxes"] = double(hunk_boxes(*area));
        state.counters["built_boxes"] = double(built_boxes(*area));
        root->remove_child(area.get());
        area = nullptr;
        px_pump_message_loop(0);
        state.ResumeTiming();
    }
    w->close();
    px_pump_message_loop(0);
}

void unchanged_render(benchmark::State& state, bench_setup& setup) {
    default_window_factory factory(nullptr, nullptr, nullptr);
    const SP<control> area = diff_body(*setup.environment, setup.timers, setup.key, setup.diff)->create();
    window* w = factory.create_window(nullptr, width, height, "bench", 0, area.get());
    w->show();
    px_pump_message_loop(0);
    auto* container = static_cast<scroll_area_control&>(*area).content()->last_child();
    control* first_box = container ? container->first_child() : nullptr;
    for (auto _ : state) {
        std::unique_ptr<control_builder> again =
            diff_body(*setup.environment, setup.timers, setup.key, setup.diff);
        again->update(*area);
        px_pump_message_loop(0);
    }
    // Every box must have been kept, or the time would say nothing.
    state.counters["boxes_kept"] = container && container->first_child() == first_box ? 1 : 0;
    state.counters["hunk_boxes"] = double(hunk_boxes(*area));
    w->close();
    px_pump_message_loop(0);
}

// A new revision of the same diff, as after staging one of its hunks: every hunk's place is made
// again and the boxes in view are built anew.
void revision_render(benchmark::State& state, bench_setup& setup) {
    default_window_factory factory(nullptr, nullptr, nullptr);
    const SP<control> area = diff_body(*setup.environment, setup.timers, setup.key, setup.diff)->create();
    window* w = factory.create_window(nullptr, width, height, "bench", 0, area.get());
    w->show();
    px_pump_message_loop(0);
    for (auto _ : state) {
        ++setup.diff.diff->revision;
        std::unique_ptr<control_builder> again =
            diff_body(*setup.environment, setup.timers, setup.key, setup.diff);
        again->update(*area);
        px_pump_message_loop(0);
    }
    state.counters["hunk_boxes"] = double(hunk_boxes(*area));
    state.counters["built_boxes"] = double(built_boxes(*area));
    w->close();
    px_pump_message_loop(0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        bench_setup setup;
        benchmark::RegisterBenchmark("diff_view/first_build_5000_hunks", first_build, std::ref(setup))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(smoke_or(1, 3));
        benchmark::RegisterBenchmark("diff_view/unchanged_render_5000_hunks", unchanged_render,
                                     std::ref(setup))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("diff_view/revision_render_5000_hunks", revision_render, std::ref(setup))
            ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    px_shutdown();
    return 0;
}
