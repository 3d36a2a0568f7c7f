// Tab sets: the class record and properties, where each tab goes, the strip's measure and layout,
// the wheel, scrolling into view and what the tabs ask of their set.
#include "ui/widgets/tabs/tabset_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/controls/tree/size_animation.h"
#include "ui/widgets/drag/drag_data_source.h"
#include "ui/widgets/tabs/tab_control.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The defaults are unscaled and equal the numbers the constructor passes through ui_scaled; keep
// the two in step when one changes.
property_table make_tabset_properties() {
    property_table table;
    register_property<tabset_control, double>(
        table, "tab_width", [](const tabset_control& t) { return t.tab_width(); },
        [](tabset_control& t, double v) { t.set_tab_width(v); }, 180.0);
    register_property<tabset_control, double>(
        table, "tab_min_width", [](const tabset_control& t) { return t.tab_min_width(); },
        [](tabset_control& t, double v) { t.set_tab_min_width(v); }, 48.0);
    register_property<tabset_control, double>(
        table, "tab_height", [](const tabset_control& t) { return t.tab_height(); },
        [](tabset_control& t, double v) { t.set_tab_height(v); }, 35.0);
    register_property<tabset_control, double>(
        table, "tab_overlap", [](const tabset_control& t) { return t.tab_overlap(); },
        [](tabset_control& t, double v) { t.set_tab_overlap(v); }, 17.0);
    register_property<tabset_control, bool>(
        table, "mouse_wheel_switch", [](const tabset_control& t) { return t.mouse_wheel_switch(); },
        [](tabset_control& t, bool on) { t.set_mouse_wheel_switch(on); }, false);
    return table;
}

} // namespace

tabset_control::tabset_control(window_factory* factory, tabset_data_source* source, bool defer)
    : factory_(factory), data_source_(source), home_source_(source), tab_width_(ui_scaled(180)),
      tab_min_width_(ui_scaled(48)), tab_height_(ui_scaled(35)) {
    layout_.set_overlap(ui_scaled(17));
    layout_.set_tab_width(int32_t(tab_width_));
    layout_.set_tab_min_width(int32_t(tab_min_width_));
    if (home_source_)
        home_source_->set_subscriber(this);
    // Runs a whole batch without animation, so the tabs exist when the constructor returns.
    // Virtual calls made here reach this class's create_tab and not a subclass's, which is why a
    // subclass with its own passes defer and inserts the rows later.
    if (!defer && home_source_)
        rows_inserted(0, home_source_->row_count(), false);
    shadow_ = new themed_control();
    shadow_->set_class("tabset_control_shadow");
    // One above the smallest int32, which tab_layer gives to a tab that must be in front. Such a
    // tab is drawn over the shadow, while the shadow is drawn over tabs with ordinary layers.
    shadow_->set_layer(-2147483647);
    add_child(shadow_.get());
}

// The sources and the tabs are reference counted and may outlive the strip, so each is told to
// forget it before its memory goes.
tabset_control::~tabset_control() {
    if (drag_source_)
        drag_source_->set_subscriber(nullptr);
    if (home_source_)
        home_source_->set_subscriber(nullptr);
    for (tab_entry& entry : tabs_)
        if (entry.tab)
            entry.tab->release_owner();
}

