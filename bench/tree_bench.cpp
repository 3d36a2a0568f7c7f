// The expandable tree source over a 100,000-node file tree: mapping one screen of rows per scroll
// frame with every folder expanded and with more and more folders collapsed (rows map to items by
// walking the visible ranges from the start), and expanding and collapsing a 10,000-node folder.
#include "ui/builders/tree/expandable_tree_data_source.h"
#include "ui/controls/tree/control.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t big_folder_files = 9999;
constexpr int32_t small_folders = 900;
constexpr int32_t small_folder_files = 99;
constexpr int32_t screen_rows = 60;

// A big folder first, then small folders of files: 100,000 nodes in pre-order.
class file_tree_model final : public flat_tree_data_source {
public:
    file_tree_model() {
        add_folder(big_folder_files);
        for (int32_t i = 0; i < small_folders; ++i)
            add_folder(small_folder_files);
    }
    std::vector<int32_t> folders;

    void set_subscriber(expandable_tree_data_source*) override {}
    SP<control> create_control(int32_t, bool) override { return nullptr; }
    int32_t row_count() override { return int32_t(depth_.size()); }
    bool is_selectable(int32_t) override { return true; }
    bool node_clicked(int32_t, const px_mouse_button_event_t&) override { return false; }
    int32_t depth(int32_t n) override { return depth_[size_t(n)]; }
    int32_t descendant_count(int32_t n) override { return descendants_[size_t(n)]; }
    int32_t parent(int32_t n) override { return parent_[size_t(n)]; }
    bool has_children(int32_t n) override { return descendants_[size_t(n)] > 0; }
    void expanded_changed(int32_t, bool) override {}

private:
    void add_folder(int32_t files) {
        const auto folder = int32_t(depth_.size());
        folders.push_back(folder);
        depth_.push_back(0);
        parent_.push_back(-1);
        descendants_.push_back(files);
        for (int32_t i = 0; i < files; ++i) {
            depth_.push_back(1);
            parent_.push_back(folder);
            descendants_.push_back(0);
        }
    }
    std::vector<int32_t> depth_, parent_, descendants_;
};

// Every folder expanded, then every k-th small folder collapsed again (state.range(0) of them).
SP<expandable_tree_data_source> open_tree(file_tree_model& model, int32_t collapsed) {
    SP<expandable_tree_data_source> source(new expandable_tree_data_source(SP<file_tree_model>(&model)));
    for (int32_t row = source->visible_count() - 1; row >= 0; --row)
        source->expand(row, false);
    const int32_t step = collapsed > 0 ? small_folders / collapsed : 0;
    for (int32_t i = 0; i < collapsed; ++i)
        source->collapse(source->row_of_item(model.folders[size_t(1 + i * step)]), false);
    return source;
}

void map_screen_per_frame(benchmark::State& state) {
    SP<file_tree_model> model(new file_tree_model);
    SP<expandable_tree_data_source> source = open_tree(*model, int32_t(state.range(0)));
    const int32_t rows = source->visible_count();
    int32_t first = 0;
    for (auto _ : state) {
        // One frame: the item of every row on the screen, scrolled a screen further each frame.
        int64_t sum = 0;
        for (int32_t r = first; r < first + screen_rows; ++r)
            sum += source->item_of_row(r);
        benchmark::DoNotOptimize(sum);
        first = (first + screen_rows) % (rows - screen_rows);
    }
    state.counters["visible_ranges"] = double(source->visible().ranges().size());
    state.counters["rows"] = rows;
}
BENCHMARK(map_screen_per_frame)->Arg(0)->Arg(9)->Arg(90)->Arg(900)->Unit(benchmark::kMicrosecond);

// The last screen of rows: every lookup walks all the visible ranges.
void map_last_screen(benchmark::State& state) {
    SP<file_tree_model> model(new file_tree_model);
    SP<expandable_tree_data_source> source = open_tree(*model, int32_t(state.range(0)));
    const int32_t first = source->visible_count() - screen_rows;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t r = first; r < first + screen_rows; ++r)
            sum += source->item_of_row(r);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["visible_ranges"] = double(source->visible().ranges().size());
}
BENCHMARK(map_last_screen)->Arg(0)->Arg(9)->Arg(90)->Arg(900)->Unit(benchmark::kMicrosecond);

void expand_and_collapse_big_folder(benchmark::State& state) {
    SP<file_tree_model> model(new file_tree_model);
    SP<expandable_tree_data_source> source = open_tree(*model, 0);
    for (auto _ : state) {
        source->collapse(0, false);
        source->expand(0, false);
    }
    state.counters["folder_nodes"] = big_folder_files + 1;
}
BENCHMARK(expand_and_collapse_big_folder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
