// Tabs: their class record, measure and layout, the faded drawing, and what presses on them ask of
// the tab set.
#include "ui/widgets/tabs/tab_control.h"

#include <cmath>
#include <string>

#include "core/json/json_value.h"
#include "platform/pixel_snap.h"
#include "platform/window/command_string.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/tabs/tab_close_button.h"
#include "ui/widgets/tabs/tab_drag_handler.h"
#include "ui/widgets/tabs/tab_edge_fade.h"
#include "ui/widgets/tabs/tab_owner.h"

namespace {

// Draws and lays out one tab, made of an optional cell and a close button, and passes what the
// user does with it to the owner under the tab's index. Measuring and layout share the same
// content margin and button size and leave the arithmetic to helper functions. Drawing asks the
// owner how far neighbours cover the tab and fades those edges. Without an owner, the tab draws
// plainly and handles events as a themed control.
std::string side_text(close_button_side side) {
    switch (side) {
    case close_button_side::left:
        return "left";
    case close_button_side::right:
        return "right";
    }
    return {};
}

property_table make_tab_properties() {
    property_table table;
    register_property<tab_control, double>(
        table, "max_margin_trim", [](const tab_control& t) { return t.max_margin_trim(); },
        [](tab_control& t, double trim) { t.set_max_margin_trim(trim); }, 0.0);
    register_property<tab_control, std::string>(
        table, "close_button_side", [](const tab_control& t) { return side_text(t.button_side()); },
        [](tab_control& t, std::string side) {
            // Any other text leaves the side as it was.
            if (side == "left")
                t.set_button_side(close_button_side::left);
            else if (side == "right")
                t.set_button_side(close_button_side::right);
        },
        std::string("right"));
    return table;
}

// "context_menu": the tab set's menu for this tab at the pointer of the "event" argument.
class tab_context_menu_command final : public command {
public:
    // Keeps a plain reference, so the command must not outlive the tab.
    explicit tab_context_menu_command(tab_control& tab) : tab_(tab) {}

    const char* name() const override { return "context_menu"; }

    using command::run;
    void run(const value& args) override {
        // The position stays (0, 0) when the arguments hold no event.
        int32_t x = 0;
        int32_t y = 0;
        if (args.is_object()) {
            const auto event = args.members().find("event");
            if (event != args.members().end())
                get_event_position_args(event->second, x, y);
        }
        // The position comes back already scaled by "ui_scale" and truncated.
        if (tab_.owner())
            tab_.owner()->show_tab_context_menu(tab_.index(), vec2{double(x), double(y)});
    }

private:
    tab_control& tab_;
};

} // namespace

// The cell must be added before the close button: measure() and on_layout() take the first child
// as the cell unless it is the button.
tab_control::tab_control(tab_owner* owner, control* cell) : owner_(owner) {
    if (cell)
        add_child(cell);
    const SP<tab_close_button> button(new tab_close_button());
    // A plain pointer; the button lives on as a child of the tab once the local reference is gone.
    close_button_ = button.get();
    // The owner and the index are read at the click, so a tab that has been renumbered since still
    // closes itself.
    button->set_on_click([this] {
        if (owner_)
            owner_->close_tab(index_);
    });
    add_child(button.get());
}

tab_control::~tab_control() = default;

