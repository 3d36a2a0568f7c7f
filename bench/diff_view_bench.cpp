// A changed file of 5,000 hunks on screen: its body built by create_diff_builder in a scroll area of a
// 1920 x 1080 headless raster window, laid out and painted; and a render with the same key, diff and
// revision, which must keep every hunk box; and a render of a new revision, which makes them again.
// Goals: the build under 300 ms, the unchanged render under 1 ms.
#include "core/concurrency/timer.h"
#include "core/fs/default_file_system.h"
#include "core/memory/hash.h"
#include "corvane/diff/container/create_diff_builder.h"
#include "corvane/diff/container/diff_container.h"
#include "corvane/lexed/display/diff_lines.h"
#include "platform/px_window.h"
#include "render/text/font_factory.h"
#include "support/headless_raster.h"
#include "support/resource_bench.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/control/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings_loader/settings_loader.h"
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

// Timeouts that never fire: the body's hazard buttons are never clicked here.
class idle_timers final : public timer_scheduler {
public:
    void set_timeout(const std::function<void()>&, int32_t) override {}
    SP<ref_counted> set_cancellable_timeout(const std::function<void()>&, int32_t) override { return {}; }
    void cancel_timeout(SP<ref_counted>&) override {}
};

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

std::unique_ptr<control_builder> body(text_control_environment& environment, timer_scheduler& timers,
                                      const file_diff_key& key, const file_diff& diff) {
    auto made = std::make_unique<scroll_area_builder>(create_diff_builder(
        "", key, diff, file_diff_style::inline_hunks, {}, environment, timers,
        [](const file_diff_key&, const std::vector<diff_line_bounds>&, resize_delay_action) {},
        [](const file_diff_key&, const std::vector<diff_line_bounds>&, prompt_message_type) {}, nullptr,
        nullptr, nullptr, nullptr, [](const file_diff_key&, uint64_t, int32_t, bool) {}, nullptr, nullptr,
        [](const ostrel::object_id&, const ostrel::object_id&) {}));
    made->theme_class = "scroll_area_control";
    return made;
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

struct bench_setup {
    std::string packages = (std::filesystem::temp_directory_path() / "corvane_diff_view_bench").string();
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    std::unique_ptr<settings_loader> settings_files;
    std::unique_ptr<text_control_environment> environment;
    token_renderer_factory layouts;
    idle_timers timers;
    file_diff_key key;
    file_diff diff;

    bench_setup() {
        std::filesystem::create_directories(packages);
        resource_bench::mount_packages(loader, packages);
        settings_files = std::make_unique<settings_loader>(loader, nullptr);
        environment = std::make_unique<text_control_environment>(&loader, settings_files.get(), nullptr,
                                                                 nullptr, false);
        environment->views.fonts = environment->font_factory.get();
        environment->views.layouts = &layouts;
        key.old_path = key.new_path = "many.txt";
        key.old_id.bytes[19] = 1;
        key.new_id = working_directory_id();
        diff.diff = many_hunks(environment->syntax_loader->plain_text());
    }
};

// The window's root: its one child fills it.
class window_root final : public control {
public:
    void on_layout() override {
        for (control* c = first_child(); c; c = c->next_sibling())
            c->set_bounds(local_rect());
    }
    void child_measure_changed(control*) override { mark_layout_dirty(); }
};

// The body made, laid out and painted in a window already on screen.
void first_build(benchmark::State& state, bench_setup& setup) {
    default_window_factory factory(nullptr, nullptr, nullptr);
    SP<window_root> root(new window_root);
    window* w = factory.create_window(nullptr, width, height, "bench", 0, root.get());
    w->show();
    px_pump_message_loop(0);
    for (auto _ : state) {
        SP<control> area = body(*setup.environment, setup.timers, setup.key, setup.diff)->create();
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
    const SP<control> area = body(*setup.environment, setup.timers, setup.key, setup.diff)->create();
    window* w = factory.create_window(nullptr, width, height, "bench", 0, area.get());
    w->show();
    px_pump_message_loop(0);
    auto* container = static_cast<scroll_area_control&>(*area).content()->last_child();
    control* first_box = container ? container->first_child() : nullptr;
    for (auto _ : state) {
        std::unique_ptr<control_builder> again =
            body(*setup.environment, setup.timers, setup.key, setup.diff);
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
    const SP<control> area = body(*setup.environment, setup.timers, setup.key, setup.diff)->create();
    window* w = factory.create_window(nullptr, width, height, "bench", 0, area.get());
    w->show();
    px_pump_message_loop(0);
    for (auto _ : state) {
        ++setup.diff.diff->revision;
        std::unique_ptr<control_builder> again =
            body(*setup.environment, setup.timers, setup.key, setup.diff);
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
            ->Iterations(3);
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
