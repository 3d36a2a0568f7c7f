// The commit dialog rendered and reconciled in a 1920 x 1080 headless raster window, one render
// per frame: 1,000 modified files (a section whose rows the list builds on demand) and 1,001 (the
// summary without rows). Goal: well under 16 ms a render.
#include "core/concurrency/timer.h"
#include "corvane/views/commit_dialog/commit_dialog.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The dialog borrows its lists: they live here, beside the inputs that point at them.
struct dialog_data {
    std::vector<ostrel::working_diff_entry> modified;
    std::vector<ostrel::diff_summary_entry> staged;
    commit_dialog_inputs in;
};

// Adds `modified` unstaged entries and three staged ones, then points the inputs at both lists.
// The inputs hold addresses inside `data`, so it must stay where it is for as long as they are
// used.
void fill(dialog_data& data, size_t modified) {
    const std::string ones(40, '1');
    for (size_t i = 0; i < modified; ++i) {
        ostrel::working_diff_entry e;
        // Twenty files share a folder: file 45 becomes src/module_2/file_45.cpp.
        e.path = "src/module_" + std::to_string(i / 20) + "/file_" + std::to_string(i) + ".cpp";
        e.old_id = ostrel::object_id_from_hex(ones.data(), ones.data() + ones.size());
        e.exists = true;
        data.modified.push_back(std::move(e));
    }
    data.staged.resize(3);
    for (size_t i = 0; i < data.staged.size(); ++i)
        data.staged[i].new_path = "staged_" + std::to_string(i) + ".txt";
    data.in.modified_files = &data.modified;
    data.in.staged_files = &data.staged;
    data.in.status_loaded = true;
    data.in.context.post = [](browse_page_message&&) {};
}

void render_dialog(benchmark::State& state) {
    // Fontconfig reads this variable when it loads its configuration, so it is set before the
    // platform starts; the 1 replaces a value already in the environment.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        // Declared before the data whose context points at it, so it is destroyed after that data;
        // the enclosing block ends all of these objects before px_shutdown.
        work_queue_timer_scheduler timers(px_main_queue);
        dialog_data data;
        fill(data, size_t(state.range(0)));
        commit_dialog_inputs& in = data.in;
        in.context.timers = &timers;
        default_window_factory factory(nullptr, nullptr, nullptr);
        std::unique_ptr<control_builder> first = render_commit_dialog(in);
        SP<control> dialog = first->create();
        window* w = factory.create_window(nullptr, 1920, 1080, "bench", 0, dialog.get());
        w->show();
        // Handles what showing the window queued, so that this work stays out of the timed loop.
        px_pump_message_loop(0);
        for (auto _ : state) {
            std::unique_ptr<control_builder> next = render_commit_dialog(in);
            next->update(*dialog);
            // Every iteration renders the same inputs, so the whole window is invalidated to have
            // a repaint in each one, whatever the update found changed.
            w->invalidate_all();
            px_pump_message_loop(0);
        }
        // Closing is followed by further turns of the message loop while the timers, data and
        // factory still exist.
        w->close();
        for (int i = 0; i < 20; ++i)
            px_pump_message_loop(10);
    }
    px_shutdown();
}

} // namespace

// The iteration count is fixed, so the library does not search for one by running render_dialog,
// with its platform start and shutdown, again and again.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("commit_dialog/render_and_reconcile", render_dialog)
        ->Arg(1000)
        ->Arg(1001)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 200));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
