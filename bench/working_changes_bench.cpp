// The repository window over a work tree of many changed files, the whole program in this process
// on the headless platform with the raster renderer and the shipped packages:
// - open: from opening the repository to the first presented frame whose control tree holds the
//   first changed file's row. Goal: within 0.5 s on 20,000 changed files.
// - stage_all: "Stage All" posted as the page's own git command; from the moment the tab has heard
//   that git finished to the first presented frame that shows every file staged (the commit
//   button's caption, rendered with the file tabs, and no modified files left). Goal: within 0.5 s of git's
//   exit. git's own run is reported beside it (git_ms).
// - settled_MiB: the resident size once the window shows the changes, under the program's heap
//   policy; on the 100,000-file tree of make_status_tree.sh the goal is under 100 MB. heap_MiB is
//   what the heap has handed out of it.
// The changed tree is CORVANE_BENCH_CHANGED_TREE (bench/make_changed_tree.sh, 20,000 files), made
// under the build folder when not named; the large tree is CORVANE_BENCH_STATUS_TREE (its first
// entry), skipped when not named. Stage All leaves the tree staged; every run unstages it first.
// Every run is a child process of its own; CORVANE_BENCH_IN_PROCESS runs it in this process instead
// (for heaptrack; then run one benchmark with one iteration). CORVANE_BENCH_SMAPS lists the settled
// window's mappings of more than 2 MB resident, CORVANE_BENCH_DUMP the labels of a window whose rows
// never showed, CORVANE_BENCH_LOG the program's debug log; CORVANE_BENCH_EXIT_SETTLED ends the
// process once the large tree's window settled (with CORVANE_BENCH_IN_PROCESS, heaptrack's
// leaked blocks are then what the window holds).
#include "core/base/log.h"
#include "core/memory/heap_policy.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "support/bench_program.h"
#include "support/headless_raster.h"
#include "support/process_memory.h"
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/labels/eliding_label_control.h"
#include "ui/widgets/labels/header_label_control.h"
#include "ui/widgets/labels/label_control.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The resident size of this process in MiB.
double resident_mib() {
    return resident_bytes() / (1024.0 * 1024.0);
}

// The number of changed files in the changed tree.
int64_t changed_files() {
    return smoke_or(500, 20000);
}

std::string changed_tree() {
    const std::string files = std::to_string(changed_files());
    return made_repository("CORVANE_BENCH_CHANGED_TREE", CORVANE_BUILD_DIR "/bench-changed-tree-" + files,
                           "sh " + shell_quote(CORVANE_SOURCE_DIR "/bench/make_changed_tree.sh"), files);
}

// A smoke run that names no large tree settles on the changed tree.
std::string status_tree() {
    const char* list = std::getenv("CORVANE_BENCH_STATUS_TREE");
    if ((!list || !*list) && smoke_run())
        return changed_tree();
    std::string first = list ? list : "";
    if (const size_t colon = first.find(':'); colon != std::string::npos)
        first.resize(colon);
    return first;
}

// Depth first over c and its descendants; true when `test` accepts one.
bool any_control(control* c, const std::function<bool(control*)>& test) {
    if (!c)
        return false;
    if (test(c))
        return true;
    for (control* child = c->first_child(); child; child = child->next_sibling())
        if (any_control(child, test))
            return true;
    return false;
}

bool shows_text(control* root, const std::string& text) {
    return any_control(root, [&](control* c) {
        if (auto* label = dynamic_cast<label_control*>(c))
            return label->text() == text;
        if (auto* eliding = dynamic_cast<eliding_label_control*>(c))
            return eliding->text() == text;
        if (auto* header = dynamic_cast<header_label_control*>(c))
            return header->raw_text() == text;
        return false;
    });
}

// One opened window and what it shows.
struct opened {
    window* w = nullptr;
    repo_client_control* tab = nullptr;
    browse_tab_page* page = nullptr;
};

