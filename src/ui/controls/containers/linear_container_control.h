// A themed row or column: children in their own order with spacing between them, some sharing the
// spare length, some centred across the axis.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/controls/containers/linear_layout.h"
#include "ui/controls/themed/themed_control.h"

class control_class_info;

// Main thread. Children join and leave through insert_child and remove_child, which keep the layout
// order (independent of the layer order of the tree).
class linear_container_control : public themed_control {
public:
    static constexpr int32_t row = 1;
    static constexpr int32_t column = 0;

    // 1 (row) lays out along x; any other value a column.
    explicit linear_container_control(int32_t orientation);

    // "linear_container_control" (parent "themed_control") with "spacing".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // At index in the layout order (clamped to the ends), then into the tree.
    void insert_child(control* child, int32_t index);
    // Out of the layout order, then out of the tree.
    void remove_child(control* child);
    // To index in the layout order (clamped to the ends); the child stays in the tree, so it keeps
    // its focus. Does nothing for a control that is not in the layout order.
    void move_child(control* child, int32_t index);
    const std::vector<SP<control>>& ordered_children() const { return ordered_children_; }

    int32_t orientation() const { return orientation_; }
    double spacing() const { return settings_.spacing; }
    // UI-scaled.
    void set_spacing(double spacing);
    uint32_t fill_children() const { return settings_.expand_children; }
    // Bit i % 32 marks child i as sharing the spare length.
    void set_fill_children(uint32_t mask);
    uint32_t centred_children() const { return settings_.centred_children; }
    // Bit min(i, 31) centres child i across the axis.
    void set_centred_children(uint32_t mask);
    bool fill_cross() const { return settings_.fill_cross; }
    void set_fill_cross(bool fill);

    // Cached per offered size until something changes.
    measure_result measure(vec2 available) override;
    void on_layout() override;
    void set_content_margin(const rect& margin) override;
    void child_measure_changed(control* child) override;
    // Also drops from the layout order a child the tree lost by other means.
    void on_children_changed() override;
    void collect_focusable(control_list& list) override;

protected:
    ~linear_container_control() override = default;

private:
    linear_layout_settings current_settings() const;
    // Drops the cached measure, lays out again and tells the parent.
    void layout_changed();

    std::vector<SP<control>> ordered_children_;
    bool inserting_ = false;
    int32_t orientation_;
    linear_layout_settings settings_;
    bool measure_valid_ = false;
    vec2 measured_size_;
    vec2 measured_for_;
};
