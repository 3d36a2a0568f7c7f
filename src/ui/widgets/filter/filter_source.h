// The data source of a quick panel: a fixed list of entries of which only those matching the filter
// text show, best first, each as a title and path label with the matched characters highlighted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/memory_arena.h"
#include "ui/controls/data/table_data_source.h"
#include "ui/controls/match/filter_ranking.h"
#include "ui/controls/tree/control.h"

class recent_entry_list;

// The control of one row: the title label above the path label, or one label alone.
class filter_source_entry_container : public control {
public:
    explicit filter_source_entry_container(bool single_label);

    // "filter_source_entry_container" (parent "control"): "spacing", the gap between the labels.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    bool single_label() const { return single_label_; }
    double spacing() const { return spacing_; }
    // Takes an unscaled length.
    void set_spacing(double spacing);

    measure_result measure(vec2 available) override;
    // A label whose theme changed its font resizes the row to the new preferred size.
    void child_measure_changed(control* child) override;
    void on_layout() override;
    void on_theme_properties_applied() override { on_layout(); }

protected:
    ~filter_source_entry_container() override = default;

private:
    bool single_label_;
    double spacing_;
};

// Main thread; only the scoring runs on the scheduler's workers.
class filter_source : public table_data_source {
public:
    // The title label shows the file name without its extension.
    static constexpr uint32_t title_without_extension = 1;

    // Takes the entries and the arena holding their texts; the classes are name followed by
    // "_label", "_path_label" and "_entry". Starts with the empty filter text.
    filter_source(std::vector<filter_entry> entries, memory_arena arena, const std::string& name,
                  uint32_t title_flags);

    // One label per row instead of title and path.
    bool single_label = false;

    filter_ranking& ranking() { return ranking_; }
    const std::string& filter_text() const { return ranking_.filter_text(); }
    int32_t selected_row() const { return selected_row_; }
    const ranked_entry& ranked(int32_t row) const { return ranking_.ranked()[row]; }
    // The entry a row shows.
    const filter_entry& row_entry(int32_t row) const { return ranking_.entries()[size_t(ranked(row).entry)]; }

    // A text that extends the current one re-scores only the rows that can still match; any other
    // text ranks every entry again. The table is told that every row went and the new ones came.
    void refine_filter(substring text);
    void recalculate_filter();
    // -1 deselects; rows outside the list are ignored.
    void select(int32_t row, bool animate);
    // The row showing the entry, or -1.
    int32_t row_of_entry(int32_t entry) const;
    // The row to pre-select: among remembered choices whose text extends the current filter text
    // the shortest (then newest) whose chosen text shows in the first 32 rows; else row 0; -1
    // without rows to choose from.
    int32_t preferred_row(const recent_entry_list& recent) const;

    void set_subscriber(subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override { return row_count_; }
    bool row_clicked(int32_t row, const px_mouse_button_event_t& event) override;
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override { return row == selected_row_; }
    void move_selection(int32_t delta, bool extend, bool show) override;
    void select_first() override {}
    void select_last() override {}

protected:
    ~filter_source() override = default;

private:
    SP<control> make_cell(int32_t row) const;
    // Tells the subscriber that old_count rows went and the current ones came.
    void replace_rows(int32_t old_count);

    subscriber* subscriber_ = nullptr;
    memory_arena arena_;
    filter_ranking ranking_;
    int32_t row_count_ = 0;
    int32_t selected_row_ = -1;
    std::string label_class_;
    std::string path_label_class_;
    std::string entry_class_;
    uint32_t title_flags_;
};
