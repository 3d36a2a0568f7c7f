// Placing the commit metadata block's header, menu button, message and footer.
#include "corvane/views/commit/commit_metadata_container.h"

#include <algorithm>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/focus.h"

namespace {

property_table make_metadata_properties() {
    property_table table;
    register_property<commit_metadata_container_control, vec2>(
        table, "spacing", [](const commit_metadata_container_control& c) { return c.spacing(); },
        [](commit_metadata_container_control& c, vec2 v) { c.set_spacing(v); }, vec2{4, 4});
    register_property<commit_metadata_container_control, rect>(
        table, "message_content_margin",
        [](const commit_metadata_container_control& c) { return c.message_content_margin(); },
        [](commit_metadata_container_control& c, rect v) { c.set_message_content_margin(v); },
        rect{0, 4, 0, 4});
    return table;
}

// Initialising this reference calls class_record() at program start, so the class record exists
// before any control of the class is made.
[[maybe_unused]] const control_class_info& commit_metadata_container_startup_record =
    commit_metadata_container_control::class_record();

// Right and bottom raised to at least 0, left and top lowered to at most them.
rect normalised(rect r) {
    // Right and bottom are settled first because left and top are then held against them. A width
    // of 30 with side margins of 20 gives x0 20 and x1 10, which becomes an empty span at 10 and
    // not a negative width.
    r.x1 = std::max(r.x1, 0.0);
    r.y1 = std::max(r.y1, 0.0);
    r.x0 = std::min(r.x0, r.x1);
    r.y0 = std::min(r.y0, r.y1);
    return r;
}

} // namespace

SP<control> commit_metadata_container_builder::make() {
    SP<commit_metadata_container_control> c(new commit_metadata_container_control);
    SP<control> header = header_builder ? header_builder->create() : nullptr;
    SP<control> message = message_builder ? message_builder->create() : nullptr;
    SP<control> menu = menu_button_builder ? menu_button_builder->create() : nullptr;
    SP<control> footer = footer_builder ? footer_builder->create() : nullptr;
    update_basic(*c);
    c->set_header(std::move(header));
    c->set_message(std::move(message));
    c->set_menu_button(std::move(menu));
    c->set_footer(std::move(footer));
    // The message can take the focus only once set_message has made it a child. update() makes no
    // such call, so a later render does not pull the focus back to the message.
    if (c->message())
        focus(*c->message(), c.get());
    return c;
}

void commit_metadata_container_builder::update(control& existing) {
    // The cast is unchecked and relies on accepts() having approved the control.
    auto& c = static_cast<commit_metadata_container_control&>(existing);
    update_basic(c);
    // Where the current child comes back from the update, replace() sees the same pointer and does
    // nothing, so an unchanged structure causes no relayout from here.
    c.set_header(create_or_update_child(header_builder.get(), c.header()));
    c.set_message(create_or_update_child(message_builder.get(), c.message()));
    c.set_menu_button(create_or_update_child(menu_button_builder.get(), c.menu_button()));
    c.set_footer(create_or_update_child(footer_builder.get(), c.footer()));
}

bool commit_metadata_container_builder::accepts(control* existing) {
    // A null control also gives false, since the cast of null is null.
    return dynamic_cast<commit_metadata_container_control*>(existing) != nullptr;
}

commit_metadata_container_control::commit_metadata_container_control() = default;

const control_class_info& commit_metadata_container_control::class_record() {
    // Made at the first call, whichever static initialiser that comes from, and shared by all
    // later ones. The parent's record is built on the way if it does not exist yet.
    static const control_class_info record =
        make_class_record("commit_metadata_container_control", make_metadata_properties(),
                          &themed_container_control::class_record());
    return record;
}

const control_class_info& commit_metadata_container_control::get_class_record() const {
    return class_record();
}

// The old child is detached while the slot still holds it, and the new one is attached once the
// slot holds it, so the raw pointers given to remove_child and add_child refer to live controls.
void commit_metadata_container_control::replace(SP<control>& slot, SP<control> child) {
    if (slot == child)
        return;
    if (slot)
        remove_child(slot.get());
    slot = std::move(child);
    if (slot)
        add_child(slot.get());
    size_changed();
}

