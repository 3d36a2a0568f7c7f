// Completion ranking on the scheduler's workers, checked under the thread sanitizer: after every
// keystroke, typed on or deleted, the workers rank exactly as the calling thread alone does.
#include "text/view/completions/completion_ranking.h"

#include "core/concurrency/task_scheduler.h"
#include "core/memory/memory_arena.h"
#include "text/view/completions/completion_items.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Entries and records are parallel: record i describes entry i, and the ranking takes both lists.
// The arena holds the entries' text, so it has to live as long as they are used.
struct random_entries {
    memory_arena arena{65536, 1 << 20};
    std::vector<filter_entry> entries;
    std::vector<auto_complete_row_record> records;

    random_entries(std::mt19937& rng, size_t count) {
        static const char alphabet[] = "abcdestrSTR_.-";
        std::u32string scratch;
        for (size_t i = 0; i < count; ++i) {
            std::string word;
            const size_t length = 1 + rng() % 14;
            // The size of the array counts the terminating null; taking one off leaves the 14
            // characters, indices 0 to 13.
            for (size_t k = 0; k < length; ++k)
                word += alphabet[rng() % (sizeof(alphabet) - 1)];
            // Sources run from 0 to 5. Snippets alone get the exact-first flag and a record that
            // is not plain, so both kinds of row are mixed in one ranking.
            const uint8_t source = uint8_t(rng() % 6);
            const uint8_t flags = source == completion_source::snippet ? completion_entry_exact_first : 0;
            filter_entry entry;
            // The word dies at the end of this pass of the loop, so the entry is built on a copy
            // in the arena.
            const substring text = arena.copy(substring(word.data(), word.size()));
            make_completion_filter_entry(entry, text, text, flags, uint8_t(rng() % 4), false, arena, scratch);
            entries.push_back(entry);
            auto_complete_row_record record;
            record.source = source;
            record.plain = source != completion_source::snippet;
            records.push_back(record);
        }
    }
};

TEST(completion_ranking_concurrency, workers_rank_as_one_thread_does) {
    // A fixed seed gives the same words on each run, so a failure can be repeated. The generator
    // carries on into the second pass, which therefore ranks other words.
    std::mt19937 rng(20261216);
    for (const bool strict : {false, true}) {
        random_entries e(rng, 6000);
        // Both rankings read the same entries and records and differ only in their scheduler.
        completion_ranking parallel(e.entries, e.records, strict);
        completion_ranking serial(e.entries, e.records, strict);
        parallel.scheduler = &global_task_scheduler();
        serial.scheduler = nullptr;
        // The order matters, because each ranking keeps its state between texts: "s" to "stri"
        // types on, "str" and "s" delete, "sa" to "s.a" changes the middle, and the empty text
        // comes before a fresh "t".
        for (const char* text : {"s", "st", "str", "stri", "str", "s", "sa", "s.a", "s.ab", "", "t"}) {
            SCOPED_TRACE(std::string(text) + (strict ? " strict" : ""));
            ASSERT_EQ(parallel.set_filter_text(text, 1), serial.set_filter_text(text, 1));
            ASSERT_EQ(parallel.ranked(), serial.ranked());
            ASSERT_EQ(parallel.rows(), serial.rows());
        }
    }
}

} // namespace
