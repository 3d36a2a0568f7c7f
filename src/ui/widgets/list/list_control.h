// A vertical stack of one control per data-source row, each as wide as the list. Every row has its
// control while the row exists, but only the rows meeting the visible rectangle (and those keyboard
// focus may step to) are the list's children; the others are parked under a holder outside the tree,
// so painting, hit testing and layout visit only what can be seen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/controls/data/table_data_source.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

class list_control;

// One row's frame: its single child is the row's content, which is also its focused child.
class list_item_control : public control {
public:
    explicit list_item_control(list_control* list) : list_(list) {}

    list_control* list() const { return list_; }
    control* content() const { return first_child(); }

    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;

protected:
    ~list_item_control() override = default;

private:
    list_control* list_;
};

// The parent of the rows out of view. Never attached anywhere; a parked row that changes size still
// re-measures the list through it.
class hidden_item_proxy : public control {
public:
    explicit hidden_item_proxy(list_control* list) : list_(list) {}
    void child_measure_changed(control* child) override;

protected:
    ~hidden_item_proxy() override = default;

private:
    list_control* list_;
};

// Main thread.
class list_control : public control, public table_data_source::subscriber, public scroll_target {
public:
    explicit list_control(SP<table_data_source> data_source);

    static const control_class_info& class_record();

    // Run when the pointer enters or leaves the list; either may be empty.
    std::function<void()> enter_callback;
    std::function<void()> exit_callback;
    // Told the rows [first, end) that meet the visible rectangle whenever they change, once a scroll
    // area has given the list one; runs during layout, so it must not change the tree. May be empty.
    std::function<void(int32_t first, int32_t end)> visible_rows_callback;
    // The next outermost end_changes lays out every row again.
    bool needs_full_layout = false;

    table_data_source* data_source() const { return data_source_.get(); }
    // One entry per row; an entry is null when the source gave the row no content.
    const std::vector<SP<list_item_control>>& items() const { return items_; }
    hidden_item_proxy* holder() const { return holder_.get(); }
    int32_t anchor_row() const { return anchor_row_; }
    vec2 anchor_offset() const { return anchor_offset_; }
    const rect& visible_rect() const { return visible_; }

    // Keeps the view put while rows change: the first row whose bottom edge reaches point.y and the
    // point relative to that row.
    void save_scroll_anchor(vec2 point);
    // Lays out the list first, then answers where the anchor point is now.
    vec2 scroll_anchor_position();

    // A frame for a row's content, holding it as its child and focused child.
    virtual SP<list_item_control> make_item(int32_t row, control* content);

    // --- control ---
    bool mouse_enter() override;
    bool mouse_exit() override;
    const control_class_info& get_class_record() const override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_children_changed() override;
    void on_window_changed() override;
    void on_layout() override;
    void collect_focusable(control_list& list) override;
    void on_theme_changed() override;

    // --- table_data_source::subscriber ---
    void begin_changes() override;
    void end_changes() override;
    void rows_inserted(int32_t index, int32_t count, bool animate) override;
    void rows_removed(int32_t index, int32_t count, bool animate) override;
    void rows_changed(int32_t, int32_t) override {}
    void all_rows_changed() override {}
    void show_row(int32_t, bool, bool) override {}
    void row_selected(int32_t) override {}
    void row_deselected(int32_t) override {}

    // --- scroll_target ---
    void set_scroller(scroller* s) override { scroller_ = s; }
    void set_visible_rect(const rect& visible, const rect& destination) override;
    void set_scroll_position(vec2 position) override { scroll_position_ = position; }
    vec2 scroll_position() override { return scroll_position_; }
    bool scrolls_horizontally() override { return false; }

protected:
    ~list_control() override;

private:
    void apply_pending_work();
    void layout_rows(vec2 size);
    // Moves an item between the list and the holder, keeping it alive across the move.
    void reparent(list_item_control* item, control* to);
    void measure_changed();
    // Attaches the rows meeting visible (and the focused row) and parks the rest, walking the rows
    // between the two rectangles, or all of them after rows moved.
    void place_items(const rect& old, const rect& visible);
    // Tells visible_rows_callback of the rows meeting the visible rectangle when they changed.
    void report_visible_rows();

    SP<table_data_source> data_source_;
    bool pending_creation_ = false;
    scroller* scroller_ = nullptr;
    std::vector<SP<list_item_control>> items_;
    int32_t change_depth_ = 0;
    rect visible_;
    int32_t anchor_row_ = -1;
    vec2 anchor_offset_;
    SP<hidden_item_proxy> holder_;
    vec2 scroll_position_;
    // Rows changed place since the last placement.
    bool rows_moved_ = false;
    bool visible_known_ = false;
    int32_t reported_first_ = -1;
    int32_t reported_end_ = -1;
    bool measure_valid_ = false;
    vec2 measured_available_;
    double measured_width_ = 0;
    double measured_height_ = 0;
};
