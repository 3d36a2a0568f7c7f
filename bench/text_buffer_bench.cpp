// The text buffer's primitive edits on 2 MB of the project's own C++ under the tests' lexer, with
// 1,000 carets, 50 keyed regions and a modification reference taken: 10,000 seeded insertions,
// erasures and replacements, each timed alone, and what the tracker holds afterwards. A reference
// of more than 1,048,576 characters is not tracked, so the second run cuts the text to that length
// to measure the edits with the tracker fed. The typing case types 10,000 one-character "insert"
// commands at 1,000 carets through undo groups that merge, ten keystrokes a second on a manual
// clock, and reports the time per keystroke, what the undo history holds and how long the lines the
// keystrokes left unlexed then take to highlight.
#include "core/concurrency/clock.h"
#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/storage/support/test_lexer.h"

#include "support/edit_timing.h"
#include "support/project_sources.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// A smoke run edits a tenth of the text, a tenth as often.
const size_t text_goal = size_t(smoke_or(200, 2 * 1024)) * 1024;
constexpr int carets = 1000;
constexpr int keys = 5;
constexpr int regions_per_key = 10;
const int edits = int(smoke_or(1000, 10000));

std::u32string project_text() {
    const std::string all = read_project_sources(text_goal);
    std::string bytes;
    while (!all.empty() && bytes.size() < text_goal)
        bytes += all;
    bytes.resize(std::min(bytes.size(), text_goal));
    std::u32string text = utf8_to_utf32(substring(bytes.data(), bytes.data() + bytes.size()));
    std::erase(text, U'\r');
    return text;
}

void text_buffer_edits(benchmark::State& state) {
    std::u32string text = project_text();
    if (state.range(0) > 0 && text.size() > size_t(state.range(0)))
        text.resize(size_t(state.range(0)));
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    for (auto _ : state) {
        test_syntax_loader loader;
        SP<Syntax> syntax = make_sp<Syntax>(&loader);
        SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
        constexpr size_t block = 64 * 1024;
        for (size_t at = 0; at < text.size(); at += block) {
            const size_t n = std::min(block, text.size() - at);
            buffer->insertCharacters(buffer->size(), u32_range(text.data() + at, text.data() + at + n), true,
                                     true);
        }
        buffer->set_reference();

        std::mt19937 random(20261214);
        const int64_t size = buffer->size();
        SP<TextBufferSelection> selection = buffer->add_selection();
        std::vector<text_region> caret_list;
        for (int i = 0; i < carets; ++i) {
            const int64_t p = size * i / carets + 1;
            caret_list.push_back(text_region{p, p, -1.0});
        }
        selection->regions() = region_set_from_vector(caret_list);
        const int key_places[keys] = {};
        for (int k = 0; k < keys; ++k) {
            std::vector<text_region> regions;
            for (int i = 0; i < regions_per_key; ++i) {
                const int64_t p = size * (k * regions_per_key + i) / (keys * regions_per_key) + 7;
                regions.push_back(text_region{p, p + 5, -1.0});
            }
            buffer->set_regions(&key_places[k], region_set_from_vector(regions));
        }

        const char32_t typed[] = U"abcxyz_(){};= 0129\n\"/*";
        std::vector<double> times;
        std::vector<double> cpu_times;
        times.reserve(edits);
        cpu_times.reserve(edits);
        for (int i = 0; i < edits; ++i) {
            const int64_t n = buffer->size();
            const int64_t at = int64_t(random() % uint64_t(n + 1));
            std::u32string chars;
            const int count = 1 + int(random() % 3);
            for (int c = 0; c < count; ++c)
                chars.push_back(typed[random() % (std::size(typed) - 1)]);
            const int kind = int(random() % 3);
            text_region region{at, std::min(n, at + 1 + int64_t(random() % 5)), -1.0};
            const double cpu_start = thread_cpu_microseconds();
            const auto start = std::chrono::steady_clock::now();
            if (kind == 0)
                buffer->insertCharacters(at, u32_range(chars), false, true);
            else if (kind == 1)
                buffer->eraseCharacters(region);
            else
                buffer->replaceCharacters(region, u32_range(chars), false);
            times.push_back(microseconds(std::chrono::steady_clock::now() - start));
            cpu_times.push_back(thread_cpu_microseconds() - cpu_start);
        }
        const spread wall = spread_of(times);
        const spread cpu = spread_of(cpu_times);
        state.counters["edit_mean_us"] = wall.mean;
        state.counters["edit_p99_us"] = wall.p99;
        state.counters["edit_max_us"] = wall.max;
        state.counters["edit_cpu_mean_us"] = cpu.mean;
        state.counters["edit_cpu_p99_us"] = cpu.p99;
        state.counters["tracked"] = buffer->tracking_active() ? 1 : 0;
        state.counters["text_chars"] = double(buffer->size());
        state.counters["text_utf8_bytes"] = double(buffer->text().size());
        state.counters["tracker_bytes"] = double(buffer->tracker().bytes());
        state.counters["tracker_segments"] = double(buffer->tracker().segment_count());
    }
}

