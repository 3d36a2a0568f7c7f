// A container that lives inside an outer scroll area as its scroll target: it hands the visible
// rectangle down to nested scroll targets and keeps the view anchored to the control under the
// anchor point while its content changes.
#pragma once

#include <limits>
#include <memory>

#include "platform/geometry.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"
#include "ui/widgets/scroll/scroll_target.h"

// Main thread. The content is the first child.
class scrollable_container_control : public basic_container_control, public scroll_target {
public:
    // The empty visible rectangle: no point lies inside it.
    static constexpr rect no_visible_rect{
        std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};

    // What the builder's provider made at creation; kept for subclasses.
    SP<ref_counted> provided;
    // Both overscroll queries answer 1 when set, else 0.
    bool overscroll = true;
    bool horizontal = true;
    bool vertical = true;

    control* anchor() const { return anchor_.get(); }
    vec2 anchor_offset() const { return anchor_offset_; }
    const rect& last_visible_rect() const { return visible_; }

    // Marks the layout dirty and tells the parent.
    void child_measure_changed(control* child) override;
    // A new content may have another natural height.
    void on_children_changed() override;

    // --- scroll_target ---
    void set_scroller(scroller*) override {}
    // Hands the rectangle down to the nested scroll targets; a change re-measures the parent.
    void set_visible_rect(const rect& visible, const rect& destination) override;
    // Saves the point and searches the children for the control under it.
    void set_scroll_position(vec2 point) override;
    // Lays out, then answers where the anchor's point is now, or the saved point without an
    // anchor still in the tree.
    vec2 scroll_position() override;
    vec2 overscroll_before() override { return overscroll_factors(); }
    vec2 overscroll_after() override { return overscroll_factors(); }
    // (−1, the content's natural height), measured once.
    vec2 overscroll_margin() override;
    bool scrolls_vertically() override { return vertical; }
    bool scrolls_horizontally() override { return horizontal; }

protected:
    ~scrollable_container_control() override = default;

private:
    vec2 overscroll_factors() const { return overscroll ? vec2{1, 1} : vec2{0, 0}; }
    // Searches c's children for p (c's coordinates); true once the anchor was settled there.
    bool find_anchor(control& c, vec2 p);

    SP<control> anchor_;
    vec2 anchor_offset_;
    vec2 saved_point_;
    rect visible_ = no_visible_rect;
    double natural_height_ = -1;
};

// Hands r (the parent's coordinates) to each of the parent's children, clipped to the child and
// moved into its coordinates; a child that is not a scroll target passes it on to its own children.
void hand_down_visible_rect(control& parent, const rect& visible, const rect& destination);

class scrollable_container_builder : public control_builder {
public:
    explicit scrollable_container_builder(std::unique_ptr<control_builder> child) : child(std::move(child)) {}

    std::unique_ptr<control_builder> child;
    // Optional: its control is made once, at creation, and kept by the container (not as a child).
    std::unique_ptr<control_builder> provider;
    bool overscroll = true;
    bool horizontal = true;
    bool vertical = true;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
