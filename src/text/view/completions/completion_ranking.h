// Ranking completions against typed text: every entry scored on the task scheduler's workers,
// ordered by a stable radix sort and limited to the rows shown (at most 8 buffer words). Typing on
// re-scores only what is still ranked; anything else scores every entry again.
#pragma once

#include "core/text/fuzzy_match.h"
#include "core/text/substring.h"
#include "text/view/completions/completion_parts.h"
#include "ui/controls/match/filter_entry.h"

#include <cstdint>
#include <string>
#include <vector>

class task_scheduler;

// What a row shows besides its trigger.
struct auto_complete_row_record {
    substring annotation;
    substring details;
    substring kind_name;
    uint8_t kind_id = 0;
    uint32_t kind_letter = 0;
    // A completion_source.
    uint8_t source = 0;
    bool plain = false;
};

namespace auto_complete_score {
// Matches so weak they are kept for narrowing but never shown.
inline constexpr int32_t weak = 0x3FFFFFFF;
// Rejected only because a long part scored poorly: narrowing scores them again, as it may accept them.
inline constexpr int32_t limited = 0x7FFFFFFE;
inline constexpr int32_t none = 0x7FFFFFFF;
// An exact trigger match of an entry that asks for it: before every other score.
inline constexpr int32_t exact = int32_t(0xF0000000u);
} // namespace auto_complete_score

// The scorer option word of completions.
inline constexpr uint32_t completion_scorer_options = 35;
// filter_entry flag: an exact trigger match ranks first.
inline constexpr uint8_t completion_entry_exact_first = 0x02;

// The score of one entry for the variants of the typed text (lower is better).
int32_t score_completion_entry(const std::vector<completion_variant>& variants, const filter_entry& entry,
                               const auto_complete_row_record& record, bool strict, uint32_t options);

class completion_ranking {
public:
    struct ranked_entry {
        int32_t score = 0;
        int32_t entry = 0;
        bool operator==(const ranked_entry&) const = default;
    };

    // Every entry ranked for the empty text, in entry order. The entries' texts stay with the caller.
    completion_ranking(std::vector<filter_entry> entries, std::vector<auto_complete_row_record> records,
                       bool strict);

    // null scores on the calling thread; the default is the process's scheduler.
    task_scheduler* scheduler;

    // 0 unchanged, 1 refined, 2 recalculated.
    int32_t set_filter_text(const std::string& text, size_t minimum_part_length);
    // Scores every entry for the current text.
    void recalculate();
    // Scores again only the entries still ranked.
    void refine();

    const std::vector<ranked_entry>& rows() const { return rows_; }
    const std::vector<ranked_entry>& ranked() const { return ranked_; }
    const std::vector<filter_entry>& entries() const { return entries_; }
    const std::vector<auto_complete_row_record>& records() const { return records_; }
    const std::string& filter_text() const { return filter_text_; }
    const std::vector<completion_variant>& variants() const { return variants_; }
    bool strict() const { return strict_; }
    // The matched characters of an entry's text, for highlighting.
    match_position_set match_positions(int32_t entry) const;

private:
    void score(size_t count);
    void order_ranked();
    void build_rows();

    std::vector<filter_entry> entries_;
    std::vector<auto_complete_row_record> records_;
    std::vector<ranked_entry> ranked_;
    std::vector<ranked_entry> scratch_;
    std::vector<ranked_entry> rows_;
    std::string filter_text_;
    std::vector<completion_variant> variants_;
    bool strict_;
};

// One stable least-significant-digit radix sort of the first count slots on a 32-bit key; passes
// whose digit all keys share are skipped.
void radix_sort_completions(std::vector<completion_ranking::ranked_entry>& slots,
                            std::vector<completion_ranking::ranked_entry>& scratch, size_t count,
                            uint32_t (*key)(const completion_ranking::ranked_entry&));
