// The commit dialog's tab bar over 2,000 and 20,000 modified files: each iteration renders the bar's
// builder from the page and reconciles the control made by the first render with it, as every page
// render does; and the first render, which makes every control. Goal: under 16 ms a render.
#include "corvane/browse/model/browse_page.h"
#include "corvane/views/tabs/details_tab_bar.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void fill_working_directory(browse_page& page, int modified_files) {
    for (int i = 0; i < modified_files; ++i) {
        ostrel::working_diff_entry file;
        file.path = "src/module" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".c";
        file.old_id.bytes[0] = 1;
        file.old_id.bytes[1] = static_cast<uint8_t>(i);
        file.exists = i % 10 != 0; // every tenth is deleted from the work tree
        page.modified_files.push_back(std::move(file));
    }
    browse_page_changes changes;
    page.table_of_contents.set_modified_files(page.modified_files, changes, row_animation::none);
}

void commit_dialog_tab_bar(benchmark::State& state) {
    const auto modified_files = static_cast<int>(state.range(0));
    browse_page page;
    fill_working_directory(page, modified_files);
    page.details_view = {section_modified, modified_files / 2};
    const browse_page_post post = [](browse_page_message&&) {};
    SP<control> bar = render_commit_dialog_tabs(page, nullptr, post)->create();
    for (auto _ : state) {
        std::unique_ptr<control_builder> builder = render_commit_dialog_tabs(page, nullptr, post);
        if (builder->can_update(bar.get()))
            builder->update(*bar);
        else
            bar = builder->create();
        benchmark::DoNotOptimize(bar.get());
    }
}

// The first render of the bar: every control made anew.
void commit_dialog_tab_bar_created(benchmark::State& state) {
    browse_page page;
    fill_working_directory(page, static_cast<int>(state.range(0)));
    const browse_page_post post = [](browse_page_message&&) {};
    for (auto _ : state) {
        SP<control> bar = render_commit_dialog_tabs(page, nullptr, post)->create();
        benchmark::DoNotOptimize(bar.get());
    }
}

} // namespace

BENCHMARK(commit_dialog_tab_bar_created)->Arg(2000)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(commit_dialog_tab_bar)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
