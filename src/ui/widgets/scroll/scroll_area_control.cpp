// The scroll area's parts, properties, offsets and the interfaces it offers its content and bars.
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_bar_control.h"

namespace {

// Covers the area's state between layouts. The setters here return early when nothing changes,
// then mark the layout dirty or, for shadows, only repaint; size changes that matter outside are
// also passed to the parent. Bars are made on demand and move between attached and detached,
// staying on the area's window so they can be measured and shown again. No scroll offset is
// stored: it is read back from where the content lies in the viewport. Subscribers get the visible
// rectangle on joining if one has been published.
constexpr const char* shadow_names[4] = {"left_shadow", "top_shadow", "right_shadow", "bottom_shadow"};
constexpr const char* shadow_size_names[4] = {"left_shadow_size", "top_shadow_size", "right_shadow_size",
                                              "bottom_shadow_size"};

// The edge is a template argument because the accessors are lambdas without captures: e has to be
// a compile-time constant to be used inside them. register_shadow<1>, for example, registers
// "top_shadow" and "top_shadow_size".
template <int edge>
void register_shadow(property_table& table) {
    constexpr auto e = static_cast<scroll_edge>(edge);
    register_property<scroll_area_control, rgba8>(
        table, shadow_names[edge], [](const scroll_area_control& a) { return a.shadow_color(e); },
        [](scroll_area_control& a, rgba8 c) { a.set_shadow_color(e, c); }, rgba8{});
    register_property<scroll_area_control, int32_t>(
        table, shadow_size_names[edge], [](const scroll_area_control& a) { return a.shadow_size(e); },
        [](scroll_area_control& a, int32_t s) { a.set_shadow_size(e, s); }, 0);
}

property_table make_scroll_area_properties() {
    property_table table;
    register_property<scroll_area_control, rect>(
        table, "content_margin", [](const scroll_area_control& a) { return a.content_margin(); },
        [](scroll_area_control& a, rect r) { a.set_content_margin(r); }, rect{});
    register_property<scroll_area_control, bool>(
        table, "overlay", [](const scroll_area_control& a) { return a.overlay(); },
        [](scroll_area_control& a, bool on) { a.set_overlay(on); }, false);
    register_property<scroll_area_control, bool>(
        table, "hover_reveal", [](const scroll_area_control& a) { return a.hover_reveal(); },
        [](scroll_area_control& a, bool on) { a.set_hover_reveal(on); }, false);
    register_shadow<0>(table);
    register_shadow<1>(table);
    register_shadow<2>(table);
    register_shadow<3>(table);
    return table;
}

} // namespace

// --- viewport and corner ---

void viewport_control::child_measure_changed(control*) {
    // The content is the viewport's child, not the area's, so its changes arrive here and bypass
    // scroll_area_control::child_measure_changed.
    area_->content_measure_changed();
}

