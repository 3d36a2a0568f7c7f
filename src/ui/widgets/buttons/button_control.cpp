// Buttons: their class records, measure and layout, the press that starts tracking, and the tool tip.
#include "ui/widgets/buttons/button_control.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "platform/window/key_binding_table.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_drag_handler.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/labels/make_tool_tip.h"

namespace {

property_table make_button_properties() {
    property_table table;
    // Reading gives device pixels while writing takes unscaled units: at a UI scale of 1.5,
    // writing a width of 20 reads back as 30.
    register_property<button_control, vec2>(
        table, "min_size", [](const button_control& b) { return b.min_size(); },
        [](button_control& b, vec2 size) { b.set_min_size(size); }, vec2{});
    return table;
}

// Compares record addresses, so a class derived from the label with a record of its own does not
// count. The casts to label_control here and in the drag handler rest on this test.
bool is_label(const control* c) {
    return c && &c->get_class_record() == &label_control::class_record();
}

// The key text joins the first line: "Line one (Ctrl+K)\nLine two".
std::string with_key_text(const std::string& tip, const std::string& key_text) {
    if (tip.empty())
        return key_text;
    // Without a line break the whole tip is the first line: "Copy" with "Ctrl+C" has first_end 4
    // and an empty remainder, giving "Copy (Ctrl+C)".
    const size_t line_end = tip.find('\n');
    const size_t first_end = line_end == std::string::npos ? tip.size() : line_end;
    return tip.substr(0, first_end) + " (" + key_text + ")" + tip.substr(first_end);
}

} // namespace

button_control::button_control() = default;

