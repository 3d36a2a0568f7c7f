// The sidebar container: reconciling its panels, its widths and their saved state, its layout, the
// edge drags and the presses that reveal half-hidden panels.
#include "ui/builders/panes/sidebar_container.h"

#include "ui/builders/protocol/child_list.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "platform/window/command_string.h"
#include "render/drawing_utils.h"
#include "ui/builders/panes/pane_sizes.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/widgets/drag/drag_resizer.h"

namespace {

// Lays left panels, a main area and right panels out in one row, with widths kept by place in the
// row. The builder creates or updates the control: main area and panels first, then focus, which
// is looked up among the panels just placed. Layout, measuring, presses and edge drags share the
// scaled width vectors; a drag writes them and reports the unscaled state through the callback.
// The scroller supplies the visible rectangle, which decides how far the main area reaches and
// whether a press scrolls a cut-off panel into view.
constexpr double side_default_width = 400;
constexpr double min_panel_width = 30;
constexpr double min_main_width = 300;
// Tolerance for comparing lengths that went through scaling and back, where exact equality could
// fail on rounding.
constexpr double same_width = 1e-10;

// The row's preferred width depends on its panels, so a change in them needs a new measure by the
// parent as well as a new layout here.
void tell_parent(control& c) {
    c.mark_layout_dirty();
    if (c.parent())
        c.parent()->child_measure_changed(&c);
}

// The side's panels follow their builders through the shared list reconcile: a panel whose content
// its builder keeps keeps its holder (a keyed panel that moved takes its holder along), any other
// gets a new holder in its place, taking over the focus of the holder it replaces. Answers whether
// entries were dropped.
bool reconcile_panels(sidebar_container_control& c, builder_list& builders,
                      std::vector<sidebar_container_control::panel>& panels, std::vector<double>& widths) {
    using panel = sidebar_container_control::panel;
    const size_t n = builders.size();
    std::vector<SP<control>> contents;
    contents.reserve(panels.size());
    for (const panel& entry : panels)
        contents.push_back(entry.content);
    const std::vector<SP<control>> made = reconcile_children(contents, builder_pointers(builders));
    // The old panel each kept content stood in: there are only a few panels.
    std::vector<bool> kept(panels.size(), false);
    // -1 marks a place whose content is new or null; otherwise this is the old index. The kept
    // flags let each old panel be claimed once.
    std::vector<int64_t> from(n, -1);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; made[i] && j < panels.size(); ++j)
            if (!kept[j] && panels[j].content == made[i]) {
                kept[j] = true;
                from[i] = int64_t(j);
                break;
            }
    bool changed = n != panels.size();
    std::vector<bool> had_focus(std::max(n, panels.size()), false);
    for (size_t j = 0; j < panels.size(); ++j) {
        if (kept[j] || !panels[j].holder)
            continue;
        // Read before remove_child, while the holder is still a child that can be the focused one.
        // The flag is stored by old place and read by new place, so a new panel inherits focus
        // from the dropped one that stood at the same index.
        had_focus[j] = c.focused_child() == panels[j].holder.get();
        c.remove_child(panels[j].holder.get());
        changed = true;
    }
    std::vector<panel> placed(n);
    for (size_t i = 0; i < n; ++i) {
        if (from[i] >= 0) {
            placed[i] = std::move(panels[size_t(from[i])]);
            // A moved panel keeps its holder and only needs the layer of its new place: going from
            // place 2 to 0 changes the layer from -2 to 0. Its width does not travel with it,
            // because widths belong to places.
            if (size_t(from[i]) != i) {
                placed[i].holder->set_layer(-int32_t(i));
                changed = true;
            }
            continue;
        }
        placed[i].content = made[i];
        // A null entry still takes up an index, so widths, layers and focus indices of later
        // panels do not shift.
        if (!made[i])
            continue;
        placed[i].holder = new sidebar_clip_container;
        placed[i].holder->add_child(made[i].get());
        placed[i].holder->set_layer(-int32_t(i));
        c.add_child(placed[i].holder.get());
        if (had_focus[i])
            focus(*made[i], &c);
        changed = true;
    }
    const bool dropped = panels.size() > n;
    panels = std::move(placed);
    // Widths grow but never shrink here. If three panels become two, the third width stays and
    // applies again when a third panel returns.
    if (widths.size() < n)
        widths.resize(n, ui_scaled(side_default_width));
    if (changed)
        tell_parent(c);
    return dropped;
}

