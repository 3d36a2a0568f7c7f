// Completion requests on the project's own C++ (10 MB and 1 MB) under the tests' lexer, caret
// mid-file: the first request (the buffer's words and gathering, with 200 snippets and a
// 5,000-entry completion list handed in as the owner's items; lexing done beforehand), and then
// the keystrokes "s", "st", "str", "stri" and a backspace ranked on 1, 2 and all workers.
#include "core/concurrency/task_scheduler.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/storage/support/test_lexer.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/completion_items.h"

#include "support/project_sources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::u32string project_text(size_t goal) {
    const std::string all = read_project_sources(goal);
    std::string bytes;
    while (!all.empty() && bytes.size() < goal)
        bytes += all;
    bytes.resize(std::min(bytes.size(), goal));
    std::u32string text = utf8_to_utf32(substring(bytes.data(), bytes.data() + bytes.size()));
    std::erase(text, U'\r');
    return text;
}

struct request_fixture {
    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
    completion_data owner;
    int64_t caret = 0;

    explicit request_fixture(size_t size) {
        const std::u32string text = project_text(size);
        buffer->insertCharacters(0, u32_range(text), true, true);
        buffer->storage().tokenise_to(buffer->size());
        caret = buffer->size() / 2;
        // The stand-ins of the snippet index and a completion file.
        std::vector<std::string> texts;
        for (int i = 0; i < 200; ++i)
            texts.push_back("snip" + std::to_string(i) + "\tstring_snippet");
        for (int i = 0; i < 5000; ++i)
            texts.push_back("std_entry_" + std::to_string(i));
        for (size_t i = 0; i < texts.size(); ++i) {
            completion_item item;
            const size_t tab = texts[i].find('\t');
            item.trigger = owner.arena.copy(substring(texts[i].substr(0, tab)));
            if (tab != std::string::npos) {
                item.completion = owner.arena.copy(substring("for (${1:i}) {$0}"));
                item.format = completion_format::snippet;
                item.source = completion_source::snippet;
            } else {
                item.source = completion_source::completion_file;
            }
            owner.items.push_back(item);
        }
    }

    completion_data request() {
        completion_data copy;
        for (const completion_item& item : owner.items)
            copy.items.push_back(item);
        gather_request r;
        r.carets = {caret};
        r.prefix = U"s";
        r.full_word = U"s";
        r.scope = "source.test";
        completion_data out;
        gather_completions(*buffer, r, nullptr, nullptr, &copy, out);
        return out;
    }
};

void first_request(benchmark::State& state) {
    request_fixture f(size_t(state.range(0)));
    size_t items = 0;
    for (auto _ : state) {
        completion_data data = f.request();
        items = data.items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(first_request)->Arg(10 << 20)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The buffer's words alone, the larger part of the first request.
void buffer_words(benchmark::State& state) {
    request_fixture f(size_t(state.range(0)));
    size_t words = 0;
    for (auto _ : state) {
        memory_arena arena(16384, 65536);
        std::vector<std::u32string_view> out;
        f.buffer->collect_words(0, f.caret, out, arena);
        words = out.size();
    }
    state.counters["words"] = double(words);
}
BENCHMARK(buffer_words)->Arg(10 << 20)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

task_scheduler* scheduler_of(int64_t workers) {
    if (workers == 1)
        return nullptr;
    if (workers == 2) {
        static task_scheduler* two = new task_scheduler(2);
        return two;
    }
    return &global_task_scheduler();
}

void keystrokes(benchmark::State& state) {
    static request_fixture f(10 << 20);
    completion_data data = f.request();
    const size_t items = data.items.size();
    for (auto _ : state) {
        state.PauseTiming();
        completion_data copy;
        for (const completion_item& item : data.items)
            copy.items.push_back(item);
        SP<auto_complete_source> source = make_auto_complete_source(copy, false);
        source->ranking().scheduler = scheduler_of(state.range(0));
        state.ResumeTiming();
        for (const char* text : {"s", "st", "str", "stri", "str"})
            source->set_filter_text(text, 1);
    }
    // Five keystrokes per iteration.
    state.counters["items"] = double(items);
}
BENCHMARK(keystrokes)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
