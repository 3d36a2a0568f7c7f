// Files a repository or a user's folder can hold, sized to find cost that grows faster than the
// file: a gitattributes file whose 100,000 macros each name the next one (defined after it) or the
// one before, and a Preferences file of 50 MB of tiny values. Run one at a time to read the
// process's peak size ("peak_MiB") for that input alone.
#include "core/fs/default_file_system.h"
#include "core/memory/memory_arena.h"
#include "ostrel/attributes/attribute_file.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

void report_peak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
}

std::string macro_chain(int links, bool forward) {
    std::string text;
    if (forward) {
        text += "[attr]m0 text eol=crlf\n";
        for (int i = 1; i <= links; ++i)
            text += "[attr]m" + std::to_string(i) + " m" + std::to_string(i - 1) + "\n";
        text += "*.a m" + std::to_string(links) + "\n";
    } else {
        for (int i = 0; i < links; ++i)
            text += "[attr]m" + std::to_string(i) + " m" + std::to_string(i + 1) + "\n";
        text += "[attr]m" + std::to_string(links) + " text eol=crlf\n*.a m0\n";
    }
    return text;
}

void bm_attribute_macro_chain_100k(benchmark::State& state, bool forward) {
    const std::string text = macro_chain(100'000, forward);
    for (auto _ : state) {
        memory_arena arena(4096, 65536);
        ostrel::attribute_macros macros;
        std::vector<ostrel::attribute_rule> rules;
        ostrel::parse_attributes_text(arena, substring(text), substring(), false, macros, true, rules);
        benchmark::DoNotOptimize(rules.size());
    }
    report_peak(state);
}

// The user's Preferences as `[0,0,...]` under one key, read through the settings loader as the
// start-up reads it.
void bm_preferences_of_50mb_tiny_values(benchmark::State& state) {
    const std::string root = "/tmp/corvane-bench-big-preferences";
    std::filesystem::create_directories(root + "/User");
    {
        std::ofstream out(root + "/User/Preferences.velvane-settings");
        out << "{\"font_size\": 12, \"list\": [0";
        const std::string chunk = [] {
            std::string c;
            for (int i = 0; i < 1 << 16; ++i)
                c += ",0";
            return c;
        }();
        for (size_t written = 0; written < (size_t{50} << 20); written += chunk.size())
            out << chunk;
        out << "]}";
    }
    resource_bench::platform_session session;
    default_file_system files(px_main_queue, 2);
    resource_loader loader(files, resource_bench::plain_order, ".velvane-package");
    resource_bench::mount_packages(loader, root);
    for (auto _ : state) {
        settings_loader settings_files(loader, nullptr);
        SP<settings> top = settings_files.load("Preferences.velvane-settings");
        benchmark::DoNotOptimize(top.get());
    }
    report_peak(state);
    std::filesystem::remove_all(root);
}

} // namespace

BENCHMARK_CAPTURE(bm_attribute_macro_chain_100k, each_naming_the_one_before, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(bm_attribute_macro_chain_100k, each_naming_the_next, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(bm_preferences_of_50mb_tiny_values)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