// Unscaled widths with the trailing ones that equal their own panel's default left out.
value widths_to_value(const std::vector<double>& widths, const std::vector<uint64_t>& defaults) {
    std::vector<double> numbers;
    for (double w : widths)
        numbers.push_back(unscaled_length(w));
    // Only trailing entries can go, since an entry's index says which panel it belongs to.
    // Unscaled widths {300, 400, 400} with defaults {250, 400} lose the last (no default of its
    // own, so 400 counts) and then the second, which leaves [300].
    while (!numbers.empty()) {
        const size_t i = numbers.size() - 1;
        const double own_default = i < defaults.size() ? double(defaults[i]) : side_default_width;
        if (std::abs(numbers[i] - own_default) >= same_width)
            break;
        numbers.pop_back();
    }
    value::array out;
    for (double d : numbers)
        out.emplace_back(d);
    return value(std::move(out));
}

void read_saved_widths(const value& state, const char* key, std::vector<double>& widths) {
    if (!state.is_object())
        return;
    // A missing key or a value that is not a number array leaves the widths as they were.
    const auto found = state.members().find(key);
    std::vector<double> saved;
    if (found == state.members().end() || !get_number_array(found->second, saved))
        return;
    // The zeros are placeholders: the loop below overwrites every added place. Widths beyond the
    // saved ones keep their value.
    if (widths.size() < saved.size())
        widths.resize(saved.size(), 0);
    for (size_t i = 0; i < saved.size(); ++i)
        widths[i] = ui_scaled(saved[i]);
}

} // namespace

measure_result sidebar_clip_container::measure(vec2 available) {
    return first_child() ? first_child()->measure(available) : control::measure(available);
}

// Passes the change on in the holder's own name, because the holder, not the content, is the
// sidebar's child.
void sidebar_clip_container::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

// Overwrites dragged widths too, for as many places as there are defaults; widths past them stay.
void sidebar_container_control::apply_default_widths() {
    if (left_widths.size() < default_left_widths.size())
        left_widths.resize(default_left_widths.size(), ui_scaled(side_default_width));
    for (size_t i = 0; i < default_left_widths.size(); ++i)
        left_widths[i] = ui_scaled(double(default_left_widths[i]));
    save_widths();
}

value sidebar_container_control::widths_state() const {
    value::object state;
    const value lhs = widths_to_value(left_widths, default_left_widths);
    if (!lhs.elements().empty())
        state["lhs_widths"] = lhs;
    // Right panels have no defaults of their own, so the shared side default decides what is
    // trimmed. With each width at its default both lists are empty and the state is null.
    const value rhs = widths_to_value(right_widths, {});
    if (!rhs.elements().empty())
        state["rhs_widths"] = rhs;
    if (state.empty())
        return value();
    return value(std::move(state));
}

void sidebar_container_control::save_widths() {
    if (state_callback)
        state_callback(widths_state());
}

void sidebar_container_control::set_visible_rect(const rect& r, const rect&) {
    const rect old = visible;
    visible = r;
    mark_layout_dirty();
    // Only a change of size asks the parent to measure again. Plain scrolling just needs a layout,
    // as the main area's right edge can follow visible.x1.
    const bool resized = std::abs((r.x1 - r.x0) - (old.x1 - old.x0)) >= same_width ||
                         std::abs((r.y1 - r.y0) - (old.y1 - old.y0)) >= same_width;
    if (resized && parent())
        parent()->child_measure_changed(this);
}

bool sidebar_container_control::preview_event(const px_event_t& event) {
    if (!scroll || event.kind != px_event_mouse_button)
        return false;
    const double x = event.button.position.x - bounds_in_window().x0;
    // Panel bounds share their edges and both ends count as inside, so searching from the last
    // panel gives a press on a shared edge to the later one.
    for (size_t i = left_panels.size(); i-- > 0;) {
        const control* holder = left_panels[i].holder.get();
        if (!holder || x < holder->bounds().x0 || x > holder->bounds().x1)
            continue;
        // The panel's left edge in the row is the sum of the widths before it. With widths 200 and
        // 300 and visible.x0 at 50, a press at 100 hits the first panel, whose edge 0 is cut off,
        // so it scrolls. A press at 250 hits the second, whose edge 200 is in view, so it goes
        // through.
        double c = 0;
        for (size_t k = 0; k < i; ++k) {
            if (left_panels[k].holder)
                c += left_widths[k];
        }
        if (c >= visible.x0)
            return false;
        scroll->scroll_rect_into_view({c, 0, c, 0}, 0, true, true);
        return true;
    }
    return false;
}

