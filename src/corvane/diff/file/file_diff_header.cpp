// The file header row: its children, its measure and layout, and its builder.
#include "corvane/diff/file/file_diff_header.h"

#include "corvane/diff/file/shared_parts.h"

#include "platform/pixel_snap.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/tree/slot_child.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Lays out one row of up to six optional children and builds that row from child builders.
// Measuring and layout share measure_row, which hands out the width child by child, so the height
// asked for and the final placement follow the same rule. The title gets what the others leave,
// and annotations are cut off before they reach the right-hand actions. A changed child, spacing
// or child size marks the layout dirty and tells the parent. The builder feeds each existing child
// back into its own slot, so unchanged controls are kept.
file_diff_header_control::file_diff_header_control() : spacing_(ui_scaled(4)) {}

const control_class_info& file_diff_header_control::class_record() {
    static const control_class_info record =
        make_spacing_class_record<file_diff_header_control>("file_diff_header_control", 4.0);
    return record;
}

const control_class_info& file_diff_header_control::get_class_record() const {
    return class_record();
}

void file_diff_header_control::set_spacing(double spacing) {
    if (store_scaled_length(spacing_, spacing))
        relayout();
}

void file_diff_header_control::relayout() {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

// The relayout happens only when the slot really changes, so an update that reuses all its
// children leaves the layout alone.
void file_diff_header_control::install(SP<control>& slot, control* c) {
    if (replace_slot_child(*this, slot, c))
        relayout();
}

namespace {

struct measured_child {
    control* c = nullptr;
    vec2 size;
};

// The children measured in the order the row gives out room: each against what the ones before it
// left, the title last with its width clamped to the rest. Missing children measure (0, 0) and
// take no spacing.
struct row_measure {
    measured_child button, first, second, right, second_right, title;
    double tallest = 0;
};

// With a content width of 300 and s = 4, a button of 20 leaves 276, a first annotation of 50
// leaves 222 and a right action of 30 leaves 188. A title that prefers 250 is then cut to 188.
row_measure measure_row(control* button, control* first, control* second, control* right,
                        control* second_right, control* title, vec2 content, double s) {
    row_measure m;
    double left = std::max(0.0, content.x);
    auto take = [&](measured_child& slot, control* c) {
        slot.c = c;
        if (!c)
            return;
        slot.size = c->measure({left, content.y}).preferred;
        // The rest stops at 0, so when the row is too narrow the later children are offered no
        // width instead of a negative one.
        left = std::max(0.0, left - slot.size.x - s);
        m.tallest = std::max(m.tallest, slot.size.y);
    };
    take(m.button, button);
    take(m.first, first);
    take(m.second, second);
    take(m.right, right);
    take(m.second_right, second_right);
    m.title.c = title;
    if (title) {
        m.title.size = title->measure({left, content.y}).preferred;
        m.title.size.x = std::clamp(m.title.size.x, 0.0, left);
        m.tallest = std::max(m.tallest, m.title.size.y);
    }
    return m;
}

} // namespace

void file_diff_header_control::on_layout() {
    themed_control::on_layout();
    const rect& margin = content_margin();
    const double L = margin.x0;
    const double T = margin.y0;
    // Margins wider than the row collapse the content to nothing at the left or top margin, which
    // keeps R - L and B - T from going negative.
    const double R = std::max(L, width() - margin.x1);
    const double B = std::max(T, height() - margin.y1);
    const double s = spacing_;
    const row_measure m =
        measure_row(disclosure_button_.get(), first_annotation_.get(), second_annotation_.get(),
                    right_action_.get(), second_right_action_.get(), title_.get(), {R - L, B - T}, s);
    // A scale of 0 would divide by zero in the rounding below, so it counts as 1.
    const double d = dpi_scale() > 0 ? dpi_scale() : 1;
    auto place = [&](const measured_child& child, double x0, double x1) {
        if (!child.c)
            return;
        const double h = child.size.y;
        // Centres the child vertically and rounds the offset to whole device pixels. At scale 1, 5
        // spare units give 2.5, which becomes 2; at scale 2 the offset 2.5 is already 5 pixels and
        // stays. A child taller than the content starts above T.
        const double top = T + round_half_towards_zero(((B - T - h) / 2) * d) / d;
        child.c->set_bounds({x0, top, std::max(x0, x1), top + h});
    };
    const double wb = m.button.size.x;
    const double w1 = m.first.size.x;
    const double w2 = m.second.size.x;
    const double wr = m.right.size.x;
    const double wr2 = m.second_right.size.x;
    const double wt = m.title.size.x;
    // This must add up the same widths and gaps that measure_row took off, missing children
    // excluded, or the title's place would not match its measured width.
    double trailing = 0;
    for (const measured_child* c : {&m.first, &m.second, &m.right, &m.second_right})
        if (c->c)
            trailing += c->size.x + s;
    place(m.button, L, L + wb);
    // For the row of 300 above, trailing is 54 + 34 = 88, so the title runs from 24 to 212,
    // exactly the 188 it was measured with.
    place(m.title, L + wb + s, R - trailing);
    // X is the left edge of the second right action and the limit for both annotations. It takes
    // off one gap even when there are no actions.
    const double X = R - wr - s - wr2;
    // The first annotation starts two gaps after the title's measured end, not at the end of the
    // title's box, so it follows a short title closely. With a title of 100 in that row it covers
    // 132 to 182; with the full 188 it starts at 220 and is cut at X = 266. If X lies left of the
    // start, place makes the width 0.
    place(m.first, L + wb + wt + 3 * s, std::min(L + wb + wt + 3 * s + w1, X));
    place(m.second, L + wb + wt + w1 + 4 * s, std::min(L + wb + wt + w1 + 4 * s + w2, X));
    place(m.second_right, X, X + wr2);
    place(m.right, X + wr2 + s, R);
}

// Claims the whole offered width, since the actions sit at the right edge. The height depends on
// that width, because each child is measured against what the earlier ones left.
measure_result file_diff_header_control::measure(vec2 available) {
    const rect& margin = content_margin();
    const vec2 content{std::max(0.0, available.x - margin.x0 - margin.x1),
                       std::max(0.0, available.y - margin.y0 - margin.y1)};
    const row_measure m =
        measure_row(disclosure_button_.get(), first_annotation_.get(), second_annotation_.get(),
                    right_action_.get(), second_right_action_.get(), title_.get(), content, spacing_);
    measure_result result;
    result.preferred.x = available.x;
    result.preferred.y = m.tallest > 0 ? m.tallest + margin.y0 + margin.y1 : 0;
    return result;
}

void file_diff_header_control::child_measure_changed(control*) {
    relayout();
}

file_diff_header_builder::file_diff_header_builder(std::unique_ptr<control_builder> title,
                                                   std::function<void(bool)> on_toggle,
                                                   const char* theme_class)
    : title(std::move(title)), theme_class(theme_class) {
    // on_press stays empty without a callback, and update hides the button on that sign. The
    // callback is moved only after the test, since a moved-from function could no longer be tested
    // reliably.
    if (on_toggle)
        on_press = [on_toggle = std::move(on_toggle)] { on_toggle(false); };
}

file_diff_header_builder::file_diff_header_builder(std::string title_text,
                                                   std::function<void(bool)> on_toggle,
                                                   const char* theme_class)
    : file_diff_header_builder(std::make_unique<label_builder>(std::move(title_text)), std::move(on_toggle),
                               theme_class) {}

SP<control> file_diff_header_builder::make() {
    SP<file_diff_header_control> made(new file_diff_header_control);
    // The layer is set once at creation; update does not touch it, so it holds for the control's
    // whole life.
    made->set_layer(-1);
    update(*made);
    return made;
}

// Each builder is offered the control now in its slot and may hand the same one back, in which
// case the setter changes nothing. made holds a reference to a new control until the slot has
// taken it.
void file_diff_header_builder::update(control& existing) {
    auto& header = static_cast<file_diff_header_control&>(existing);
    SP<control> made = create_or_update_child(first_annotation.get(), header.first_annotation());
    header.set_first_annotation(made.get());
    made = create_or_update_child(second_annotation.get(), header.second_annotation());
    header.set_second_annotation(made.get());
    made = create_or_update_child(right_action.get(), header.right_action());
    header.set_right_action(made.get());
    made = create_or_update_child(second_right_action.get(), header.second_right_action());
    header.set_second_right_action(made.get());
    made = create_or_update_child(title.get(), header.title());
    header.set_title(made.get());

    // The button is described afresh on every update from the current on_press, so a reused button
    // follows a change of the callback.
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

bool file_diff_header_builder::accepts(control* existing) {
    return dynamic_cast<file_diff_header_control*>(existing) != nullptr;
}
