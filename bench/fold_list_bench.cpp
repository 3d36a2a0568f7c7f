// Folding and the smart expansion on 10 MB of the project's own C++: the foldable regions of a
// 60-line screen near the middle, with the per-scope answers cached (warm, as on every caret
// update) and resolved afresh (cold); and one smart expansion near the end of a text that is not
// highlighted yet.
#include "core/fs/default_file_system.h"
#include "support/smoke.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/selection_expansion.h"
#include "text/buffer/folding/fold_manager.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/discovery/meta_info_manager.h"

#include "support/c_like_text.h"
#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Three benchmarks share one static fold_setup, which holds the text, the grammar and the mounted
// folding rules. Each builds its own TokenStorage from that text through storage(), so no
// highlighting passes from one benchmark to another. The two folding benchmarks ask a fold_manager
// for the same 60 rows and differ only in whether its caches survive between iterations. The
// expansion benchmark makes a new buffer and view for each iteration, with the clock stopped.
const char* folding_preferences =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>scope</key>"
    "<string>source.c</string><key>settings</key><dict><key>foldScopes</key><array><dict>"
    "<key>begin</key><string>punctuation.section.block.begin</string><key>end</key>"
    "<string>punctuation.section.block.end</string></dict></array></dict></dict></plist>\n";

// The order of the members matters, since they are built from top to bottom and destroyed in
// reverse. The loader is built from files and the syntax takes the address of lexers, so both of
// those must stay declared ahead of their users.
struct fold_setup {
    resource_bench::platform_session session;
    std::string packages = (std::filesystem::temp_directory_path() / "corvane_fold_list_bench").string();
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    std::unique_ptr<MetaInfoManager> meta;
    c_like_loader lexers;
    SP<Syntax> syntax = make_sp<Syntax>(&lexers);
    std::u32string text = project_text();

    fold_setup() {
        std::filesystem::create_directories(packages + "/Rules");
        // The rule has to be on disk before the packages are mounted and the MetaInfoManager is
        // made from the loader. The stream is a temporary, so it is flushed and closed at the end
        // of this statement. A file left by an earlier run is overwritten.
        std::ofstream(packages + "/Rules/folding.tmPreferences") << folding_preferences;
        resource_bench::mount_packages(loader, packages);
        meta = std::make_unique<MetaInfoManager>(loader);
    }

    // A storage holding the text, highlighted when asked.
    std::unique_ptr<TokenStorage> storage(bool highlighted) {
        auto s = std::make_unique<TokenStorage>(syntax);
        lexer_scratch scratch;
        s->insert(0, u32_range(text), scratch);
        // Without this step the storage holds plain text, which is the state the expansion
        // benchmark needs.
        if (highlighted)
            s->tokenise_to(s->size());
        return s;
    }
};

fold_setup& setup() {
    // Built on the first call and kept until exit. The benchmarks call this ahead of their loops,
    // so reading the text and mounting the packages is not timed.
    static fold_setup s;
    return s;
}

// The 60 lines from the middle of the text.
text_region screen(TokenStorage& storage) {
    // If the middle offset falls in row 5,000, the region runs from the start of row 5,000 to the
    // start of row 5,060, which is 60 whole rows.
    const int64_t row = storage.row_at(storage.size() / 2);
    return {storage.row_start(row), storage.row_start(row + 60), -1.0};
}

void list_folds_warm(benchmark::State& state) {
    fold_setup& s = setup();
    if (s.text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    std::unique_ptr<TokenStorage> storage = s.storage(true);
    fold_manager folding(s.meta.get());
    const text_region r = screen(*storage);
    const region_set none;
    // This untimed call fills the caches, so that the first timed iteration is already warm.
    folding.list_folds(4, *storage, r.a, r.b, none);
    for (auto _ : state)
        benchmark::DoNotOptimize(folding.list_folds(4, *storage, r.a, r.b, none));
}
BENCHMARK(list_folds_warm)->Unit(benchmark::kMicrosecond);

void list_folds_cold(benchmark::State& state) {
    fold_setup& s = setup();
    if (s.text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    std::unique_ptr<TokenStorage> storage = s.storage(true);
    fold_manager folding(s.meta.get());
    const text_region r = screen(*storage);
    const region_set none;
    for (auto _ : state) {
        // The reset stands inside the timed loop, so its own cost is part of the cold figure.
        folding.reset_caches();
        benchmark::DoNotOptimize(folding.list_folds(4, *storage, r.a, r.b, none));
    }
}
BENCHMARK(list_folds_cold)->Unit(benchmark::kMicrosecond);

void smart_expansion_unhighlighted(benchmark::State& state) {
    fold_setup& s = setup();
    if (s.text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    for (auto _ : state) {
        // Copying the whole text into a new storage would swamp the expansion, so it happens while
        // the clock is stopped.
        state.PauseTiming();
        SP<TextBuffer> buffer = make_sp<TextBuffer>(s.syntax, s.meta.get());
        buffer->set_storage(s.storage(false));
        SP<TextBufferView> view = make_sp<TextBufferView>(buffer, view_services{});
        // A word near the end.
        int64_t at = buffer->size() - 2000;
        // The search moves forward to a letter, so that the expansion starts at a word and not in
        // blank space or punctuation.
        while (at < buffer->size() && !std::isalpha(int(buffer->char_at(at))))
            ++at;
        state.ResumeTiming();
        benchmark::DoNotOptimize(smart_expansion(*view, {at, at, -1.0}));
    }
}
// The fixed iteration count keeps the library from repeating the costly paused set-up until enough
// time has been measured.
BENCHMARK(smart_expansion_unhighlighted)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 3));

} // namespace

BENCHMARK_MAIN();
