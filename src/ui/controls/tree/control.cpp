// The control tree: linking by layer, theming on attach, bounds and invalidation, the dirty passes,
// window attachment and release.
#include "ui/controls/tree/control.h"

#include <cassert>
#include <vector>

#include "platform/pixel_snap.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "ui/controls/commands/command_map.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/theme_reset.h"
#include "ui/controls/tree/window.h"

namespace {

void collect_pre_order(control* c, std::vector<control*>& out) {
    out.push_back(c);
    for (control* child = c->first_child(); child; child = child->next_sibling())
        collect_pre_order(child, out);
}

rect shifted(rect r, double dx, double dy) {
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

bool same_size(const rect& a, const rect& b) {
    return a.x1 - a.x0 == b.x1 - b.x0 && a.y1 - a.y0 == b.y1 - b.y0;
}

} // namespace

control::control() = default;

const control_class_info& control::class_record() {
    static const control_class_info record = make_class_record("control", property_table(), nullptr);
    return record;
}

const control_class_info& control::get_class_record() const {
    return class_record();
}

control::~control() {
    command_map_.reset();
    // The window must not advance a control that is gone.
    if (window_ && !animations_.empty())
        window_->remove_animation(this);
    for_each_listener([&](control_listener& l) { l.control_destroyed(*this); });
}

void control::destroy() {
    for (control* child = first_child_; child;) {
        control* next = child->next_sibling_;
        child->parent_ = child->next_sibling_ = child->prev_sibling_ = nullptr;
        for_each_post_order(child, [](control* c) { c->on_ancestors_changed(); });
        child->release();
        child = next;
    }
    first_child_ = last_child_ = nullptr;
    delete this;
}

// --- The tree ---

void control::link_child(control* child) {
    control* after = last_child_;
    while (after && after->layer_ > child->layer_)
        after = after->prev_sibling_;
    child->prev_sibling_ = after;
    child->next_sibling_ = after ? after->next_sibling_ : first_child_;
    if (child->next_sibling_)
        child->next_sibling_->prev_sibling_ = child;
    else
        last_child_ = child;
    if (after)
        after->next_sibling_ = child;
    else
        first_child_ = child;
}

void control::unlink_child(control* child) {
    if (child->prev_sibling_)
        child->prev_sibling_->next_sibling_ = child->next_sibling_;
    else
        first_child_ = child->next_sibling_;
    if (child->next_sibling_)
        child->next_sibling_->prev_sibling_ = child->prev_sibling_;
    else
        last_child_ = child->prev_sibling_;
    child->next_sibling_ = child->prev_sibling_ = nullptr;
}

// Matches the whole subtree with the parent link set, so that parent selectors see the new
// ancestors, then gives every control this control's theme, deepest last first.
void control::add_theme_to_subtree(control* child) {
    std::vector<control*> subtree;
    collect_pre_order(child, subtree);
    std::vector<theme_match_result> matches(subtree.size());
    if (theme_) {
        child->parent_ = this;
        for (size_t i = 0; i < subtree.size(); ++i) {
            subtree[i]->add_theme_match_properties(matches[i]);
            theme_->match(*subtree[i], matches[i]);
        }
        child->parent_ = nullptr;
    }
    for (size_t i = subtree.size(); i-- > 0;) {
        control* c = subtree[i];
        if (c->theme_ && c->theme_ != theme_)
            reset_themed_properties_outside(*c, matches[i]);
        c->theme_ = theme_;
        if (theme_)
            theme_->apply(*c, matches[i], false);
        c->on_theme_properties_applied();
        c->on_theme_changed();
    }
}

void control::add_child(control* child) {
    assert(child && !child->parent_);
    if (!child || child->parent_)
        return;
    child->add_ref();
    add_theme_to_subtree(child);
    child->set_window(window_);
    link_child(child);
    child->parent_ = this;
    for_each_post_order(child, [](control* c) { c->on_ancestors_changed(); });
    child->invalidate();
    if (child->state_dirty_ || child->descendant_state_dirty_)
        mark_descendant_dirty(this, &control::descendant_state_dirty_);
    if (child->layout_dirty_ || child->descendant_layout_dirty_)
        mark_descendant_dirty(this, &control::descendant_layout_dirty_);
    on_children_changed();
}

void control::remove_child(control* child) {
    assert(child && child->parent_ == this);
    if (!child || child->parent_ != this)
        return;
    child->invalidate();
    const bool was_focused = is_focused(*child);
    unlink_child(child);
    child->parent_ = nullptr;
    for_each_post_order(child, [](control* c) { c->on_ancestors_changed(); });
    if (focused_child_ == child)
        focused_child_ = nullptr;
    if (was_focused) {
        if (window_)
            window_->reset_key_sequence();
        chain_focus_lost(*child);
    }
    child->set_window(nullptr);
    child->release();
    on_children_changed();
}

void control::move_child_to_end(control* child) {
    assert(child && child->parent_ == this);
    if (!child || child->parent_ != this)
        return;
    if (!child->next_sibling_ || child->next_sibling_->layer_ > child->layer_)
        return;
    unlink_child(child);
    link_child(child);
    child->invalidate();
    on_children_changed();
}

void control::set_layer(int32_t layer) {
    if (layer == layer_)
        return;
    layer_ = layer;
    if (!parent_)
        return;
    const bool fits_before = !prev_sibling_ || prev_sibling_->layer_ <= layer;
    const bool fits_after = !next_sibling_ || next_sibling_->layer_ >= layer;
    if (fits_before && fits_after)
        return;
    control* p = parent_;
    p->unlink_child(this);
    parent_ = nullptr;
    // add_child takes a reference of its own; the parent's old one goes after it.
    p->add_child(this);
    release();
}

// --- Geometry ---

void control::set_bounds(const rect& r) {
    if (r == bounds_)
        return;
    if (!same_size(r, bounds_))
        mark_layout_dirty();
    if (!parent_) {
        bounds_ = r;
        return;
    }
    const rect old_visible = visible_bounds_in_window();
    parent_->invalidate_rect(bounds_);
    bounds_ = r;
    parent_->invalidate_rect(r);
    const rect new_visible = visible_bounds_in_window();
    if (window_)
        window_->content_moved(old_visible, new_visible);
}

void control::set_position(vec2 p) {
    if (p.x == bounds_.x0 && p.y == bounds_.y0)
        return;
    set_bounds({p.x, p.y, p.x + width(), p.y + height()});
}

rect control::bounds_in_window() const {
    rect r = bounds_;
    for (const control* a = parent_; a; a = a->parent_)
        r = shifted(r, a->bounds_.x0, a->bounds_.y0);
    return r;
}

rect control::visible_bounds_in_window() const {
    rect r = bounds_;
    for (const control* a = parent_; a; a = a->parent_)
        r = rect_intersection(shifted(r, a->bounds_.x0, a->bounds_.y0), a->bounds_);
    return r;
}

// A root passes the rectangle to its window; a detached control that is not a root drops it; a
// child moves it into its parent's coordinates, clamped to its own bounds.
void control::invalidate_rect(rect r) {
    // Every ancestor clips the rectangle, so an empty one stays empty up to the window, which
    // ignores it: a child never laid out, or out of its scroll area's view, stops here.
    if (!(r.x0 < r.x1) || !(r.y0 < r.y1))
        return;
    if (!parent_) {
        if (window_ && window_->get_root_control() == this)
            window_->invalidate(r);
        return;
    }
    parent_->invalidate_rect(rect_intersection(shifted(r, bounds_.x0, bounds_.y0), bounds_));
}

void control::invalidate() {
    invalidate_rect(local_rect());
}

void control::set_visible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    invalidate();
}

