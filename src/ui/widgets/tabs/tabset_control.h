// A strip of tabs, one per row of a tab-set data source: placed by the strip layout (usually inside
// a scroll area that scrolls it sideways), animated as tabs come, go and move, marked for the theme
// beside the selected and hovered tab, switched with the wheel, and dragged within the strip, out
// of it and into it from another strip.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/controls/data/table_data_source.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/internal_drag_drop.h"
#include "ui/widgets/scroll/scroll_target.h"
#include "ui/widgets/tabs/tab_owner.h"
#include "ui/widgets/tabs/tab_strip_layout.h"

class drag_data_source;
class tab_control;
class window_factory;

// What the tab set's owner hears. Main thread; every operation does nothing unless overridden.
class tabset_control_handler {
public:
    virtual ~tabset_control_handler() = default;
    virtual void close_tab(int32_t /*index*/) {}
    // point: window coordinates.
    virtual void tab_context_menu(vec2 /*point*/, int32_t /*index*/) {}
    // A tab released over no target; point: the screen position of the tab's origin. Asked while the
    // tab's row is still in the source. True when the owner took the tab (opened it elsewhere): the
    // strip then removes the row from its source. False puts the tab back.
    virtual bool tab_dropped_outside(vec2 /*point*/, ref_counted* /*payload*/) { return false; }
    virtual void strip_double_clicked() {}
    virtual void tab_hover_changed(int32_t /*index*/, bool /*hovered*/) {}
};