// Opens the repository and waits for a presented frame after `shown` holds; the time from the
// open to that frame, or a negative number when it did not come within the limit.
double open_and_wait(program& p, const std::string& repository, const std::function<bool(control*)>& shown,
                     opened& out) {
    const auto start = clock_type::now();
    if (!p.app().open_repository(repository, true)) {
        std::fprintf(stderr, "cannot open %s\n", repository.c_str());
        return -1;
    }
    out.w = p.app().windows()[0];
    out.tab = main_application::current_tab(out.w);
    px_window_t* native = out.w->native_window();
    int presents = 0;
    const bool ok = pump_until(
        [&] {
            if (!presents && shown(out.w->get_root_control())) {
                // The frame that made the controls may have been presented already: one more
                // whole frame is counted, the same for every build.
                presents = px_headless_present_count(native) + 1;
                out.w->invalidate_all();
            }
            return presents && px_headless_present_count(native) >= presents;
        },
        60);
    out.page = dynamic_cast<browse_tab_page*>(out.tab->model().page());
    if (!ok)
        std::fprintf(stderr, "nothing shown in time; page %p\n", static_cast<void*>(out.page));
    return ok && out.page ? seconds_since(start) : -1;
}

void start_platform() {
    // The heap policy of the corvane program, before any thread starts: the figures are the
    // window's as the user runs it.
    keep_freed_heap_pages();
    limit_heap_arenas();
    if (std::getenv("CORVANE_BENCH_LOG"))
        debug_output_enabled = true;
    setenv("CORVANE_PLATFORM", "headless", 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    start_headless_raster_platform();
}

// The details pane's tab of the first changed file shows its name.
const char first_changed_path[] = "file000000.txt";

// What one run measured; negative where it failed.
struct run_figures {
    double seconds = -1;
    double git_seconds = -1;
    double resident = 0;
    double heap = 0; // MiB the heap has handed out and not taken back
};

// One program per process: each run is a child of its own that starts the platform and the
// program, and hands its figures back through a pipe.
run_figures in_child(const std::function<run_figures()>& run) {
    // For a profiler that follows no children: one run in this process (one run per process).
    if (std::getenv("CORVANE_BENCH_IN_PROCESS")) {
        start_platform();
        run_figures out = run();
        px_shutdown();
        return out;
    }
    int pipe_ends[2];
    run_figures figures;
    if (pipe(pipe_ends) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        start_platform();
        run_figures out = run();
        px_shutdown();
        if (write(pipe_ends[1], &out, sizeof out) != ssize_t(sizeof out))
            _exit(1);
        _exit(0);
    }
    close(pipe_ends[1]);
    if (child > 0) {
        if (read(pipe_ends[0], &figures, sizeof figures) != ssize_t(sizeof figures))
            figures = run_figures{};
        waitpid(child, nullptr, 0);
    }
    close(pipe_ends[0]);
    return figures;
}

// Runs in a process of its own (see in_child): the program opens `tree` and waits for a presented
// frame after `shown` holds for the window it opened; then `measure` reads its figures, given the
// seconds the open took. The figures stay failed where the program did not start or nothing showed.
run_figures opened_run(const std::string& tree, const std::function<bool(control*, const opened&)>& shown,
                       const std::function<void(opened&, double, run_figures&)>& measure) {
    return in_child([&] {
        run_figures out;
        program p;
        opened o;
        if (!p.started())
            return out;
        const double seconds = open_and_wait(
            p, tree, [&](control* root) { return shown(root, o); }, o);
        if (seconds >= 0)
            measure(o, seconds, out);
        return out;
    });
}

bool shows_first_changed_file(control* root, const opened&) {
    return shows_text(root, first_changed_path);
}

// The tree, or empty with the benchmark skipped for `why` when there is none.
std::string tree_or_skip(benchmark::State& state, std::string tree, const char* why) {
    if (tree.empty())
        state.SkipWithError(why);
    return tree;
}

void unstage(const std::string& tree) {
    if (std::system(("git -C " + shell_quote(tree) + " reset -q").c_str()) != 0)
        std::fprintf(stderr, "git reset failed in %s\n", tree.c_str());
}

void BM_open_changed_tree(benchmark::State& state) {
    const std::string tree = tree_or_skip(state, changed_tree(), "no changed tree");
    if (tree.empty())
        return;
    unstage(tree);
    double settled = 0;
    for (auto _ : state) {
        const run_figures figures =
            opened_run(tree, shows_first_changed_file, [](opened&, double seconds, run_figures& out) {
                out.seconds = seconds;
                out.resident = resident_mib();
            });
        if (figures.seconds < 0) {
            state.SkipWithError("the changed rows never showed");
            break;
        }
        state.SetIterationTime(figures.seconds);
        settled = figures.resident;
    }
    state.counters["settled_MiB"] = settled;
}

void BM_stage_all_changed_tree(benchmark::State& state) {
    const std::string tree = tree_or_skip(state, changed_tree(), "no changed tree");
    if (tree.empty())
        return;
    double git_total = 0;
    int runs = 0;
    for (auto _ : state) {
        unstage(tree);
        const run_figures figures =
            opened_run(tree, shows_first_changed_file, [](opened& o, double, run_figures& out) {
                // Whatever the open left to do settles first.
                for (int i = 0; i < 50; ++i)
                    px_pump_message_loop(2);
                browse_page& page = o.page->page();
                const size_t before = page.command_history.size();
                const auto posted = clock_type::now();
                o.tab->make_posts().browse(
                    browse_messages::run_git_command{git_command{stage_all_payload{true}}});
                if (!pump_until(
                        [&] {
                            return page.command_history.size() > before &&
                                   page.command_history.newest().finished();
                        },
                        60))
                    return;
                const auto git_done = clock_type::now();
                out.git_seconds = std::chrono::duration<double>(git_done - posted).count();
                px_window_t* native = o.w->native_window();
                int presents = 0;
                const bool shown = pump_until(
                    [&] {
                        control* root = o.w->get_root_control();
                        if (!presents &&
                            shows_text(root, "Commit " + std::to_string(changed_files()) + " files") &&
                            !shows_text(root, "Modified Files")) {
                            presents = px_headless_present_count(native) + 1;
                            o.w->invalidate_all();
                        }
                        return presents && px_headless_present_count(native) >= presents;
                    },
                    60);
                if (shown)
                    out.seconds = seconds_since(git_done);
            });
        if (figures.seconds < 0) {
            state.SkipWithError("the staged files never showed");
            break;
        }
        state.SetIterationTime(figures.seconds);
        git_total += figures.git_seconds;
        ++runs;
    }
    if (runs)
        state.counters["git_ms"] = 1000 * git_total / runs;
    unstage(tree);
}

void BM_settled_memory_status_tree(benchmark::State& state) {
    const std::string tree = tree_or_skip(state, status_tree(), "CORVANE_BENCH_STATUS_TREE names no tree");
    if (tree.empty())
        return;
    double settled = 0;
    double heap = 0;
    for (auto _ : state) {
        const run_figures figures = opened_run(
            tree, [](control*, const opened& o) { return o.tab && o.tab->model().is_ready(); },
            [](opened& o, double, run_figures& out) {
                // Let the loads the open started finish, then read the resident size.
                browse_page& page = o.page->page();
                pump_until([&] { return page.repository_loaded; }, 60);
                for (int i = 0; i < 300; ++i)
                    px_pump_message_loop(5);
                out.seconds = 0;
                out.resident = resident_mib();
                out.heap = heap_bytes() / (1024.0 * 1024.0);
                if (std::getenv("CORVANE_BENCH_EXIT_SETTLED")) {
                    // For heaptrack: what is still allocated at the exit is what the settled
                    // window holds.
                    std::fprintf(stderr, "settled at %.1f MiB\n", out.resident);
                    _exit(0);
                }
                if (std::getenv("CORVANE_BENCH_SMAPS")) {
                    std::fprintf(stderr, "heap in use %.1f MiB, resident %.1f MiB, %.1f MiB once trimmed\n",
                                 out.heap, out.resident, trimmed_resident_bytes() / (1024.0 * 1024.0));
                    std::ifstream smaps("/proc/self/smaps");
                    std::string line, mapping;
                    while (std::getline(smaps, line)) {
                        if (line.find('-') == 8 || (line.size() > 12 && line[12] == '-'))
                            mapping = line;
                        else if (line.rfind("Rss:", 0) == 0 && std::atol(line.c_str() + 4) > 2048)
                            std::fprintf(stderr, "%s | %s\n", line.c_str(), mapping.c_str());
                    }
                }
            });
        if (figures.seconds < 0) {
            state.SkipWithError("the window never got ready");
            break;
        }
        state.SetIterationTime(1);
        settled = figures.resident;
        heap = figures.heap;
    }
    state.counters["settled_MiB"] = settled;
    state.counters["heap_MiB"] = heap;
}

} // namespace

BENCHMARK(BM_open_changed_tree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 3));
BENCHMARK(BM_stage_all_changed_tree)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(smoke_or(1, 3));
BENCHMARK(BM_settled_memory_status_tree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
