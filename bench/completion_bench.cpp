// Completion requests on the project's own C++ (10 MB and 1 MB) under the tests' lexer, caret
// mid-file: the first request (the buffer's words and gathering, with 200 snippet files in the
// snippet index and a 5,000-entry completion file in the completion loader; lexing done
// beforehand), and then the keystrokes "s", "st", "str", "stri" and a backspace ranked on 1, 2 and
// all workers. Goals: the first request under 150 ms (10 MB) and 15 ms (1 MB); a keystroke under
// 4 ms on two workers (the keystroke figures are for five keystrokes).
#include "core/concurrency/task_scheduler.h"
#include "core/fs/default_file_system.h"
#include "core/text/unicode.h"
#include "support/smoke.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/completions/completion_loader.h"
#include "text/storage/support/test_lexer.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/completion_items.h"
#include "text/view/snippets/snippet_manager.h"

#include "support/project_sources.h"
#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A package of 200 snippet files and one completion file of 5,000 entries, indexed and loaded
// through the program's own services; one per process.
struct completion_packages {
    resource_bench::platform_session session;
    std::filesystem::path root;
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    std::unique_ptr<SnippetManager> snippets;
    std::unique_ptr<completion_loader> completions;

    completion_packages() {
        char folder[] = "/tmp/completion_bench.XXXXXX";
        root = mkdtemp(folder);
        std::filesystem::create_directories(root / "Bench");
        for (int i = 0; i < 200; ++i)
            std::ofstream(root / "Bench" / ("snip" + std::to_string(i) + ".velvane-snippet"))
                << "<snippet><description>string_snippet</description><content>for (${1:i}) {$0}</content>"
                   "<tabTrigger>snip"
                << i << "</tabTrigger><scope>source</scope></snippet>";
        std::ofstream entries(root / "Bench" / "Bench.velvane-completions");
        entries << "{\"scope\": \"source\", \"completions\": [";
        for (int i = 0; i < 5000; ++i)
            entries << (i ? ", " : "") << "\"std_entry_" << i << "\"";
        entries << "]}";
        entries.close();
        resource_bench::mount_packages(loader, root.string());
        snippets = std::make_unique<SnippetManager>(loader);
        completions = std::make_unique<completion_loader>(loader);
        while (completions->loading())
            px_pump_message_loop(1);
    }
    ~completion_packages() {
        completions.reset();
        snippets.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

completion_packages& packages() {
    static completion_packages made;
    return made;
}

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
    int64_t caret = 0;

    explicit request_fixture(size_t size) {
        packages();
        const std::u32string text = project_text(size);
        buffer->insertCharacters(0, u32_range(text), true, true);
        buffer->storage().tokenise_to(buffer->size());
        caret = buffer->size() / 2;
    }

    completion_data request() {
        gather_request r;
        r.carets = {caret};
        r.prefix = U"s";
        r.full_word = U"s";
        r.scope = "source.test";
        completion_data out;
        gather_completions(*buffer, r, packages().snippets.get(), packages().completions.get(), nullptr, out);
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
BENCHMARK(first_request)
    ->Arg(smoke_or(64 << 10, 10 << 20))
    ->Arg(smoke_or(16 << 10, 1 << 20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
BENCHMARK(buffer_words)
    ->Arg(smoke_or(64 << 10, 10 << 20))
    ->Arg(smoke_or(16 << 10, 1 << 20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    static request_fixture f(smoke_or(64 << 10, 10 << 20));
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