void sidebar_container_control::draw_over(px_render_context& context, rect) {
    if (left_panels.size() < 2)
        return;
    // Ends as the index of the last panel present, which gets no gradient. If no place has a
    // holder it stays at the size, and the drawing loop skips every place.
    size_t last = left_panels.size();
    for (size_t i = left_panels.size(); i-- > 0;) {
        if (left_panels[i].holder) {
            last = i;
            break;
        }
    }
    for (size_t i = 0; i < last; ++i) {
        const panel& p = left_panels[i];
        if (!p.holder || std::abs(p.holder->width() - p.content->width()) < same_width)
            continue;
        const double right = p.holder->bounds().x1;
        draw_horizontal_gradient(context, {right - ui_scaled(10), 0, right, height()}, rgba8{0},
                                 rgba8{0x40000000});
    }
}

measure_result sidebar_container_control::measure(vec2 available) {
    measure_result result;
    if (!main)
        return result;
    double s = 0;
    double last = 0;
    for (size_t i = 0; i < left_panels.size(); ++i) {
        if (left_panels[i].holder) {
            s += left_widths[i];
            last = left_widths[i];
        }
    }
    // The row exceeds the available width by the left panels before the last one present. With
    // 1000 available and widths 250 and 400, s is 650 and last is 400, which gives 1250. Without
    // panels the result is the available width.
    result.preferred = {std::max(available.x, available.x - last + s), 0};
    return result;
}

void sidebar_container_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

void sidebar_container_control::on_layout() {
    const double h = height();
    double s = 0;
    for (size_t i = 0; i < left_panels.size(); ++i) {
        if (!left_panels[i].holder)
            continue;
        const double w = left_widths[i];
        left_panels[i].holder->set_bounds({s, 0, s + w, h});
        left_panels[i].content->set_bounds({0, 0, w, h});
        s += w;
    }
    // Right panels are placed from the right edge inwards, so index 0 is the outermost and r ends
    // at the left edge of the innermost.
    double r = width();
    for (size_t j = 0; j < right_panels.size(); ++j) {
        if (!right_panels[j].holder)
            continue;
        const double w = right_widths[j];
        r -= w;
        right_panels[j].holder->set_bounds({r, 0, r + w, h});
        right_panels[j].content->set_bounds({0, 0, w, h});
    }
    if (main) {
        // With a scroller, the main area ends at the viewport's right edge as long as more than
        // the minimum width shows beside the left panels; otherwise it reaches to r. At scale 1
        // with s at 650, a visible.x1 of 1000 passes the limit of 950 and is used, while 900 is
        // not.
        const double right_edge = scroll && visible.x1 > ui_scaled(min_main_width) + s ? visible.x1 : r;
        main->set_bounds({s, 0, right_edge, h});
    }
}

void sidebar_container_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    list.push_back(std::make_unique<bound_command_with_args>(
        "drag_select", [this](const value& args) { drag_select(args); }));
}

void sidebar_container_control::drag_select(const value& args) {
    if (!drag_select_enabled || !args.is_object() || !scroll || !main)
        return;
    const auto event = args.members().find("event");
    if (event == args.members().end())
        return;
    double x = 0, y = 0;
    get_event_position_args(event->second, x, y);
    // The event position is relative to the window, the bounds compared below to this control.
    x -= bounds_in_window().x0;
    const double m = main->bounds().x0;
    // Scrolls only while part of the main area is out of view: its left edge is before the
    // viewport, or the row runs on past the viewport's right edge.
    if (x >= m && (visible.x0 > m || width() > visible.x1))
        scroll->scroll_rect_into_view({m, 0, width(), 0}, 0, true, true);
}

void sidebar_container_control::add_resize_handles(std::vector<resize_handle>& list) {
    const double minimum = ui_scaled(min_panel_width);
    for (size_t i = 0; i < left_panels.size(); ++i) {
        const panel& p = left_panels[i];
        if (p.holder && std::abs(p.holder->width() - p.content->width()) < same_width)
            add_resize_handle(*p.holder, left_widths[i], minimum, 1, int32_t(i), list);
    }
    for (size_t j = 0; j < right_panels.size(); ++j) {
        const panel& p = right_panels[j];
        // Right handles are numbered after the left panels: with two left panels, right panel 0
        // gets id 2. drag_tracking_rect undoes this, so both must use the same numbering.
        if (p.holder)
            add_resize_handle(*p.holder, right_widths[j], minimum, 0, int32_t(left_panels.size() + j), list);
    }
}