// 0: the whole 2 MB text; 1048576: the largest text whose modifications are tracked.
BENCHMARK(text_buffer_edits)->Arg(0)->Arg(1048576)->Iterations(1)->Unit(benchmark::kMillisecond);

size_t region_bytes(const region_set& s) {
    return s.regions.capacity() * sizeof(text_region);
}

size_t state_bytes(const buffer_state& state) {
    size_t n = state.mirrors.capacity() * sizeof(snippet_mirror) +
               state.selections.capacity() * sizeof(selection_snapshot);
    for (const selection_snapshot& s : state.selections)
        n += region_bytes(s.regions) + region_bytes(s.snippet_area) +
             s.points.points.capacity() * sizeof(snippet_point) +
             s.fields.fields.capacity() * sizeof(snippet_point_field);
    return n;
}

// What the history's groups hold: records, edits, heap blocks of removed text and saved states.
size_t history_bytes(const undo_stack& stack) {
    size_t n = 0;
    for (size_t i = 0; i < stack.size(); ++i) {
        const undo_group& g = *stack.at(i);
        n += sizeof(undo_group) + g.edits.capacity() * sizeof(undo_edit) + state_bytes(g.initial_state);
        if (&g.latest_state() != &g.initial_state)
            n += sizeof(buffer_state) + state_bytes(g.latest_state());
        for (const undo_edit& e : g.edits)
            if (!e.characters.is_inline())
                n += e.characters.count() & ~packed_text::compressed_bit;
    }
    return n;
}

void text_buffer_typing(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    for (auto _ : state) {
        test_syntax_loader loader;
        SP<Syntax> syntax = make_sp<Syntax>(&loader);
        SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
        manual_tick_clock clock(1000);
        buffer->set_clock(clock);
        constexpr size_t block = 64 * 1024;
        for (size_t at = 0; at < text.size(); at += block) {
            const size_t n = std::min(block, text.size() - at);
            buffer->insertCharacters(buffer->size(), u32_range(text.data() + at, text.data() + at + n), true,
                                     true);
        }
        buffer->clear_undo();
        const int64_t size = buffer->size();
        SP<TextBufferSelection> selection = buffer->add_selection();
        std::vector<text_region> caret_list;
        for (int i = 0; i < carets; ++i) {
            const int64_t p = size * i / carets + 1;
            caret_list.push_back(text_region{p, p, -1.0});
        }
        selection->regions() = region_set_from_vector(caret_list);

        const char32_t typed[] = U"abcdefghijklmnopqrstuvwxyz_(){};= 0129";
        std::mt19937 random(20261215);
        const int keystrokes = int(state.range(0));
        std::vector<double> times;
        std::vector<double> cpu_times;
        times.reserve(size_t(keystrokes));
        for (int i = 0; i < keystrokes; ++i) {
            const std::u32string one(1, typed[random() % (std::size(typed) - 1)]);
            inline_buffer command;
            command.append("insert {\"characters\": ");
            write_json_string(utf32_to_utf8(u32_range(one)), command);
            command.append("}");
            const std::string command_text = command.str();
            clock.advance(100);
            const double cpu_start = thread_cpu_microseconds();
            const auto start = std::chrono::steady_clock::now();
            buffer->begin_edit(command_text);
            // What the "insert" command does at carets: one insertion at each, the carets moved once.
            std::vector<int64_t> at;
            at.reserve(selection->regions().size());
            for (const text_region& r : selection->regions().regions)
                at.push_back(r.b);
            buffer->insert_at_each(at, u32_range(one));
            buffer->end_edit(nullptr, true, false);
            times.push_back(microseconds(std::chrono::steady_clock::now() - start));
            cpu_times.push_back(thread_cpu_microseconds() - cpu_start);
        }
        // The lines a keystroke did not lex wait for a view to show them or for the background:
        // the time to bring the whole text's highlighting up to date after the last keystroke.
        const auto lexing_start = std::chrono::steady_clock::now();
        buffer->storage().tokenise_to(buffer->size());
        state.counters["lexing_after_ms"] =
            microseconds(std::chrono::steady_clock::now() - lexing_start) / 1000;
        const spread wall = spread_of(times);
        state.counters["keystroke_mean_us"] = wall.mean;
        state.counters["keystroke_p99_us"] = wall.p99;
        state.counters["keystroke_max_us"] = wall.max;
        const spread cpu = spread_of(cpu_times);
        state.counters["keystroke_cpu_mean_us"] = cpu.mean;
        state.counters["keystroke_cpu_p99_us"] = cpu.p99;
        state.counters["undo_groups"] = double(buffer->undo_history().size());
        state.counters["undo_history_bytes"] = double(history_bytes(buffer->undo_history()));
    }
}

// The argument is the number of keystrokes.
BENCHMARK(text_buffer_typing)->Arg(10000)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