const control_class_info& button_control::class_record() {
    // Built on the first call and kept for the life of the program, so its address can stand for
    // the class. Asking for the parent's record in the initialiser makes sure that one exists
    // first.
    static const control_class_info record =
        make_class_record("button_control", make_button_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& button_control::get_class_record() const {
    return class_record();
}

const control_class_info& icon_button_control::class_record() {
    static const control_class_info record =
        make_class_record("icon_button_control", property_table(), &button_control::class_record());
    return record;
}

const control_class_info& icon_button_control::get_class_record() const {
    return class_record();
}

void button_control::set_on_click(std::function<void()> callback) {
    // An empty function has to stay empty. Wrapped in the lambda it would look like a set
    // callback, pass the tests in click and in the drag handler's release, and throw when called.
    if (!callback) {
        set_on_click_with_modifiers(nullptr);
        return;
    }
    set_on_click_with_modifiers([callback = std::move(callback)](uint32_t, click_source) { callback(); });
}

void button_control::set_on_click(std::function<void(uint32_t)> callback) {
    if (!callback) {
        set_on_click_with_modifiers(nullptr);
        return;
    }
    set_on_click_with_modifiers(
        [callback = std::move(callback)](uint32_t modifiers, click_source) { callback(modifiers); });
}

void button_control::set_on_click_with_modifiers(click_callback callback) {
    on_click_ = std::move(callback);
}

void button_control::set_min_size(vec2 size) {
    // Rounding comes before the comparison, so a change that vanishes in whole pixels does not
    // disturb the parent. At a scale of 1.25, widths 33 and 32.9 become 41.25 and 41.125, and both
    // are stored as 41.
    const vec2 device{std::round(size.x * ui_scale), std::round(size.y * ui_scale)};
    if (device.x == min_size_.x && device.y == min_size_.y)
        return;
    min_size_ = device;
    if (parent())
        parent()->child_measure_changed(this);
}

void button_control::set_label(const std::string& text) {
    // Only the first child is looked at. If it is something other than a label, such as an icon,
    // the text is dropped and the child stays as it is.
    if (control* child = first_child()) {
        if (is_label(child))
            static_cast<label_control*>(child)->set_text(text);
        return;
    }
    const SP<label_control> label(new label_control(text));
    add_child(label.get());
    if (parent())
        parent()->child_measure_changed(this);
}

bool button_control::has_label() const {
    return is_label(first_child());
}

void button_control::size_to_minimum() {
    // Measuring with no room is enough because only the minimum is used; x0 and y0 stay, so the
    // button grows or shrinks at its right and bottom edges.
    const measure_result m = measure({0, 0});
    set_bounds({bounds().x0, bounds().y0, bounds().x0 + m.minimum.x, bounds().y0 + m.minimum.y});
}

void button_control::click() {
    // A greyed-out button must not run its action, whoever presses it.
    if ((attributes() & theme_attribute::disabled) || !on_click_)
        return;
    // Runs the callback directly, without a drag handler, so the pressed and clicked attributes
    // are not touched.
    on_click_(0, click_source::mouse);
}

bool button_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return control::handle_event(event);
    const px_mouse_button_event_t& b = event.button;
    // A release arrives with a click count of 0. It starts nothing here; the drag handler made at
    // the press is what turns it into a click.
    const bool press = b.click_count > 0;
    // A disabled button still takes its primary press, so nothing behind it acts on it.
    const bool enabled = !(attributes() & theme_attribute::disabled);
    if (press && enabled && window()) {
        if (b.button == px_button_right && on_secondary_click) {
            // The handler adds "pressed" as it is constructed. The local SP keeps it alive until
            // begin_drag has it, and the window is needed because it does the tracking.
            const SP<drag_handler> handler(new button_drag_handler(*this, px_button_right));
            window()->begin_drag(handler.get());
        } else if (b.button == px_button_left) {
            const SP<drag_handler> handler(new button_drag_handler(*this, px_button_left));
            window()->begin_drag(handler.get());
        }
    }
    return b.button == px_button_left;
}

bool button_control::has_tool_tip(vec2) {
    return !tool_tip.empty() || tool_tip_command.has_value();
}

SP<control> button_control::create_tool_tip(vec2, rect&) {
    std::string text = tool_tip;
    // The plain tip stays as it is when the button is on no window, the window has no binding
    // table, or the command has no key bound.
    if (tool_tip_command && window()) {
        if (key_binding_table* bindings = window()->key_bindings()) {
            if (const key_binding* found = find_key_binding_for_command(*bindings, *tool_tip_command)) {
                const std::string key_text = keystroke_text(found->keys, found->keys + found->key_count);
                text = with_key_text(tool_tip, key_text);
            }
        }
    }
    return make_tool_tip(theme(), text);
}

measure_result button_control::measure(vec2 available) {
    const rect& margin = content_margin();
    const vec2 m{margin.x0 + margin.x1, margin.y0 + margin.y1};
    measure_result child;
    if (control* c = first_child())
        child = c->measure({available.x - m.x, available.y - m.y});
    measure_result result;
    // The minimum size applies to the content, and the margins are added outside it. With min_size
    // 80 by 24, a child minimum of 50 by 16 and margins of 4 on each side, the minimum is 88 by
    // 32.
    result.minimum = {std::max(min_size_.x, child.minimum.x) + m.x,
                      std::max(min_size_.y, child.minimum.y) + m.y};
    // The maximum height equals the minimum height, so only the width can stretch, as far as the
    // child allows.
    result.maximum = {std::max(child.maximum.x + m.x, result.minimum.x), result.minimum.y};
    result.preferred = {std::max(result.minimum.x, child.preferred.x + m.x),
                        std::max(child.preferred.y + m.y, result.minimum.y)};
    return result;
}

void button_control::child_measure_changed(control*) {
    // The child's size feeds this button's own measure, so the parent has to hear of it as well;
    // the dirty mark has the child placed again even if the button keeps its size.
    if (parent())
        parent()->child_measure_changed(this);
    mark_layout_dirty();
}

void button_control::on_layout() {
    themed_control::on_layout();
    control* child = first_child();
    if (!child)
        return;
    const rect& margin = content_margin();
    const vec2 content{width() - margin.x0 - margin.x1, height() - margin.y0 - margin.y1};
    const vec2 preferred = child->measure(content).preferred;
    // Centres the child at its preferred size. A content width of 100 and a child of 60 leave 20
    // on each side of it, while a child wider than the content sticks out equally at both ends.
    // Only the origin is snapped, so the child keeps its exact preferred size.
    const vec2 origin = snap_point(dpi_scale(), {margin.x0 + (content.x - preferred.x) * 0.5,
                                                 margin.y0 + (content.y - preferred.y) * 0.5});
    child->set_bounds({origin.x, origin.y, origin.x + preferred.x, origin.y + preferred.y});
}