// The parent is told as well because this block's preferred height follows from its children.
// child_measure_changed() ends here too, so a change in a child travels upwards.
void commit_metadata_container_control::size_changed() {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void commit_metadata_container_control::set_spacing(vec2 spacing) {
    const vec2 scaled{ui_scaled(spacing.x), ui_scaled(spacing.y)};
    // The comparison is made after scaling, as the stored value is scaled; setting the same
    // spacing again on each render then costs no layout.
    if (scaled == spacing_)
        return;
    spacing_ = scaled;
    size_changed();
}

void commit_metadata_container_control::set_message_content_margin(const rect& margin) {
    const rect scaled{ui_scaled(margin.x0), ui_scaled(margin.y0), ui_scaled(margin.x1), ui_scaled(margin.y1)};
    if (scaled == message_margin_)
        return;
    message_margin_ = scaled;
    size_changed();
}

void commit_metadata_container_control::child_measure_changed(control*) {
    size_changed();
}

// Adds up the rows. With a button 24 high, a header of 40, a message of 60 with margins 4 and 4, a
// footer of 20, spacing 4 and content margins 8 and 8, the height is 40 + 72 + 24 + 16 = 152.
measure_result commit_metadata_container_control::measure(vec2 available) {
    const rect& m = content_margin();
    const vec2 inner{available.x - m.x0 - m.x1, available.y - m.y0 - m.y1};
    double button_height = 0;
    double button_width = 0;
    if (menu_button_) {
        const measure_result b = menu_button_->measure(available);
        button_height = std::max(b.preferred.y, 0.0);
        button_width = b.preferred.x;
    }
    double header_height = 0;
    // The header shares its row with the button, so it is measured at the width the button leaves;
    // wrapped text may need more height there.
    if (header_)
        header_height = std::max(header_->measure({inner.x - button_width, inner.y}).preferred.y, 0.0);
    double height = std::max(button_height, header_height);
    const rect& t = message_margin_;
    if (message_)
        height += t.y0 + t.y1 + spacing_.y +
                  std::max(message_->measure({inner.x - t.x0 - t.x1, inner.y}).preferred.y, 0.0);
    if (footer_)
        height += std::max(footer_->measure(inner).preferred.y, 0.0) + spacing_.y;
    height += m.y0 + m.y1;
    measure_result r;
    // The block claims no minimum and takes whatever width it is offered; only the height comes
    // from the children.
    r.minimum = {0, 0};
    r.preferred = {available.x, height};
    return r;
}

void commit_metadata_container_control::on_layout() {
    // The call names themed_control, so a layout belonging to themed_container_control itself
    // would not run here.
    themed_control::on_layout();
    const rect& m = content_margin();
    const double w = width(), h = height();
    rect area = normalised({m.x0, m.y0, w - m.x1, h - m.y1});
    double top = 0;
    if (menu_button_) {
        const vec2 b =
            menu_button_->measure({(area.x1 - area.x0) - spacing_.x, (area.y1 - area.y0) - spacing_.y})
                .minimum;
        menu_button_->set_bounds({area.x1 - b.x, area.y0, area.x1, area.y0 + b.y});
        // The header ends one spacing left of the button: an area up to 300 with a button 24 wide
        // and spacing 4 leaves it 272. In a narrow block the subtraction can pass the left edge,
        // which normalised() then repairs.
        area.x1 = std::max(area.x1 - b.x, area.x0) - spacing_.x;
        area = normalised(area);
        top = std::max(b.y, 0.0);
    }
    if (header_) {
        const double e = header_->measure({(area.x1 - area.x0), (area.y1 - area.y0)}).preferred.y;
        header_->set_bounds({area.x0, area.y0, area.x1, area.y0 + e});
        top = std::max(top, e);
    }
    // Computed again from the full size, so the message and footer regain the width the button
    // took. They start below the taller of button and header.
    area = normalised({m.x0, m.y0 + top + spacing_.y, w - m.x1, h - m.y1});
    double next = area.y0;
    const rect& t = message_margin_;
    if (message_) {
        const double e =
            message_->measure({(area.x1 - area.x0) - t.x0 - t.x1, (area.y1 - area.y0) - t.y0 - t.y1})
                .preferred.y;
        message_->set_bounds({area.x0 + t.x0, area.y0 + t.y0, area.x1 - t.x1, area.y0 + t.y0 + e});
        // The same terms as in measure(), so that the footer starts where the measured height
        // expects it. Without a message it starts at the top of this area.
        next = area.y0 + e + t.y0 + t.y1 + spacing_.y;
    }
    if (footer_)
        footer_->set_bounds({area.x0, next, area.x1, area.y1});
}

rect commit_metadata_container_control::focus_highlight_rect() {
    if (!message_)
        return {0, 0, 0, 0};
    // The message's bounds grow by the content margins at the sides and bottom but by the spacing
    // at the top, where the header row lies and not the container's edge.
    const rect& r = message_->bounds();
    const rect& m = content_margin();
    return {r.x0 - m.x0, r.y0 - spacing_.y, r.x1 + m.x1, r.y1 + m.y1};
}
