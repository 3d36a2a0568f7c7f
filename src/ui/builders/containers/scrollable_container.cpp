// The scrollable container and its builder.
#include "ui/builders/containers/scrollable_container.h"

#include <algorithm>

namespace {

// Passes visible rectangles down to nested scroll targets and remembers the control under a scroll
// point, so that the point can be found again after the layout has changed. set_scroll_position
// picks the anchor and an offset inside it; scroll_position lays out and adds the origins back up
// from the anchor to the container. The builder creates the container and fills it through the
// same update that refreshes it.
vec2 origin_of(const control& c) {
    return {c.bounds().x0, c.bounds().y0};
}

// r clipped to the child's bounds, in the child's coordinates, with the maximum corner not below 0
// and the minimum corner not past the maximum.
rect into_child(const rect& r, const control& child) {
    const rect& b = child.bounds();
    // For a child from y 100 to 150, a visible range of 120 to 300 becomes 20 to 50. A range of
    // 200 to 300 misses it and first gives 100 to 50, which the last steps turn into the empty
    // range 50 to 50.
    rect out{std::max(r.x0, b.x0) - b.x0, std::max(r.y0, b.y0) - b.y0, std::min(r.x1, b.x1) - b.x0,
             std::min(r.y1, b.y1) - b.y0};
    out.x1 = std::max(out.x1, 0.0);
    out.y1 = std::max(out.y1, 0.0);
    out.x0 = std::min(out.x0, out.x1);
    out.y0 = std::min(out.y0, out.y1);
    return out;
}

} // namespace

void hand_down_visible_rect(control& parent, const rect& visible, const rect& destination) {
    for (control* child = parent.first_child(); child; child = child->next_sibling()) {
        const rect v = into_child(visible, *child);
        const rect d = into_child(destination, *child);
        // A scroll target looks after its own descendants, so the walk stops there; other controls
        // are only passed through.
        if (auto* target = dynamic_cast<scroll_target*>(child))
            target->set_visible_rect(v, d);
        else
            hand_down_visible_rect(*child, v, d);
    }
}

void scrollable_container_control::child_measure_changed(control*) {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void scrollable_container_control::on_children_changed() {
    // A negative height means not measured yet, so the next overscroll_margin call measures the
    // new content.
    natural_height_ = -1;
    basic_container_control::on_children_changed();
}

void scrollable_container_control::set_visible_rect(const rect& visible, const rect& destination) {
    // Done before the equality test, since the destination can change while the visible rectangle
    // stays the same.
    hand_down_visible_rect(*this, visible, destination);
    if (visible == visible_)
        return;
    visible_ = visible;
    if (first_child() && parent())
        parent()->child_measure_changed(this);
}

bool scrollable_container_control::find_anchor(control& c, vec2 p) {
    bool found = false;
    for (control* child = c.first_child(); child; child = child->next_sibling()) {
        if (!child->bounds().contains(p))
            continue;
        const vec2 local{p.x - child->bounds().x0, p.y - child->bounds().y0};
        if (auto* target = dynamic_cast<scroll_target*>(child)) {
            anchor_ = child;
            anchor_offset_ = local;
            // The nested target settles its own anchor from the local point, and scroll_position
            // later asks it for the position instead of using the stored offset.
            target->set_scroll_position(local);
            return true;
        }
        // A control with children only passes the search on; if the point falls in a gap between
        // them, it does not become the anchor itself.
        if (child->first_child()) {
            if (find_anchor(*child, local))
                return true;
        } else {
            // A later sibling containing the point may still take its place.
            anchor_ = child;
            anchor_offset_ = local;
            found = true;
        }
    }
    return found;
}

void scrollable_container_control::set_scroll_position(vec2 point) {
    saved_point_ = point;
    anchor_offset_ = {};
    // Cleared before the search, so a point over no child is answered from saved_point_ and not
    // from an earlier anchor.
    anchor_ = nullptr;
    find_anchor(*this, point);
}

vec2 scrollable_container_control::scroll_position() {
    // The origins added below must come from the current layout.
    update_layout();
    if (!anchor_ || !anchor_->parent())
        return saved_point_;
    vec2 p = anchor_offset_;
    if (auto* target = dynamic_cast<scroll_target*>(anchor_.get()))
        p = target->scroll_position();
    // An offset of 5 in a label at y 20 inside a panel at y 300 gives 5 + 20 + 300 = 325.
    for (control* c = anchor_.get(); c != this; c = c->parent()) {
        // An anchor moved out from under the container says nothing about the view any more.
        if (!c)
            return saved_point_;
        p = {p.x + origin_of(*c).x, p.y + origin_of(*c).y};
    }
    return p;
}

vec2 scrollable_container_control::overscroll_margin() {
    if (natural_height_ < 0) {
        if (control* content = first_child()) {
            // The theme is passed on before measuring, so that the cached height belongs to the
            // container's theme.
            if (content->theme() != theme())
                content->set_theme(theme());
            natural_height_ = content->measure({0, 0}).preferred.y;
        }
    }
    return {-1, natural_height_};
}

SP<control> scrollable_container_builder::make() {
    SP<scrollable_container_control> container(new scrollable_container_control);
    if (provider)
        container->provided = provider->create();
    update(*container);
    container->set_focused_child(container->first_child());
    return container;
}

void scrollable_container_builder::update(control& existing) {
    auto& container = static_cast<scrollable_container_control&>(existing);
    container.overscroll = overscroll;
    container.horizontal = horizontal;
    container.vertical = vertical;
    reconcile_single_child(container, *child, false);
}

bool scrollable_container_builder::accepts(control* existing) {
    return dynamic_cast<scrollable_container_control*>(existing) != nullptr;
}
