// Containers that bound their content's size or draw a box behind it: a maximum as a fraction of
// the parent, a minimum in layout units, and a rounded, bordered background.
#pragma once

#include <memory>
#include <string>

#include "core/base/color.h"
#include "platform/geometry.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/themed_container_control.h"

class control_class_info;

// Main thread. Keeps its child within a fraction of the parent's size, rounded to device pixels.
class max_size_container_control : public control {
public:
    vec2 max_fraction() const { return max_fraction_; }
    // A change tells the parent.
    void set_max_fraction(vec2 fraction);

    // The child is measured with the available size lowered to the limit; the preferred size is the
    // child's, within the limit. Without a parent there is no limit.
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;
    // The limit depends on the window scale.
    void on_scale_changed() override;

protected:
    ~max_size_container_control() override = default;

private:
    vec2 max_fraction_{1, 1};
};

class max_size_container_builder : public control_builder {
public:
    max_size_container_builder(std::unique_ptr<control_builder> child, vec2 max_fraction = {1, 1})
        : child(std::move(child)), max_fraction(max_fraction) {}

    std::unique_ptr<control_builder> child;
    vec2 max_fraction;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// Main thread. "min_size_themed_container_control" (parent "themed_control") with "min_size".
class min_size_themed_container_control : public themed_container_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // In layout units of the UI scale.
    vec2 min_size() const { return min_size_; }
    // Scaled by the UI scale; a change tells the parent.
    void set_min_size(vec2 size);

    // The themed container's sizes, the minimum and preferred raised to min_size.
    measure_result measure(vec2 available) override;

protected:
    ~min_size_themed_container_control() override = default;

private:
    vec2 min_size_;
};

class min_size_themed_container_builder : public themed_container_builder {
public:
    using themed_container_builder::themed_container_builder;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// Main thread. "themed_container_with_border_control" (parent "themed_container_control") with
// "border_color" and "background_color", both transparent by default.
class themed_container_with_border_control : public themed_container_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    rgba8 border_color() const { return border_color_; }
    rgba8 background_color() const { return background_color_; }
    // Repaint; a colour turning visible or invisible changes the measure too.
    void set_border_color(rgba8 color);
    void set_background_color(rgba8 color);

    // A rounded box with a one-unit border under the theme's own drawing, while there is a child and
    // either colour shows.
    void draw(px_render_context& context, rect clip) override;

    // Empty: no tool tip.
    const std::string& tool_tip() const { return tool_tip_; }
    void set_tool_tip(std::string text) { tool_tip_ = std::move(text); }
    bool has_tool_tip(vec2 point) override;
    SP<control> create_tool_tip(vec2 point, rect& anchor) override;

protected:
    ~themed_container_with_border_control() override = default;

private:
    void store_color(rgba8& field, rgba8 color);

    std::string tool_tip_;

    rgba8 border_color_{0};
    rgba8 background_color_{0};
};
