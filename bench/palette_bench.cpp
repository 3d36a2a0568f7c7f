// The command palette over a repository tab's command set (one row for each of its commands) and
// 2,000 fixture rows, in a 1920 x 1080 headless raster window with the shipped key map:
// - open: what "show_command_palette" does once the page renders its overlay (the palette control
//   made and attached, its rows gathered from the focus chain with their three key lookups, the
//   list filled) up to the first painted frame. Goal: under 50 ms.
// - keystroke: one more character in the open palette's field, the list ranked again and the whole
//   window painted; "fixture row 1999" is typed a character at a time, then the field is cleared
//   (not timed). Goal: under 16 ms.
// The keystrokes are timed on the process's ranking workers and on a pool of two.
#include "core/concurrency/task_scheduler.h"
#include "core/fs/default_file_system.h"
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/create/create_commands.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/window/key_binding_table.h"
#include "render/text/font_factory.h"
#include "support/headless_raster.h"
#include "support/resource_bench.h"
#include "text/builders/palette/command_palette_control.h"
#include "text/builders/palette/multi_step_input_control.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int fixture_rows = 2000;
const char* const typed = "fixture row 1999";

// The fixture rows' command: always offered, does nothing.
class fixture_command final : public command {
public:
    const char* name() const override { return "fixture"; }
    void run(const value&) override {}
};

// The tab: the repository command set over an empty page, and the fixture command.
class command_host final : public control {
public:
    explicit command_host(const browse_page& page) : page_(page) {}
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        create_repository_commands(
            page_, [](browse_page_message&&) {}, this, list, nullptr);
        list.push_back(std::make_unique<fixture_command>());
    }
    void on_layout() override {
        for (control* c = first_child(); c; c = c->next_sibling())
            c->set_bounds(local_rect());
    }
    void child_measure_changed(control*) override { mark_layout_dirty(); }

private:
    const browse_page& page_;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

struct bench_setup {
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    std::unique_ptr<settings_loader> settings_files;
    std::unique_ptr<text_control_environment> environment;
    token_renderer_factory layouts;
    key_binding_table bindings;
    browse_page page;
    std::vector<command_palette_entry> rows;
    // Closed windows go on a later turn of the loop, and the last at the platform's shutdown: the
    // factory outlives the platform (main owns it).
    default_window_factory* factory = nullptr;

    bench_setup() {
        resource_bench::mount_packages(loader, CORVANE_SOURCE_DIR "/res");
        settings_files = std::make_unique<settings_loader>(loader, nullptr);
        environment = std::make_unique<text_control_environment>(&loader, settings_files.get(), nullptr,
                                                                 nullptr, false);
        environment->views.fonts = environment->font_factory.get();
        environment->views.layouts = &layouts;
        parse_key_bindings(bindings, parse_json(substring(read_text(CORVANE_SOURCE_DIR
                                                                    "/res/Default/Default.velvane-keymap")))
                                         .document);
        // A row for each command of the set, as a command file would list it.
        std::vector<std::unique_ptr<command>> set;
        create_repository_commands(
            page, [](browse_page_message&&) {}, nullptr, set, nullptr);
        for (const std::unique_ptr<command>& c : set) {
            inline_buffer buffer;
            rows.push_back({write_title_case(c->name(), &buffer), c->name()});
        }
        for (int i = 0; i < fixture_rows; ++i)
            rows.push_back({"Fixture Row " + std::to_string(i) + "\tfixtures",
                            "fixture {\"row\": " + std::to_string(i) + "}"});
    }
};

// The ranking's workers: 0 the process's scheduler, 2 a pool of two (which lives as long as the
// process).
task_scheduler* workers_for(int64_t workers) {
    static task_scheduler* two = new task_scheduler(2);
    return workers == 2 ? two : &global_task_scheduler();
}

// Serves the loop until the window presented one more frame (at most a bounded number of turns).
void pump_to_frame(window* w) {
    px_window_t* native = w->native_window();
    const int before = px_headless_present_count(native);
    for (int turn = 0; turn < 10000 && px_headless_present_count(native) == before; ++turn)
        px_pump_message_loop(0);
}

struct open_window {
    SP<command_host> host;
    window* w = nullptr;

    explicit open_window(bench_setup& setup) : host(new command_host(setup.page)) {
        w = setup.factory->create_window(nullptr, width, height, "bench", 0, host.get());
        w->show();
        px_headless_focus(w->native_window(), true);
        pump_to_frame(w);
    }
    ~open_window() {
        w->close();
        for (int i = 0; i < 20; ++i)
            px_pump_message_loop(10);
    }

    SP<command_palette_control> open_palette(bench_setup& setup) {
        SP<command_palette_control> palette(new command_palette_control(
            setup.environment.get(), &setup.rows, "", value::object{}, context_variable_map{}, [] {}));
        host->add_child(palette.get());
        // The page gives its overlay the focus.
        focus(*palette);
        host->mark_layout_dirty();
        w->invalidate_all();
        pump_to_frame(w);
        return palette;
    }
};

int32_t shown_rows(command_palette_control& palette) {
    multi_step_input_control* input = palette.palette();
    return input && input->steps().list() ? input->steps().list()->row_count() : -1;
}

void open_palette(benchmark::State& state, bench_setup& setup) {
    open_window window(setup);
    int32_t rows = 0;
    for (auto _ : state) {
        SP<command_palette_control> palette = window.open_palette(setup);
        state.PauseTiming();
        rows = shown_rows(*palette);
        window.host->remove_child(palette.get());
        palette = nullptr;
        px_pump_message_loop(0);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void type_a_key(benchmark::State& state, bench_setup& setup) {
    open_window window(setup);
    SP<command_palette_control> palette = window.open_palette(setup);
    palette->palette()->steps().list()->ranking().scheduler = workers_for(state.range(0));
    state.SetLabel(state.range(0) == 2 ? "2 workers"
                                       : std::to_string(global_task_scheduler().worker_count()) + " workers");
    const std::string text = typed;
    size_t length = 0;
    int32_t rows = 0;
    for (auto _ : state) {
        if (length == text.size()) {
            state.PauseTiming();
            rows = shown_rows(*palette);
            length = 0;
            palette->palette()->text_input()->set_text(substring(), false);
            palette->palette()->update_state();
            pump_to_frame(window.w);
            state.ResumeTiming();
        }
        // What a typed character brings about: the field's new text, the palette ranking its rows
        // for it, and the window painted again.
        multi_step_input_control& input = *palette->palette();
        input.text_input()->set_text(substring(text.data(), ++length), false);
        input.update_state();
        window.w->invalidate_all();
        pump_to_frame(window.w);
    }
    state.counters["rows_for_full_text"] = rows;
    window.host->remove_child(palette.get());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    std::unique_ptr<default_window_factory> factory;
    {
        bench_setup setup;
        factory = std::make_unique<default_window_factory>(&setup.bindings, nullptr, nullptr);
        setup.factory = factory.get();
        benchmark::RegisterBenchmark("palette/open_to_first_frame", open_palette, std::ref(setup))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("palette/keystroke", type_a_key, std::ref(setup))
            ->Arg(0)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        for (window_impl* w : list_windows())
            w->close();
        for (int i = 0; i < 20; ++i)
            px_pump_message_loop(10);
    }
    benchmark::Shutdown();
    px_shutdown();
    factory.reset();
    return 0;
}
