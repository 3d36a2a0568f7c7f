// The virtualised table: equal-height rows of a table_data_source inside a scroll area, with row
// controls only for the rows the viewport shows. The source owns the row data, the selection and the
// cells; the table owns the row controls, their places and looks, the scroll position and the
// animation of each batch of changes. The change batches live in table_changes.cpp, the row
// placement and entry animations in table_rows.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/data/table_control_handler.h"
#include "ui/controls/data/table_data_source.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/scroll/scroll_target.h"

class table_row;

// Main thread. Class record "table_control" (parent "themed_control") with the properties
// "row_padding", "indent_offset" and "dark_content".
class table_control : public themed_control, public table_data_source::subscriber, public scroll_target {
public:
    // One realised row: its control (none when the source gave no cell, or while the row is being
    // dragged) and whether it came in with the current batch.
    struct row_slot {
        bool is_new = false;
        SP<table_row> row;
    };

    // Change styles of a batch: rows slide in and out sideways, or open and close under the row
    // above them (tree expansion and collapse).
    static constexpr int32_t slide_sideways = 0;
    static constexpr int32_t expand_collapse = 2;

    // With defer, the subclass subscribes and realises rows itself once it is fully built.
    table_control(SP<table_data_source> data_source, const char* table_class, std::string row_class,
                  bool defer = false);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // --- Fields read by rows, sources and owners ---

    double row_height() const { return row_height_; }
    table_data_source& data_source() const { return *data_source_; }
    table_control_handler* handler() const { return handler_; }
    void set_handler(table_control_handler* h) { handler_ = h; }
    scroller* scroll_host() const { return scroll_host_; }
    const rect& viewport() const { return viewport_; }
    int32_t first_visible_row() const { return first_visible_row_; }
    double first_row_offset() const { return first_row_offset_; }
    int32_t first_slot_row() const { return first_slot_row_; }
    const std::vector<row_slot>& row_slots() const { return row_slots_; }
    int32_t slot_count() const { return int32_t(row_slots_.size()); }
    // The row the scroll position is anchored to; -1 while the position is a free point.
    int32_t scroll_anchor_row() const { return scroll_anchor_row_; }
    bool scroll_anchor_free() const { return scroll_anchor_free_; }
    double auto_rows() const { return auto_rows_; }
    // The minimum height covers min(row count, n) rows.
    void set_auto_rows(double n);
    double widest_row_width() const { return widest_row_width_; }
    int32_t widest_row() const { return widest_row_; }
    // Left, top, right and bottom margins between a row and its cell as x0, y0, x1, y1.
    const rect& row_padding() const { return row_padding_; }
    // Scaled by the UI scale; a change measures the row height again.
    void set_row_padding(const rect& padding);
    double indent_offset() const { return indent_offset_; }
    // Scaled by the UI scale; a change lays out every realised row again.
    void set_indent_offset(double offset);
    bool dark_content() const { return dark_content_; }
    void set_dark_content(bool dark) { dark_content_ = dark; }
    const std::string& row_class() const { return row_class_; }

    // Rows as wide as the viewport rather than the table.
    bool fill_viewport_width = false;
    // A left press focuses the table.
    bool focus_on_click = true;
    // A left press on a row focuses the table as well.
    bool row_click_focus = false;
    // The table animates changes at all.
    bool animations_enabled = true;
    // The style of the next batch; set by sources before a batch, back to slide_sideways after it.
    int32_t change_style = slide_sideways;

    // What the coming batch does, as a tree source tells it: opens or closes the rows under
    // `row`, `count` rows with the row itself. The batch's rows then slide out from under (or back
    // under) that row. Forgotten at the end of the batch.
    struct expansion_record {
        int32_t style = slide_sideways;
        int32_t row = -1;
        int32_t count = 0;
    };
    // Sets the record and change_style.
    void note_expansion(int32_t row, int32_t count);
    const expansion_record& expansion() const { return expansion_; }

    int32_t pending_scroll_row() const { return pending_scroll_row_; }
    int32_t pending_scroll_mode() const { return pending_scroll_mode_; }
    int32_t change_depth() const { return change_depth_; }
    const std::vector<SP<table_row>>& departing_rows() const { return departing_rows_; }

    // --- Geometry ---

    // The viewport's width with fill_viewport_width, else the table's.
    double content_width() const;
    // (widest row width, row count × row height).
    vec2 content_size();
    // The row at y (table coordinates), or -1 past the rows or before they are measured.
    int32_t row_at_y(double y);
    // The control of a realised row, or none.
    table_row* row_control(int32_t row) const;
    // Modes as scroll_rect_into_view's; remembered until rows can be measured.
    void scroll_to_row(int32_t row, int32_t mode, bool animate);
    // Measures the row height from a sample row and re-places the rows when it changed.
    void update_row_height();
    // Makes the slots match the viewport; answers whether anything changed.
    bool realise_rows();
    // Fills the empty slots of rows that exist.
    void realise_missing_rows();
    // Every realised row gets the content width.
    void fit_row_widths();
    // Measures the realised rows when the widest row went away.
    void update_widest_row();

    // --- Row operations subclasses override ---

