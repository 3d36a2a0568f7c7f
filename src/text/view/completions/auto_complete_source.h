// The rows of the completion list: every completion scored against the typed text on the task
// scheduler's workers, ordered, limited (at most 8 buffer words) and made into row controls, and
// the row that completion history prefers.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/fuzzy_match.h"
#include "text/view/completions/completion_items.h"
#include "ui/controls/data/table_data_source.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/tree/control.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class recent_entry_list;
class task_scheduler;

// What a row shows besides its trigger.
struct auto_complete_row_record {
    substring annotation;
    substring details;
    substring kind_name;
    uint8_t kind_id = 0;
    uint32_t kind_letter = 0;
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

// The score of one entry for the variants of the typed text (lower is better).
int32_t score_completion_entry(const std::vector<completion_variant>& variants, const filter_entry& entry,
                               const auto_complete_row_record& record, bool strict, uint32_t options);

class auto_complete_source : public table_data_source {
public:
    struct ranked_entry {
        int32_t score = 0;
        int32_t entry = 0;
    };

    // Takes the entries, their records and the arena holding their texts; ranks every entry for the
    // empty text, in item order.
    auto_complete_source(std::vector<filter_entry> entries, std::vector<auto_complete_row_record> records,
                         memory_arena arena, std::string class_prefix, bool strict);

    // null scores on the calling thread; the default is the process's scheduler.
    task_scheduler* scheduler;

    // 0 unchanged, 1 refined, 2 recalculated.
    int32_t set_filter_text(const std::string& text, size_t minimum_part_length);
    void recalculate_filter();
    void refine_filter();
    // Ignored out of range.
    void select(int32_t row, bool scroll);
    int32_t selected_row() const { return selected_row_; }
    int32_t row_of_entry(int32_t entry) const;
    // The row whose trigger history chose for the shortest remembered text that starts with the
    // word being typed, among the first rows; 0 when none.
    int32_t history_row(const recent_entry_list& history) const;

    const std::vector<ranked_entry>& rows() const { return rows_; }
    const std::vector<ranked_entry>& ranked() const { return ranked_; }
    const std::vector<filter_entry>& entries() const { return entries_; }
    const std::vector<auto_complete_row_record>& records() const { return records_; }
    const std::string& filter_text() const { return filter_text_; }
    const std::vector<completion_variant>& variants() const { return variants_; }
    // The matched characters of an entry's text, for highlighting.
    match_position_set match_positions(int32_t entry) const;
    // Whether any row has details (or a definition the lookup knows), and up to 32 rows each with
    // the widest triggers and annotations, widest first, for measuring the list.
    void collect_widest_rows(bool& has_details, std::vector<int32_t>& trigger_sample,
                             std::vector<int32_t>& annotation_sample);
    // The number of definitions of a trigger; empty: none are looked up.
    std::function<size_t(substring trigger)> definition_count;

    // table_data_source
    void set_subscriber(subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override { return int32_t(rows_.size()); }
    SP<ref_counted> drag_payload(int32_t) override { return nullptr; }
    int32_t drop_index(int32_t, ref_counted*) override { return -1; }
    void remove_row(int32_t) override {}
    void insert_row(int32_t, ref_counted*) override {}
    void row_moved(ref_counted*) override {}
    void row_drag_cancelled(ref_counted*) override {}
    SP<control> create_drop_cell(ref_counted*) override { return nullptr; }
    bool row_clicked(int32_t row, const px_mouse_button_event_t& event) override;
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override { return row == selected_row_; }
    void move_selection(int32_t delta, bool extend, bool show) override;
    void select_first() override {}
    void select_last() override {}

protected:
    ~auto_complete_source() override = default;

private:
    void score(size_t count);
    void order_ranked();
    void build_rows();
    void replace_rows(int32_t old_count);

    subscriber* subscriber_ = nullptr;
    memory_arena arena_;
    std::vector<filter_entry> entries_;
    std::vector<auto_complete_row_record> records_;
    std::vector<ranked_entry> ranked_;
    std::vector<ranked_entry> scratch_;
    std::vector<ranked_entry> rows_;
    int32_t selected_row_ = -1;
    std::string filter_text_;
    std::vector<completion_variant> variants_;
    std::string label_class_;
    std::string hint_class_;
    bool strict_;
};

// The widest row of the samples and where the trigger starts inside a row.
std::pair<double, double> measure_completion_rows(auto_complete_source& source, vec2 available);

// A source over the items of a completion list; the list's arena moves into the source.
SP<auto_complete_source> make_auto_complete_source(completion_data& data, bool strict);
