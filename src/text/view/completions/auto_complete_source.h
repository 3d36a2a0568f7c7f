// The rows of the completion list: every completion scored against the typed text on the task
// scheduler's workers, ordered, limited (at most 8 buffer words) and made into row controls, and
// the row that completion history prefers.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/fuzzy_match.h"
#include "text/view/completions/auto_complete_style.h"
#include "text/view/completions/completion_items.h"
#include "text/view/completions/completion_ranking.h"
#include "ui/controls/data/table_data_source.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/tree/control.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class recent_entry_list;

class auto_complete_source : public table_data_source {
public:
    using ranked_entry = completion_ranking::ranked_entry;

    // Takes the entries, their records and the arena holding their texts; ranks every entry for the
    // empty text, in item order.
    auto_complete_source(std::vector<filter_entry> entries, std::vector<auto_complete_row_record> records,
                         memory_arena arena, std::string class_prefix, bool strict);

    // The scoring, ordering and row limit; its scheduler chooses where entries are scored.
    completion_ranking& ranking() { return ranking_; }
    // 0 unchanged, 1 refined, 2 recalculated.
    int32_t set_filter_text(const std::string& text, size_t minimum_part_length);
    void recalculate_filter();
    // Ignored out of range.
    void select(int32_t row, bool scroll);
    int32_t selected_row() const { return selected_row_; }
    int32_t row_of_entry(int32_t entry) const;
    // The row whose trigger history chose for the shortest remembered text that starts with the
    // word being typed, among the first rows; 0 when none.
    int32_t history_row(const recent_entry_list& history) const;

    const std::vector<ranked_entry>& rows() const { return ranking_.rows(); }
    const std::vector<ranked_entry>& ranked() const { return ranking_.ranked(); }
    const std::vector<filter_entry>& entries() const { return ranking_.entries(); }
    const std::vector<auto_complete_row_record>& records() const { return ranking_.records(); }
    const std::string& filter_text() const { return ranking_.filter_text(); }
    const std::vector<completion_variant>& variants() const { return ranking_.variants(); }
    // The matched characters of an entry's text, for highlighting.
    match_position_set match_positions(int32_t entry) const { return ranking_.match_positions(entry); }
    // Whether any row has details (or a definition the lookup knows), and up to 32 rows each with
    // the widest triggers and annotations, widest first, for measuring the list.
    void collect_widest_rows(bool& has_details, std::vector<int32_t>& trigger_sample,
                             std::vector<int32_t>& annotation_sample);
    // The font and colour of every label of a row; empty: the theme's alone.
    std::function<auto_complete_style()> style;
    // The number of definitions of a trigger; empty: none are looked up.
    std::function<size_t(substring trigger)> definition_count;

    // table_data_source
    void set_subscriber(subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override { return int32_t(rows().size()); }
    bool row_clicked(int32_t row, const px_mouse_button_event_t& event) override;
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override { return row == selected_row_; }
    void move_selection(int32_t delta, bool extend, bool show) override;
    void select_first() override {}
    void select_last() override {}

protected:
    ~auto_complete_source() override = default;

private:
    // Tells the table that the rows were replaced.
    void replace_rows(int32_t old_count);

    subscriber* subscriber_ = nullptr;
    // Holds the entries' texts; declared first so that it outlives the ranking.
    memory_arena arena_;
    completion_ranking ranking_;
    std::vector<ranked_entry> scratch_;
    int32_t selected_row_ = -1;
    std::string label_class_;
    std::string hint_class_;
};

// The widest row of the samples and where the trigger starts inside a row.
std::pair<double, double> measure_completion_rows(auto_complete_source& source, vec2 available);

// A source over the items of a completion list; the list's arena moves into the source.
SP<auto_complete_source> make_auto_complete_source(completion_data& data, bool strict);