const control_class_info& tab_control::class_record() {
    // Built at the first call and shared from then on; asking for the parent's record here makes
    // sure that one exists first.
    static const control_class_info record =
        make_class_record("tab_control", make_tab_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& tab_control::get_class_record() const {
    return class_record();
}

void tab_control::set_max_margin_trim(double trim) {
    // Scaled before the comparison, since the field holds device pixels: at a scale of 1.5, a trim
    // of 8 is stored as 12.
    const double device = ui_scaled(trim);
    if (device == max_margin_trim_)
        return;
    max_margin_trim_ = device;
    if (parent())
        parent()->child_measure_changed(this);
}

void tab_control::set_button_side(close_button_side side) {
    if (side == close_button_side_)
        return;
    close_button_side_ = side;
    // The preferred size does not depend on the side, so a new layout is enough and the parent
    // need not measure again.
    mark_layout_dirty();
}

measure_result tab_control::measure(vec2 available) {
    const rect& m = content_margin();
    vec2 cell_preferred;
    control* cell = first_child() != close_button_ ? first_child() : nullptr;
    // The cell is offered what the margins leave: 200 wide with side margins of 10 and 6 gives
    // 184. Without a cell its preferred size stays at the default.
    if (cell)
        cell_preferred = cell->measure({available.x - m.x0 - m.x1, available.y - m.y0 - m.y1}).preferred;
    // Just the preferred size is read, so no space needs to be offered.
    const double button_width = close_button_->measure({0, 0}).preferred.x;
    measure_result result;
    // The height comes from the cell and the margins; the button does not make the tab taller.
    result.preferred = {tab_preferred_width(cell_preferred.x, m.x0, m.x1, button_width),
                        cell_preferred.y + m.y0 + m.y1};
    return result;
}

void tab_control::on_layout() {
    themed_control::on_layout();
    const vec2 button_size = close_button_->measure({0, 0}).preferred;
    const rect& m = content_margin();
    control* cell = first_child() != close_button_ ? first_child() : nullptr;

    tab_layout_input in;
    in.width = width();
    in.height = height();
    // The layout gets the width the tab would like beside the one it has, so it can tell a
    // squeezed tab from a roomy one.
    in.preferred_width = measure({width(), height()}).preferred.x;
    in.left = m.x0;
    in.top = m.y0;
    in.right = m.x1;
    in.bottom = m.y1;
    if (cell)
        in.cell_preferred = cell->measure({width() - m.x0 - m.x1, height() - m.y0 - m.y1}).preferred;
    in.close_button_width = button_size.x;
    in.max_margin_trim = max_margin_trim_;
    in.side = close_button_side_;
    const tab_layout_result out = lay_out_tab(in);
    if (cell)
        cell->set_bounds(out.cell);
    const vec2 at = out.close_button_origin;
    // The layout chooses the button's origin; its size remains the measured one.
    close_button_->set_bounds({at.x, at.y, at.x + button_size.x, at.y + button_size.y});
}

void tab_control::draw(px_render_context& context, rect clip) {
    if (in_hit_test_ || !owner_) {
        themed_control::draw(context, clip);
        return;
    }
    // Asked at each faded draw, so a change in the tab order or overlap needs a repaint but no
    // state here.
    const vec2 cover = owner_->tab_cover(index_);
    draw_tab_with_edge_fade(context, {width(), height()}, cover.x, cover.y,
                            [&] { themed_control::draw(context, clip); });
}

bool tab_control::hit_test(vec2& point) {
    // The themed hit test paints the tab offscreen for its alpha: that drawing must not fade.
    in_hit_test_ = true;
    const bool hit = themed_control::hit_test(point);
    // Left set, this would keep later drawing on screen from fading.
    in_hit_test_ = false;
    return hit;
}

bool tab_control::mouse_enter() {
    const bool answer = themed_control::mouse_enter();
    // Told after the base class has dealt with the pointer, so the owner does not act before the
    // tab's own hover handling. Leaving works the same way.
    if (owner_)
        owner_->tab_hover_changed(index_);
    return answer;
}

bool tab_control::mouse_exit() {
    const bool answer = themed_control::mouse_exit();
    if (owner_)
        owner_->tab_hover_changed(index_);
    return answer;
}

bool tab_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button || !owner_)
        return themed_control::handle_event(event);
    // The owner may let this tab go while the click is handled.
    const SP<tab_control> keep(this);
    // The owner is fixed in a local so that end_changes() reaches the one that got
    // begin_changes(), even if owner_ changes during the calls. No path between the two may return
    // early.
    tab_owner& owner = *owner_;
    owner.begin_changes();
    // Taken before the owner hears of the click, which may scroll or move the tab. A press at
    // window x 130 on a tab starting at 100 is 30 inside the tab.
    const rect in_window = bounds_in_window();
    const vec2 origin{in_window.x0, in_window.y0};
    const px_mouse_button_event_t& b = event.button;
    // The owner hears of presses and releases of any button first. Its answer matters in the last
    // branch; a middle release or a plain left press goes ahead regardless.
    const bool handled = owner.row_clicked(index_, event);
    bool answer;
    if (b.button == px_button_middle && b.click_count == 0) {
        // On release, so the press itself neither selects a neighbour nor closes early.
        owner.close_tab(index_);
        answer = true;
    } else if (b.button == px_button_left && b.click_count > 0 && !(b.modifiers & px_mod_keys) && window()) {
        const SP<drag_handler> handler(new tab_drag_handler(
            owner, index_, b.position, {b.position.x - origin.x, b.position.y - origin.y}));
        window()->begin_drag(handler.get());
        answer = true;
    } else {
        // The base class sees the event if the owner did not handle it.
        answer = handled || themed_control::handle_event(event);
    }
    owner.end_changes();
    return answer;
}

void tab_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    // The inherited commands come first in the list, and the tab's own is appended after them.
    themed_control::create_commands(list);
    list.push_back(std::make_unique<tab_context_menu_command>(*this));
}
