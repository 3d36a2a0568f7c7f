// A start's package reads with and without the start-up cache: 400 settings-sized files in 20
// packages (generated once under /tmp) read asynchronously through the resource loader, first
// from the package folders, then served from the cache file a previous start wrote (opening the
// file, decompressing it and the final write, which finds nothing to rewrite, included).
#include "core/fs/async_file_system.h"
#include "core/fs/default_file_system.h"
#include "ui/resources/cache/startup_cache.h"
#include "ui/resources/loader/resource_loader.h"

#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int package_count = 20;
constexpr int files_per_package = 20;

// The marker is created after the last file, so a tree left incomplete by an interrupted run is
// removed and generated again. A change to the counts or the file contents takes effect only once
// the marker is deleted.
const std::string& tree_root() {
    static const std::string root = [] {
        const std::string path = "/tmp/corvane-bench-startup-tree";
        const std::string done = path + ".complete";
        if (!std::filesystem::exists(done)) {
            std::filesystem::remove_all(path);
            for (int p = 0; p < package_count; ++p) {
                const std::string folder = path + "/Package" + std::to_string(p);
                std::filesystem::create_directories(folder);
                for (int f = 0; f < files_per_package; ++f) {
                    std::ofstream out(folder + "/File" + std::to_string(f) + ".velvane-settings");
                    out << "{\n";
                    for (int line = 0; line < 60; ++line)
                        out << "\t\"setting_" << line << "\": \"value " << p * line + f << "\",\n";
                    out << "}\n";
                }
            }
            std::ofstream(done) << "";
        }
        return path;
    }();
    return root;
}

// These names must mirror the ones tree_root generates: Package3/File4.velvane-settings in the
// tree is read as Packages/Package3/File4.velvane-settings.
std::vector<std::string> resource_paths() {
    std::vector<std::string> paths;
    for (int p = 0; p < package_count; ++p) {
        for (int f = 0; f < files_per_package; ++f)
            paths.push_back("Packages/Package" + std::to_string(p) + "/File" + std::to_string(f) +
                            ".velvane-settings");
    }
    return paths;
}

using resource_bench::plain_order;
using resource_bench::platform_session;

// Points at two locals of read_all, which therefore must not return while a read is outstanding.
// The counters are plain integers, so main_file_read has to run on the thread that pumps the
// message loop.
class counted_read final : public read_file_callback {
public:
    counted_read(int* left, uint64_t* bytes) : left_(left), bytes_(bytes) {}
    void file_read(substring, const char*, uint64_t) override {}
    void main_file_read(substring, const char* data, uint64_t size) override {
        // Null data adds no bytes but is still counted as finished; otherwise read_all would wait
        // forever. The lost bytes show up in the comparison with the expected total.
        if (data)
            *bytes_ += size;
        --*left_;
    }

private:
    int* left_;
    uint64_t* bytes_;
};

// Every file read as a start reads them; the bytes delivered.
uint64_t read_all(resource_loader& loader, const std::vector<std::string>& paths) {
    // The count is set to the full number before the first request, so callbacks may arrive at any
    // time after that. An empty list returns 0 without pumping.
    int left = static_cast<int>(paths.size());
    uint64_t bytes = 0;
    for (const std::string& path : paths)
        loader.read_file_async(path, std::make_unique<counted_read>(&left, &bytes), 1 << 20);
    // Finished reads are delivered through the message loop, so this thread has to keep pumping it
    // until the last callback has run.
    while (left > 0)
        px_pump_message_loop(1);
    return bytes;
}

// The file lies beside the tree and not inside it, so it is not among the mounted packages.
std::string cache_file() {
    return tree_root() + "-Startup.cache";
}

// Recording and serving both open the cache through this function and so use the same exclusions.
void open_cache() {
    startup_cache_open(cache_file(), startup_cache_exclusions, std::size(startup_cache_exclusions), false);
}

// Both variants go through the same preparation, including one full untimed read, so neither
// starts with colder file caches than the other.
void package_reads(benchmark::State& state, bool cached) {
    tree_root();
    platform_session session;
    default_file_system files(px_main_queue, 2);
    resource_loader loader(files, plain_order, ".velvane-package");
    resource_bench::mount_packages(loader, tree_root());
    const std::vector<std::string> paths = resource_paths();
    // The start before: records every file.
    std::filesystem::remove(cache_file());
    open_cache();
    // The bytes of this first pass are the reference for each timed pass.
    const uint64_t expected = read_all(loader, paths);
    startup_cache_write();

    for (auto _ : state) {
        // Each cached iteration opens the cache, reads and then writes, in the same order as the
        // preparation. The uncached variant leaves out both calls.
        if (cached)
            open_cache();
        if (read_all(loader, paths) != expected)
            state.SkipWithError("a read came back short");
        if (cached)
            startup_cache_write();
    }
    state.counters["files"] = static_cast<double>(paths.size());
    // Each pass should deliver the expected bytes, so iterations times that number is the total
    // behind the reported throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * expected));
}

void reads_from_packages(benchmark::State& state) {
    package_reads(state, false);
}
BENCHMARK(reads_from_packages)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void reads_from_startup_cache(benchmark::State& state) {
    package_reads(state, true);
}
BENCHMARK(reads_from_startup_cache)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