    // The data-source index of a row.
    virtual int32_t source_index(int32_t row) { return row; }
    virtual bool can_move_lines(bool /*forward*/) { return true; }
    virtual bool can_move_pages(bool /*forward*/) { return true; }
    virtual bool can_move_sideways(bool /*forward*/) { return false; }
    virtual SP<table_row> create_row(int32_t row, control* cell);
    // How many rows after a made row belong to it (a tree row's subtree), at most the made rows; 0
    // for rows that are not made. A plain table's rows own no others.
    virtual int32_t row_span(int32_t /*row*/) { return 0; }

    // --- Row dragging: the row drag handler drives these; they live beside it ---

    int32_t drag_row() const { return drag_row_; }
    int32_t drag_target() const { return drag_target_; }
    table_row* drag_control() const { return drag_control_.get(); }
    vec2 drag_offset() const { return drag_offset_; }
    ref_counted* dragged_payload() const { return dragged_payload_.get(); }
    // Moves the dragged row to p (table coordinates), retargets the drop and scrolls along.
    void move_row_drag(vec2 p);
    // The top of a row with the dragged row at drag_target; row × row height when no drag runs.
    double drag_place_of(int32_t row) const;
    // Slides every realised row to where it stands with the dragged row at drag_target.
    void slide_rows_to_places();
    // The dragged control back into its slot, or out of the table when its row is not realised.
    void restore_drag_control();
    void cancel_row_drag();
    // Takes the realised row's control out of its slot into drag_control; drag_row and drag_target
    // become row.
    void start_row_drag(int32_t row, vec2 offset, SP<ref_counted> payload);
    // drag_row and drag_target -1, no control, no payload.
    void clear_drag_state();
    // The source inserted or removed rows while a row is dragged: the drag follows its row and its
    // target, and ends when the dragged row itself went.
    void drag_rows_inserted(int32_t index, int32_t count);
    void drag_rows_removed(int32_t index, int32_t count);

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

    // --- scroll_target ---

    void set_scroller(scroller* s) override { scroll_host_ = s; }
    void set_visible_rect(const rect& visible, const rect& destination) override;
    void set_scroll_position(vec2 position) override;
    vec2 scroll_position() override;
    vec2 line_step() override { return {-1, row_height_}; }
    vec2 overscroll_before() override { return {1, 1}; }
    vec2 overscroll_after() override { return {1, 1}; }
    vec2 overscroll_margin() override { return {-1, -1}; }
    bool keeps_overscroll() override { return true; }
    bool scrolls_vertically() override { return true; }
    bool scrolls_horizontally() override { return !fill_viewport_width; }
    bool has_light_background() override { return !dark_content_; }
    bool background_color(rgba8& color) override;

    // --- control ---

    bool handle_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void on_layout() override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    void on_theme_changed() override;
    void on_scale_changed() override;
    void set_tint_index(int32_t index) override;
    void set_tint_color(rgba8 color) override;

protected:
    ~table_control() override;

    // Whether this batch animates: it asked to, the table allows it and the setting is on.
    bool animating() const;
    // Makes and places the row control of r around cell, with its entry animation.
    void realise_row(int32_t row, control* cell);
    // The control of the recorded expanded row when r lies in its span: the row that r's entry or
    // leaving slides out from under (or back under). None otherwise.
    table_row* expanded_row_over(int32_t r);
    // The batch end of the outermost end_changes.
    void finish_batch();
    void selection_changed_now_or_at_batch_end();
    // The batch is opened around a single change made outside one.
    void ensure_batch_change(bool animate);
    // The snapped preferred height of a row control.
    double snapped_row_height(control& row);
    // dark_content follows the tint after tint changes.
    void update_dark_content();

private:
    double row_height_ = 0;
    SP<table_data_source> data_source_;
    table_control_handler* handler_ = nullptr;
    scroller* scroll_host_ = nullptr;
    rect viewport_;
    int32_t first_visible_row_ = 0;
    double first_row_offset_ = 0;
    bool scroll_anchor_free_ = true;
    int32_t scroll_anchor_row_ = -1;
    double scroll_anchor_x_ = 0;
    double scroll_anchor_y_ = 0;
    int32_t first_slot_row_ = 0;
    std::vector<row_slot> row_slots_;
    std::vector<SP<table_row>> departing_rows_;
    bool reload_pending_ = false;
    bool selection_notice_pending_ = false;
    double auto_rows_ = 0;
    double widest_row_width_ = 0;
    int32_t widest_row_ = -1;
    rect row_padding_{1, 1, 1, 1};
    double indent_offset_ = 0;
    bool dark_content_ = false;
    std::string row_class_;
    int32_t pending_scroll_row_ = -1;
    int32_t pending_scroll_mode_ = 2;

    // Change batch state.
    int32_t change_depth_ = 0;
    bool animate_batch_ = false;
    bool batch_changed_ = false;
    // Once set it stays set: every later batch end re-places the realised rows.
    bool rows_moved_ = false;
    bool measure_changed_ = false;
    bool resync_slots_ = false;
    bool refill_pending_ = false;
    bool widest_lost_ = false;
    bool widths_changed_ = false;
    double position_shift_ = 0;
    double change_time_ = 0;
    int32_t refill_from_ = -1;
    expansion_record expansion_;

    // Drag state.
    int32_t drag_row_ = -1;
    int32_t drag_target_ = -1;
    SP<table_row> drag_control_;
    vec2 drag_offset_;
    SP<ref_counted> dragged_payload_;

    friend class table_row_drag_handler;
};