SP<drag_handler> sidebar_container_control::drag_tracking_rect(int32_t id,
                                                               const px_mouse_button_event_t& event) {
    if (id < 0)
        return nullptr;
    const double minimum = ui_scaled(min_panel_width);
    const bool left = size_t(id) < left_panels.size();
    std::vector<panel>& panels = left ? left_panels : right_panels;
    std::vector<double>* widths = left ? &left_widths : &right_widths;
    const size_t i = left ? size_t(id) : size_t(id) - left_panels.size();
    // Checked afresh because the id comes from a handle list that may predate the latest change of
    // panels.
    if (i >= panels.size() || !panels[i].holder || i >= widths->size())
        return nullptr;
    double snap = ui_scaled(side_default_width);
    if (left)
        snap = i < default_left_widths.size() ? ui_scaled(double(default_left_widths[i])) : 0;
    // The edge of a left panel is its right edge (growing with x), of a right panel its left edge.
    const int32_t edge = left ? 0 : 1;
    // The callbacks hold the vector's address and an index, not a reference to the element, since
    // a reconcile can regrow the vector. Each real change of width is reported at once; an equal
    // value is not.
    return make_drag_resizer(
        *panels[i].holder, [widths, i] { return i < widths->size() ? (*widths)[i] : 0.0; },
        [this, widths, i](double v) {
            if (i >= widths->size() || (*widths)[i] == v)
                return;
            (*widths)[i] = v;
            save_widths();
        },
        minimum, snap, edge, event);
}

SP<control> sidebar_container_builder::make() {
    SP<sidebar_container_control> c(new sidebar_container_control);
    // The order matters. Defaults go in first, so that trailing widths left out of the saved state
    // come back from them, and the saved widths then override. The callback is set after both, so
    // apply_default_widths does not report defaults over the saved state during creation.
    c->default_left_widths = default_left_widths;
    c->apply_default_widths();
    read_saved_widths(saved_state, "lhs_widths", c->left_widths);
    read_saved_widths(saved_state, "rhs_widths", c->right_widths);
    c->state_callback = state_callback;
    update(*c);
    return c;
}

void sidebar_container_builder::update(control& existing) {
    auto& c = static_cast<sidebar_container_control&>(existing);
    c.drag_select_enabled = drag_select_enabled;
    const SP<control> made = create_or_update_child(main.get(), c.main.get());
    // The same control coming back means it was updated in place and keeps its position in the
    // tree; a different one, or null, replaces the old child.
    if (made != c.main) {
        if (c.main)
            c.remove_child(c.main.get());
        c.main = made;
        if (made) {
            // Panels use layers 0, -1, -2 and so on by place, so this keeps the main area on a
            // lower layer than they have.
            made->set_layer(-50);
            c.add_child(made.get());
        }
        tell_parent(c);
    }
    // Dropping left panels can make the row narrower, so the scroller is asked to go to its
    // current origin again.
    if (reconcile_panels(c, left, c.left_panels, c.left_widths) && c.scroll)
        c.scroll->scroll_to({c.visible.x0, c.visible.y0}, false, true);
    reconcile_panels(c, right, c.right_panels, c.right_widths);
    if (focus_index != c.focus_index) {
        const auto left_panel = [&](int32_t i) -> sidebar_container_control::panel* {
            if (i < 0 || size_t(i) >= c.left_panels.size() || !c.left_panels[size_t(i)].holder)
                return nullptr;
            return &c.left_panels[size_t(i)];
        };
        const sidebar_container_control::panel* old_panel = left_panel(c.focus_index);
        // The holder is the direct child that focused_child reports, so it is compared here, while
        // the content inside it receives the focus below.
        control* previous = old_panel ? old_panel->holder.get() : c.main.get();
        // Focus moves only if no child has it or the previously designated one does; a user
        // working in another panel is not interrupted.
        if (!c.focused_child() || c.focused_child() == previous) {
            const sidebar_container_control::panel* target = left_panel(focus_index);
            control* to = target ? target->content.get() : c.main.get();
            if (to)
                focus(*to, &c);
        }
        c.focus_index = focus_index;
    }
    // Sending the same defaults again keeps dragged widths; different ones replace them. An empty
    // list is remembered but leaves the widths alone.
    if (default_left_widths != c.default_left_widths) {
        c.default_left_widths = default_left_widths;
        if (!default_left_widths.empty()) {
            c.apply_default_widths();
            tell_parent(c);
        }
    }
}

bool sidebar_container_builder::accepts(control* existing) {
    return dynamic_cast<sidebar_container_control*>(existing) != nullptr;
}