const control_class_info& scroll_corner_control::class_record() {
    static const control_class_info record =
        make_class_record("scroll_corner_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& scroll_corner_control::get_class_record() const {
    return class_record();
}

// --- construction ---

scroll_area_control::scroll_area_control(control* content, scroll_target* target)
    : viewport_(new viewport_control(this)), content_(content), target_(target) {
    add_child(viewport_.get());
    viewport_->add_child(content);
    // The target is kept as a plain pointer and is used again in the destructor, so it has to
    // outlive the area's use of it.
    target_->set_scroller(this);
    target_->set_scroll_position({0, 0});
    mark_layout_dirty();
}

scroll_area_control::~scroll_area_control() {
    // A running size animation must drop its pointer to the area before the members go. The target
    // is told next, while content_ is still held, because the target may be the content itself.
    release_target_size_animation();
    target_->set_scroller(nullptr);
    subscribers_.clear();
    wheel_samples_.clear();
    content_.reset();
    corner_.reset();
    vertical_bar_.reset();
    horizontal_bar_.reset();
}

const control_class_info& scroll_area_control::class_record() {
    static const control_class_info record =
        make_class_record("scroll_area_control", make_scroll_area_properties(), &control::class_record());
    return record;
}

const control_class_info& scroll_area_control::get_class_record() const {
    return class_record();
}

// --- parts and properties ---

void scroll_area_control::set_part(scroll_edge edge, control* part) {
    SP<control>& slot = parts_[edge];
    if (slot.get() == part)
        return;
    // The old part is removed while the slot still holds its reference. A part that has meanwhile
    // moved to another parent is left there.
    if (slot && slot->parent() == this)
        remove_child(slot.get());
    slot = part;
    if (part)
        add_child(part);
    mark_layout_dirty();
}

void scroll_area_control::set_bar_extent(vec2 extent) {
    if (extent == bar_extent_)
        return;
    bar_extent_ = extent;
    mark_layout_dirty();
}

void scroll_area_control::set_content_margin(const rect& margin) {
    // Converted before comparing, so two margins that give the same device pixels count as no
    // change.
    const rect converted = rect_to_device_pixels(margin);
    if (converted == content_margin_)
        return;
    content_margin_ = converted;
    mark_layout_dirty();
    // The margins are part of the content's measure, so the parent may have to lay out again too.
    if (parent())
        parent()->child_measure_changed(this);
}

void scroll_area_control::set_overlay(bool on) {
    if (on == overlay_)
        return;
    overlay_ = on;
    // Fading may have left the bars partly or fully transparent; bars that take room must be
    // opaque.
    if (!on) {
        for (scroll_bar_control* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
            if (!bar)
                continue;
            bar->set_opacity(1);
            bar->track().set_opacity(1);
            bar->puck().set_opacity(1);
        }
    }
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void scroll_area_control::set_hover_reveal(bool on) {
    if (on == hover_reveal_)
        return;
    hover_reveal_ = on;
    mark_layout_dirty();
}

void scroll_area_control::set_shadow_color(scroll_edge edge, rgba8 color) {
    if (color == shadow_colors_[edge])
        return;
    shadow_colors_[edge] = color;
    invalidate();
}

void scroll_area_control::set_shadow_size(scroll_edge edge, int32_t size) {
    // Clamped before comparing: setting 20 while the size is 16 changes nothing and repaints
    // nothing.
    size = std::clamp(size, 0, 16);
    if (size == shadow_sizes_[edge])
        return;
    shadow_sizes_[edge] = size;
    invalidate();
}

// --- bars ---

scroll_bar_control& scroll_area_control::ensure_bar(int32_t orientation) {
    SP<scroll_bar_control>& slot = orientation == 0 ? vertical_bar_ : horizontal_bar_;
    if (!slot)
        slot = new scroll_bar_control(this, orientation);
    return *slot;
}

void scroll_area_control::show_child(control* child, bool wanted) {
    if (!child)
        return;
    // Only a real change touches the tree, so the layout can call this in each pass. A null child,
    // such as a corner not made yet, is ignored.
    const bool attached = child->parent() == this;
    if (wanted && !attached)
        add_child(child);
    else if (!wanted && attached)
        detach(child);
}

void scroll_area_control::detach(control* child) {
    remove_child(child);
    // Hidden bars stay on the area's window, so their animations and drags keep working.
    child->set_window(window());
}

double scroll_area_control::horizontal_bar_height() {
    // A bar that is made but detached counts as 0 here, while horizontal_bar_thickness gives its
    // size whether or not it is shown.
    return horizontal_bar_ && horizontal_bar_->parent() == this ? horizontal_bar_->height() : 0;
}

void scroll_area_control::size_new_bar(scroll_bar_control& bar) {
    // Inside the area for a moment, so that it takes the area's window and theme.
    add_child(&bar);
    // Without a window the theme is handed over directly, since the measure below depends on it.
    if (!window() && theme())
        bar.set_theme(theme());
    const vec2 size = bar.measure({0, 0}).minimum;
    // The size is kept in the bounds, which is where the thickness queries read it.
    bar.set_bounds({0, 0, size.x, size.y});
    detach(&bar);
}

double scroll_area_control::vertical_bar_thickness() {
    // Only a missing bar is measured. An existing one answers with its current width, so asking
    // repeatedly during a layout is cheap.
    if (!vertical_bar_)
        size_new_bar(ensure_bar(0));
    return vertical_bar_->width();
}

double scroll_area_control::horizontal_bar_thickness() {
    if (!horizontal_bar_)
        size_new_bar(ensure_bar(1));
    return horizontal_bar_->height();
}

void scroll_area_control::on_window_changed() {
    // Detached bars are outside the tree and would miss the change, so both are told directly.
    for (scroll_bar_control* bar : {vertical_bar_.get(), horizontal_bar_.get()})
        if (bar)
            bar->set_window(window());
}

void scroll_area_control::child_measure_changed(control* child) {
    // A changed bar or part alters how the area divides its room, so the area lays out again; the
    // parent is told in either case.
    const bool own = child && (child == vertical_bar_.get() || child == horizontal_bar_.get() ||
                               std::any_of(std::begin(parts_), std::end(parts_),
                                           [child](const SP<control>& p) { return p.get() == child; }));
    if (own)
        mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

// --- offsets ---

vec2 scroll_area_control::scroll_offset(bool actual) {
    const rect& origin = content_->bounds();
    // The inverse of placing the content at margin minus offset: with a left margin of 4 and the
    // content at x = -96, the offset is 100.
    vec2 o{content_margin_.x0 - origin.x0, content_margin_.y0 - origin.y0};
    // Each axis is replaced on its own, so with only "scrolly" running, x stays the actual offset.
    if (!actual) {
        double t = 0;
        if (scroll_animation_target(0, t))
            o.x = t;
        if (scroll_animation_target(1, t))
            o.y = t;
    }
    return o;
}

vec2 scroll_area_control::viewport_size() {
    return {viewport_->width(), viewport_->height()};
}

vec2 scroll_area_control::line_step() {
    vec2 step = target_->line_step();
    // A negative step means the target gives none for that axis; 0 is kept as it is.
    if (step.x < 0)
        step.x = ui_scaled(8);
    if (step.y < 0)
        step.y = ui_scaled(18);
    return step;
}

void scroll_area_control::subscribe(subscriber* s) {
    subscribers_.push_back(s);
    // The initial inverted rectangle means nothing has been published yet. Otherwise the
    // subscriber is called from within subscribe, so it must be ready before it joins.
    if (!(visible_rect_.x0 == std::numeric_limits<double>::max() &&
          visible_rect_.x1 == -std::numeric_limits<double>::max()))
        s->visible_rect_changed(visible_rect_);
}

void scroll_area_control::unsubscribe(subscriber* s) {
    // Removes one entry only, so a subscriber added twice must leave twice; an unknown one is
    // ignored.
    auto found = std::find(subscribers_.begin(), subscribers_.end(), s);
    if (found != subscribers_.end())
        subscribers_.erase(found);
}

void scroll_area_control::refresh_bar_style() {
    // The starting value stays in use if the target does not set a colour.
    rgba8 color{0xFFFFFFFF};
    target_->background_color(color);
    const bool dark = !target_->has_light_background();
    for (scroll_bar_control* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
        if (!bar)
            continue;
        bar->set_tint_color(color);
        bar->set_dark(dark);
    }
    if (corner_)
        corner_->set_tint_color(color);
}
