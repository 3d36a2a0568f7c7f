// The diff view's two costs: a 20,000-line source file with 100 scattered changes requested from
// the lexed diff source until its delivery (read from a repository git made, decoded, diffed,
// lexed and cut into blocks on "lex_queue"), and the blocks built again on the calling thread
// after the white-space option changes.
#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/environment/lexing_environment.h"
#include "corvane/lexed/source/lexed_diff_source.h"
#include "corvane/lexed/text/lex_lines.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "support/project_sources.h"
#include "support/smoke.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/syntax/symbols/symbol_index.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

// Every file lexes as plain text.
class bench_environment final : public lexing_environment {
public:
    std::string syntax_for_file_name(substring) const override { return std::string(); }
    std::string syntax_for_first_line(const char32_t*, const char32_t*) const override {
        return std::string();
    }
    // The name is ignored, so whatever the two lookups above return, the caller gets the one plain
    // text syntax made with this environment.
    SP<Syntax> get_syntax(substring) override { return syntax_; }
    std::unique_ptr<symbol_index_settings> make_symbol_settings() const override {
        return std::make_unique<symbol_index_settings>(std::vector<meta_info_file>{},
                                                       std::map<std::string, std::string>{});
    }

private:
    SP<Syntax> syntax_ = make_plain_text_syntax();
};

