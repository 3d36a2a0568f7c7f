// The resource loader over a generated package tree of 50,000 files (50 packages of 20 folders of
// 50 files, and one settings file per package, generated once under /tmp): the first load of the
// tree, beside `find` listing the same tree, and find_resource calls for the packages' settings
// files on the loaded tree. Caches are warm for both loads.
#include "core/fs/default_file_system.h"
#include "core/memory/memory_arena.h"
#include "support/smoke.h"
#include "ui/resources/loader/resource_loader.h"

#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// These counts give 50 * (20 * 50 + 1) = 50,050 files. tree_root tests only for its marker file,
// so after changing a count the marker under /tmp has to be deleted; otherwise the old tree is
// reused and the total in first_load no longer agrees.
constexpr int package_count = 50;
constexpr int folders_per_package = 20;
constexpr int files_per_folder = 50;

// The marker is written last. If generation is interrupted there is no marker, and the next run
// deletes the partial tree and starts again. The marker lies beside the tree and not in it, so
// neither the loader nor `find` counts it.
const std::string& tree_root() {
    static const std::string root = [] {
        const std::string path = "/tmp/corvane-bench-resource-tree";
        const std::string done = path + ".complete";
        if (!std::filesystem::exists(done)) {
            std::filesystem::remove_all(path);
            for (int p = 0; p < package_count; ++p) {
                std::filesystem::create_directories(path + "/Package" + std::to_string(p));
                // The folder has to exist first, since ofstream creates no directories. The file
                // carries its package's name, as in Package7/Package7.velvane-settings, and
                // find_resource_calls looks it up by that name.
                std::ofstream(path + "/Package" + std::to_string(p) + "/Package" + std::to_string(p) +
                              ".velvane-settings")
                    << "{}";
                for (int f = 0; f < folders_per_package; ++f) {
                    const std::string folder =
                        path + "/Package" + std::to_string(p) + "/folder" + std::to_string(f);
                    std::filesystem::create_directories(folder);
                    // The names file0 to file49 repeat in each of the 1,000 folders; only the
                    // settings file of a package has a name of its own.
                    for (int n = 0; n < files_per_folder; ++n)
                        std::ofstream(folder + "/file" + std::to_string(n) + ".velvane-settings") << "{}";
                }
            }
            std::ofstream(done) << "";
        }
        return path;
    }();
    return root;
}

using resource_bench::plain_order;
using resource_bench::platform_session;

void load(resource_loader& loader) {
    resource_bench::mount_packages(loader, tree_root());
}

void first_load(benchmark::State& state) {
    // Called for its side effect: the tree is generated here if needed, before the timed loop.
    tree_root();
    platform_session session;
    default_file_system files(px_main_queue, 2);
    for (auto _ : state) {
        // A new loader in each iteration makes every load start from nothing. It is destroyed at
        // the end of the loop body, after timing has resumed, so its teardown is part of the
        // measured time.
        resource_loader loader(files, plain_order, ".velvane-package");
        load(loader);
        state.PauseTiming();
        memory_arena arena(65536, 1 << 20);
        std::vector<file_info> found;
        loader.find_resources("", found, arena);
        // The check runs while the timer is paused. A load that missed files would look fast, so a
        // total other than 50,050 marks the run as failed.
        if (found.size() != package_count * (folders_per_package * files_per_folder + 1))
            state.SkipWithError("the loader did not list every file");
        state.ResumeTiming();
    }
}
BENCHMARK(first_load)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 5));

void find_command(benchmark::State& state) {
    // Building the command generates the tree before the loop. Each iteration pays for starting a
    // shell and `find` as well as for the listing, whose output is thrown away.
    const std::string command = "find '" + tree_root() + "' -type f > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
    }
}
BENCHMARK(find_command)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 5));

void find_resource_calls(benchmark::State& state) {
    tree_root();
    platform_session session;
    default_file_system files(px_main_queue, 2);
    resource_loader loader(files, plain_order, ".velvane-package");
    load(loader);
    memory_arena arena(65536, 1 << 20);
    std::vector<file_info> found;
    int64_t calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            found.clear();
            // The index cycles through the packages, so i = 123 asks for Package23 and each
            // package is asked for 200 times per iteration. Building the name is timed along with
            // the lookup.
            loader.find_resource("Package" + std::to_string(i % package_count) + ".velvane-settings", false,
                                 found, arena);
            benchmark::DoNotOptimize(found.data());
        }
        calls += 10000;
        // Clearing once per 10,000 calls keeps the arena from growing over the whole run. `found`
        // still holds the last call's entries here, but it is cleared before the next lookup.
        arena.clear();
    }
    // An inverted rate is elapsed time divided by the count: 10,000 calls in 20 ms show as 2
    // microseconds.
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(find_resource_calls)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
