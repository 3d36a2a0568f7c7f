// Spell checking 1 MB of the project's own sources with Debian's English dictionary: the first
// marking of every comment and string, and the re-marking after a word was added (the dictionary's
// reload itself is left out of the timing). Goal: under 100 ms each.
#include "core/fs/default_file_system.h"
#include "support/smoke.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "text/storage/model/token_storage.h"

#include "support/c_like_text.h"
#include "support/project_sources.h"
#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr const char* dictionary_folder = "/usr/share/hunspell";
// The dictionary folder is mounted as the packages folder, so its en_US.dic is asked for under
// Packages/.
constexpr const char* dictionary_path = "Packages/en_US.dic";

// The order of the members matters. The loader is built on the file system, the manager on the
// loader and the syntax on its own loader, and destruction in reverse takes each user down before
// what it points to.
struct spelling_scene {
    resource_bench::platform_session session;
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    DictionaryManager manager{&loader};
    c_like_loader syntaxes;
    SP<Syntax> syntax = make_sp<Syntax>(&syntaxes);
    std::unique_ptr<TokenStorage> storage;
    spelling_dictionaries dictionaries;

    spelling_scene() {
        resource_bench::mount_packages(loader, dictionary_folder);
        // A null checker leaves the list empty. The scene is still built, and both benchmarks test
        // for the empty list and report an error instead of timing nothing.
        if (SP<SpellChecker> english = manager.get_dictionary(dictionary_path))
            dictionaries.push_back(english);
        std::string bytes = read_project_sources(1 << 20);
        // Cuts the sources to at most 1,048,576 bytes; the minimum keeps shorter input from being
        // padded with zero bytes.
        bytes.resize(std::min<size_t>(bytes.size(), 1 << 20));
        std::u32string text = utf8_to_utf32(bytes);
        std::erase(text, U'\r');
        storage = std::make_unique<TokenStorage>(syntax);
        lexer_scratch scratch;
        storage->insert(0, u32_range(text), scratch);
        // The whole text is tokenised here, so that work is done before either benchmark starts
        // its timer.
        storage->tokenise_to(storage->size());
    }
};

// The scene is built by the first benchmark that runs and shared by both, so spell-checking
// settings and added words carry over from one to the other. Both call it ahead of their loops,
// which leaves the construction untimed.
spelling_scene& scene() {
    static spelling_scene made;
    return made;
}

void BM_first_marking(benchmark::State& state) {
    spelling_scene& s = scene();
    if (s.dictionaries.empty()) {
        state.SkipWithError("the hunspell-en-us dictionary is not installed");
        return;
    }
    const std::string selector = s.storage->spelling_selector_text();
    for (auto _ : state) {
        // Taking the dictionaries away first puts each iteration back to a text without spell
        // checking, so the second call has to mark everything again. Both calls are inside the
        // timing.
        s.storage->set_spell_checking({}, selector);
        s.storage->set_spell_checking(s.dictionaries, selector);
        benchmark::DoNotOptimize(s.storage->misspelling_count());
    }
    state.counters["misspelt"] = double(s.storage->misspelling_count());
}
BENCHMARK(BM_first_marking)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 5));

void BM_recheck_after_add_word(benchmark::State& state) {
    spelling_scene& s = scene();
    if (s.dictionaries.empty()) {
        state.SkipWithError("the hunspell-en-us dictionary is not installed");
        return;
    }
    // Sets the dictionaries itself, because a filter can run this benchmark without the first one.
    s.storage->set_spell_checking(s.dictionaries, s.storage->spelling_selector_text());
    int n = 0;
    for (auto _ : state) {
        // The dictionary's reload is the manager's; the storage's re-marking is timed.
        state.PauseTiming();
        // The counter makes a new word for each iteration, corvanebench0, corvanebench1 and so on,
        // so no iteration adds a word that an earlier one already added.
        s.manager.add_word(U"corvanebench" + utf8_to_utf32(std::to_string(n++)));
        state.ResumeTiming();
        s.storage->recheck_spelling();
        benchmark::DoNotOptimize(s.storage->misspelling_count());
    }
}
BENCHMARK(BM_recheck_after_add_word)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 5));

} // namespace

BENCHMARK_MAIN();
