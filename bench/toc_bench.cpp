// The table of contents while the user types a filter: a commit tree of 100,000 nodes shown as a
// tree and 20,000 modified files. One iteration types "src/ma" a character at a time and deletes
// it again, twelve refilters; the counters give ms per refilter (mean, and the slowest keystroke).
// The frame budget is 16 ms on one core.
#include "corvane/browse/contents/table_of_contents_model.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "ostrel/status/working_changes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures how long the contents model takes to refilter after each keystroke. load builds the
// file paths, the commit tree and the modified entries once from a fixed seed, and the benchmark
// hands them to one model that lives through all iterations. Each step sets the filter text,
// refilters into a shared change list, counts the recorded steps and clears the list for the next
// one. Only the filter calls are timed, in CPU time of the calling thread.
constexpr size_t tree_node_target = 100000;
constexpr size_t modified_file_count = 20000;

std::string name(std::mt19937& random) {
    static const char* const syllables[] = {"ta", "ren", "mo", "li",  "sa",   "ve",   "con", "tro", "ler",
                                            "in", "de",  "pa", "net", "work", "view", "Ma",  "Git", "Re"};
    std::string out;
    // One to three syllables, so names repeat often; load has to remove duplicate paths.
    const int parts = 1 + int(random() % 3);
    for (int i = 0; i < parts; ++i)
        out += syllables[random() % std::size(syllables)];
    return out;
}

struct workload {
    std::vector<std::string> files;
    tree_data tree;
    std::vector<ostrel::working_diff_entry> modified;
};

// Files in a few hundred folders at depths 1 to 7 under the usual top-level folders, added until the
// tree reaches the node target.
const workload& load() {
    // Built on the first call and never freed, so the pointers the model receives stay valid, and
    // the library's repeated runs of the benchmark do not build it again.
    static const workload* w = [] {
        static const char* const tops[] = {"src", "lib", "docs", "tests", "tools", "third_party"};
        static const char* const extensions[] = {".cpp", ".h", ".txt", ".md", ".json", ".py"};
        auto* out = new workload;
        std::mt19937 random(4242);
        std::vector<std::string> folders;
        for (int i = 0; i < 3000; ++i) {
            std::string folder = std::string(tops[random() % std::size(tops)]) + "/";
            // Up to six folders below the top one: a depth of 2 gives a path such as
            // "src/tamo/view/". A depth of 0 leaves just the top-level folder.
            const int depth = int(random() % 7);
            for (int k = 0; k < depth; ++k)
                folder += name(random) + "/";
            folders.push_back(folder);
        }
        std::vector<std::string> files;
        std::vector<path_tree_source> sources;
        std::vector<location_tree_entry> rows;
        // Rows count folders as well as files, so the number of files needed is not known
        // beforehand. Each round adds 5,000 draws to the earlier ones and rebuilds the whole tree;
        // the last round may overshoot the target, which is why the real node count is reported.
        while (rows.size() < tree_node_target) {
            for (int i = 0; i < 5000; ++i)
                files.push_back(folders[random() % folders.size()] + name(random) +
                                extensions[random() % std::size(extensions)]);
            // unique removes only neighbours that are equal, so the sort must come first.
            std::sort(files.begin(), files.end());
            files.erase(std::unique(files.begin(), files.end()), files.end());
            // Rebuilt from nothing each round, because new paths sorted in among the old ones
            // shift the indexes.
            sources.clear();
            for (size_t i = 0; i < files.size(); ++i)
                sources.push_back({substring(files[i]), int32_t(i)});
            rows = build_path_tree(sources, false);
        }
        // Rows become nodes one for one and in order, which keeps each copied parent value
        // pointing at the right node.
        for (const location_tree_entry& row : rows) {
            ostrel::file_tree_node node;
            node.parent = row.parent;
            node.descendants = uint32_t(row.descendant_count);
            node.name = out->tree.names.copy_c_str(row.name());
            out->tree.nodes.push_back(node);
        }
        // Stepping by a prime spreads the picks over the sorted list and repeats none unless the
        // file count is a multiple of 7919. With 80,000 files, i = 10 picks 79190 and i = 11 wraps
        // to 7109.
        for (size_t i = 0; i < modified_file_count; ++i) {
            ostrel::working_diff_entry entry;
            entry.path = files[(i * 7919) % files.size()];
            out->modified.push_back(std::move(entry));
        }
        std::sort(out->modified.begin(), out->modified.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
        // Moved last, since the loop above still reads the paths.
        out->files = std::move(files);
        return out;
    }();
    return *w;
}

double thread_seconds() {
    // Counts only time this thread spends running, so waiting for a core does not show, nor would
    // work done on another thread.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void type_and_delete_filter(benchmark::State& state) {
    const workload& w = load();
    const std::string typed = "src/ma";
    std::vector<std::string> texts;
    for (size_t n = 1; n <= typed.size(); ++n)
        texts.push_back(typed.substr(0, n));
    // The test comes before the decrement, so n runs from 5 down to 0 without wrapping: "src/m"
    // first and the empty filter last.
    for (size_t n = typed.size(); n-- > 0;)
        texts.push_back(typed.substr(0, n));

    ostrel::object_id commit;
    commit.bytes[0] = 1;
    table_of_contents_model model;
    model.filter_visible = true;
    browse_page_changes changes;
    model.set_modified_files(w.modified, changes, row_animation::none);
    model.set_commit_tree(commit, &w.tree, changes, row_animation::none, false);
    // Drops the steps recorded while the model was filled, so the first keystroke counts only its
    // own.
    changes.clear();

    double total = 0;
    double slowest = 0;
    size_t refilters = 0;
    size_t steps = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            const double start = thread_seconds();
            model.set_filter(text);
            model.refilter(commit, {}, nullptr, &w.tree, changes);
            const double took = thread_seconds() - start;
            total += took;
            slowest = std::max(slowest, took);
            ++refilters;
            steps += changes.contents_section(section_commit_tree).size() +
                     changes.contents_section(section_modified).size();
            // Outside the timed part, and after the sizes are read; steps left here would be
            // counted again at the next keystroke.
            changes.clear();
        }
    }
    state.counters["tree_nodes"] = double(w.tree.nodes.size());
    state.counters["modified_files"] = double(w.modified.size());
    state.counters["ms_per_refilter"] = total * 1e3 / double(refilters);
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["steps_per_refilter"] = double(steps) / double(refilters);
}

BENCHMARK(type_and_delete_filter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
