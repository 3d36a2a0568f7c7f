// The text wrapping container and its builder.
#include "ui/builders/containers/text_wrapping_container.h"

#include "ui/builders/containers/scroll_lookup.h"

// Forwards the visible rectangle of an outer scroll area to a single child, shifted into the
// container's coordinates. A change of ancestors picks the source to listen to, and that source's
// notices arrive in visible_rect_changed, which drops repeats by comparing with last_visible_.
// That value is reset when the source is dropped or the content replaced, so an equal rectangle is
// passed on again. The destructor unsubscribes so that the source isn't left with a destroyed
// subscriber.
text_wrapping_container_control::~text_wrapping_container_control() {
    unsubscribe();
}

measure_result text_wrapping_container_control::measure(vec2 available) {
    control* content = first_child();
    if (!content)
        return {};
    measuring_ = true;
    const measure_result m = content->measure(available);
    measuring_ = false;
    return m;
}

void text_wrapping_container_control::child_measure_changed(control*) {
    // The caller of measure gets the new size as its result, so passing this notice up would only
    // ask the parent for another round.
    if (measuring_)
        return;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void text_wrapping_container_control::unsubscribe() {
    if (!source_)
        return;
    source_->unsubscribe(this);
    source_ = nullptr;
    last_visible_ = scrollable_container_control::no_visible_rect;
}

void text_wrapping_container_control::on_ancestors_changed() {
    unsubscribe();
    if (parent()) {
        source_ = find_scroll_data_source(parent());
        if (source_)
            source_->subscribe(this);
    }
}

void text_wrapping_container_control::replace_content(control* content) {
    if (control* old = first_child())
        remove_child(old);
    // Null when the content is no scroll target; visible rectangles are then not forwarded.
    content_ = dynamic_cast<scroll_target*>(content);
    add_and_focus_child(*this, content);
    last_visible_ = scrollable_container_control::no_visible_rect;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void text_wrapping_container_control::on_layout() {
    if (control* content = first_child())
        content->set_bounds(local_rect());
}

void text_wrapping_container_control::visible_rect_changed(const rect& visible) {
    if (visible == last_visible_)
        return;
    last_visible_ = visible;
    const rect own = visible_rect_in_scroll_areas(source_, this);
    // With visible at x 0..300, y 500..900 and own starting at (20, 450), r is x -20..280, y
    // 50..450; a width of 260 then moves x1 to 240.
    rect r{visible.x0 - own.x0, visible.y0 - own.y0, visible.x1 - own.x0, visible.y1 - own.y0};
    r.x1 = r.x0 + width();
    if (content_)
        content_->set_visible_rect(r, r);
}

SP<control> text_wrapping_container_builder::make() {
    const SP<control> made = content->create();
    SP<control> container(new text_wrapping_container_control(dynamic_cast<scroll_target*>(made.get())));
    add_and_focus_child(*container, made.get());
    return container;
}

void text_wrapping_container_builder::update(control& existing) {
    control* inner = existing.first_child();
    if (inner && content->can_update(inner)) {
        content->update(*inner);
        return;
    }
    // The temporary from create lives to the end of this statement, so the pointer stays valid
    // while the child is added.
    static_cast<text_wrapping_container_control&>(existing).replace_content(content->create().get());
}

bool text_wrapping_container_builder::accepts(control* existing) {
    return dynamic_cast<text_wrapping_container_control*>(existing) != nullptr;
}
