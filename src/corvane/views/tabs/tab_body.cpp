// The tab body's slots: updated in place while detached, swapped in when their tab is chosen.
#include "corvane/views/tabs/tab_body.h"

void tab_body_control::reconcile_tab(size_t i, control_builder* builder) {
    SP<control> made = create_or_update_child(builder, slots_[i].get());
    if (made.get() == slots_[i].get())
        return;
    const bool shown = attached_ == static_cast<int32_t>(i);
    if (shown && slots_[i])
        remove_child(slots_[i].get());
    slots_[i] = made;
    if (shown && made)
        add_and_focus_child(*this, made.get());
    if (shown) {
        mark_layout_dirty();
        invalidate();
    }
}

void tab_body_control::attach(int32_t i) {
    if (i == attached_)
        return;
    if (attached_ >= 0 && slots_[static_cast<size_t>(attached_)])
        remove_child(slots_[static_cast<size_t>(attached_)].get());
    attached_ = i;
    if (i >= 0 && static_cast<size_t>(i) < slots_.size() && slots_[static_cast<size_t>(i)])
        add_and_focus_child(*this, slots_[static_cast<size_t>(i)].get());
    mark_layout_dirty();
    invalidate();
}

SP<control> tab_body_builder::create() {
    SP<tab_body_control> body(new tab_body_control(children.size()));
    update(*body);
    return body;
}

void tab_body_builder::update(control& existing) {
    auto& body = static_cast<tab_body_control&>(existing);
    for (size_t i = 0; i < children.size(); ++i)
        body.reconcile_tab(i, children[i].get());
    body.attach(shown);
}

bool tab_body_builder::can_update(control* existing) {
    auto* body = dynamic_cast<tab_body_control*>(existing);
    return body && body->tab_count() == children.size();
}
