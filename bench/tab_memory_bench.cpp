// What repository tabs leave behind once closed: the application started over the shipped packages
// on the headless platform opens twenty tabs of one long history in a window, waits until each
// has its whole history in rows, then closes nineteen of them; three such cycles in one process.
// After each cycle, once the closed tabs' last deliveries have drained: the resident size as the
// program leaves it (untrimmed_N_MB), the heap in use (heap_N_MB), the resident size after this
// bench has the heap give back its free pages (cycle_N_MB), the closed tabs still alive (alive_N),
// the threads (threads_N) and mapped object files (maps_N); against one_tab_MB and heap_0_MB with
// the one tab alone before the first cycle. Goal: heap_N within a few MB of heap_0, alive_N 0, and
// untrimmed_N close to cycle_N (the program returns what the closed tabs freed).
// The heap is set up as the program's main sets it up.
// The history is bench/make_long_history.py's, made under the build folder on first use (75,000
// commits, about the size of git's own; 1,000 in a smoke run), or the repository named by
// CORVANE_BENCH_HISTORY_REPO.
#include "core/memory/heap_policy.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "support/bench_program.h"
#include "support/headless_raster.h"
#include "support/process_memory.h"
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "ui/controls/tree/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int tabs_per_cycle = 20;
constexpr int cycles = 3;

double resident_mb() {
    return trimmed_resident_bytes() / 1048576;
}

double heap_mb() {
    return heap_bytes() / 1048576;
}
// A size line of /proc/self/status in MB (its kB figure over 1024).
double status_mb(const char* key) {
    return status_figure(key) / 1024;
}

// Mappings of pack or commit-graph files.
double mapped_packs() {
    std::ifstream in("/proc/self/maps");
    std::string line;
    double count = 0;
    while (std::getline(in, line))
        count += line.find("/objects/") != std::string::npos ? 1 : 0;
    return count;
}

std::string long_history() {
    if (smoke_run())
        return made_repository("CORVANE_BENCH_HISTORY_REPO", "bench-long-history-1000",
                               "python3 " + shell_quote(CORVANE_SOURCE_DIR "/bench/make_long_history.py"),
                               "1000 200 8 --commit-graph");
    return made_repository("CORVANE_BENCH_HISTORY_REPO", "bench-long-history-75k",
                           "python3 " + shell_quote(CORVANE_SOURCE_DIR "/bench/make_long_history.py"),
                           "75000 3000 8 --commit-graph");
}

size_t history_rows(repo_client_control& tab) {
    auto* page = dynamic_cast<browse_tab_page*>(tab.model().page());
    return page ? page->page().history.rows.size() : 0;
}

// The first tab's rows once they have not changed for three seconds: the whole history.
size_t settled_rows(repo_client_control& tab) {
    size_t rows = 0;
    auto changed = std::chrono::steady_clock::now();
    pump_until(
        [&] {
            const size_t now = history_rows(tab);
            if (now != rows) {
                rows = now;
                changed = std::chrono::steady_clock::now();
            }
            return rows > 0 && std::chrono::steady_clock::now() - changed > std::chrono::seconds(3);
        },
        300);
    return rows;
}

void tab_cycles(benchmark::State& state) {
    const std::string repository = long_history();
    if (repository.empty()) {
        state.SkipWithError("no history repository");
        return;
    }
    program p;
    if (!p.started()) {
        state.SkipWithError("the application did not start");
        return;
    }
    main_application& app = p.app();
    for (auto _ : state) {
        repo_client_control* first = app.open_repository(repository, true);
        root_control* root = first ? app.find_open_repository(repository).first : nullptr;
        const size_t rows = first ? settled_rows(*first) : 0;
        if (!root || rows == 0) {
            state.SkipWithError("the first tab did not load");
            break;
        }
        state.counters["heap_0_MB"] = heap_mb();
        state.counters["one_tab_MB"] = resident_mb();
        state.counters["rows"] = double(rows);
        state.counters["maps_0"] = mapped_packs();
        state.counters["threads_0"] = status_figure("Threads:");
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            for (int i = 1; i < tabs_per_cycle; ++i) {
                SP<repo_client_control> tab = app.build_tab(
                    repo_client_arguments{browse_page_arguments{repository}}, &app.new_tab_state());
                root->add_tab(tab.get(), true);
                if (!pump_until([&] { return history_rows(*tab) >= rows; }, 300)) {
                    state.SkipWithError("a tab did not load");
                    return;
                }
            }
            state.counters["open_" + std::to_string(cycle) + "_MB"] = resident_mb();
            std::vector<weak_ref<repo_client_control>> closed;
            while (root->tabs().size() > 1) {
                closed.emplace_back(root->tabs().back());
                root->close_tab(int32_t(root->tabs().size()) - 1);
            }
            // The closed tabs' threads end and their last deliveries drain.
            for (int i = 0; i < 100; ++i)
                px_pump_message_loop(5);
            state.counters["untrimmed_" + std::to_string(cycle) + "_MB"] = status_mb("VmRSS:");
            state.counters["heap_" + std::to_string(cycle) + "_MB"] = heap_mb();
            state.counters["cycle_" + std::to_string(cycle) + "_MB"] = resident_mb();
            size_t alive = 0;
            for (weak_ref<repo_client_control>& tab : closed)
                alive += tab.lock() ? 1 : 0;
            state.counters["alive_" + std::to_string(cycle)] = double(alive);
            state.counters["anon_" + std::to_string(cycle) + "_MB"] = status_mb("RssAnon:");
            state.counters["file_" + std::to_string(cycle) + "_MB"] = status_mb("RssFile:");
            state.counters["maps_" + std::to_string(cycle)] = mapped_packs();
            state.counters["threads_" + std::to_string(cycle)] = status_figure("Threads:");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The heap as the program's main sets it up, before any thread starts.
    keep_freed_heap_pages();
    limit_heap_arenas();
    benchmark::Initialize(&argc, argv);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    benchmark::RegisterBenchmark("tab_memory/20_tabs_close_19_x3", tab_cycles)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    px_shutdown();
    return 0;
}
