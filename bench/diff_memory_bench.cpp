// What a large text diff keeps once it is shown: a 40 MB file of source lines with changes spread
// through it (and, as a second row, the same file newly added), built into a lexed diff the way
// "lex_queue" builds it, then shown by create_diff_builder in a scroll area of a headless raster
// window, laid out and painted. Each row reports the memory the diff holds after the build
// (diff_MB) and after it is shown (shown_MB) as heap bytes in use, and the process's resident
// size once the heap has given back its free pages (resident_MB), with the same figures per byte
// of the new text (shown_per_byte). Goal: shown_per_byte a small multiple of the text; the two
// sides' code points alone are 1 byte per byte each, 4 only in the few blocks of 256 code points
// that hold one of 256 or above (code_points_MB); the blocks keep only their rows' numbers and kinds
// (blocks_MB), their tokens being built when a box is shown.
#include "corvane/lexed/display/diff_lines.h"
#include "platform/px_window.h"
#include "support/diff_body.h"
#include "support/headless_raster.h"
#include "support/process_memory.h"
#include "support/project_sources.h"
#include "support/smoke.h"
#include "support/text_view_services.h"
#include "text/syntax/loading/syntax_loader.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
// CORVANE_BENCH_DIFF_MB sets another size, for a profiler's shorter run.
size_t text_bytes() {
    const char* named = std::getenv("CORVANE_BENCH_DIFF_MB");
    return size_t(named && *named ? std::atoi(named) : smoke_or(1, 40)) << 20;
}
// One changed line in this many: a diff of some thousands of hunks.
constexpr size_t change_every = 500;

// The project's sources repeated to 40 MB, whole lines only; the lines of each repetition after
// the first end in its number, so that no line is the same as one before it in another copy.
std::string old_text() {
    const std::string sources = read_project_sources(8u << 20);
    std::string text;
    const size_t size = text_bytes();
    text.reserve(size + size / 8);
    for (int copy = 0; text.size() < size; ++copy) {
        const std::string mark = copy == 0 ? std::string() : " // " + std::to_string(copy);
        for (size_t start = 0; start < sources.size() && text.size() < size;) {
            size_t end = sources.find('\n', start);
            end = end == std::string::npos ? sources.size() : end;
            text.append(sources, start, end - start);
            text += mark;
            text += '\n';
            start = end + 1;
        }
    }
    return text;
}

// Every change_every-th line rewritten.
std::string changed_text(const std::string& old) {
    std::string text;
    text.reserve(old.size() + old.size() / change_every);
    size_t line = 0, start = 0;
    while (start < old.size()) {
        const size_t end = old.find('\n', start) + 1;
        if (++line % change_every == 0)
            text += "    changed_line(" + std::to_string(line) + ");\n";
        else
            text.append(old, start, end - start);
        start = end;
    }
    return text;
}

// The holders the figures above are made of that the bench can read: the two sides' code points
// and the blocks' row records (the tokens, lines and line-start states follow from the counts).
size_t code_point_bytes(const lexed_diff& diff) {
    size_t bytes = 0;
    for (const lexed_file* side : {&diff.old_side, &diff.new_side})
        bytes += side->text ? side->text->bytes_held() : 0;
    return bytes;
}

size_t block_bytes(const lexed_diff& diff) {
    const auto held = [](const std::vector<int32_t>& rows) { return rows.capacity() * sizeof(int32_t); };
    size_t bytes = diff.inline_blocks.capacity() * sizeof(inline_diff_block) +
                   diff.side_by_side_blocks.capacity() * sizeof(side_by_side_diff_block);
    for (const inline_diff_block& block : diff.inline_blocks)
        bytes += held(block.old_line_numbers) + held(block.new_line_numbers);
    for (const side_by_side_diff_block& block : diff.side_by_side_blocks)
        bytes += held(block.old_line_kinds) + held(block.new_line_kinds) + held(block.old_line_numbers) +
                 held(block.new_line_numbers);
    return bytes;
}

struct bench_setup : text_view_services {
    idle_timers timers;

    bench_setup() : text_view_services("corvane_diff_memory_bench") {}
};

// added: the old side is empty, as for a new file.
void shown_diff(benchmark::State& state, bench_setup& setup, bool added) {
    default_window_factory factory(nullptr, nullptr, nullptr);
    SP<filling_root> root(new filling_root);
    window* w = factory.create_window(nullptr, width, height, "bench", 0, root.get());
    w->show();
    px_pump_message_loop(0);
    file_diff_key key;
    key.old_path = key.new_path = "big.txt";
    key.old_id.bytes[19] = 1;
    key.new_id = working_directory_id();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string old = added ? std::string() : old_text();
        const std::string now = added ? old_text() : changed_text(old);
        const double text_size = double(now.size());
        const double base_heap = heap_bytes(), base_resident = trimmed_resident_bytes();
        state.ResumeTiming();

        file_diff diff;
        diff.diff = std::make_shared<lexed_diff>();
        build_file_diff(*diff.diff, old, encoding_utf8, now, encoding_utf8,
                        setup.environment->syntax_loader->plain_text(), ostrel::newline_normalisation::none,
                        false, 0, 0, false, diff_limit_none);
        const double diff_heap = heap_bytes() - base_heap;
        SP<control> area = diff_body(*setup.environment, setup.timers, key, diff)->create();
        root->add_child(area.get());
        root->mark_layout_dirty();
        px_pump_message_loop(0);

        state.PauseTiming();
        const double shown_heap = heap_bytes() - base_heap;
        const double shown_resident = trimmed_resident_bytes() - base_resident;
        state.counters["text_MB"] = text_size / 1048576;
        state.counters["diff_MB"] = diff_heap / 1048576;
        state.counters["shown_MB"] = shown_heap / 1048576;
        state.counters["resident_MB"] = shown_resident / 1048576;
        state.counters["shown_per_byte"] = shown_heap / text_size;
        state.counters["hunks"] = double(diff.diff->hunks.size());
        state.counters["new_lines"] = double(diff.diff->new_side.lines.size());
        state.counters["new_tokens"] = double(diff.diff->new_side.tokens.size());
        state.counters["old_tokens"] = double(diff.diff->old_side.tokens.size());
        state.counters["code_points_MB"] = double(code_point_bytes(*diff.diff)) / 1048576;
        state.counters["blocks_MB"] = double(block_bytes(*diff.diff)) / 1048576;
        root->remove_child(area.get());
        area = nullptr;
        diff = {};
        px_pump_message_loop(0);
        state.ResumeTiming();
    }
    w->close();
    px_pump_message_loop(0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        bench_setup setup;
        benchmark::RegisterBenchmark("diff_memory/changed_40MB", shown_diff, std::ref(setup), false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("diff_memory/added_40MB", shown_diff, std::ref(setup), true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    px_shutdown();
    return 0;
}
