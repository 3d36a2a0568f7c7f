// The tab body's slots: updated in place while detached, swapped in when their tab is chosen.
#include "corvane/views/tabs/tab_body.h"

#include "ui/builders/protocol/child_list.h"

void tab_body_control::reconcile_tabs(std::span<control_builder* const> builders) {
    std::vector<SP<control>> made = reconcile_children(slots_, builders);
    // Pads with null or cuts to the existing slot count, which stays fixed for the control's life
    // because accepts compares against it.
    made.resize(slots_.size());
    // Only the attached tab is in the tree: a replacement takes its place, and the focus.
    const bool shown = attached_ >= 0 && static_cast<size_t>(attached_) < slots_.size();
    control* const was_shown = shown ? slots_[static_cast<size_t>(attached_)].get() : nullptr;
    slots_ = std::move(made);
    control* const now_shown = shown ? slots_[static_cast<size_t>(attached_)].get() : nullptr;
    // The same control at the attached index, even if updated in place, needs no change to the
    // tree.
    if (now_shown == was_shown)
        return;
    if (was_shown)
        remove_child(was_shown);
    if (now_shown)
        add_and_focus_child(*this, now_shown);
    mark_layout_dirty();
    invalidate();
}

void tab_body_control::attach(int32_t i) {
    if (i == attached_)
        return;
    if (attached_ >= 0 && slots_[static_cast<size_t>(attached_)])
        remove_child(slots_[static_cast<size_t>(attached_)].get());
    // The index is recorded even when its slot is still empty; a later reconcile_tabs that fills
    // the slot then attaches the control. A negative i just detaches.
    attached_ = i;
    if (i >= 0 && static_cast<size_t>(i) < slots_.size() && slots_[static_cast<size_t>(i)])
        add_and_focus_child(*this, slots_[static_cast<size_t>(i)].get());
    mark_layout_dirty();
    invalidate();
}

SP<control> tab_body_builder::make() {
    SP<tab_body_control> body(new tab_body_control(children.size()));
    update(*body);
    return body;
}

void tab_body_builder::update(control& existing) {
    auto& body = static_cast<tab_body_control&>(existing);
    // Slots come before the choice, so attach takes the control just reconciled and not one about
    // to be replaced.
    body.reconcile_tabs(builder_pointers(children));
    body.attach(shown);
}

bool tab_body_builder::accepts(control* existing) {
    auto* body = dynamic_cast<tab_body_control*>(existing);
    // A changed number of tabs is refused, as is a null control, for which the cast gives null.
    return body && body->tab_count() == children.size();
}
