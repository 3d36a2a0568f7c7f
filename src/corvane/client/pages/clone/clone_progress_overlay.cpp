// The clone form under its progress overlay.
#include "corvane/client/pages/clone/clone_progress_overlay.h"

#include "ui/controls/tree/slot_child.h"

void clone_progress_overlay_control::set_form(SP<control> form) {
    // An update that reuses the control hands back the same form, which must not be detached and
    // focused again.
    if (form == form_)
        return;
    if (form_)
        remove_child(form_.get());
    form_ = std::move(form);
    // The form takes the focus path, under the progress shown over it.
    add_and_focus_child(*this, form_.get());
    // The new form was added after the overlay, so the overlay is moved behind it in child order
    // to stay on top.
    if (overlay_)
        move_child_to_end(overlay_.get());
    mark_layout_dirty();
}

void clone_progress_overlay_control::set_overlay(SP<control> overlay) {
    if (replace_slot_child(*this, overlay_, overlay.get()))
        mark_layout_dirty();
}

measure_result clone_progress_overlay_control::measure(vec2 available) {
    // The overlay is never measured, so progress text of any length cannot resize the container.
    return form_ ? form_->measure(available) : control::measure(available);
}

void clone_progress_overlay_control::on_layout() {
    if (form_)
        form_->set_bounds(local_rect());
    if (overlay_)
        overlay_->set_bounds(local_rect());
}

SP<control> clone_progress_overlay_builder::make() {
    SP<clone_progress_overlay_control> made = make_sp<clone_progress_overlay_control>();
    update(*made);
    return made;
}

void clone_progress_overlay_builder::update(control& existing) {
    // The cast is unchecked and relies on accepts having approved the control, or on make having
    // just created it.
    auto& c = static_cast<clone_progress_overlay_control&>(existing);
    c.set_form(create_or_update_child(form.get(), c.form()));
    c.set_overlay(create_or_update_child(overlay.get(), c.overlay()));
}

bool clone_progress_overlay_builder::accepts(control* existing) {
    return dynamic_cast<clone_progress_overlay_control*>(existing) != nullptr;
}
