// History rows on screen: 50 visible rows of history_bench's synthetic 100,000-commit history
// (made once under the build folder, or named by CORVANE_BENCH_HISTORY_REPO) reconciled from their
// builders, laid out and painted per frame on a 1920 x 1080 headless raster window while the view
// scrolls 3 rows a frame. Goal: under 16 ms a frame. The badge samples measured to find the
// badge line's height are counted: once per theme and scale a row sees, not per frame.
#include "corvane/operations/dates/date_text.h"
#include "corvane/views/history/commit_annotations.h"
#include "corvane/views/history/commit_summary_row.h"
#include "platform/px_window.h"
#include "render/px_render_context.h"
#include "support/headless_raster.h"
#include "support/loaded_history_page.h"
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The page is loaded once and its branches and tags are grouped by commit id, all before timing
// starts. Each iteration then makes builders for the next 50 commits, reconciles them into the
// children of a row_page and pumps the message loop so that the new rows are laid out and painted.
// The counters compare frames with paints and report how many badge samples were measured. The
// platform must be started before the window is made and shut down only after the window has
// closed.
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int visible_rows = 50;
// 50 rows of 21.6 make 1080, so the visible rows fill the window height exactly.
constexpr double row_height = 21.6;
constexpr int rows_per_frame = 3;

// The refs that point at one commit, split into the three lists that the annotations builder
// takes.
struct refs_at {
    std::vector<annotation_branch> branches;
    std::vector<std::string> remotes;
    std::vector<std::string> tags;
};

// The rows stacked from the top on a white page.
class row_page final : public control {
public:
    // Counts calls of draw. It is set back to zero after the first paint, so that it can be
    // compared with the number of timed frames.
    int64_t paints = 0;
    void draw(px_render_context& context, rect) override {
        ++paints;
        rect all = local_rect();
        context.draw_rect(&all, rect_style{rgba8{0xFFFFFFFF}});
    }
    // Rows are placed by their order among the children, not by their index in the history. The
    // first starts at 0 and the fiftieth runs from 1058.4 to 1080.
    void on_layout() override {
        double y = 0;
        for (control* c = first_child(); c; c = c->next_sibling()) {
            c->set_bounds({0, y, width(), y + row_height});
            y += row_height;
        }
    }
};

void paint_while_scrolling(benchmark::State& state, const std::string& repository) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    // The rows and authors used below are references into this page, so it is declared outside the
    // window's block and outlives it.
    loaded_page loaded(repository);
    // Requiring 50 rows also keeps the modulo in the loop away from zero and prevents a commit
    // from showing twice in one frame.
    if (!loaded.ok || loaded.page.history.rows.size() < size_t(visible_rows)) {
        state.SkipWithError("the load failed");
        return;
    }
    const browse_page& page = loaded.page;
    std::map<ostrel::object_id, refs_at> refs;
    // Indexing the map creates an empty group at a commit's first ref, so several refs on one
    // commit gather in the same group.
    for (const page_ref& r : page.local_branches)
        refs[r.id].branches.push_back({r.name, false});
    for (const page_ref& r : page.remote_branches)
        refs[r.id].remotes.push_back(r.name);
    for (const page_ref& r : page.tags)
        refs[r.id].tags.push_back(r.name);

    // The font configuration has to be named before the platform starts, so that it is in place
    // when fonts are first looked up.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        // The factory and the root live in this inner block so that they are released before
        // px_shutdown runs.
        default_window_factory factory(nullptr, nullptr, nullptr);
        SP<row_page> root(new row_page);
        window* w = factory.create_window(nullptr, width, height, "bench", 0, root.get());
        w->show();
        // This pump handles the window's first showing before the counters are read and the timing
        // starts.
        px_pump_message_loop(0);

        const std::vector<commit_summary*>& rows = page.history.rows;
        const std::vector<commit_author>& authors = page.lock_graph().authors();
        const ostrel::packed_time now = now_packed_time();
        // The count is a running total for the whole class, so only its growth from here on is
        // reported.
        const uint64_t samples_before = commit_annotations_control::sample_measures();
        root->paints = 0;
        size_t first = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            builder_list builders;
            for (size_t i = 0; i < size_t(visible_rows); ++i) {
                // The index wraps at the end of the history. With 100,000 rows and first at
                // 99,990, the eleventh row shows commit 0.
                const size_t index = (first + i) % rows.size();
                const commit_summary* c = rows[index];
                const history_row_lanes& lanes = page.history.row_lanes[index];
                // An author index outside the table gives an empty name, a null subject gives an
                // empty string, and a file count below 2 is passed as 1.
                auto b = std::make_unique<commit_summary_builder>(
                    c, c->author < authors.size() ? authors[c->author].name : "",
                    format_short_date(c->author_time, now, clock_format{}), std::string(),
                    c->subject ? c->subject : "", c->file_count > 1 ? uint64_t(c->file_count) : 1, lanes);
                // Looking up with find adds no empty groups for commits without refs. Both
                // outcomes of the choice below are existing objects, so the reference is bound
                // without copying the lists.
                const auto found = refs.find(c->id);
                const refs_at none;
                const refs_at& at = found == refs.end() ? none : found->second;
                b->annotations = std::make_unique<commit_annotations_builder>(
                    at.branches, at.remotes, at.tags, bool(c->is_stash), lanes.node_lane);
                // Only commits with more than one parent, that is merges, can be expanded.
                b->expandable = c->parent_count > 1;
                builders.push_back(std::move(b));
            }
            // The pump has to follow the reconcile, the dirty mark and the invalidation within the
            // same iteration, so that layout and painting count towards this frame's time.
            reconcile_children(*root, builders);
            root->mark_layout_dirty();
            root->invalidate();
            px_pump_message_loop(0);
            first += rows_per_frame;
            ++frames;
        }
        state.counters["badge_samples"] =
            benchmark::Counter(double(commit_annotations_control::sample_measures() - samples_before));
        state.counters["frames"] = double(frames);
        // Every frame must have been painted, or the time would say nothing.
        state.counters["paints"] = double(root->paints);
        // The window is closed and its remaining messages are handled while the platform is still
        // running.
        w->close();
        px_pump_message_loop(0);
    }
    px_shutdown();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The repository is found or made before the benchmark is registered, so that work is never
    // timed. An empty path leads to a skipped benchmark with an error, not to a failed start.
    const std::string repository = synthetic_repository(CORVANE_SOURCE_DIR);
    benchmark::RegisterBenchmark("history_rows_frame/50_rows_scrolling_3_per_frame", paint_while_scrolling,
                                 repository)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 300));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