// Main thread. Class record "tabset_control" (parent "themed_control") with "tab_width",
// "tab_min_width", "tab_height", "tab_overlap" and "mouse_wheel_switch".
class tabset_control : public themed_control,
                       public table_data_source::subscriber,
                       public internal_drag_drop_source,
                       public scroll_target,
                       public tab_owner {
public:
    // The factory makes the floating image of a dragged tab; neither it nor the handler is owned.
    // With defer the rows are not read until the owner calls rows_inserted itself (a subclass whose
    // create_tab must already run).
    tabset_control(window_factory* factory, tabset_data_source* source, bool defer = false);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    void set_handler(tabset_control_handler* handler) { handler_ = handler; }
    tabset_data_source* data_source() const { return data_source_.get(); }
    tabset_data_source* home_source() const { return home_source_.get(); }
    // Exists while a tab is dragged over or out of this strip.
    drag_data_source* drag_source() const { return drag_source_.get(); }
    // The index of the gap the dragged tab occupies; -1 without one.
    int32_t dragged_tab() const { return dragged_tab_; }
    size_t tab_count() const { return tabs_.size(); }
    // None while the tab's row has no tab yet (inside a batch).
    tab_control* tab(size_t i) const { return i < tabs_.size() ? tabs_[i].tab.get() : nullptr; }
    control& shadow() const { return *shadow_; }
    tab_strip_layout& strip_layout() { return layout_; }

    double tab_width() const { return tab_width_; }
    double tab_min_width() const { return tab_min_width_; }
    double tab_height() const { return tab_height_; }
    double tab_overlap() const { return layout_.overlap(); }
    bool mouse_wheel_switch() const { return mouse_wheel_switch_; }
    // Each goes through ui_scaled; the parent is told the measure changed.
    void set_tab_width(double width);
    void set_tab_min_width(double width);
    void set_tab_height(double height);
    virtual void set_tab_overlap(double overlap);
    void set_mouse_wheel_switch(bool on) { mouse_wheel_switch_ = on; }
    // Tests and reduced-motion owners turn the change animations off.
    bool animations_enabled = true;

    // Where tab i of n goes, in the tab set's coordinates; shown false for a tab piled out of sight.
    struct placed_tab {
        rect bounds;
        bool shown = false;
    };
    placed_tab tab_rect(int32_t i, int32_t n);
    // Lower layers are drawn in front.
    int32_t tab_layer(int32_t i);
    // Scrolls the tab into view (at the next layout when the viewport is not known yet).
    void show_tab(int32_t i);
    void position_tabs(bool animate);
    void measure_tabs();

    // --- control ---
    bool handle_event(const px_event_t& event) override;
    void on_layout() override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    std::string accepted_drop_format(vec2 point, const std::vector<std::string>& formats,
                                     int32_t flags) override;
    SP<ref_counted> drop_target(vec2 point, const drag_data& drag, vec2 offset) override;
    void set_tint_color(rgba8 color) override;

    // --- table_data_source::subscriber ---
    void begin_changes() override;
    void end_changes() override;
    void rows_inserted(int32_t index, int32_t count, bool animate) override;
    void rows_removed(int32_t index, int32_t count, bool animate) override;
    void rows_changed(int32_t index, int32_t count) override;
    void all_rows_changed() override;
    void show_row(int32_t row, bool flag, bool animate) override;
    void row_selected(int32_t row) override;
    void row_deselected(int32_t row) override;

    // --- internal_drag_drop_source: a tab dragged out of this strip ---
    void drag_accepted() override;
    void drag_cancelled() override;
    void drop_outside(vec2 point, ref_counted* payload) override;
    ref_counted& drag_source_object() override { return *this; }

    // --- scroll_target ---
    void set_scroller(scroller* s) override;
    void set_visible_rect(const rect& visible, const rect& destination) override;
    void set_scroll_position(vec2 position) override { scroll_position_ = position; }
    vec2 scroll_position() override { return scroll_position_; }
    vec2 line_step() override;
    bool scrolls_vertically() override { return false; }
    bool scrolls_horizontally() override { return true; }

    // --- tab_owner ---
    bool row_clicked(int32_t index, const px_event_t& event) override;
    void close_tab(int32_t index) override;
    void start_tab_drag(int32_t index, vec2 press, vec2 offset) override;
    vec2 tab_cover(int32_t index) override;
    void tab_hover_changed(int32_t index) override;
    void show_tab_context_menu(int32_t index, vec2 point) override;

protected:
    ~tabset_control() override;

    // The tab of a row's cell.
    virtual SP<tab_control> create_tab(control* cell);
    virtual void tab_created(int32_t /*index*/) {}
    // Hands the tab to the window as the image of an internal drag with this strip as its source.
    virtual void start_tab_drag(tab_control& tab, SP<ref_counted> payload, vec2 position);

private:
    friend class tabset_drag_drop_target;

    struct tab_entry {
        bool is_new = false;
        int32_t index = -1;
        SP<tab_control> tab;
    };

    bool animating() const;
    void renumber();
    void refresh_selection_marks();
    void refresh_tab_states();
    void mark_batch_changed(bool animate);
    void create_missing_tabs();
    void let_go(tab_control& tab);
    // A drag source over the home source with the dragged row (-1 for a tab coming from elsewhere).
    void begin_drag_source(int32_t dragged_row);
    // The home source gets this tab set back and the drag source goes.
    void end_drag_source();
    void update_drag_position();
    void scroll_at_edges(double seconds);
    // The visible part of the strip, in its coordinates.
    rect visible_strip() const;

    window_factory* factory_;
    SP<tabset_data_source> data_source_;
    SP<tabset_data_source> home_source_;
    SP<drag_data_source> drag_source_;
    tabset_control_handler* handler_ = nullptr;
    scroller* scroll_host_ = nullptr;
    SP<themed_control> shadow_;
    vec2 scroll_position_;
    rect viewport_;
    // Window coordinates of the last drag pointer; (0, 0) for none.
    vec2 pointer_;
    vec2 drag_offset_;
    bool inserting_ = false;
    std::vector<tab_entry> tabs_;
    double tab_width_;
    double tab_min_width_;
    double tab_height_;
    bool mouse_wheel_switch_ = false;
    double wheel_remainder_ = 0;
    tab_strip_layout layout_;
    double change_time_ = 0;
    int32_t change_depth_ = 0;
    bool tabs_changed_ = false;
    bool relayout_pending_ = false;
    bool animate_batch_ = false;
    bool marks_pending_ = false;
    bool show_suppressed_ = false;
    int32_t pending_shown_tab_ = -1;
    bool remeasure_pending_ = false;
    int32_t dragged_tab_ = -1;
};
