// The commit dialog's tab bar over 2,000 and 20,000 modified files: each iteration renders the bar's
// builder from the page and reconciles the control made by the first render with it, as every page
// render does; a render that selects a file far along a bar made unscrolled, so the strip brings in
// the tabs around it on the controls of those it drops; and the first render, which makes the first
// tabs. Goals: under 16 ms a render; a render that changes no file reads no file's tab and makes
// nothing, so that it costs as much over 20,000 files as over 2,000; and the render that selects a
// far file dearer than the unscrolled one only by the tabs it brings in and drops, by as much over
// 2,000 files as over 20,000.
#include "corvane/browse/model/browse_page.h"
#include "corvane/views/tabs/details_tab_bar.h"
#include "support/smoke.h"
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

// A page render's pass over the bar: the bar's builder from the page, reconciled with the bar.
void render_into(SP<control>& bar, const browse_page& page, const browse_page_post& post) {
    std::unique_ptr<control_builder> builder =
        render_commit_dialog_tabs(page, page.details_view, nullptr, post);
    if (builder->can_update(bar.get()))
        builder->update(*bar);
    else
        bar = builder->create();
}

// Renders of a bar whose selection stays where it is: with a file in the middle selected, so the
// strip holds the tabs around it, or with the Summary tab selected (unscrolled).
void rerender(benchmark::State& state, file_selection_target selection) {
    browse_page page;
    fill_working_directory(page, static_cast<int>(state.range(0)));
    page.details_view = selection;
    const browse_page_post post = [](browse_page_message&&) {};
    SP<control> bar = render_commit_dialog_tabs(page, page.details_view, nullptr, post)->create();
    for (auto _ : state) {
        render_into(bar, page, post);
        benchmark::DoNotOptimize(bar.get());
    }
}

void commit_dialog_tab_bar(benchmark::State& state) {
    rerender(state, {section_modified, static_cast<int32_t>(state.range(0) / 2)});
}

void commit_dialog_tab_bar_unscrolled(benchmark::State& state) {
    rerender(state, file_selection_target::none());
}

// A render that selects the file in the middle of a bar first made with the Summary tab selected:
// the strip brings in the tabs around the selected one so that it can scroll into view. Each
// iteration starts from a bar made anew and rendered once unchanged, off the clock: as in the steady
// rows, the timed render follows a render of the same page, not the making of every control.
void commit_dialog_tab_bar_scrolled(benchmark::State& state) {
    const auto modified_files = static_cast<int>(state.range(0));
    browse_page page;
    fill_working_directory(page, modified_files);
    const browse_page_post post = [](browse_page_message&&) {};
    for (auto _ : state) {
        state.PauseTiming();
        page.details_view = file_selection_target::none();
        SP<control> bar = render_commit_dialog_tabs(page, page.details_view, nullptr, post)->create();
        render_into(bar, page, post);
        page.details_view = {section_modified, modified_files / 2};
        state.ResumeTiming();
        render_into(bar, page, post);
        benchmark::DoNotOptimize(bar.get());
        state.PauseTiming();
        bar = nullptr;
        state.ResumeTiming();
    }
}

// The first render of the bar: every control made anew.
void commit_dialog_tab_bar_created(benchmark::State& state) {
    browse_page page;
    fill_working_directory(page, static_cast<int>(state.range(0)));
    const browse_page_post post = [](browse_page_message&&) {};
    for (auto _ : state) {
        SP<control> bar = render_commit_dialog_tabs(page, page.details_view, nullptr, post)->create();
        benchmark::DoNotOptimize(bar.get());
    }
}

} // namespace

BENCHMARK(commit_dialog_tab_bar_created)
    ->Arg(2000)
    ->Arg(smoke_or(200, 20000))
    ->Iterations(smoke_or(1, 2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(commit_dialog_tab_bar_scrolled)
    ->Arg(2000)
    ->Arg(smoke_or(200, 20000))
    ->Iterations(smoke_or(1, 20))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(commit_dialog_tab_bar)->Arg(2000)->Arg(smoke_or(200, 20000))->Unit(benchmark::kMillisecond);
BENCHMARK(commit_dialog_tab_bar_unscrolled)
    ->Arg(2000)
    ->Arg(smoke_or(200, 20000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
