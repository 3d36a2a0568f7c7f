// The commit details of a 1,000-file commit (every file delivered with its line counts, none
// selected) in a 1920 x 1080 headless raster window. Each frame renders the page's builder again,
// updates the control with it (as the tab's pass does) and lays out and paints; a second run only
// renders and reconciles. Goal: under 16 ms a frame.
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/views/details/commit_details.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/packed_time.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int files = 1000;

// Writes n into the first four bytes, highest byte first: 2000 (0x7d0) gives 00 00 07 d0. The 1 in
// the last byte keeps the id from being all zeros, even for n = 0.
ostrel::object_id numbered_id(uint32_t n) {
    ostrel::object_id id{};
    id.bytes[0] = static_cast<uint8_t>(n >> 24);
    id.bytes[1] = static_cast<uint8_t>(n >> 16);
    id.bytes[2] = static_cast<uint8_t>(n >> 8);
    id.bytes[3] = static_cast<uint8_t>(n);
    id.bytes[19] = 1;
    return id;
}

// One commit with its file list and a loaded diff for each file. inputs() hands out pointers to
// these members, so the object must outlive every use of what it returns.
struct thousand_files {
    commit shown;
    std::vector<ostrel::diff_summary_entry> entries;
    std::vector<loaded_file_diff> diffs;

    thousand_files() {
        // The commit, tree and parent numbers lie far above the files' highest, 2000, so no two
        // ids are the same.
        shown.id = numbered_id(1u << 30);
        shown.tree = numbered_id(1u << 29);
        shown.parents = {numbered_id(1u << 28)};
        shown.author_name = shown.committer_name = "Bench Author";
        shown.author_email = shown.committer_email = "bench@example.com";
        shown.author_time = shown.committer_time = ostrel::pack_time(1600000000, 0);
        shown.message = "Touch a thousand files\n\nOne line in each.\n";
        for (uint32_t i = 0; i < files; ++i) {
            ostrel::diff_summary_entry entry;
            // Fifty files share a folder, so file 999 is in src/module19.
            entry.old_path = "src/module" + std::to_string(i / 50) + "/file" + std::to_string(i) + ".c";
            // Each file takes an odd number and the even one after it: file 0 has 1 and 2, file
            // 999 has 1999 and 2000. Old and new ids therefore differ, and no file shares an id
            // with another.
            entry.old_id = numbered_id(2 * i + 1);
            entry.new_id = numbered_id(2 * i + 2);
            entries.push_back(entry);
            loaded_file_diff record;
            // The key repeats the path and both ids of the entry, so that the record and the entry
            // name the same change.
            record.key.old_path = entry.old_path;
            record.key.old_id = entry.old_id;
            record.key.new_id = entry.new_id;
            record.state = loaded_file_diff::load_state::loaded;
            auto diff = std::make_shared<file_diff>();
            // The diff carries line counts and no text.
            diff->diff = std::make_shared<lexed_diff>();
            diff->diff->deleted_line_count = 1;
            diff->diff->inserted_line_count = 2;
            record.diff = std::move(diff);
            diffs.push_back(std::move(record));
        }
    }

    // Called again for each render, so filling the inputs, with the two hex conversions of the key
    // prefix, is part of the time measured.
    commit_details_inputs inputs() const {
        commit_details_inputs in;
        in.shown = &shown;
        in.files = &entries;
        in.changed_file_count = entries.size();
        in.diffing_from = shown.parents[0];
        in.key_prefix = ostrel::to_hex(shown.id) + "-" + ostrel::to_hex(shown.parents[0]) + "-";
        in.clock = clock_format::twenty_four_hour;
        in.context.file_diffs = &diffs;
        // Leaves each file folded or open as the view proposes by default.
        in.context.is_file_collapsed = [](const std::string&, bool by_default) { return by_default; };
        in.context.post = [](browse_page_message&&) {};
        return in;
    }
};

// With `paint` false the loop neither invalidates nor pumps messages, which leaves only building
// the inputs, rendering the builder and updating the controls in the timing.
void render_details(benchmark::State& state, bool paint) {
    const thousand_files data;
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        default_window_factory factory(nullptr, nullptr, nullptr);
        // The builder and its inputs are temporaries that end with this statement; the controls
        // stay and are updated by each later render.
        SP<control> root = render_commit_details(data.inputs())->create();
        window* w = factory.create_window(nullptr, width, height, "bench", 0, root.get());
        w->show();
        px_pump_message_loop(0);
        px_window_t* native = w->native_window();
        // Taken after the first pump, so presents from showing the window are not counted as the
        // loop's.
        const int presents_before = px_headless_present_count(native);
        int64_t frames = 0;
        for (auto _ : state) {
            render_commit_details(data.inputs())->update(*root);
            if (paint) {
                // The data never changes between frames, so the root is invalidated to ask for a
                // repaint even when the update alters nothing.
                root->invalidate();
                px_pump_message_loop(0);
            }
            ++frames;
        }
        state.counters["frames"] = double(frames);
        state.counters["files"] = files;
        // A painting run must have presented its frames, or its time says nothing.
        state.counters["presents"] = double(px_headless_present_count(native) - presents_before);
        // The window is closed and the loop pumped once more while the factory and the controls
        // are still alive; the platform shuts down only after the block has released them.
        w->close();
        px_pump_message_loop(0);
    }
    px_shutdown();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The last argument is passed on to render_details as `paint`, so both runs share one function
    // and differ only in the frame's second half.
    benchmark::RegisterBenchmark("commit_details_1000_files/render_and_paint", render_details, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 200));
    benchmark::RegisterBenchmark("commit_details_1000_files/render_and_reconcile", render_details, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 200));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
