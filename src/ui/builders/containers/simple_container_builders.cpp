// Themed, aligned and Tab-navigating containers made or brought up to date.
#include "ui/builders/containers/simple_container_builders.h"

#include "ui/controls/containers/aligned_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/tree/focus_navigation.h"

// Makes three kinds of single-child container and the control that handles Tab navigation. The
// themed container starts empty and receives its child from the reconcile in update, so creation
// and refresh share one path. The aligned and Tab containers add and focus their child at
// creation; the aligned one then runs its update to copy the settings.
SP<control> themed_container_builder::make() {
    SP<control> container(new themed_container_control);
    update(*container);
    return container;
}

void themed_container_builder::update(control& existing) {
    update_basic(existing);
    reconcile_single_child(existing, *child);
}

bool themed_container_builder::accepts(control* existing) {
    return dynamic_cast<themed_container_control*>(existing) != nullptr;
}

SP<control> aligned_container_builder::make() {
    SP<control> container(new aligned_container_control);
    // The child goes in before the update, whose reconcile then finds it already there.
    add_and_focus_child(*container, child->create().get());
    update(*container);
    return container;
}

void aligned_container_builder::update(control& existing) {
    auto& container = static_cast<aligned_container_control&>(existing);
    update_basic(container);
    container.set_alignment(alignment);
    container.set_size_mode(static_cast<int32_t>(size_mode));
    container.set_offset(offset);
    reconcile_single_child(container, *child, false);
}

bool aligned_container_builder::accepts(control* existing) {
    return dynamic_cast<aligned_container_control*>(existing) != nullptr;
}

bool tab_navigation_control::preview_event(const px_event_t& event) {
    control* moved_to = nullptr;
    // The call reports the newly focused control through moved_to, but only its result matters
    // here.
    return handle_tab_navigation(*this, event, &moved_to);
}

SP<control> tab_navigation_builder::make() {
    SP<control> container(new tab_navigation_control);
    // No update follows, as the control declares no settings of its own to copy.
    add_and_focus_child(*container, child->create().get());
    return container;
}

bool tab_navigation_builder::accepts(control* existing) {
    return dynamic_cast<tab_navigation_control*>(existing) != nullptr;
}