// Returns exactly count lines: real source text cut at line feeds first, then numbered filler if
// that text runs out.
std::vector<std::string> source_lines(size_t count) {
    const std::string text = read_project_sources(count * 80);
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < count && start < text.size()) {
        // For "ab\ncd" the first pass finds 2, keeps "ab" and moves start to 3. The second finds
        // no line feed, so substr clamps the huge length and keeps "cd", and start becomes the
        // text size, which ends the loop.
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    while (lines.size() < count)
        lines.push_back("    value = value * 31 + " + std::to_string(lines.size()) + ";");
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void write_text(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the whole text is written
    // before git or the diff source reads the file.
    std::ofstream(path, std::ios::binary) << text;
}

// A repository with the file committed and 100 scattered changes in the work tree.
struct bench_repository {
    // The order matters: the unedited lines are written and committed first, then edited in memory
    // and written over the same file, so HEAD and the work tree differ.
    bench_repository() {
        char pattern[] = "/tmp/lexed-diff-bench-XXXXXX";
        // mkdtemp fills in the X characters in place, which is why pattern is a writable array and
        // not a string literal.
        path = mkdtemp(pattern);
        std::vector<std::string> lines = source_lines(20000);
        write_text(path + "/big.cpp", joined(lines));
        const std::string quiet = "git -C '" + path + "' ";
        // The && chain stops at the first git command that fails, so ok means that all three
        // succeeded. The identity is given on the command line so that the commit needs no
        // configured user.
        ok = std::system((quiet + "init -q && " + quiet + "add big.cpp && " + quiet +
                          "-c user.name=b -c user.email=b@b commit -qm base")
                             .c_str()) == 0;
        // A fixed seed gives the same edit positions on every run, which keeps the timings
        // comparable.
        std::mt19937 random(75);
        for (int change = 0; change < 100; ++change) {
            // The size is read anew for each change because inserting and erasing alter it.
            // Changes 0 to 99 give 34 insertions, 33 replacements and 33 removals, so 20,000 lines
            // end as 20,001. Positions may fall close together or repeat, so the diff need not
            // have 100 hunks.
            const size_t at = size_t(random() % lines.size());
            if (change % 3 == 0)
                lines.insert(lines.begin() + long(at), "    inserted_line(" + std::to_string(change) + ");");
            else if (change % 3 == 1)
                lines[at] =
                    "    changed_line(" + std::to_string(change) + ", " + lines[at].substr(0, 20) + ");";
            else
                lines.erase(lines.begin() + long(at));
        }
        write_text(path + "/big.cpp", joined(lines));
    }
    // The benchmarks declare the repository before the bench_source, so the source is destroyed
    // first and the folder is still there while it shuts down.
    ~bench_repository() { std::filesystem::remove_all(path); }

    std::string path;
    bool ok = false;
};

struct bench_source {
    // When the repository does not open, the constructor returns early and lexed stays null; the
    // benchmarks test that before they call request.
    explicit bench_source(const bench_repository& repository) : runner(delivery) {
        ostrel::repository_location location;
        location.git_dir = repository.path + "/.git";
        location.work_tree = repository.path;
        auto created = create_repository_source(location, &settings, &delivery);
        if (!created.ok())
            return;
        source = created.release_value();
        bool scanned = false;
        source->rescan(3, [&](const operation_result&, ostrel::repository_snapshot&&) { scanned = true; });
        // The callback writes to a local through a reference, so the constructor has to wait here
        // until it has run.
        pump([&] { return scanned; });
        head = object_of("HEAD:big.cpp");
        lexed = std::make_unique<lexed_diff_source>(delivery, source.get(), &environment);
    }
    ~bench_source() {
        // lexed was given a plain pointer to source, so it has to go first. The tasks still
        // waiting on delivery are then run while the queue and the runner exist.
        lexed.reset();
        source.reset();
        runner.run_until_idle();
    }

    template <typename Done>
    void pump(Done done) {
        // done must be made true by a task on delivery, since those tasks run here on the calling
        // thread. It is tested again after the run so that a finished request returns without
        // another sleep, which would count in the measured time.
        while (!done()) {
            runner.run_until_idle();
            // Sleeping rather than spinning leaves the cores to "lex_queue".
            if (!done())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    // The id git gives the committed file.
    ostrel::object_id object_of(const std::string& revision) {
        const std::string command = "git -C '" + source->work_tree_path() + "' rev-parse " + revision;
        char hex[64] = {};
        if (FILE* pipe = popen(command.c_str(), "r")) {
            if (!std::fgets(hex, sizeof hex, pipe))
                hex[0] = 0;
            pclose(pipe);
        }
        // Only the 40 hex digits are passed on, without the line feed that rev-parse prints after
        // them.
        return ostrel::object_id_from_hex(hex, hex + 40);
    }

    file_diff request() {
        bool delivered = false;
        file_diff result;
        // The committed blob is the old side and the work tree file the new one. The callback
        // refers to locals of this method, which stay alive because pump returns only after
        // delivery.
        lexed->request_diff("big.cpp", head, encoding_utf8, working_directory_id(), encoding_utf8,
                            ostrel::newline_normalisation::none, false, 0, 0, false, ostrel::size_limit::diff,
                            [&](file_diff got) {
                                result = std::move(got);
                                delivered = true;
                            });
        pump([&] { return delivered; });
        return result;
    }

    git_process_settings settings;
    // Members are built in this order and destroyed in reverse: delivery has to exist before the
    // runner and the source that are given it, and outlive both.
    work_queue delivery;
    manual_queue_runner runner;
    std::unique_ptr<ostrel_repository_source> source;
    bench_environment environment;
    std::unique_ptr<lexed_diff_source> lexed;
    ostrel::object_id head{};
};

void request_diff_to_delivery(benchmark::State& state) {
    bench_repository repository;
    if (!repository.ok) {
        state.SkipWithError("git could not make the repository");
        return;
    }
    bench_source source(repository);
    if (!source.lexed) {
        state.SkipWithError("the repository did not open");
        return;
    }
    size_t hunks = 0, tokens = 0;
    for (auto _ : state) {
        const file_diff result = source.request();
        // The counters keep the figures of the last iteration, and are 0 when the result carries
        // no diff.
        hunks = result.diff ? result.diff->hunks.size() : 0;
        tokens = result.diff ? result.diff->new_side.tokens.size() : 0;
    }
    state.counters["hunks"] = double(hunks);
    state.counters["tokens"] = double(tokens);
}

void build_diff_lines_after_whitespace_toggle(benchmark::State& state) {
    bench_repository repository;
    bench_source source(repository);
    if (!repository.ok || !source.lexed) {
        state.SkipWithError("the repository did not open");
        return;
    }
    const file_diff result = source.request();
    // result is const, but the diff it points to is not, so the option can be changed in place.
    lexed_diff& diff = *result.diff;
    // Both hunk lists exist after the first toggle; what is timed is the blocks' rebuild.
    diff.ignore_whitespace = true;
    build_diff_lines(diff);
    for (auto _ : state) {
        // The option starts as true, so the first timed pass builds with false, the second with
        // true, and the average covers both settings.
        diff.ignore_whitespace = !diff.ignore_whitespace;
        build_diff_lines(diff);
        benchmark::DoNotOptimize(diff.inline_blocks.data());
    }
    state.counters["boxes"] = double(diff.inline_blocks.size());
}

void first_whitespace_toggle(benchmark::State& state) {
    bench_repository repository;
    bench_source source(repository);
    if (!repository.ok || !source.lexed) {
        state.SkipWithError("the repository did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a newly requested diff, because one that was toggled before already
        // has both hunk lists. The request itself runs while the timer is paused.
        file_diff result = source.request();
        state.ResumeTiming();
        result.diff->ignore_whitespace = true;
        build_diff_lines(*result.diff);
    }
}

// One side of the diff decoded and lexed on the calling thread: the bulk of a request's work.
void lex_one_side(benchmark::State& state) {
    const std::string text = joined(source_lines(20000));
    bench_environment environment;
    const SP<Syntax> syntax = environment.get_syntax(substring());
    for (auto _ : state) {
        // A new lexed_file for each pass keeps tokens of the pass before out of the measurement.
        lexed_file file;
        lex_lines(text, encoding_utf8, decoded_line_endings::kept, text.size(), syntax, file);
        benchmark::DoNotOptimize(file.tokens.size());
    }
}

BENCHMARK(request_diff_to_delivery)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 10));
BENCHMARK(build_diff_lines_after_whitespace_toggle)->Unit(benchmark::kMillisecond);
BENCHMARK(lex_one_side)->Unit(benchmark::kMillisecond);
BENCHMARK(first_whitespace_toggle)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 5));

} // namespace

BENCHMARK_MAIN();