const control_class_info& tabset_control::class_record() {
    static const control_class_info record =
        make_class_record("tabset_control", make_tabset_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& tabset_control::get_class_record() const {
    return class_record();
}

// --- Properties ---

void tabset_control::set_tab_width(double width) {
    const double scaled = ui_scaled(width);
    if (scaled == tab_width_)
        return;
    // The layout works in whole units. Going from 180.2 to 180.7 leaves its width at 180, so it is
    // not touched, but the new value is kept and the parent is still told.
    const bool whole_changed = int32_t(scaled) != int32_t(tab_width_);
    tab_width_ = scaled;
    if (whole_changed)
        layout_.set_tab_width(int32_t(scaled));
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void tabset_control::set_tab_min_width(double width) {
    const double scaled = ui_scaled(width);
    if (scaled == tab_min_width_)
        return;
    const bool whole_changed = int32_t(scaled) != int32_t(tab_min_width_);
    tab_min_width_ = scaled;
    if (whole_changed) {
        layout_.set_tab_min_width(int32_t(scaled));
        // measure_tabs uses the minimum as the floor of each width, so the widths already handed
        // to the layout are out of date.
        remeasure_pending_ = true;
        mark_layout_dirty();
    }
    if (parent())
        parent()->child_measure_changed(this);
}

void tabset_control::set_tab_height(double height) {
    const double scaled = ui_scaled(height);
    if (scaled == tab_height_)
        return;
    tab_height_ = scaled;
    const int32_t n = int32_t(tabs_.size());
    for (int32_t i = 0; i < n; ++i) {
        tab_control* t = tabs_[size_t(i)].tab.get();
        if (!t)
            continue;
        const rect r = tab_rect(i, n).bounds;
        // Only the vertical edges are replaced. The horizontal ones stay as they are, so a tab in
        // the middle of a slide does not jump to its end.
        t->set_bounds({t->bounds().x0, r.y0, t->bounds().x1, r.y1});
    }
    if (parent())
        parent()->child_measure_changed(this);
}

void tabset_control::set_tab_overlap(double overlap) {
    const double scaled = ui_scaled(overlap);
    if (scaled == layout_.overlap())
        return;
    layout_.set_overlap(scaled);
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void tabset_control::set_tint_color(rgba8 color) {
    themed_control::set_tint_color(color);
    if (shadow_)
        shadow_->set_tint_color(color);
}

// Both the strip's own switch and the global setting must be on.
bool tabset_control::animating() const {
    return animations_enabled && ui_control_settings.animation_enabled;
}

// --- Geometry ---

void tabset_control::measure_tabs() {
    std::vector<int32_t> widths;
    std::vector<int32_t> trims;
    widths.reserve(tabs_.size());
    trims.reserve(tabs_.size());
    for (const tab_entry& entry : tabs_) {
        if (!entry.tab) {
            // An entry still waiting for its tab takes a slot of minimum width, which keeps the
            // widths in line with tabs_ index by index.
            widths.push_back(int32_t(tab_min_width_));
            trims.push_back(0);
            continue;
        }
        // Unlimited width is offered so that the tab reports what it would like. The result is
        // raised to the minimum and cut to a whole number: with a minimum of 48, 30.5 gives 48 and
        // 120.7 gives 120.
        const double preferred = entry.tab->measure({infinity, tab_height_}).preferred.x;
        widths.push_back(int32_t(std::trunc(std::max(preferred, tab_min_width_))));
        trims.push_back(int32_t(entry.tab->max_margin_trim()));
    }
    layout_.set_widths(std::move(widths));
    // Inside a scroll host the trims are not passed on, and the layout keeps the ones it has.
    if (!scroll_host_)
        layout_.set_trims(std::move(trims));
    remeasure_pending_ = false;
}

tabset_control::placed_tab tabset_control::tab_rect(int32_t i, int32_t n) {
    // Widths are measured lazily: a count that differs from the measured one, or a pending
    // remeasure, brings them up to date before a slot is read.
    if (n != int32_t(layout_.widths().size()) || remeasure_pending_)
        measure_tabs();
    // The sign is tested before the cast to size_t. An index without a slot gives an empty result
    // with shown false.
    const std::optional<tab_slot> slot = i >= 0 ? layout_.slot(size_t(i)) : std::nullopt;
    if (!slot)
        return {};
    const rect& m = content_margin();
    // Slots do not include the content margin. With a left margin of 4, a slot at 100 that is 120
    // wide gives a tab from 104 to 224.
    return {{m.x0 + slot->x, m.y0, m.x0 + slot->x + slot->width, m.y0 + tab_height_}, slot->shown};
}

int32_t tabset_control::tab_layer(int32_t i) {
    constexpr int32_t front = std::numeric_limits<int32_t>::min();
    if (i == dragged_tab_)
        return front;
    const std::optional<tab_slot> slot = i >= 0 ? layout_.slot(size_t(i)) : std::nullopt;
    // A selected tab outside a pile gets the front layer if the source asks for it, otherwise its
    // negated index, so tab 3 gets -3. A selected tab inside a pile keeps the pile's order like
    // its neighbours.
    if (data_source_ && data_source_->is_selected(i) && !(slot && slot->stacked))
        return data_source_->front_layer(i) ? front : -i;
    // Without a slot, as before the first measure, the index itself serves as the layer.
    return slot ? slot->order : i;
}

void tabset_control::position_tabs(bool animate) {
    if (tabs_.empty() || !data_source_)
        return;
    const int32_t n = data_source_->row_count();
    const double t0 = change_time_;
    for (int32_t i = 0; i < int32_t(tabs_.size()); ++i) {
        tab_entry& entry = tabs_[size_t(i)];
        tab_control* t = entry.tab.get();
        if (!t)
            continue;
        const placed_tab placed = tab_rect(i, n);
        const rect& r = placed.bounds;
        const bool shown = placed.shown || data_source_->is_selected(i);
        const rect b = t->bounds();
        const double width = b.x1 - b.x0;
        auto* moving = static_cast<position_animation*>(t->find_animation("position.x"));
        auto* sizing = static_cast<size_animation*>(t->find_animation("size.width"));
        // The new place is compared with where the tab is already heading, not with where it is
        // now. A tab at 50 on its way to 100 is left alone if 100 is still right; if 150 is
        // wanted, a new slide starts from 50, so nothing jumps.
        const double end_x = moving && !moving->track().empty() ? moving->track().end_value() : b.x0;
        const double end_width = sizing && !sizing->track().empty() ? sizing->track().end_value() : width;
        t->set_layer(tab_layer(i));
        t->set_visible(shown);
        if (b.x0 != -1 && animate) {
            if (end_x != r.x0) {
                // A tab still moving vertically, such as one rising into place, is put at its
                // final height first, then slides sideways only.
                if (t->find_animation("position.y")) {
                    t->cancel_animation("position.y");
                    t->set_position({t->bounds().x0, r.y0});
                }
                auto slide = std::make_unique<position_animation>(*t, 0);
                slide->add_key(t0, b.x0);
                slide->add_key(t0 + 0.2, r.x0);
                t->add_animation(std::move(slide));
            }
            if (end_width != r.x1 - r.x0) {
                auto grow = std::make_unique<size_animation>(*t, 0);
                grow->add_key(t0, width);
                grow->add_key(t0 + 0.2, r.x1 - r.x0);
                t->add_animation(std::move(grow));
            }
        } else if (std::abs(b.x0 - r.x0) >= 1e-10 || std::abs(width - (r.x1 - r.x0)) >= 1e-10) {
            // Running animations are cancelled before the bounds are set, since they would
            // overwrite them on a later step.
            t->cancel_animation("position.x");
            t->cancel_animation("size.width");
            // Read again after the cancelling. The vertical edges are kept, so a tab that is
            // rising goes on rising.
            const rect now = t->bounds();
            t->set_bounds({r.x0, now.y0, r.x1, now.y1});
        }
        entry.index = i;
        t->set_index(i);
    }
}

void tabset_control::on_layout() {
    themed_control::on_layout();
    const double shadow_height = shadow_->measure({width(), height()}).preferred.y;
    // The shadow lies along the bottom edge at its preferred height: in a strip 40 high, a shadow
    // of 6 covers 34 to 40.
    shadow_->set_bounds({0, height() - shadow_height, width(), height()});
    const rect& m = content_margin();
    // The layout needs the new width before any tab is placed, so this comes ahead of
    // position_tabs.
    layout_.set_available_width(width() - m.x0 - m.x1);
    // Inside a batch the placing is left to end_changes, which can animate it; placing the tabs
    // here would make them jump.
    if (change_depth_ > 0) {
        relayout_pending_ = true;
    } else {
        if (remeasure_pending_)
            measure_tabs();
        position_tabs(false);
    }
    // A request that could not be met earlier is retried now that the strip has its new size.
    // show_tab clears it or stores it again.
    if (scroll_host_ && pending_shown_tab_ >= 0)
        show_tab(pending_shown_tab_);
}

// The space offered is ignored: the strip reports the layout's total width plus margins and leaves
// fitting to its parent. A total of 500 with margins of 4 on both sides gives 508.
measure_result tabset_control::measure(vec2) {
    const rect& m = content_margin();
    if (remeasure_pending_ || layout_.widths().size() != tabs_.size())
        measure_tabs();
    measure_result result;
    result.maximum = {infinity, infinity};
    result.preferred = {m.x0 + layout_.total_width() + m.x1, m.y0 + tab_height_ + m.y1};
    return result;
}

void tabset_control::child_measure_changed(control* child) {
    if (child)
        child->mark_layout_dirty();
    // Nothing is measured here, so several tabs changing in a row cost one measure at the next
    // layout or query.
    remeasure_pending_ = true;
    mark_layout_dirty();
}

rect tabset_control::visible_strip() const {
    // An empty or inverted viewport means none is known, and the whole strip counts as visible.
    if (viewport_.x1 > viewport_.x0)
        return viewport_;
    return local_rect();
}

// At most one request is remembered. Each call either clears pending_shown_tab_ or replaces it, so
// the latest row wins.
void tabset_control::show_tab(int32_t i) {
    if (i < 0 || !data_source_ || i >= data_source_->row_count() || !scroll_host_ || show_suppressed_) {
        pending_shown_tab_ = -1;
        return;
    }
    if (viewport_.x1 - viewport_.x0 <= 0) {
        pending_shown_tab_ = i;
        return;
    }
    const rect& m = content_margin();
    const tab_slot natural = layout_.natural_slot(size_t(i));
    const double x0 = natural.x + m.x0;
    const double x1 = x0 + natural.width;
    if (x1 <= viewport_.x1 && x0 >= viewport_.x0) {
        pending_shown_tab_ = -1;
        return;
    }
    if (x1 > width()) {
        // Wider than the strip is now: tried again once the strip has grown.
        pending_shown_tab_ = i;
        return;
    }
    pending_shown_tab_ = -1;
    // Some room is asked for on both sides so that the neighbours show too. At scale 1 with an
    // overlap of 17 it is 41, so a tab from 300 to 420 asks for 259 to 461, before the limits at
    // the strip's ends are applied.
    const double s = ui_scaled(24) + layout_.overlap();
    scroll_host_->scroll_rect_into_view(
        {std::max(x0 - s, m.x0), 0, std::min(width() - m.x0 - m.x1, x1 + s), 0}, 0, true, false);
}

// --- Input ---

bool tabset_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_scroll && mouse_wheel_switch_ && data_source_ &&
        data_source_->row_count() > 0) {
        // Fine wheels send fractions, which add up across events: 0.6 moves nothing, and a second
        // 0.6 makes 1.2, which moves by one and keeps 0.2. Truncation treats both directions
        // alike, so -1.5 moves by -1 and keeps -0.5.
        const double x = event.scroll.wheel_y + wheel_remainder_;
        wheel_remainder_ = x - std::trunc(x);
        data_source_->move_selection(int32_t(std::trunc(x)), false, false);
        return true;
    }
    // Any event not used for switching drops the collected fraction, so an old partial turn does
    // not add to a later one.
    wheel_remainder_ = 0;
    if (event.kind == px_event_mouse_button && event.button.button == px_button_left &&
        event.button.click_count == 2 && handler_)
        handler_->strip_double_clicked();
    return themed_control::handle_event(event);
}

// --- Marks ---

void tabset_control::renumber() {
    // Has to run after each change to the number or order of entries, because tabs report clicks
    // and hovering by the index stored here. A single tab is marked both left and right.
    const size_t n = tabs_.size();
    for (size_t i = 0; i < n; ++i) {
        tab_entry& entry = tabs_[i];
        entry.index = int32_t(i);
        if (!entry.tab)
            continue;
        entry.tab->set_index(int32_t(i));
        entry.tab->set_attributes(theme_attribute::left, i == 0, false);
        entry.tab->set_attributes(theme_attribute::right, i + 1 == n, false);
    }
    refresh_selection_marks();
}

// Each tab looks at its neighbours, so stale marks are cleared in the same pass. With tab 2
// selected, tab 1 gets left_of_selected and tab 3 right_of_selected. During a drag both marks are
// off everywhere.
void tabset_control::refresh_selection_marks() {
    if (!data_source_)
        return;
    const int32_t n = int32_t(tabs_.size());
    const bool dragging = drag_source_ != nullptr;
    for (int32_t i = 0; i < n; ++i) {
        tab_control* t = tabs_[size_t(i)].tab.get();
        if (!t)
            continue;
        t->set_attributes(theme_attribute::right_of_selected,
                          i > 0 && !dragging && data_source_->is_selected(i - 1), false);
        t->set_attributes(theme_attribute::left_of_selected,
                          i + 1 < n && !dragging && data_source_->is_selected(i + 1), false);
    }
}

// Layers and "selected" as the source has them now.
void tabset_control::refresh_tab_states() {
    for (int32_t i = 0; i < int32_t(tabs_.size()); ++i) {
        tab_control* t = tabs_[size_t(i)].tab.get();
        if (!t)
            continue;
        t->set_layer(tab_layer(i));
        // Without a source no tab stays selected.
        t->set_attributes(theme_attribute::selected, data_source_ && data_source_->is_selected(i), true);
    }
    refresh_selection_marks();
}

// --- What the tabs ask ---

bool tabset_control::row_clicked(int32_t index, const px_event_t& event) {
    // The kind is tested first because event.button holds meaningful data only for mouse button
    // events.
    return data_source_ && event.kind == px_event_mouse_button &&
           data_source_->row_clicked(index, event.button);
}

// The strip only passes the wish on. The tab stays until the source reports its row removed, so a
// handler may refuse or ask first.
void tabset_control::close_tab(int32_t index) {
    if (handler_ && index >= 0 && index < int32_t(tabs_.size()))
        handler_->close_tab(index);
}

void tabset_control::show_tab_context_menu(int32_t index, vec2 point) {
    if (handler_)
        handler_->tab_context_menu(point, index);
}

void tabset_control::tab_hover_changed(int32_t index) {
    if (index < 0 || index >= int32_t(tabs_.size()) || !tabs_[size_t(index)].tab)
        return;
    // The tab's own hover attribute tells entering from leaving, so one call serves both, and
    // leaving clears the neighbours' marks through the same lines.
    const bool hovered = (tabs_[size_t(index)].tab->attributes() & theme_attribute::hover) != 0;
    if (handler_)
        handler_->tab_hover_changed(index, hovered);
    if (index > 0 && tabs_[size_t(index - 1)].tab)
        tabs_[size_t(index - 1)].tab->set_attributes(theme_attribute::left_of_hover, hovered, true);
    if (index + 1 < int32_t(tabs_.size()) && tabs_[size_t(index + 1)].tab)
        tabs_[size_t(index + 1)].tab->set_attributes(theme_attribute::right_of_hover, hovered, true);
}

// Returns two widths and not a point: x is how much of the tab is covered on its left, y how much
// on its right.
vec2 tabset_control::tab_cover(int32_t index) {
    if (index < 0 || index >= int32_t(tabs_.size()) || !tabs_[size_t(index)].tab)
        return {};
    const tab_control& me = *tabs_[size_t(index)].tab;
    const double overlap = layout_.overlap();
    // A neighbour drawn in front covers the tab beyond the usual overlap.
    auto in_front = [&](int32_t j) -> const tab_control* {
        if (j < 0 || j >= int32_t(tabs_.size()))
            return nullptr;
        const tab_control* other = tabs_[size_t(j)].tab.get();
        // Lower layers are in front, so only a strictly lower layer covers; neighbours in the same
        // layer count as not covering.
        return other && other->visible() &&
                       static_cast<const control*>(other)->layer() < static_cast<const control&>(me).layer()
                   ? other
                   : nullptr;
    };
    vec2 cover;
    // With an overlap of 17 and this tab starting at 100, a left neighbour ending at 130 covers 13
    // more than usual, while one ending at 117 gives 0.
    if (const tab_control* left = in_front(index - 1))
        cover.x = std::max(0.0, left->bounds().x1 - me.bounds().x0 - overlap);
    if (const tab_control* right = in_front(index + 1))
        cover.y = std::max(0.0, me.bounds().x1 - right->bounds().x0 - overlap);
    return cover;
}

// --- scroll_target ---

void tabset_control::set_scroller(scroller* s) {
    scroll_host_ = s;
    if (s) {
        if (parent())
            parent()->child_measure_changed(this);
        return;
    }
    // Without a scroller the viewport becomes an inverted rectangle. visible_strip then falls back
    // to the whole strip, and the width test in show_tab still holds, as the difference is
    // negative infinity.
    constexpr double most = std::numeric_limits<double>::max();
    set_visible_rect({most, most, -most, -most}, {most, most, -most, -most});
}

void tabset_control::set_visible_rect(const rect& visible, const rect&) {
    // Repeated calls with the same rectangle stop here and do not place every tab again.
    if (visible.x0 == viewport_.x0 && visible.y0 == viewport_.y0 && visible.x1 == viewport_.x1 &&
        visible.y1 == viewport_.y1)
        return;
    viewport_ = visible;
    const rect& m = content_margin();
    layout_.set_visible_range(visible.x0 + m.x0, visible.x1 - m.x1);
    // Tabs must keep up with scrolling, so they are placed without animation; this cuts short a
    // slide still running towards its place.
    position_tabs(false);
}

vec2 tabset_control::line_step() {
    return {ui_scaled(15), 0};
}
