// The group layout's measure, layout and reconciliation.
#include "ui/builders/layout/group_layout.h"

#include "ui/builders/protocol/child_list.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"

// Lays out a row of items as left, centre and right groups, told apart only by their position in
// the items list and the two counts. The builder scales and stores the settings, reconciles the
// items with its child builders and marks the layout dirty when a setting differs. Measuring sums
// the items into a cached size that child changes invalidate. Layout first totals each group's
// width, then fixes where the groups start, and last shows or hides the items and places them.
group_layout_control::group_layout_control() : spacing(ui_scaled(4)), margin(ui_scaled(4)) {}

bool group_layout_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_button)
        return event.button.button == px_button_left;
    return control::handle_event(event);
}

measure_result group_layout_control::measure(vec2 available) {
    // A cached size is returned whatever room is offered; only a child change clears it.
    if (!measure_valid_) {
        double sum = 0;
        double tallest = 0;
        for (const SP<control>& item : items) {
            const vec2 p = item->measure({available.x - sum, available.y}).preferred;
            sum += p.x + spacing;
            tallest = std::max(tallest, p.y);
        }
        // Takes back the gap added after the last item: widths 20 and 30 with spacing 4 sum to 58,
        // become 54, and with margins of 4 report 62. An empty row reports just its margins.
        if (sum != 0)
            sum -= spacing;
        cached_size_ = {sum + 2 * margin, tallest + 2 * margin};
        measure_valid_ = true;
    }
    measure_result result;
    result.preferred = cached_size_;
    return result;
}

void group_layout_control::child_measure_changed(control*) {
    measure_valid_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void group_layout_control::on_children_changed() {
    measure_valid_ = false;
    mark_layout_dirty();
}

void group_layout_control::on_layout() {
    const double w = width();
    const double h = height() - 2 * margin;
    const size_t n = items.size();
    // The left group is served first when the counts exceed the items: 3 items with counts 2 and 2
    // give 2 left, 1 right and no centre.
    const size_t left = size_t(std::min<uint64_t>(n, leading_count));
    const size_t right = size_t(std::min<uint64_t>(n - left, trailing_count));
    const size_t centre = n - left - right;
    double lw = 0, cw = 0, rw = 0, used = 0;
    for (size_t i = 0; i < n; ++i) {
        const double pw = items[i]->measure({w - used, h}).preferred.x;
        used += pw;
        (i < left ? lw : i < left + centre ? cw : rw) += pw;
    }
    if (left > 1)
        lw += double(left - 1) * spacing;
    if (right > 1)
        rw += double(right - 1) * spacing;
    if (centre > 1)
        cw += double(centre - 1) * spacing;
    const double r = w - rw - margin;
    // Fallback position, centred in the space between the outer groups. With w = 400, lw = 180, rw
    // = 60 and cw = 80 it is 40 + 180 = 220.
    double c = std::floor((w - lw - rw) / 2 - cw / 2) + lw;
    const double truly_centred = w / 2 - cw / 2;
    // The middle of the whole row is preferred when it clears both neighbours. With lw = 100 in
    // the same row and margin and spacing 4, 160 exceeds 108 and the right group's start, 336,
    // exceeds 244, so the centre starts at 160.
    if (truly_centred > lw + margin + spacing && r > truly_centred + cw + spacing)
        c = truly_centred;
    double x = margin;
    for (size_t i = 0; i < n; ++i) {
        control& item = *items[i];
        if (i == left && centre > 0)
            x = c;
        if (i == left + centre)
            x = r;
        // Left items need their group to end before the right group, centre items need it to end
        // before c; right items are not hidden here. With w = 200, lw = 100, rw = 40, cw = 60 and
        // margin 4, 104 is below r = 156 but not below c = 100, so only the centre hides. Hidden
        // items still get bounds.
        if (i < left)
            item.set_visible(lw + margin < r);
        else if (i < left + centre)
            item.set_visible(lw + margin < c);
        const vec2 p = item.measure({w - lw - cw - rw, h}).preferred;
        // h already excludes both margins, so one is added back: height 40, margin 4 and an item
        // 21 high give 5 + 4 = 9.
        const double y = std::floor((h - p.y) / 2) + margin;
        item.set_bounds({x, y, x + p.x, y + p.y});
        x += p.x + spacing;
    }
}

SP<control> group_layout_builder::make() {
    SP<control> layout(new group_layout_control);
    update(*layout);
    return layout;
}

void group_layout_builder::update(control& existing) {
    auto& layout = static_cast<group_layout_control&>(existing);
    const auto store = [&](auto& field, auto v) {
        // Rebuilding with equal values must not cause a new layout.
        if (field == v)
            return;
        field = v;
        layout.mark_layout_dirty();
    };
    store(layout.spacing, ui_scaled(spacing));
    store(layout.margin, ui_scaled(margin));
    store(layout.leading_count, leading_count);
    store(layout.trailing_count, trailing_count);
    // The items follow the builders through the shared list reconcile; a new one joins the tree
    // (whose order the layout does not read), one no builder kept leaves it.
    const std::vector<SP<control>> made = reconcile_children(layout.items, builder_pointers(children));
    remove_children_not_in(layout, layout.items, made);
    std::vector<SP<control>> items;
    items.reserve(made.size());
    for (const SP<control>& item : made) {
        if (!item)
            continue;
        // Kept items are already in the tree; only new ones are added.
        if (item->parent() != &layout)
            layout.add_child(item.get());
        items.push_back(item);
    }
    layout.items = std::move(items);
}

bool group_layout_builder::accepts(control* existing) {
    return dynamic_cast<group_layout_control*>(existing) != nullptr;
}
