// The file header row: its children, its layout and its builder.
#include "corvane/views/diff/file_diff_header.h"

#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/registry/control_class_info.h"

#include <algorithm>
#include <cstring>

// Lays out a row of up to three children: a disclosure button at the left, an action at the right
// and a title in what remains. The builder creates the control and then runs the same update that
// later renders use, handing over each child in turn. A changed child or a changed child size
// marks the layout dirty and tells the parent, which leads to new measuring and placing. Hidden
// children stay attached but take no space.
const control_class_info& file_diff_header_control::class_record() {
    static const control_class_info record =
        make_class_record("file_diff_header_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& file_diff_header_control::get_class_record() const {
    return class_record();
}

// Putting the same child back returns early, so an update that changes nothing causes no new
// layout. Otherwise the old child is detached while the slot still holds it, before the slot is
// overwritten; a null child simply empties the slot.
void file_diff_header_control::install(SP<control>& slot, control* c) {
    if (slot.get() == c)
        return;
    if (slot)
        remove_child(slot.get());
    slot = SP<control>(c);
    if (c)
        add_child(c);
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

namespace {

bool shown(const SP<control>& c) {
    return c && c->visible();
}

} // namespace

// The order sets the priority: the disclosure button takes its preferred width, the action takes
// its own from what is left, and the title gets the rest. At width 300 with side margins of 10, a
// 20 wide button and a 30 wide action leave the title 30 to 260.
void file_diff_header_control::on_layout() {
    themed_control::on_layout();
    const rect& margin = content_margin();
    const double x0 = margin.x0;
    const double y0 = margin.y0;
    // Clamped so that a control smaller than its margins yields an empty area and not a negative
    // one.
    const double x1 = std::max(x0, width() - margin.x1);
    const double y1 = std::max(y0, height() - margin.y1);
    double left = x0;
    double right = x1;
    if (shown(disclosure_button_)) {
        const double w =
            std::min(disclosure_button_->measure({right - left, y1 - y0}).preferred.x, right - left);
        disclosure_button_->set_bounds({left, y0, left + w, y1});
        left += w;
    }
    if (shown(right_action_)) {
        const double w = std::min(right_action_->measure({right - left, y1 - y0}).preferred.x, right - left);
        right_action_->set_bounds({right - w, y0, right, y1});
        right -= w;
    }
    if (shown(title_))
        title_->set_bounds({left, y0, right, y1});
}

// Widths add up because the children stand side by side, while the tallest child sets the height.
// Children preferring 20x16, 100x18 and 24x24 add 144 to the width and 24 to the height of the
// base result. The minimum width is left as the base gives it.
measure_result file_diff_header_control::measure(vec2 available) {
    measure_result result = themed_control::measure(available);
    const rect& margin = content_margin();
    const vec2 inner{std::max(0.0, available.x - margin.x0 - margin.x1),
                     std::max(0.0, available.y - margin.y0 - margin.y1)};
    double width = 0;
    double height = 0;
    double minimum_height = 0;
    for (const SP<control>* c : {&disclosure_button_, &title_, &right_action_}) {
        if (!shown(*c))
            continue;
        const measure_result m = (*c)->measure(inner);
        width += m.preferred.x;
        height = std::max(height, m.preferred.y);
        minimum_height = std::max(minimum_height, m.minimum.y);
    }
    result.preferred.x += width;
    result.preferred.y += height;
    result.minimum.y += minimum_height;
    return result;
}

void file_diff_header_control::child_measure_changed(control*) {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

file_diff_header_builder::file_diff_header_builder(std::string title_text,
                                                   std::function<void(bool)> on_toggle,
                                                   const char* theme_class)
    : title(std::make_unique<label_builder>(std::move(title_text))), theme_class(theme_class) {
    // A press passes false to the callback. Without a callback on_press stays empty, which update
    // reads as no disclosure button.
    if (on_toggle)
        on_press = [on_toggle = std::move(on_toggle)] { on_toggle(false); };
}

SP<control> file_diff_header_builder::create() {
    SP<file_diff_header_control> made(new file_diff_header_control);
    made->set_layer(-1);
    update(*made);
    return made;
}

// The cast is unchecked, so can_update must have accepted the control first. Each child is built
// against the one already in its slot and then stored back.
void file_diff_header_builder::update(control& existing) {
    auto& header = static_cast<file_diff_header_control&>(existing);
    SP<control> made = create_or_update_child(right_action.get(), header.right_action());
    header.set_right_action(made.get());
    made = create_or_update_child(title.get(), header.title());
    header.set_title(made.get());

    // The button is built even without a press handler and is then only hidden, so the title
    // starts at the left margin. Its class test is a substring match: "file_diff_header close"
    // gets no command, while "file_diff_header collapsible" or a null class does.
    button_builder button(std::string(), on_press);
    button.theme_class = "disclosure_button_control";
    button.visibility = on_press ? visibility_shown : visibility_hidden;
    // A header that closes its file has no collapse command to show in the tool tip.
    if (!theme_class || !std::strstr(theme_class, "close"))
        button.command_name = "toggle_collapsed";
    made = create_or_update_child(&button, header.disclosure_button());
    header.set_disclosure_button(made.get());

    header.set_class(theme_class);
}

bool file_diff_header_builder::can_update(control* existing) {
    return dynamic_cast<file_diff_header_control*>(existing) != nullptr;
}
