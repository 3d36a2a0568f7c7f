// The ranking behind a quick panel: a fixed list of entries scored against the filter text on the
// task scheduler's workers, sorted best first, and refined while the text only grows.
#pragma once

#include "core/text/substring.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/filter_query.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class task_scheduler;

struct ranked_entry {
    int32_t score = 0;
    int32_t entry = 0;
};

// Sorts count slots by ascending score, equal scores by ascending entry index, with a stable
// least-significant-digit radix sort (four byte passes on the index, then four on the score; a
// pass whose bytes are all alike keeps the order and is skipped). in_entry_order says the slots
// already ascend by entry index, which spares the index passes. scratch has room for count slots;
// the result is in slots.
void radix_sort_ranked(ranked_entry* slots, ranked_entry* scratch, size_t count, bool in_entry_order = false);

// Main thread; the scoring runs on the scheduler's workers while the caller helps.
class filter_ranking {
public:
    // Above this many entries, typing errors are not looked for: alternatives multiply the work.
    static constexpr size_t max_entries_with_transpositions = 9999;

    // Ranks every entry for the empty text: all of them, in entry order.
    explicit filter_ranking(std::vector<filter_entry> entries);

    // null scores on the calling thread alone; the default is the process's scheduler.
    task_scheduler* scheduler;
    bool fold_case = true;

    const std::vector<filter_entry>& entries() const { return entries_; }
    const std::string& filter_text() const { return filter_text_; }
    const filter_query& query() const { return query_; }
    // The matching entries in display order: the first ranked_count() slots.
    const ranked_entry* ranked() const { return ranked_.data(); }
    int32_t ranked_count() const { return ranked_count_; }

    enum class change { none, refined, recalculated };
    // A text that extends the current one re-scores only the entries that can still match; any
    // other text ranks everything again. An equal text changes nothing.
    change refine(substring text);
    // Ranks every entry for the current query.
    void recalculate();

private:
    void score_slots(size_t count, bool from_entries);
    void sort_and_cut(size_t count, bool in_entry_order);

    std::vector<filter_entry> entries_;
    std::vector<ranked_entry> ranked_;
    std::vector<ranked_entry> scratch_;
    int32_t ranked_count_ = 0;
    // The slots refinement looks at: the matching ones and those a long word's poor score
    // rejected, which a longer text may accept.
    int32_t rescore_count_ = 0;
    std::string filter_text_;
    filter_query query_;
};