// --- Passes ---

// Stops at the first control that already has the flag: its ancestors have it too.
void control::mark_descendant_dirty(control* from, bool control::*flag) {
    for (control* a = from; a && !(a->*flag); a = a->parent_)
        a->*flag = true;
}

void control::mark_layout_dirty() {
    if (layout_dirty_)
        return;
    layout_dirty_ = true;
    mark_descendant_dirty(parent_, &control::descendant_layout_dirty_);
}

void control::mark_state_dirty() {
    if (state_dirty_)
        return;
    state_dirty_ = true;
    mark_descendant_dirty(parent_, &control::descendant_state_dirty_);
}

namespace {

// Visits the children present when the walk starts, first to last, skipping any that a visit took
// away; children a visit adds have marked this control again and wait for the next pass.
template <class F>
void visit_children(control* parent, F&& visit) {
    std::vector<SP<control>> children;
    for (control* c = parent->first_child(); c; c = c->next_sibling())
        children.emplace_back(c);
    for (const SP<control>& c : children) {
        if (c->parent() == parent)
            visit(c.get());
    }
}

} // namespace

void control::update_state() {
    if (state_dirty_) {
        state_dirty_ = false;
        on_update_state();
    }
    if (descendant_state_dirty_) {
        descendant_state_dirty_ = false;
        visit_children(this, [](control* c) { c->update_state(); });
    }
}

// The flags are cleared before the work, as the state pass does, so that a control marking itself
// (or a descendant) during its own layout is honoured by the window's next round.
void control::update_layout() {
    if (layout_dirty_) {
        layout_dirty_ = false;
        on_layout();
    }
    if (descendant_layout_dirty_) {
        descendant_layout_dirty_ = false;
        visit_children(this, [](control* c) { c->update_layout(); });
    }
}

// --- Window ---

double control::dpi_scale() const {
    if (window_) {
        if (px_window_t* native = window_->native_window(); native && px_scales_per_monitor(px_dpi_mode()))
            return px_window_scale(native);
    }
    return px_system_scale();
}

void control::set_window(::window* w) {
    if (w == window_)
        return;
    const double old_scale = dpi_scale();
    if (window_ && !animations_.empty())
        window_->remove_animation(this);
    window_ = w;
    if (window_ && !animations_.empty())
        window_->add_animation(this);
    for (control* c = first_child_; c; c = c->next_sibling_)
        c->set_window(w);
    if (dpi_scale() != old_scale) {
        mark_layout_dirty();
        on_scale_changed();
    }
    on_window_changed();
}

void control::scale_changed() {
    mark_layout_dirty();
    for (control* c = first_child_; c; c = c->next_sibling_)
        c->scale_changed();
    on_scale_changed();
}

// --- Listeners ---

void control::add_listener(control_listener* l) {
    listeners_.push_back(l);
}

void control::remove_listener(control_listener* l) {
    listeners_.erase_value(l);
}

SP<drag_handler> control::drag_tracking_rect(int32_t, const px_mouse_button_event_t&) {
    return nullptr;
}

void control::set_scaled_measure_input(vec2& field, vec2 size) {
    const vec2 scaled{ui_scaled(size.x), ui_scaled(size.y)};
    if (scaled == field)
        return;
    field = scaled;
    if (parent_)
        parent_->child_measure_changed(this);
}
