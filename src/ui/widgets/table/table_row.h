// One realised row of a table: a themed control holding the one cell its data source made, padded
// by the table's row padding, carrying the selected and highlighted looks, and clipped while it
// slides under the row above it.
#pragma once

#include <cstdint>

#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"

class table_control;

// Theme attribute bits of a row's looks.
inline constexpr uint64_t row_selected_attribute = theme_attribute::selected;
inline constexpr uint64_t row_highlighted_attribute = 0x100000;

// Main thread. Class record "table_row" (parent "themed_control"), no properties of its own.
class table_row : public themed_control {
public:
    // The table owns the row; the row keeps a plain pointer back. class_text must outlive the row.
    table_row(table_control* table, control* cell, const char* class_text);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    table_control* table() const { return table_; }
    control* cell() const { return cell_.get(); }
    // The old cell leaves, the new one comes in and the row lays out again; nothing when equal.
    void set_cell(control* cell);
    bool selected() const { return selected_; }
    void set_selected(bool on, bool animate);
    bool highlighted() const { return (attributes() & row_highlighted_attribute) != 0; }
    void set_highlighted(bool on, bool animate);
    // The row is not drawn above the bottom edge of row while it slides under it.
    control* clip_parent() const { return clip_parent_.get(); }
    void set_clip_parent(control* row);
    // Table y above which the row is not drawn; 0: none.
    double clip_bottom() const { return clip_bottom_; }
    void set_clip_bottom(double y);

    // Presses go to the source and the handler; an unhandled left press starts a row drag.
    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_exit() override;
    void draw(px_render_context& context, rect clip) override;
    bool needs_own_paint_scope() override;
    measure_result measure(vec2 available) override;
    bool hit_test(vec2& point) override;
    void on_layout() override;
    // The cell covers the whole row.
    void controls_at_point(vec2 point, control_list& list) override;

protected:
    ~table_row() override = default;

private:
    // The local rectangle left to draw while a clip is in effect; false when none is.
    bool clip_rect(rect& out);

    table_control* table_;
    SP<control> cell_;
    double clip_bottom_ = 0;
    SP<control> clip_parent_;
    bool selected_ = false;
};
